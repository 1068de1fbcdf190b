#pragma once

// CZEB_GMouseDlg: the driver's main window. A frameless window cut to the skin's outline and painted from
// the skin pictures; it owns every subsystem of the running driver (settings, device link, reader and
// executor threads, macros, animations) and binds the Qt-free core to the screen.
//
// initialise() brings the driver up in a fixed order that the subsystems rely on: the worker threads
// first, then the settings, the title, the layouts, the fonts, the window's outline, the macros, the
// menus, the search for the mouse (without it the user is told and the driver ends) and finally the whole
// profile written to the mouse.
//
// Threads: the window thread runs initialise(), every handler and every paint. The reader, executor and
// animation threads only change atomic state and ask for repaints, which arrive here queued. The threads
// are members declared after everything they use, so they are stopped before any of it is destroyed.

#include "core/actions/executor_thread.h"
#include "core/app/animation_state.h"
#include "core/app/animation_threads.h"
#include "core/app/messages_until_ended.h"
#include "core/app/sinks.h"
#include "core/device/device_link.h"
#include "core/device/reader_thread.h"
#include "core/device/settings_writer.h"
#include "core/macros/macro_subsystem.h"
#include "core/settings/app_state.h"
#include "core/settings/config_ini.h"
#include "core/skin/layout_loader.h"
#include "core/skin/skin_layout.h"
#include "core/ui/display_names.h"
#include "core/ui/main_window_actions.h"
#include "core/ui/main_window_controller.h"
#include "core/ui/main_window_state.h"
#include "gui/desktop/notification_area.h"
#include "gui/macros/macro_controls.h"
#include "gui/program/main_window_texts.h"
#include "gui/skin/skin_image.h"
#include "gui/skin/window_shape.h"
#include "gui/skin/zeb_menu.h"
#include "gui/ui/function_popup.h"
#include "gui/ui/paint_renderer.h"
#include "platform/api/device_watcher.h"
#include "platform/api/hid.h"
#include "platform/api/host_shell.h"
#include "platform/api/input_synthesizer.h"
#include "platform/api/pointer_settings.h"
#include "platform/api/power_watcher.h"
#include "platform/api/private_profile.h"
#include "platform/api/thread_priority.h"

#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace zeb::gui {

// The system services the driver runs on. The application picks real ones, or the virtual mouse for the
// device; tests pick doubles. All must outlive the window. The watchers are optional.
struct DriverServices {
    platform::HidBus& bus;
    platform::PrivateProfile& ini;
    platform::PointerSettings& pointer;
    platform::InputSynthesizer& input;
    platform::HostShell& shell;
    platform::ThreadPriority& priority;
    MessageSink& messages;
    KeyCaptureSink& keyCapture;
    platform::DeviceWatcher* deviceWatcher = nullptr;
    platform::PowerWatcher* powerWatcher = nullptr;
    // Chooses a file for the header's and the macro panel's import and export; empty: the standard file
    // dialog.
    std::function<std::optional<std::filesystem::path>(const FileDialogRequest&)> chooseFile;
    // Opens a checked http(s) address; empty: the desktop's browser.
    std::function<void(std::u16string_view)> openUrl;
    // The udev rule a user without access to the mouse is told to install.
    std::filesystem::path udevRule;
};

// Command of the system-menu entry that opens the about box.
inline constexpr int kAboutCommand = 16;
// Command of the system-menu entry that ends the driver through the close routine (the window system's
// close command), so the driver can be ended from its own window where no notification area shows it.
inline constexpr int kCloseCommand = 0xF060;
// Commands of the notification-area menu, English and Chinese.
inline constexpr int kTrayExitCommand = 32800;
inline constexpr int kTrayShowCommand = 32801;
inline constexpr int kTrayShowCommandCn = 32837;
inline constexpr int kTrayExitCommandCn = 32838;

