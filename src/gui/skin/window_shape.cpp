/*
 * Cuts top-level widgets to their skin outlines. A mask picture's dark pixels become a QRegion of
 * banded rectangles. Each shaping function then sizes its widget from the mask, or else from a
 * normal picture or from the layout's cells, sets the region as the widget's mask and asks for a
 * repaint. The main window's result also holds a repaint region with the three self-painting
 * controls removed. Pop-ups take only their width and row height from their masks.
 */
#include "gui/skin/window_shape.h"

#include "gui/qt_geometry.h"

#include <QRect>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zeb::gui {

namespace {

// For example, (200, 90, 200) belongs to the window because green is 100 or less, while (101, 101,
// 101) is cut away.
bool isWindowPixel(QRgb pixel) {
    return qRed(pixel) <= kMaskCutLevel || qGreen(pixel) <= kMaskCutLevel || qBlue(pixel) <= kMaskCutLevel;
}

// Each non-empty cell widens the bounds to a rectangle from the origin to its bottom-right, so the
// result always starts at (0,0). For example, a 20x10 cell at (500,400) gives 520x410.
template <std::size_t N> QRect boundsOf(const std::array<LayoutCell, N>& cells, QRect bounds) {
    for (const LayoutCell& cell : cells) {
        const QRect r = cellRect(cell);
        if (!r.isEmpty())
            bounds = bounds.united(QRect(QPoint(0, 0), r.bottomRight()));
    }
    return bounds;
}

// The product of rows and row height is formed in 64 bits and clamped, so a large value can never
// wrap to a negative int.
int clampToInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, 0, INT32_MAX));
}

} // namespace

// Each scanline is split into runs of window pixels, each kept as a one-pixel-high rectangle. The
// rectangles are appended in y then x order, the order QRegion::setRects requires.
QRegion BuildMaskRegion(const SkinImage& mask) {
    if (mask.isNull())
        return {};
    const QImage& image = mask.image(); // Format_RGB32
    const int w = image.width();
    std::vector<QRect> rects;
    // bandStart and bandSize describe the last row that had runs. An empty row leaves them as they
    // are, and the bottom() == y - 1 test then keeps a later row from merging across the gap. For
    // example, rows 0 and 1 with run x 0..9 give (0,0 10x2), and the same run in row 3 after an
    // empty row 2 starts a new band.
    std::size_t bandStart = 0; // first rectangle of the previous row's band
    std::size_t bandSize = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const std::size_t rowStart = rects.size();
        for (int x = 0; x < w;) {
            if (!isWindowPixel(line[x])) {
                ++x;
                continue;
            }
            const int left = x;
            while (x < w && isWindowPixel(line[x]))
                ++x;
            rects.emplace_back(left, y, x - left, 1);
        }
        const std::size_t rowSize = rects.size() - rowStart;
        // A row with the same runs as the band above extends that band: the region keeps the form Qt gives
        // its own results (bands with different spans), so comparisons and operations stay cheap.
        bool same = rowSize == bandSize && rowSize > 0 && rects[bandStart].bottom() == y - 1;
        for (std::size_t i = 0; same && i < rowSize; ++i)
            same = rects[bandStart + i].left() == rects[rowStart + i].left() &&
                   rects[bandStart + i].right() == rects[rowStart + i].right();
        if (same) {
            for (std::size_t i = 0; i < rowSize; ++i)
                rects[bandStart + i].setBottom(y);
            // The band above now covers row y, so this row's own rectangles are dropped.
            rects.resize(rowStart);
        } else if (rowSize > 0) {
            bandStart = rowStart;
            bandSize = rowSize;
        }
    }
    QRegion region;
    region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

void makeCutWindowTranslucent(QWidget& window) {
    window.setAttribute(Qt::WA_TranslucentBackground);
}

void applyWindowRegion(QWidget& window, const QRegion& region) {
    // A region wholly outside the window shapes it to nothing.
    window.setMask(region.isEmpty() ? QRegion(-1, -1, 1, 1) : region);
}

