#pragma once

// What the main window's click handling needs from the window layer and the subsystems it does not own.
// The Qt main window implements it; tests record the calls (tests/support/recording_main_window_actions.h).
// Every call is made on the window thread.

#include "core/app/save_failure.h"
#include "core/settings/app_state.h"
#include "core/ui/main_window_state.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace zeb {

enum class RepaintArea {
    WholeWindow,   // the whole client area, nothing erased
    RepaintRegion, // the advanced page: the window's shape without the three macro controls, erased first
};

// A standard file dialog owned by the main window. The filter is in the "Name(*.ext)|*.ext||" form.
struct FileDialogRequest {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    std::u16string_view filter;
    std::u16string_view defaultExtension; // added to a typed name without one; empty for none
    std::filesystem::path initialFolder;
    bool confirmOverwrite = false; // ask before a save replaces a file
    friend bool operator==(const FileDialogRequest&, const FileDialogRequest&) = default;
};

// Results of the warning shown before the first function is taken from its last button.
inline constexpr int kWarningGoOn = 1;
inline constexpr int kWarningGiveUp = 2;

class MainWindowActions {
public:
    virtual ~MainWindowActions() = default;

    // A later repaint of an area (coalesced with other requests).
    virtual void invalidate(RepaintArea area) = 0;
    // Paints what is pending now, before the next input is handled.
    virtual void updateNow() = 0;

    // Top-left corner of the main window's client area on the screen.
    virtual Point windowScreenOrigin() const = 0;
    // Lets the window system move the window with the mouse, as if `client` were on a caption.
    virtual void startWindowDrag(Point client) = 0;
    virtual void minimise() = 0;
    virtual void hideToTray() = 0;

    // The full settings write; the caller tells the user what failed.
    virtual WriteOutcome writeAllSettings() = 0;
    virtual void switchLanguage(Language language) = 0;
    // Opens an http or https address in the desktop's browser.
    virtual void openWebPage(std::u16string_view address) = 0;
    // The chosen file, or none when the dialog was cancelled.
    virtual std::optional<std::filesystem::path> askFile(const FileDialogRequest& request) = 0;

    // Runs the warning dialog modally at `origin` (screen pixels); its result: kWarningGoOn, kWarningGiveUp,
    // or anything else when it was closed another way.
    virtual int askLeftButtonWarning(Point origin) = 0;
    // Opens the function pop-up for MainWindowState::editedCell with its top-left corner at `origin`.
    virtual void openFunctionPopup(Point origin) = 0;
    // Destroys the function pop-up (and its sub-menu) if it is still open.
    virtual void closeFunctionPopup() = 0;

    // The windows of the four macro controls of the advanced page.
    virtual void createMacroControls() = 0;
    virtual void destroyMacroControls() = 0;
    // Starts the LED-preview thread unless AnimationState::ledPreviewRunning says it runs; the guard is set
    // before the thread starts.
    virtual void startLedPreview() = 0;
};

} // namespace zeb