class CZEB_GMouseDlg : public QWidget,
                       public MainWindowActions,
                       public CloseSink,
                       public WindowSink,
                       public PromptBlinkSink {
    Q_OBJECT
public:
    CZEB_GMouseDlg(AppState& state, DriverServices services, QWidget* parent = nullptr);
    ~CZEB_GMouseDlg() override;

    // Brings the driver up and shows the window. Returns false when the driver has already been told to
    // end (no mouse, a missing layout file): the close routine has run and the event loop will quit.
    bool initialise();

    // The close routine: releases Alt, removes the icon, tells the mouse the host has gone, puts the
    // pointer speed back to 10, and ends the program. From its start the driver is closed (AppState::closed):
    // dialogs open at that moment end as if cancelled, and a flow that resumes after one sends, saves, sets
    // and shows nothing more.
    void closeDriver() override;
    // A later start of the program asked for this window.
    void restoreFromOtherStart();
    // Language switch of the header's language cells.
    void SwitchLanguage(Language language);

    // Runs `command` of the system menu or the notification-area menu.
    void runCommand(int command);

    // A keystroke of the desktop while a recording runs (the key capture delivers it).
    void recordKey(const KeyMessage& message);
    // The keyboard could not be taken for a recording: it stops, and the user is told.
    void keyCaptureFailed();

    // For the tests and the companion window.
    AppState& appState() { return state_; }
    const AnimationState& animationState() const { return animation_; }
    MainWindowState& windowState() { return window_; }
    const SkinLayout& layout() const { return layout_; }
    MacroSubsystem& macros() { return macros_; }
    DeviceLink& deviceLink() { return link_; }
    NotificationArea& notificationArea() { return tray_; }
    CZebMenu& contextMenu() { return contextMenu_; }
    CZebMenu& trayMenu() { return trayMenu_; }
    QMenu& systemMenu() { return systemMenu_; }
    CMenuDlg* functionPopup() const { return popup_; }
    MacroControls& macroControls() { return *macroControls_; }
    ConfigIni& config() { return config_; }
    // The driver has ended (AppState::closed): the close routine has run, or the mouse was unplugged.
    bool closing() const { return state_.closed; }
    // The picture the next paint shows (what paintEvent draws), and its drawing steps.
    QImage renderPicture();
    PaintPlan paintPlan();
    // Handles a device event as the watcher's thread would deliver it (tests inject them here).
    void onDeviceEvent(const platform::DeviceEvent& event);
    void onPowerEvent();

    // --- MainWindowActions ---
    void invalidate(RepaintArea area) override;
    void updateNow() override;
    Point windowScreenOrigin() const override;
    void startWindowDrag(Point client) override;
    void minimise() override;
    void hideToTray() override;
    WriteOutcome writeAllSettings() override;
    void showMessage(std::u16string_view text) override;
    void switchLanguage(Language language) override { SwitchLanguage(language); }
    void openWebPage(std::u16string_view address) override;
    std::optional<std::filesystem::path> askFile(const FileDialogRequest& request) override;
    int askLeftButtonWarning(Point origin) override;
    void openFunctionPopup(Point origin) override;
    void closeFunctionPopup() override;
    void createMacroControls() override;
    void destroyMacroControls() override;
    void startLedPreview() override;

    // --- WindowSink (any thread) ---
    void invalidateMainWindow() override;
    void invalidatePromptBlink() override;
    // --- PromptBlinkSink (any thread) ---
    void startPromptBlink() override { animations_.startPromptBlink(); }

Q_SIGNALS:
    // The driver has ended (close routine or removal of the mouse).
    void ended();
    // A full settings write has sent profile `profile` to the mouse (from the window, the executor's
    // next-profile function, a resume or a script).
    void profileWritten(int profile);
    // What the window shows may have changed (a repaint was asked for, the mouse came or went): the
    // current profile, the connection, the armed state, the language. Window thread.
    void shownStateChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void loadLayouts();
    void createMacroControlObjects();
    // The macro controls show what the core changed in their view (cheap when nothing changed).
    void syncMacroControls();
    void attachMenus();
    void applyTitle(); // and the system menu's Exit entry
    void openSystemMenu(QPoint screenPos);
    // Ends the program: the driver closed, its threads stopped, the window hidden, open dialogs ended as if
    // cancelled, and the event loop quits once it runs. Once per run.
    void endProgram();
    // Ends the reader and executor threads (a playing macro releases its keys). Window thread.
    void stopDeviceThreads();
    // Records whether the window is on the screen; back on it, an unarmed main page blinks again and the
    // lighting page's preview moves again.
    void noteShown();
    bool onNoCell(Point point) const;

    AppState& state_;
    DriverServices services_;
    MessagesUntilEnded messages_; // services_.messages until the driver has ended; the window's parts use it

    MainWindowState window_;
    AnimationState animation_;
    SkinLayout layout_;
    ConfigIni config_;
    DeviceLink link_;
    SteadyMillisecondClock macroClock_;
    MacroSubsystem macros_;
    SkinAndMacroNames names_;
    SkinLayoutLoader loader_;
    SkinImageStore images_;
    QFont english_;
    QFont chinese_;
    PaintRenderer renderer_;
    MainWindowShape shape_;
    MainWindowController controller_;
    SettingsWriter writer_;
    CZebMenu contextMenu_;
    CZebMenu trayMenu_;
    NotificationArea tray_;
    QMenu systemMenu_;
    QAction* exitAction_ = nullptr;                // in systemMenu_; its text follows the language
    QPointer<CMenuDlg> popup_;                     // the open function pop-up; a child window of this one
    std::unique_ptr<MacroControls> macroControls_; // made at start-up; its windows exist on the advanced page

    bool manualDrag_ = false; // the window system could not move the window: it follows the mouse here
    QPoint dragOffset_;
    QRegion pendingRepaint_;
    std::pair<quint64, QPoint> lastRightRelease_; // time stamp and place of the last one handled

    // Threads last: destroyed first, stopped before the state they use goes away. The reader stops before
    // the executor, so no press arrives at a stopped executor.
    SteadyAnimationClock animationClock_;
    AnimationThreads animations_;
    ExecutorThread executor_;
    ReaderThread reader_;
};

} // namespace zeb::gui
