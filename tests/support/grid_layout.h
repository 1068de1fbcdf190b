#pragma once

// A skin layout for tests of the main window: every cell of the main, advanced, lighting and warning
// tables has its own 30 x 20 rectangle on a grid of ten columns, each table in its own band of rows, so no
// two cells overlap and a rectangle names its cell. Texts are "M<i>", "A<i>", "L<i>", "W<i>".

#include "core/skin/skin_layout.h"
#include "core/ui/main_window_state.h"

#include <span>
#include <string>

namespace zeb::test {

inline constexpr std::int32_t kGridCellWidth = 30;
inline constexpr std::int32_t kGridCellHeight = 20;
inline constexpr std::int32_t kMainBandTop = 0;
inline constexpr std::int32_t kAdvancedBandTop = 400;
inline constexpr std::int32_t kLightingBandTop = 600;
inline constexpr std::int32_t kWarningBandTop = 700;

inline std::u16string asciiText(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

inline void fillGrid(std::span<LayoutCell> cells, std::int32_t top, char prefix) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const auto n = static_cast<std::int32_t>(i);
        cells[i] = {10 + (n % 10) * 40, top + (n / 10) * 30, kGridCellWidth, kGridCellHeight,
                    asciiText(std::string(1, prefix) + std::to_string(n))};
    }
}

inline SkinLayout gridLayout() {
    SkinLayout layout;
    fillGrid(layout.mainCells, kMainBandTop, 'M');
    fillGrid(layout.advancedCells, kAdvancedBandTop, 'A');
    fillGrid(layout.lightingCells, kLightingBandTop, 'L');
    fillGrid(layout.warningCells, kWarningBandTop, 'W');
    for (ButtonFunctionCode code = 1; code <= kFunctionNameCount; ++code)
        layout.functionNames.set(code, u"F" + asciiText(std::to_string(code)));
    return layout;
}

// The middle of a cell.
inline Point centreOf(const LayoutCell& cell) {
    return {cell.x + cell.width / 2, cell.y + cell.height / 2};
}

} // namespace zeb::test
