#pragma once

// CZEB_GMouseDlg: the driver's main window. A frameless window cut to the skin's outline and painted from
// the skin pictures; it shows the Driver and turns the user's clicks into its verbs: painting, input,
// pop-ups, menus, the notification-area icon and the macro controls. The driver itself (settings, device
// link, threads, macros) lives in core/app/driver.h.
//
// initialise() runs the driver's start-up, then gives the window its title, outline, macro controls and
// menus, and shows it.
//
// While a dialog of the window is open (a message box, a file dialog, the left-button warning, the about
// box, the application profiles) the Driver switches no profile for the focus: the window tells it when the
// first one opens and the last one closes. A recording that stops and Cancel tell it that what held a
// switch back has ended. A switch the Driver makes is noted in the status line for a moment.
//
// Threads: the window thread runs initialise(), every handler and every paint; it is the driver's thread.
// The driver's worker threads ask for repaints (DriverView's WindowSink), which arrive here queued.

#include "core/app/driver.h"
#include "core/app/sinks.h"
#include "core/macros/macro_subsystem.h"
#include "core/settings/app_state.h"
#include "core/skin/skin_layout.h"
#include "core/ui/cell_names.h"
#include "core/ui/click_map.h"
#include "core/ui/display_names.h"
#include "core/ui/main_window_actions.h"
#include "core/ui/main_window_controller.h"
#include "core/ui/main_window_state.h"
#include "gui/desktop/gnome_focus_extension.h"
#include "gui/desktop/notification_area.h"
#include "gui/macros/macro_controls.h"
#include "gui/program/background_choices.h"
#include "gui/program/main_window_texts.h"
#include "gui/skin/skin_image.h"
#include "gui/skin/window_shape.h"
#include "gui/skin/zeb_menu.h"
#include "gui/ui/app_profiles_dialog.h"
#include "gui/ui/function_popup.h"
#include "gui/ui/main_window_accessible.h"
#include "gui/ui/paint_renderer.h"

#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace zeb::gui {

// What the window asks of the desktop besides the driver's services; tests replace them.
struct WindowServices {
    // Chooses a file for the header's and the macro panel's import and export; empty: the standard file
    // dialog.
    std::function<std::optional<std::filesystem::path>(const FileDialogRequest&)> chooseFile;
    // Opens a checked http(s) address; empty: the desktop's browser.
    std::function<void(std::u16string_view)> openUrl;
    // The focus of native Wayland windows is beyond the driver here (GNOME on Wayland): the application
    // profiles dialog says so. The program knows its session.
    bool nativeWindowsUnseen = false;
    // Asks before the user's own autostart entry is replaced or removed; empty: a message box.
    BackgroundChoices::Confirm confirm;
    // The program the autostart entry starts; empty: this process's executable.
    std::filesystem::path program;
    // There, the driver's GNOME Shell extension that reports them (null: none): the dialog tells its state,
    // and the status line notes once that native windows are followed from the next login.
    GnomeFocusExtension* gnomeExtension = nullptr;
};

// Command of the system-menu entry that opens the about box.
inline constexpr int kAboutCommand = 16;
// Command of the system-menu entry that opens the application profiles.
inline constexpr int kAppProfilesCommand = 32;
// How long the status line notes that the mouse followed the focus.
inline constexpr std::chrono::milliseconds kFollowedProfileNoteTime{3000};
// How long the status line notes that native Wayland windows are followed from the next login.
inline constexpr std::chrono::milliseconds kNextLoginNoteTime{10000};
// Command of the system-menu entry that ends the driver through the close routine (the window system's
// close command), so the driver can be ended from its own window where no notification area shows it.
inline constexpr int kCloseCommand = 0xF060;
// Commands of the notification-area menu, English and Chinese.
inline constexpr int kTrayExitCommand = 32800;
inline constexpr int kTrayShowCommand = 32801;
inline constexpr int kTrayShowCommandCn = 32837;
inline constexpr int kTrayExitCommandCn = 32838;

class CZEB_GMouseDlg : public QWidget, public MainWindowActions, public DriverView {
    Q_OBJECT
public:
    // `driver` must outlive the window.
    explicit CZEB_GMouseDlg(Driver& driver, WindowServices services = {}, QWidget* parent = nullptr);
    ~CZEB_GMouseDlg() override;

    // Runs the driver's start-up and shows the window, or with `hidden` puts it into the notification area
    // at once. Returns false when the driver has already been told to end (no mouse, a missing layout file):
    // the close routine has run and the event loop will quit.
    bool initialise(bool hidden = false);

    // A later start of the program asked for this window.
    void restoreFromOtherStart();
    // Language switch of the header's language cells.
    void SwitchLanguage(Language language);

    // Runs `command` of the system menu or the notification-area menu.
    void runCommand(int command);

    // A dialog of the window's (or a message box of the driver's) opened or closed: no profile follows the
    // focus while one is open. Calls pair up; dialogs may nest.
    void dialogOpened();
    void dialogClosed();

    // A keystroke of the desktop while a recording runs (the key capture delivers it).
    void recordKey(const KeyMessage& message);
    // The keyboard could not be taken for a recording: it stops, and the user is told.
    void keyCaptureFailed();

