#include "gui/program/zeb_gmouse_app.h"

#include "core/app/app_paths.h"
#include "core/app/desktop_session.h"
#include "core/app/exit_goodbye.h"
#include "core/settings/driver_options.h"
#include "platform/linux/user_folder.h"

#include "gui/dbus/driver_bus_service.h"
#include "gui/demo/virtual_mouse_window.h"
#include "gui/desktop/desktop_notifications.h"
#include "gui/desktop/gnome_focus_extension.h"
#include "gui/desktop/gnome_shell_focus_watcher.h"
#include "gui/desktop/key_capture.h"
#include "gui/desktop/kwin_focus_watcher.h"
#include "gui/desktop/logind_power_watcher.h"
#include "gui/desktop/single_instance.h"
#include "gui/desktop/termination_signals.h"
#include "gui/program/background_notices.h"
#include "gui/program/qt_sinks.h"
#include "gui/ui/zeb_gmouse_dlg.h"
#include "platform/fake/virtual_mouse.h"
#include "platform/linux/desktop_choice.h"
#include "platform/linux/driver_presence.h"
#include "platform/linux/hidapi_bus.h"
#include "platform/linux/linux_host_shell.h"
#include "platform/linux/linux_thread_priority.h"
#include "platform/linux/private_folders.h"
#include "platform/linux/proc_process_names.h"
#include "platform/linux/session_keyboard_layout.h"
#include "platform/linux/udev_device_watcher.h"
#include "platform/linux/uinput_input_synthesizer.h"
#include "platform/linux/x11_focus_watcher.h"
#include "platform/linux/x11_keyboard_grab.h"
#include "platform/linux/xtest_input_synthesizer.h"

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>

namespace zeb::gui {

namespace {

// Name of the single-instance lock and socket.
const QString kInstanceName = QStringLiteral("CZEB_GMouseApp");

// How long a starting driver waits for shell tools that write its files at that moment.
constexpr std::chrono::seconds kPresenceWait{5};

} // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
    CommandLine result;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            result.help = true;
            return result;
        } else if (argument == QLatin1String("--version")) {
            result.version = true;
            return result;
        } else if (argument == QLatin1String("--hidden")) {
            result.hidden = true;
        } else if (argument == QLatin1String("--virtual-mouse")) {
            result.virtualMouse = true;
        } else if (argument == QLatin1String("--virtual-mouse-log")) {
            if (i + 1 >= arguments.size()) {
                result.error = "--virtual-mouse-log needs a file name";
                return result;
            }
            result.virtualMouse = true;
            result.virtualMouseLog = std::filesystem::path(arguments[++i].toStdString());
        } else {
            result.error = "unknown option: " + argument.toStdString();
            return result;
        }
    }
    return result;
}

std::string_view commandLineHelp() {
    return R"(usage: ZEB_GMouse [--hidden] [--virtual-mouse] [--virtual-mouse-log FILE] [--help] [--version]

The configuration driver of the KT7 gaming mouse: its window sets the buttons, DPI levels, lighting and
macros, and while it runs it carries out the button functions the mouse leaves to the computer. A second
start brings the running window back.

Options:
  --hidden                  start in the notification area without showing the window (where the desktop
                            has none yet, minimised until one comes), as a start with the desktop does; a
                            driver that runs already is left as it is
  --virtual-mouse           run against a simulated mouse, with a window of its own whose buttons press
                            the mouse's buttons and which lists every report the driver sends
  --virtual-mouse-log FILE  as --virtual-mouse, and append each report to FILE as a line of hexadecimal
                            bytes
  -h, --help                print this help and end
  --version                 print the version and end

Exit status: 0 when the driver ended through its close routine (Exit, logout, SIGTERM, SIGINT, SIGHUP) or
handed over to a driver that already ran; 1 when start-up ended it (no mouse, a skin it cannot use), or
when the display went away under it (the mouse and the desktop were told all the same); 2 when the
command line was not understood.
)";
}

