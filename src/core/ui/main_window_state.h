#pragma once

// Hover, press and pop-up bookkeeping of the main window, shared with the function pop-ups and the
// warning dialog. Window thread only: the mouse handlers write it, the pop-ups change the pop-up fields
// and the paint reads it; no other thread touches it, so the fields are plain values.
//
// The pop-up window itself is not here: the window layer owns it and is told to open and close it
// (MainWindowActions); menuOpen records that one was opened and has not been closed by a press since.

#include "core/ui/cell_ref.h"

#include <cstdint>
#include <string>

namespace zeb {

// 255 stands for "no cell" in every hovered index.
inline constexpr std::int32_t kNoCell = 255;

// A point in pixels: client pixels of a window, or screen pixels where a name says so.
struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct MainWindowState {
    std::int32_t hoverMain = kNoCell;     // main cell under the cursor
    std::int32_t hoverLighting = kNoCell; // lighting cell under the cursor
    std::int32_t hoverAdvanced = kNoCell; // advanced cell under the cursor
    // The hovered indexes at the last repaint request, to repaint only on a change.
    std::int32_t lastHoverMain = kNoCell;
    std::int32_t lastHoverLighting = kNoCell;
    std::int32_t lastHoverAdvanced = kNoCell;

    bool pressed = false;            // the left button went down on a cell and is still down
    bool menuOpen = false;           // a function pop-up was opened
    std::int32_t editedCell = 0;     // main cell 25..31 whose button function is being chosen
    Point popupOrigin;               // screen pixels: bottom-left corner of the clicked function cell
    bool menuCloseRequested = false; // a sub-menu choice was made: the next paint closes the pop-up

    // For a moment after the mouse followed the focus, the status line says so: the profile it got (0: no
    // note) and the application whose rule it was (empty: back to the user's own profile).
    std::int32_t followedProfile = 0;
    std::u16string followedApplication;

    // The keyboard focus (keyboard_focus.h): the cell the keyboard user moved onto, and whether the keyboard
    // has moved it at all. Until it has, no focus frame is drawn and Enter does nothing.
    CellRef focusCell;
    bool focusShown = false;
    // For a while after the desktop was set up to report native Wayland windows from the next login, the
    // status line says so (below the note above).
    bool nextLoginNote = false;
};

// Step 1 of a paint: true (and the request cleared) when the function pop-up is to be destroyed now.
inline bool takeMenuCloseRequest(MainWindowState& window) {
    const bool requested = window.menuCloseRequested;
    window.menuCloseRequested = false;
    return requested;
}

} // namespace zeb
