#pragma once

// The main window's keyboard focus over the clickable cells of the page shown (click_map.h). Tab and
// Shift+Tab walk every cell in reading order, round; the arrow keys walk the cells of the focused cell's
// group (profiles, tabs, a DPI level's steps, ...), round; Space activates the focused cell, and so does
// Enter, but only once the keyboard has moved the focus: until then Enter, like Escape, does nothing on
// the main window. The state lives in MainWindowState (focusCell, focusShown). Window thread only.

#include "core/ui/click_map.h"
#include "core/ui/main_window_state.h"

#include <vector>

namespace zeb {

enum class NavKey : std::uint8_t { Tab, BackTab, Left, Right, Up, Down, Space, Enter, Escape };

enum class FocusOutcome : std::uint8_t {
    NotMine,  // the key is not the focus's: the window's own rules apply (Escape, an unused Enter)
    Unmoved,  // taken, nothing changed (an arrow outside a group)
    Moved,    // focusCell changed (and the frame shows)
    Activate, // the focused cell is to be clicked
};

// Applies `key` to the focus in `window` over `map`, the clickable cells of the page shown. A focus on a
// cell the page does not show counts as none: Tab starts at the first cell, Shift+Tab at the last.
FocusOutcome moveKeyboardFocus(MainWindowState& window, const std::vector<ClickCell>& map, NavKey key);

// The focused cell when the keyboard has moved the focus and the page shows it; none otherwise.
const ClickCell* shownFocus(const MainWindowState& window, const std::vector<ClickCell>& map);

} // namespace zeb
