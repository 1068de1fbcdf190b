#pragma once

// The rules of choosing a button's function: the rows of the function pop-up and its sub-menus, the code
// each row assigns, where a sub-menu opens, and the guard that keeps the first function (left click) on
// some button. The pop-up windows and the warning dialog bind these to the screen. Window thread only.

#include "core/settings/button_function.h"
#include "core/settings/profile_settings.h"
#include "core/skin/skin_layout.h"
#include "core/ui/cell_ids.h"
#include "core/ui/main_window_state.h"

#include <cstdint>
#include <optional>
#include <span>

namespace zeb {

inline constexpr ButtonFunctionCode kLeftClickCode = 1;

// Button 1..7 of a function cell 25..31; 0 for any other cell.
constexpr int buttonOfFunctionCell(std::int32_t cell) {
    using namespace main_cells;
    return cell >= kFunctionCellFirst && cell <= kFunctionCellLast ? cell - (kFunctionCellFirst - 1) : 0;
}

// True when no button other than `button` holds the first function: changing `button` would then leave
// the mouse without it (or it has none already), and the user is warned first.
bool leftButtonWarningNeeded(const ProfileSettings& settings, int button);

// Gives the button of function cell `editedCell` the function `code`, then, when no button holds the first
// function any more, gives it to the next button (button 7 keeps it itself, replacing the choice). A cell
// that is not a function cell changes nothing.
void assignButtonFunction(ProfileSettings& settings, std::int32_t editedCell, ButtonFunctionCode code);

// --- Pop-up rows ---

inline constexpr std::int32_t kPopupRows = 10;         // rows of the function pop-up
inline constexpr std::int32_t kPopupRowDivisor = 10;   // its mask height / rows
inline constexpr std::int32_t kSubMenuRowDivisor = 12; // a sub-menu's mask height / row height
inline constexpr std::int32_t kFirstSubMenuRow = 7;    // rows 7..10 open sub-menus

// Size of a pop-up from its mask picture: rows of (mask height / divisor) pixels across the mask's width,
// and one pixel line below the last row; nothing at all without rows.
struct PopupGeometry {
    std::int32_t width = 0;
    std::int32_t rowHeight = 0;
    std::int32_t height = 0;
    friend bool operator==(const PopupGeometry&, const PopupGeometry&) = default;
};
PopupGeometry popupGeometry(std::int32_t maskWidth, std::int32_t maskHeight, std::int32_t divisor, std::int32_t rows);

// Row r (1-based) spans (0, (r-1) * rowHeight) to (width, r * rowHeight).
LayoutRect popupRowRect(const PopupGeometry& geometry, std::int32_t row);
// The first of rows 1..rows that contains the point (client pixels of the pop-up), or kNoCell.
std::int32_t popupRowAt(const PopupGeometry& geometry, std::int32_t rows, Point point);

// Rows of the sub-menu of pop-up row 7 (9 rows), 8 (6), 9 (one per macro) or 10 (10); 0 for other rows.
std::int32_t subMenuRowCount(std::int32_t parentRow, std::int32_t macroCount);

// Code assigned by row `row` of the pop-up (rows 1..6 give their own number; 7..10 open sub-menus).
std::optional<ButtonFunctionCode> popupRowCode(std::int32_t row);
// Code assigned by row `row` (1..rowCount) of the sub-menu of pop-up row `parentRow`: 10 + row for row 7,
// 20 + row for 8, 40 + row (a macro) for 9, 30 + row for 10.
std::optional<ButtonFunctionCode> subMenuRowCode(std::int32_t parentRow, std::int32_t row, std::int32_t rowCount);
// Where a code is chosen: the pop-up row that gives it or opens its sub-menu, and the sub-menu's row
// (0 for codes of rows 1..6). Row kNoCell for a code no row gives (0, a reserved code).
struct RowOfCode {
    std::int32_t popupRow = kNoCell;
    std::int32_t subMenuRow = 0;
    friend bool operator==(const RowOfCode&, const RowOfCode&) = default;
};
RowOfCode rowOfCode(ButtonFunctionCode code);

// Screen y of the top of the sub-menu of `parentRow`, in rows of the pop-up: one row above the pop-up's
// top for row 7, two below for 8, (9 - macros) below for 9, level with it for 10.
std::int32_t subMenuTop(std::int32_t popupTop, std::int32_t parentRow, std::int32_t rowHeight, std::int32_t macroCount);

// Hover and press of a pop-up's rows.
struct PopupRowState {
    std::int32_t hoverRow = kNoCell;
    std::int32_t lastHoverRow = kNoCell;
    bool rowPressed = false;

    // The cursor is on `row`: true when the pop-up must be repainted (the hovered row changed).
    bool moveTo(std::int32_t row) {
        hoverRow = row;
        if (row == lastHoverRow)
            return false;
        lastHoverRow = row;
        return true;
    }
};

// --- Warning dialog ---

// 1 while the point is in warning cell 0 (go on), 2 in cell 1 (give up), otherwise kNoCell; cell 0 wins
// where they overlap.
std::int32_t warningButtonAt(std::span<const LayoutCell, kWarningCellCount> cells, Point point);

} // namespace zeb
