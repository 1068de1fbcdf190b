#pragma once

// The mouse handling of the main window: hit-testing at every move, the actions of a press (everything a
// page holds) and of a release (the header commands), page switches, the DPI level rules, the fire-time
// slider and the start of a button-function choice. Edits change the settings in memory only; they reach
// the mouse and config.ini through the full settings write and the few header commands that save.
//
// Window thread only. The worker threads read the settings it changes; each change is one atomic store.

#include "core/app/animation_state.h"
#include "core/app/sinks.h"
#include "core/settings/app_state.h"
#include "core/settings/config_ini.h"
#include "core/settings/profile_check.h"
#include "core/skin/skin_layout.h"
#include "core/ui/click_map.h"
#include "core/ui/keyboard_focus.h"
#include "core/ui/main_window_actions.h"
#include "core/ui/main_window_state.h"

#include <string_view>

namespace zeb {

class MacroPanel;

// The header's profile file dialogs: "*.ini" files in the program's folder.
inline constexpr std::u16string_view kProfileFileFilter = u"All Files(*.ini)|*.ini||";
inline constexpr std::u16string_view kProfileFileDefaultExtension = u"ini";

// True for an absolute http or https address with a host and no blanks or control characters: the only
// kind of address the web cell hands to the browser.
bool isWebAddress(std::u16string_view address);

class MainWindowController {
public:
    MainWindowController(AppState& state, MainWindowState& window, const SkinLayout& layout, ConfigIni& config,
                         MacroPanel& macroPanel, PromptBlinkSink& promptBlink, MainWindowActions& actions,
                         MessageSink& messages)
        : state_(state), window_(window), layout_(layout), config_(config), macroPanel_(macroPanel),
          promptBlink_(promptBlink), actions_(actions), messages_(messages) {}

    // Points are in client pixels of the main window.
    void OnMouseMove(Point point);
    void OnLButtonDown(Point point);
    void OnLButtonUp(Point point);

    // A key for the keyboard focus (keyboard_focus.h) on the page shown. While a macro is recorded every key
    // is the recording's: NotMine. An activation has run the focused cell's click before this returns.
    FocusOutcome OnKeyDown(NavKey key, bool recording);
    // A click on `ref` from the keyboard or a screen reader: the press and the release of a mouse click at
    // the cell's centre with that cell hovered, through the same handlers. The hovered cells are the mouse's
    // again afterwards. A child control is not clicked here.
    void clickCell(CellRef ref);
    // The clickable cells of the page shown, in reading order.
    std::vector<ClickCell> pageCells() const { return clickMap(layout_, state_.currentPage); }

    // Shows another page: the page-switch steps for the page left and the page shown; nothing when `page`
    // is shown already.
    void showPage(SkinPage page);

    // The profile import of the header: the file's Config7 replaces the settings in memory only when it
    // passes checkProfileExport; otherwise nothing changes. Nothing is sent or saved.
    ProfileCheck importProfile(const std::filesystem::path& file);

private:
    void pressOnMain(Point point);
    void pressOnAdvanced(Point point);
    void pressOnColor(Point point);
    void startDrag(Point point);
    void chooseFunction(std::int32_t cell);
    void toggleLevel(int level);
    void setFireTime(std::int64_t value);
    void macroCell(std::int32_t cell);
    void invalidate() { actions_.invalidate(RepaintArea::WholeWindow); }
    // Tells the user of a save that failed, or of a full write that failed (nothing when it went well).
    void tell(const SaveResult& save);
    void tell(const WriteOutcome& write);
    void factoryReset();

    AppState& state_;
    MainWindowState& window_;
    const SkinLayout& layout_;
    ConfigIni& config_;
    MacroPanel& macroPanel_;
    PromptBlinkSink& promptBlink_;
    MainWindowActions& actions_;
    MessageSink& messages_;
};

} // namespace zeb
