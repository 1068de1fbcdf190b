#pragma once

// Which cell of a layout table lies under a point.

#include "core/skin/skin_layout.h"
#include "core/ui/cell_ids.h"
#include "core/ui/main_window_state.h"

#include <cstdint>
#include <span>

namespace zeb {

// The lowest index 0..highest (at most the table's last) whose cell contains the point, left and top
// edges inside, right and bottom edges outside; kNoCell when none does.
std::int32_t HitTest(std::span<const LayoutCell> cells, std::int32_t highest, Point point);

// The highest cells tested at every mouse move: main cells 0..90 on the main page and the header 0..19 on
// the others; lighting cells 0..4 and advanced cells 0..33 on every page.
inline constexpr std::int32_t kMainHitLast = 90;
inline constexpr std::int32_t kHeaderHitLast = main_cells::kLastHeaderCell;
inline constexpr std::int32_t kLightingHitLast = 4;
inline constexpr std::int32_t kAdvancedHitLast = 33;

} // namespace zeb