std::filesystem::path currentExecutable(const char* argv0) {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        exe = std::filesystem::absolute(argv0 ? argv0 : "", ec);
    return exe;
}

AppPaths currentAppPaths(const std::filesystem::path& executable) {
    const std::filesystem::path folder = executable.parent_path();
    return resolveAppPaths(folder, installedDataDirFor(folder), currentUserEnvironment());
}

CZEB_GMouseApp::CZEB_GMouseApp(const AppPaths& paths) {
    if (paths.perUser) {
        // First start of an installed copy: the user's own config.ini and macro files, from the installed
        // ones. What cannot be copied reads as empty later, as a missing file always does.
        const platform::SeedReport seeded = platform::seedUserFolder(paths.exeDir, paths.dataDir, kSeededFileNames);
        if (!seeded.ok())
            std::fputs(("ZEB_GMouse: " + seeded.describe()).c_str(), stderr);
    }
    state_.exeDir = paths.exeDir;
    state_.skinsDir = paths.skinsDir;
    udevRule_ = paths.udevRule;
}

int CZEB_GMouseApp::InitInstance(const CommandLine& options) {
    SingleInstance instance(kInstanceName);
    if (!instance.acquire(!options.hidden))
        return 0; // the running driver has been asked to show its window
    // The files' folder is marked as in use for the whole run, so that a zeb-gmouse-ctl that cannot reach
    // this driver over its session bus leaves the files alone. A tool writing at this moment finishes first.
    platform::DriverPresence presence;
    if (std::error_code why; !presence.claimForDriver(state_.exeDir, kPresenceWait, &why))
        std::fprintf(stderr,
                     "ZEB_GMouse: cannot mark %s as in use (%s): a zeb-gmouse-ctl outside this session "
                     "may write the files while this driver runs\n",
                     state_.exeDir.c_str(),
                     presence.problem().empty() ? why.message().c_str() : presence.problem().c_str());

    platform::PrivateProfile ini;
    QtMessageSink messages;
    platform::X11KeyboardGrab keyboard;
    KeyCapture keyCapture(keyboard);
    platform::LinuxThreadPriority priority;
    // The desktop decides where the pointer speed lives and whether the keyboard can be taken.
    const SessionKind sessionKind = detectSession(currentSessionEnvironment());
    const platform::DesktopSession session =
        platform::DesktopSession::fromEnvironment(sessionKind == SessionKind::Wayland);
    keyCapture.captureWindowKeysOnly(session.wayland);
    // A speed an earlier run of this user left changed (killed before its close routine) goes back here. It
    // is kept in the user's own state folder, never beside the files, which other users may share.
    const platform::PointerBackend pointerKind = platform::choosePointerBackend(session);
    platform::PrivateFolder stateFolder;
    if (platform::keepsSpeedAcrossSessions(pointerKind)) {
        stateFolder = platform::currentStateFolder();
        if (!stateFolder.usable())
            std::fprintf(stderr,
                         "ZEB_GMouse: %s: the desktop's own pointer speed is not kept while this driver "
                         "runs; the close routine still puts it back\n",
                         stateFolder.problem.c_str());
    }
    const auto pointerBackend = platform::makeDriverPointerSettings(pointerKind, stateFolder.path, state_.exeDir);
    platform::PointerSettings& pointer = *pointerBackend;
    // X11: XTEST. Wayland: uinput, whose keys reach every window; XTEST where it cannot be had.
    const InputBackendChoice inputChoice =
        chooseInputBackend(sessionKind, {[](std::string* why) -> std::unique_ptr<platform::InputSynthesizer> {
                                             return platform::UinputInputSynthesizer::create("/dev/uinput", why);
                                         },
                                         [] { return std::make_unique<platform::XTestInputSynthesizer>(); }});
    platform::InputSynthesizer& input = *inputChoice.synthesizer;
    // Wayland: uinput types, and the window records, by key places; the session's layout says which place
    // carries which character. Said once, for a user whose keys come out wrong.
    platform::SessionKeyboardLayout sessionLayout;
    if (session.wayland) {
        std::fprintf(stderr, "ZEB_GMouse: %s\n", sessionLayout.open().c_str());
        const auto layout = [&sessionLayout] { return sessionLayout.current(); };
        if (auto* uinput = dynamic_cast<platform::UinputInputSynthesizer*>(&input))
            uinput->followLayout(layout);
        keyCapture.followLayout(layout);
    }
    platform::LinuxHostShell shell;

    std::unique_ptr<platform::VirtualMouse> virtualMouse;
    std::unique_ptr<platform::HidapiBus> hidapi;
    std::unique_ptr<platform::UdevDeviceWatcher> deviceWatcher;
    FeatureReportLogFile log;
    if (options.virtualMouse) {
        virtualMouse = std::make_unique<platform::VirtualMouse>();
        if (options.virtualMouseLog && !log.open(*options.virtualMouseLog))
            qWarning("cannot open %s for the feature-report log", options.virtualMouseLog->c_str());
    } else {
        hidapi = std::make_unique<platform::HidapiBus>();
        deviceWatcher = std::make_unique<platform::UdevDeviceWatcher>();
    }
    LogindPowerWatcher power;

    platform::HidBus& bus = virtualMouse ? static_cast<platform::HidBus&>(*virtualMouse) : *hidapi;
    // Hands the device watcher's and the worker threads' news to this thread. The driver stops its watchers
    // and threads before it goes; this object outlives it, and what is still queued goes with it unrun.
    QObject driverThread;
    const platform::ProcProcessNameReader processNames;
    DriverServices services{bus, ini, pointer, input, shell, priority, messages, keyCapture, deviceWatcher.get(),
                            &power, udevRule_,
                            [&driverThread](std::function<void()> task) {
                                QMetaObject::invokeMethod(&driverThread, std::move(task), Qt::QueuedConnection);
                            },
                            // A single-shot timer of this thread: it goes with driverThread, unrun.
                            [&driverThread](std::chrono::milliseconds delay, std::function<void()> task) {
                                QTimer::singleShot(delay, &driverThread, std::move(task));
                            },
                            &processNames};
    // The X display's active window: every window of an X11 session, the X clients of a Wayland one. On
    // KDE Plasma's Wayland KWin's script reports the native windows, whose focus XWayland sees as None.
    std::unique_ptr<platform::X11FocusWatcher> x11Focus;
    if (const char* display = std::getenv("DISPLAY"); display && *display)
        x11Focus = std::make_unique<platform::X11FocusWatcher>(
            std::string{}, session.wayland && session.isDesktop("KDE") ? platform::NoActiveWindow::LeaveToOtherWatchers
                                                                       : platform::NoActiveWindow::ReportUnknown);
    // GNOME on Wayland: the driver's own GNOME Shell extension reports every window; XWayland's watcher runs
    // inside that watcher, serving the X clients while the extension does not run.
    const bool gnomeWayland = session.wayland && session.isDesktop("GNOME");
    std::unique_ptr<GnomeShellFocusWatcher> gnomeFocus;
    if (gnomeWayland) {
        gnomeFocus = std::make_unique<GnomeShellFocusWatcher>(x11Focus.get());
        services.focusWatchers.push_back(gnomeFocus.get());
    } else if (x11Focus) {
        services.focusWatchers.push_back(x11Focus.get());
    }
    // KDE Plasma on Wayland: KWin's script reports the windows it activates, native Wayland ones too.
    std::unique_ptr<KWinFocusWatcher> kwinFocus;
    if (session.wayland && session.isDesktop("KDE")) {
        kwinFocus = std::make_unique<KWinFocusWatcher>();
        services.focusWatchers.push_back(kwinFocus.get());
    }
    Driver driver(state_, std::move(services));
    WindowServices windowServices;
    // GNOME on Wayland tells no other program which native window has the focus: the extension must run.
    windowServices.nativeWindowsUnseen = gnomeWayland;
    std::unique_ptr<GnomeFocusExtension> gnomeExtension;
    if (gnomeFocus) {
        gnomeExtension = std::make_unique<GnomeFocusExtension>(
            driver, *gnomeFocus,
            GnomeFocusExtension::placesFor(currentExecutable(nullptr).parent_path(), state_.exeDir));
        windowServices.gnomeExtension = gnomeExtension.get();
    }
    CZEB_GMouseDlg dialog(driver, std::move(windowServices));
    messages.setOwner(&dialog);
    messages.setWhileOpen([&dialog](bool open) { open ? dialog.dialogOpened() : dialog.dialogClosed(); });
    keyCapture.deliverTo([&dialog](const KeyMessage& message) { dialog.recordKey(message); });
    // Queued: a refused grab is reported from inside the start of the recording, which must finish first.
    QObject::connect(&keyCapture, &KeyCapture::captureFailed, &dialog, [&dialog] {
        QMetaObject::invokeMethod(&dialog, &CZEB_GMouseDlg::keyCaptureFailed, Qt::QueuedConnection);
    });
    QObject::connect(&instance, &SingleInstance::restoreRequested, &dialog, &CZEB_GMouseDlg::restoreFromOtherStart);
    // Logout, kill and Ctrl+C end the driver as its Exit does (open dialogs end with it); the process then
    // ends with status 0.
    TerminationSignals termination([&driver](int) { driver.close(); });

    std::unique_ptr<VirtualMouseWindow> companion;
    if (virtualMouse) {
        companion = std::make_unique<VirtualMouseWindow>(*virtualMouse, log.isOpen() ? &log : nullptr);
        QObject::connect(&dialog, &CZEB_GMouseDlg::ended, companion.get(), &QWidget::close);
    }

    // The X server may go first (a logout, a compositor crash): the toolkit then ends the process with
    // exit(1) from its event processing, and this hook runs the close routine's goodbye on the way out.
    ExitGoodbye goodbye(driver);

    // A start-up that ran the close routine ends here: its quit would be lost (a message box's own loop
    // may have taken it), and an event loop without a window would hold the single-instance lock.
    if (!dialog.initialise(options.hidden))
        return 1;
    // What the mouse does while the window is hidden, told from here on: the start-up itself is no news.
    DesktopNotifications notifications(QDBusConnection::sessionBus(), QStringLiteral("zeb-gmouse"),
                                       QStringLiteral("org.zeb.GMouse"));
    const DriverOptions driverOptions(ini, state_.exeDir);
    BackgroundNotices notices(
        driver, [&driverOptions] { return driverOptions.notificationsOn(); },
        [&notifications](const DesktopNotice& notice) { notifications.show(notice); });
    if (companion) {
        companion->show();
        companion->move(dialog.frameGeometry().right() + 16, dialog.y());
    }
    // Scripts reach the running driver over the session bus; without it the driver runs on alone.
    DriverBusService scripting(driver);
    if (!driver.ended())
        if (const auto problem = scripting.publish(QDBusConnection::sessionBus()))
            std::fprintf(stderr, "ZEB_GMouse: %s\n", problem->c_str());
    if (gnomeExtension && !driver.ended())
        gnomeExtension->start();
    if (!driver.ended() && !inputChoice.uinputFailure.empty())
        messages.showMessage(uinputFallbackMessage(state_.language, inputChoice.uinputFailure, udevRule_));
    // A signal may have ended the driver inside that message's own loop: then there is nothing left to run.
    if (!driver.ended())
        QApplication::exec();
    return 0;
}

} // namespace zeb::gui
