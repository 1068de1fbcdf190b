/*
 * Receives focus reports from the GNOME Shell extension over D-Bus and merges them with an
 * optional XWayland watcher into one listener. start() runs the XWayland watcher behind a
 * filtering wrapper, exports WindowFocused on the bus and looks up the compositor's pid.
 * WindowFocused checks its caller with fromShell() before it builds a FocusedWindow.
 * extensionRunning_ is the one value crossing threads: reports and GnomeFocusExtension set it, and
 * the XWayland wrapper reads it.
 */
#include "gui/desktop/gnome_shell_focus_watcher.h"

#include "core/settings/app_rules.h"
#include "platform/linux/unix_socket_peer.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>

#include <cstdlib>
#include <utility>

namespace zeb::gui {

namespace {

const QString kShellService = QStringLiteral("org.gnome.Shell");

// Longest name kept of a window, in UTF-16 units: one this long already matches no rule (a rule's name is
// at most kMaxAppNameBytes), so what lies beyond only costs memory.
constexpr qsizetype kMaxWindowName = 1024;
static_assert(kMaxWindowName > static_cast<qsizetype>(kMaxAppNameBytes));

std::optional<std::int64_t> waylandCompositorPid() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* display = std::getenv("WAYLAND_DISPLAY");
    // Unset variables become empty strings; an empty socket path means no pid.
    const std::string socket = platform::waylandSocketPath(runtime ? runtime : "", display ? display : "");
    return socket.empty() ? std::nullopt : platform::unixSocketListenerPid(socket);
}

} // namespace

GnomeShellFocusWatcher::GnomeShellFocusWatcher(platform::FocusWatcher* xwayland, QDBusConnection bus,
                                               CompositorPid compositorPid, QObject* parent)
    : QObject(parent), xwayland_(xwayland), bus_(std::move(bus)),
      compositorPid_(compositorPid ? std::move(compositorPid) : CompositorPid(waylandCompositorPid)) {}

GnomeShellFocusWatcher::~GnomeShellFocusWatcher() {
    stop();
}

bool GnomeShellFocusWatcher::start(Listener listener, std::string* why) {
    // A second start() first ends the first one, so its listener is replaced.
    stop();
    listener_ = std::move(listener);
    started_ = true;
    if (xwayland_) {
        // XWayland's thread: None while the extension runs is a native window the extension names.
        xwaylandRunning_ = xwayland_->start(
            [this, forward = listener_](const platform::FocusedWindow& window) {
                // Only the empty window is dropped while the extension runs; any named X window
                // passes through.
                if (!(extensionRunning_ && window == platform::FocusedWindow{}))
                    forward(window);
            },
            why);
        if (!xwaylandRunning_ && why && !why->empty())
            *why = "XWayland: " + *why;
    }
    if (!bus_.isConnected() ||
        !bus_.registerObject(QLatin1String(kReportPath), this, QDBusConnection::ExportScriptableSlots)) {
        // XWayland's X clients are still followed.
        if (why)
            *why = "the object GNOME Shell's extension reports to cannot be registered on the session bus";
        // Without the bus export, the result is XWayland's alone, and false when there is no
        // XWayland either.
        return xwaylandRunning_;
    }
    // Can be nullopt when the socket is not there yet; fromShell() asks again.
    compositor_ = compositorPid_();
    return true;
}

void GnomeShellFocusWatcher::stop() {
    if (!started_)
        return;
    started_ = false;
    if (xwayland_ && xwaylandRunning_)
        xwayland_->stop();
    xwaylandRunning_ = false;
    bus_.unregisterObject(QLatin1String(kReportPath));
    listener_ = {};
}

std::vector<platform::FocusedWindow> GnomeShellFocusWatcher::openWindows() const {
    return xwayland_ ? xwayland_->openWindows() : std::vector<platform::FocusedWindow>{};
}

void GnomeShellFocusWatcher::setExtensionRunning(bool running) {
    extensionRunning_ = running;
}

bool GnomeShellFocusWatcher::fromShell() {
    if (!calledFromDBus())
        return false;
    const QString caller = message().service();
    bool shell = false;
    if (QDBusConnectionInterface* daemon = bus_.interface()) {
        const QDBusReply<QString> owner = daemon->serviceOwner(kShellService);
        // The caller must own the shell's name now and also be the pid listening on the Wayland
        // socket; the name alone can be taken over.
        if (owner.isValid() && owner.value() == caller) {
            if (!compositor_)
                compositor_ = compositorPid_(); // the compositor's socket was not there at the start
            const QDBusReply<uint> pid = daemon->servicePid(caller);
            // A failed pid query or an unknown compositor pid denies the call.
            shell = compositor_ && pid.isValid() && static_cast<std::int64_t>(pid.value()) == *compositor_;
        }
    }
    if (!shell)
        sendErrorReply(QDBusError::AccessDenied,
                       QStringLiteral("only GNOME Shell reports windows to the mouse driver"));
    return shell;
}

void GnomeShellFocusWatcher::WindowFocused(const QString& appId, const QString& wmClass, int pid, bool xClient) {
    if (!fromShell() || !started_)
        return;
    // Any accepted report marks the extension as running, even before the shell's signal says so.
    extensionRunning_ = true;
    if (xClient && xwaylandRunning_)
        return; // XWayland's watcher reports it, with both parts of its WM_CLASS
    platform::FocusedWindow window;
    // A negative or zero pid becomes 0.
    window.pid = pid > 0 ? pid : 0;
    // With no app id the WM class is the class; the all-empty report becomes an empty window with
    // pid 0, meaning no window has the focus.
    if (appId.isEmpty()) {
        window.windowClass = wmClass.left(kMaxWindowName).toStdString();
    } else {
        window.windowClass = appId.left(kMaxWindowName).toStdString();
        window.windowInstance = wmClass.left(kMaxWindowName).toStdString();
    }
    if (listener_)
        listener_(window);
}

} // namespace zeb::gui
