// Layout cells anywhere in the 32-bit range, as a hand-edited or hostile layout file gives them, turned
// into Qt rectangles and drawn: no int overflow (CI runs these under AddressSanitizer and
// UndefinedBehaviorSanitizer), nothing drawn outside the picture, and ordinary cells unchanged.

#include "gui/qt_geometry.h"
#include "gui/skin/skin_image.h"
#include "gui/ui/paint_renderer.h"

#include <gtest/gtest.h>

#include <climits>

namespace zeb::gui {
namespace {

struct CellCase {
    const char* name;
    std::int32_t x, y, width, height;
};

const CellCase kCells[] = {
    {"Ordinary", 10, 20, 30, 40},
    {"AtTheMaximum", INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
    {"AtTheMinimum", INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
    {"MinimumPlusMaximumWidth", INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
    {"MaximumMinusWidth", INT32_MAX, 0, INT32_MIN, 5},
    {"JustBelowTheLimit", INT32_MAX - 1, INT32_MAX - 1, 1, 1},
    {"NegativeSize", 5, 5, -3, -3},
    {"HugeFromZero", 0, 0, INT32_MAX, INT32_MAX},
};

TEST(QtGeometryTest, ExtremeCellsGiveBoundedRectanglesAndOrdinaryOnesStayExact) {
    for (const CellCase& c : kCells) {
        SCOPED_TRACE(c.name);
        const LayoutCell cell{c.x, c.y, c.width, c.height, u""};
        const QRect r = toQRect(cell);
        // Every number Qt derives from the rectangle stays in range.
        EXPECT_GE(r.left(), -kQtCoordinateLimit);
        EXPECT_LE(r.right(), kQtCoordinateLimit);
        EXPECT_GE(r.width(), 0);
        EXPECT_GE(r.height(), 0);
        // An empty cell stays empty; a cell wholly beyond the limit may become empty too (it is off-window).
        if (cell.rect().isEmpty()) {
            EXPECT_TRUE(r.isEmpty());
        }
    }
    EXPECT_EQ(toQRect(LayoutCell{10, 20, 30, 40, u""}), QRect(10, 20, 30, 40));
    EXPECT_EQ(toQRect(LayoutRect{1, 2, 4, 8}), QRect(1, 2, 3, 6));
    EXPECT_EQ(toQPoint(Point{INT32_MIN, INT32_MAX}), QPoint(-kQtCoordinateLimit, kQtCoordinateLimit));
}

TEST(QtGeometryTest, ExtremeCellsAreDrawnSafelyOrNotAtAll) {
    QImage pictureImage(64, 48, QImage::Format_RGB32);
    pictureImage.fill(Qt::red);
    const SkinImage picture(pictureImage);
    for (const CellCase& c : kCells) {
        SCOPED_TRACE(c.name);
        const LayoutCell cell{c.x, c.y, c.width, c.height, u""};
        QImage target(64, 48, QImage::Format_RGB32);
        target.fill(Qt::black);
        CopyCell(target, picture, cell);
        // Moved copies (the knob) and texts with extreme places go through the renderer.
        PaintPlan plan;
        plan.steps.emplace_back(CopyStep{PaintPicture::Over, cell.rect(), Point{c.x, c.y}});
        plan.steps.emplace_back(CopyStep{PaintPicture::Over, cell.rect(), Point{INT32_MAX, INT32_MIN}});
        plan.steps.emplace_back(TextStep{u"x", {255, 255, 255}, cell.rect(), TextAlign::Centred, TextFont::English});
        plan.steps.emplace_back(TextStep{u"x", {255, 255, 255}, cell.rect(), TextAlign::LeftMiddle, TextFont::English});
        executeSteps(
            target, plan.steps, [&](PaintPicture) { return picture; }, englishTextFont(), chineseTextFont());
        EXPECT_EQ(target.size(), QSize(64, 48));
    }
}

} // namespace
} // namespace zeb::gui