// The outline comes from the mask when it decodes. Otherwise it is the rectangle of the normal
// picture, or else of every cell. Only this fallback rectangle is clamped to between 1x1 and the
// screen's size; LoadSkinImage already refuses a larger mask.
MainWindowShape ShapeMainWindow(QWidget& window, SkinImageStore& images, const SkinLayout& layout) {
    MainWindowShape shape;
    const SkinImage mask = images.LoadSkinImage(kMainMaskPicture);
    if (!mask.isNull()) {
        shape.size = mask.size();
        shape.windowRegion = BuildMaskRegion(mask);
        shape.fromMask = true;
    } else {
        const SkinImage normal = images.LoadSkinImage(kMainNormalPicture);
        QRect bounds;
        if (!normal.isNull()) {
            bounds = QRect(QPoint(0, 0), normal.size());
        } else {
            bounds = boundsOf(layout.mainCells, bounds);
            bounds = boundsOf(layout.advancedCells, bounds);
            bounds = boundsOf(layout.lightingCells, bounds);
        }
        // Cells of a hand-edited layout may reach far out; the window still fits the screen.
        shape.size = bounds.size().expandedTo(QSize(1, 1)).boundedTo(maxSkinPictureSize());
        shape.windowRegion = QRegion(QRect(QPoint(0, 0), shape.size));
    }
    // The three controls paint themselves; the hover repaint of the advanced page must not touch them.
    // The repeat box is left in, as the skin expects.
    const ControlRects& controls = layout.controlRects;
    // The three control rectangles are subtracted from the outline, and an empty rectangle
    // subtracts nothing.
    shape.RepaintRegion = shape.windowRegion;
    for (const LayoutRect& r : {controls.macroNameEdit, controls.eventList, controls.macroList})
        if (!r.isEmpty())
            shape.RepaintRegion -= QRegion(toQRect(r));
    // The widget is resized before its mask is set, so the region and the window share the same
    // size.
    window.resize(shape.size);
    applyWindowRegion(window, shape.windowRegion);
    window.update();
    return shape;
}

// This follows the same order of choices as ShapeMainWindow. setGeometry places and sizes the
// dialog in one call, at `origin`.
QSize ShapeWarningDialog(QWidget& dialog, SkinImageStore& images, const SkinLayout& layout, QPoint origin) {
    QSize size;
    QRegion region;
    const SkinImage mask = images.LoadSkinImage(kWarningMaskPicture);
    if (!mask.isNull()) {
        size = mask.size();
        region = BuildMaskRegion(mask);
    } else {
        const SkinImage normal = images.LoadSkinImage(kWarningNormalPicture);
        const QRect bounds = normal.isNull() ? boundsOf(layout.warningCells, QRect()) : normal.image().rect();
        size = bounds.size().expandedTo(QSize(1, 1)).boundedTo(maxSkinPictureSize());
        region = QRegion(QRect(QPoint(0, 0), size));
    }
    applyWindowRegion(dialog, region);
    dialog.setGeometry(QRect(origin, size));
    dialog.update();
    return size;
}

// For example, a 120x200 mask with divisor 10 and 5 rows gives a row height of 20 and a height of
// 5 * 20 + 1 = 101. A missing mask gives width 0, so the region is empty and applyWindowRegion
// hides the pop-up. A divisor of 0 or less gives a row height of 0.
PopupShape ShapePopup(QWidget& popup, SkinImageStore& images, std::u16string_view maskName, int divisor, int rows) {
    const SkinImage mask = images.LoadSkinImage(maskName);
    PopupShape shape;
    shape.width = mask.width();
    shape.rowHeight = divisor > 0 ? mask.height() / divisor : 0;
    shape.height = rows > 0 ? clampToInt(std::int64_t{rows} * shape.rowHeight + 1) : 0;
    applyWindowRegion(popup, QRegion(0, 0, shape.width, shape.height));
    popup.update();
    return shape;
}

} // namespace zeb::gui
