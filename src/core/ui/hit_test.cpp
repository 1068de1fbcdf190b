/*
 * Scans one layout table in index order and returns the first cell that contains a point.
 */
#include "core/ui/hit_test.h"

#include <algorithm>

namespace zeb {

std::int32_t HitTest(std::span<const LayoutCell> cells, std::int32_t highest, Point point) {
    // Clamped to the table's last index; an empty table gives -1, so no cell is tested.
    const std::int64_t last = std::min<std::int64_t>(highest, static_cast<std::int64_t>(cells.size()) - 1);
    for (std::int64_t i = 0; i <= last; ++i)
        if (cells[static_cast<std::size_t>(i)].contains(point.x, point.y))
            return static_cast<std::int32_t>(i);
    return kNoCell;
}

} // namespace zeb
