#pragma once

// Layout geometry as Qt points and rectangles. Layout numbers come from files and may lie anywhere in the
// 32-bit range, while Qt forms sums and differences in int (a QRect keeps right = left + width - 1, and
// its width is right - left + 1). Every coordinate is therefore clamped to +-kQtCoordinateLimit, far
// beyond any screen (Qt's own widget size limit is 2^24 - 1), so that no arithmetic of Qt's or ours on
// the result can overflow; what lies beyond the limit is off the window anyway.

#include "core/skin/skin_layout.h"
#include "core/ui/main_window_state.h"

#include <QPoint>
#include <QRect>

#include <algorithm>
#include <cstdint>

namespace zeb::gui {

inline constexpr int kQtCoordinateLimit = 1 << 24;

inline int toQtCoordinate(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, -kQtCoordinateLimit, kQtCoordinateLimit));
}

inline QPoint toQPoint(const Point& p) {
    return {toQtCoordinate(p.x), toQtCoordinate(p.y)};
}

// An empty rectangle (right <= left or bottom <= top) stays empty.
inline QRect toQRect(const LayoutRect& r) {
    const int left = toQtCoordinate(r.left);
    const int top = toQtCoordinate(r.top);
    const int right = std::max(left, toQtCoordinate(r.right));
    const int bottom = std::max(top, toQtCoordinate(r.bottom));
    return {QPoint(left, top), QSize(right - left, bottom - top)};
}

inline QRect toQRect(const LayoutCell& cell) {
    return toQRect(cell.rect());
}

} // namespace zeb::gui
