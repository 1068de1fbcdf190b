/*
 * Holds the rules for choosing a button's function: the guard that keeps left click on some
 * button, and the pop-up geometry. That geometry covers row rectangles and hit tests, sub-menu
 * sizes, codes and placement, and the reverse lookup from a code to its rows. All functions are
 * pure, and they work in 64-bit arithmetic before clamping to 32-bit pixels.
 */
#include "core/ui/function_choice.h"

#include "core/macros/macro_model.h"

#include <algorithm>

namespace zeb {

bool leftButtonWarningNeeded(const ProfileSettings& settings, int button) {
    // Stops as soon as another button holds left click. `button` itself is skipped, so its own
    // left click never avoids the warning.
    for (int j = 1; j <= kButtonCount; ++j)
        if (j != button && settings.buttonFunction[j] == kLeftClickCode)
            return false;
    return true;
}

void assignButtonFunction(ProfileSettings& settings, std::int32_t editedCell, ButtonFunctionCode code) {
    const int button = buttonOfFunctionCell(editedCell);
    if (button == 0)
        return;
    settings.buttonFunction[button] = code;
    // Any button holding left click, including the one just edited, ends the check with no further
    // change.
    for (int j = 1; j <= kButtonCount; ++j)
        if (settings.buttonFunction[j] == kLeftClickCode)
            return;
    // For example, if button 3 is given code 5 and no button still has left click, button 4 gets
    // code 1. The last button writes left click back onto itself, replacing the code just chosen.
    settings.buttonFunction[std::min(button + 1, kButtonCount)] = kLeftClickCode;
}

PopupGeometry popupGeometry(std::int32_t maskWidth, std::int32_t maskHeight, std::int32_t divisor, std::int32_t rows) {
    // Any zero or negative input gives an all-zero geometry, which popupRowAt then treats as
    // having no rows.
    if (maskWidth <= 0 || maskHeight <= 0 || divisor <= 0 || rows <= 0)
        return {};
    const std::int32_t rowHeight = maskHeight / divisor;
    // For example, a 300-pixel mask with divisor 10 gives rows 30 pixels high, and 10 rows give a
    // height of 301. The product is taken in 64 bits and clamped to INT32_MAX.
    const std::int64_t height = std::int64_t{rows} * rowHeight + 1;
    return {maskWidth, rowHeight, static_cast<std::int32_t>(std::min<std::int64_t>(height, INT32_MAX))};
}

LayoutRect popupRowRect(const PopupGeometry& geometry, std::int32_t row) {
    // Row 3 with rows 30 pixels high spans 60 to 90. Row 0 or a negative row gives a rectangle
    // above the pop-up.
    const std::int64_t top = (std::int64_t{row} - 1) * geometry.rowHeight;
    const std::int64_t bottom = top + geometry.rowHeight;
    auto clamp32 = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    return {0, clamp32(top), geometry.width, clamp32(bottom)};
}

std::int32_t popupRowAt(const PopupGeometry& geometry, std::int32_t rows, Point point) {
    // The rowHeight check prevents a division by zero. Points left of, right of or above the
    // pop-up miss every row.
    if (geometry.rowHeight <= 0 || point.x < 0 || point.x >= geometry.width || point.y < 0)
        return kNoCell;
    // A point at y = 65 with rows 30 pixels high falls in row 65 / 30 + 1 = 3. A point below the
    // last row gives kNoCell.
    const std::int64_t row = point.y / geometry.rowHeight + 1;
    return row <= rows ? static_cast<std::int32_t>(row) : kNoCell;
}

std::int32_t subMenuRowCount(std::int32_t parentRow, std::int32_t macroCount) {
    switch (parentRow) {
    case 7:
        return 9;
    case 8:
        return 6;
    case 9:
        // The macro sub-menu shows one row per macro, capped at kMacroSlots, and never a negative
        // count.
        return std::clamp<std::int32_t>(macroCount, 0, kMacroSlots);
    case 10:
        return 10;
    default:
        return 0;
    }
}

std::optional<ButtonFunctionCode> popupRowCode(std::int32_t row) {
    if (row >= 1 && row < kFirstSubMenuRow)
        return row;
    return std::nullopt;
}

RowOfCode rowOfCode(ButtonFunctionCode code) {
    if (popupRowCode(code))
        return {code, 0};
    // The macro sub-menu is searched at its full size kMacroSlots, so every macro code finds its
    // row however many macros exist. For example, code 23 gives parent 8, row 3.
    for (std::int32_t parent = kFirstSubMenuRow; parent <= kPopupRows; ++parent) {
        const std::int32_t rows = subMenuRowCount(parent, kMacroSlots);
        for (std::int32_t row = 1; row <= rows; ++row)
            if (subMenuRowCode(parent, row, rows) == code)
                return {parent, row};
    }
    return {};
}

std::optional<ButtonFunctionCode> subMenuRowCode(std::int32_t parentRow, std::int32_t row, std::int32_t rowCount) {
    // A row must fit both the caller's row count and the sub-menu's full size.
    if (row < 1 || row > rowCount || row > subMenuRowCount(parentRow, kMacroSlots))
        return std::nullopt;
    switch (parentRow) {
    case 7:
        return 10 + row;
    case 8:
        return 20 + row;
    case 9:
        return 40 + row;
    case 10:
        return 30 + row;
    default:
        return std::nullopt;
    }
}

std::int32_t subMenuTop(std::int32_t popupTop, std::int32_t parentRow, std::int32_t rowHeight,
                        std::int32_t macroCount) {
    std::int64_t rows = 0;
    switch (parentRow) {
    case 7:
        rows = -1;
        break;
    case 8:
        rows = 2;
        break;
    case 9:
        // The fewer the macros, the lower the sub-menu opens. With 4 macros it opens 5 rows below
        // the pop-up's top: at 250 for a top of 100 and rows 30 pixels high.
        rows = 9 - std::clamp<std::int32_t>(macroCount, 0, kMacroSlots);
        break;
    default:
        break;
    }
    // The sum is taken in 64 bits and clamped, so large rows or heights cannot wrap around.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(popupTop + rows * rowHeight, INT32_MIN, INT32_MAX));
}

std::int32_t warningButtonAt(std::span<const LayoutCell, kWarningCellCount> cells, Point point) {
    // Cell 0 is tested first, so it wins wherever the two cells overlap.
    if (cells[0].contains(point.x, point.y))
        return 1;
    if (cells[1].contains(point.x, point.y))
        return 2;
    return kNoCell;
}

} // namespace zeb