    // For the tests and the companion window.
    Driver& driver() { return driver_; }
    MainWindowState& windowState() { return window_; }
    NotificationArea& notificationArea() { return tray_; }
    CZebMenu& contextMenu() { return contextMenu_; }
    CZebMenu& trayMenu() { return trayMenu_; }
    QMenu& systemMenu() { return systemMenu_; }
    BackgroundChoices& backgroundChoices() { return *background_; }
    CMenuDlg* functionPopup() const { return popup_; }
    // The open application profiles dialog, or null.
    AppProfilesDialog* appProfilesDialog() const { return appProfiles_; }
    MacroControls& macroControls() { return *macroControls_; }
    // The picture the next paint shows (what paintEvent draws), and its drawing steps.
    QImage renderPicture();
    PaintPlan paintPlan();

    // --- The keyboard and screen readers (main_window_access.cpp) ---
    // The clickable cells of the page shown, in reading order.
    std::vector<ClickCell> accessibleCells() const { return controller_.pageCells(); }
    CellDescription describeCell(const ClickCell& cell) const;
    // The keyboard's focus is on `ref` and the window has the keyboard.
    bool cellHasFocus(CellRef ref) const;
    // Clicks a cell as the keyboard does (a child control gets the keyboard instead).
    void activateCell(CellRef ref);
    // A child control of the advanced page, or null while the page is not shown.
    QWidget* childControl(MacroControl control) const;
    CellAccessibleRegistry& accessibleRegistry() { return accessible_; }

    // --- MainWindowActions ---
    void invalidate(RepaintArea area) override;
    void updateNow() override;
    Point windowScreenOrigin() const override;
    void startWindowDrag(Point client) override;
    void minimise() override;
    void hideToTray() override;
    WriteOutcome writeAllSettings() override;
    void switchLanguage(Language language) override { SwitchLanguage(language); }
    void openWebPage(std::u16string_view address) override;
    std::optional<std::filesystem::path> askFile(const FileDialogRequest& request) override;
    int askLeftButtonWarning(Point origin) override;
    void openFunctionPopup(Point origin) override;
    void closeFunctionPopup() override;
    void createMacroControls() override;
    void destroyMacroControls() override;
    void startLedPreview() override;

    // --- DriverView ---
    void invalidateMainWindow() override;  // any thread
    void invalidatePromptBlink() override; // any thread
    void showChanges() override;
    void languageSwitched() override;
    void bringBack() override;
    void driverEnded() override;
    void profileFollowedApplication(std::int32_t profile, const std::string& application) override;

Q_SIGNALS:
    // The driver has ended (close routine or removal of the mouse).
    void ended();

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
    // A key for the keyboard focus; true when it was used. Keys of a child control other than Tab are its
    // own; while a macro is recorded every key is the recording's.
    bool navigationKey(QWidget* target, const QKeyEvent& key);
    // The focus moved: the keyboard goes to a child control, or to the window and its new cell.
    void focusMoved();
    // What follows a click of a cell, from the mouse or the keyboard.
    void afterClick(bool cancelled);
    // The child controls are named in the language; again after a switch.
    void nameChildControls();
    void createMacroControlObjects();
    // The macro controls show what the core changed in their view (cheap when nothing changed).
    void syncMacroControls();
    void attachMenus();
    void applyTitle(); // and the system menu's Exit entry
    void openSystemMenu(QPoint screenPos);
    // Opens the application profiles dialog, or brings the open one forward.
    void openAppProfiles();
    void endFollowedProfileNote();
    void showNextLoginNote(bool shown);
    // The status line and nothing else is painted again.
    void repaintStatusLine();
    // Holds the switches back while it lives: one dialog open.
    class DialogScope {
    public:
        explicit DialogScope(CZEB_GMouseDlg& window) : window_(window) { window_.dialogOpened(); }
        ~DialogScope() { window_.dialogClosed(); }
        DialogScope(const DialogScope&) = delete;
        DialogScope& operator=(const DialogScope&) = delete;

    private:
        CZEB_GMouseDlg& window_;
    };
    // Records whether the window is on the screen; back on it, an unarmed main page blinks again and the
    // lighting page's preview moves again.
    void noteShown();
    bool onNoCell(Point point) const;

    Driver& driver_;
    AppState& state_;          // the driver's
    const SkinLayout& layout_; // the driver's
    WindowServices services_;

    MainWindowState window_;
    SkinAndMacroNames names_;
    SkinImageStore images_;
    QFont english_;
    QFont chinese_;
    PaintRenderer renderer_;
    MainWindowShape shape_;
    MainWindowController controller_;
    CZebMenu contextMenu_;
    CZebMenu trayMenu_;
    NotificationArea tray_;
    QMenu systemMenu_;
    QAction* exitAction_ = nullptr;                 // in systemMenu_; its text follows the language
    QAction* appProfilesAction_ = nullptr;          // in systemMenu_; its text follows the language
    std::unique_ptr<BackgroundChoices> background_; // its entries in systemMenu_ and trayMenu_
    QPointer<AppProfilesDialog> appProfiles_;       // the one open application profiles dialog
    int openDialogs_ = 0;                           // dialogs open now (dialogOpened less dialogClosed)
    bool wasRecording_ = false;                     // a recording ran when the macro controls last looked
    QTimer followedNoteTimer_;                      // single shot: ends the status line's note
    QTimer nextLoginNoteTimer_;                     // single shot: ends the next-login note
    QPointer<CMenuDlg> popup_;                      // the open function pop-up; a child window of this one
    std::unique_ptr<MacroControls> macroControls_;  // made at start-up; its windows exist on the advanced page

    bool manualDrag_ = false; // the window system could not move the window: it follows the mouse here
    QPoint dragOffset_;
    QRegion pendingRepaint_;
    std::pair<quint64, QPoint> lastRightRelease_; // time stamp and place of the last one handled
    CellAccessibleRegistry accessible_{*this};
};

} // namespace zeb::gui
