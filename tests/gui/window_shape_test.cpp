// Mask pictures to regions and the three window shapes, checked on the regions and masks Qt keeps (the
// offscreen platform does not cut windows; tests/x11 shows the cut on a real X server).

#include "gui/skin/skin_image.h"
#include "gui/skin/window_shape.h"
#include "support/naive_mask_region.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <functional>
#include <random>

namespace zeb::gui {
namespace {

// Each pixel is the same colour, so a whole mask or page picture is all window (dark) or all cut
// away (white).
QImage solid(QSize size, QRgb color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The table puts the line between 100 and 101: a pixel is window when any one channel is 100 or
// below. (101,101,101) and (101,255,101) are cut, while (100,255,255) and (255,255,100) are kept.
TEST(BuildMaskRegionTest, PixelRule) {
    struct Case {
        QRgb pixel;
        bool window;
    };
    const Case cases[] = {
        {qRgb(101, 101, 101), false}, {qRgb(100, 255, 255), true}, {qRgb(255, 100, 255), true},
        {qRgb(255, 255, 100), true},  {qRgb(0, 0, 0), true},       {qRgb(255, 255, 255), false},
        {qRgb(101, 255, 101), false}, {qRgb(100, 100, 100), true},
    };
    // The mask is one pixel high and one pixel per case wide, so the x of pixel i is its case
    // index, and a failure prints that index.
    QImage mask(QSize(std::size(cases), 1), QImage::Format_RGB32);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        mask.setPixel(static_cast<int>(i), 0, cases[i].pixel);
    const QRegion region = BuildMaskRegion(SkinImage(mask));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(region.contains(QPoint(static_cast<int>(i), 0)), cases[i].window) << i;
}

TEST(BuildMaskRegionTest, AllWhiteIsEmptyAllBlackIsTheRectangle) {
    EXPECT_TRUE(BuildMaskRegion(SkinImage(solid(QSize(50, 40), qRgb(255, 255, 255)))).isEmpty());
    EXPECT_EQ(BuildMaskRegion(SkinImage(solid(QSize(50, 40), qRgb(0, 0, 0)))), QRegion(0, 0, 50, 40));
    // A null SkinImage gives an empty region rather than an error.
    EXPECT_TRUE(BuildMaskRegion(SkinImage()).isEmpty());
}

TEST(BuildMaskRegionTest, EqualsThePerPixelDefinitionOnRandomMasks) {
    // A fixed seed makes every round the same on each run, so the round printed on a failure can
    // be replayed.
    std::mt19937 random(12345);
    for (int round = 0; round < 40; ++round) {
        const int w = 1 + static_cast<int>(random() % 48);
        const int h = 1 + static_cast<int>(random() % 48);
        // This is the share of light pixels in the round, from 0 to 100 percent, so nearly
        // all-dark and nearly all-white masks both occur.
        const unsigned lightPercent = random() % 101;
        const bool blocky = round % 2 == 0; // shapes with equal rows, as real masks have, and plain noise
        QImage mask(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // A light value falls in 101..255 and a dark one in 0..100, so both sides of the
                // 100/101 line are drawn often.
                const int v = random() % 100 < lightPercent ? 101 + static_cast<int>(random() % 155)
                                                            : static_cast<int>(random() % 101);
                // In noise rounds green is always above 100 and blue is 255, so red alone decides
                // the pixel. Blocky rounds use grey.
                const QRgb px = qRgb(v, blocky ? v : 101 + static_cast<int>(random() % 155), blocky ? v : 255);
                // In blocky rounds every row copies the first row of its band of four. Row 6, for
                // example, copies row 4, which gives the repeated rows that merged rectangles
                // depend on.
                mask.setPixel(x, y, blocky && y % 4 != 0 ? mask.pixel(x, y - y % 4) : px);
            }
        const QRegion ours = BuildMaskRegion(SkinImage(mask));
        const QRegion reference = test::naiveMaskRegion(mask);
        // An empty symmetric difference means the two regions cover the same points, however each
        // splits them into rectangles.
        ASSERT_TRUE((ours ^ reference).isEmpty()) << "round " << round << " " << w << "x" << h;
        ASSERT_EQ(ours.boundingRect(), reference.boundingRect());
        // Operations on it behave as on a region Qt built itself.
        ASSERT_TRUE(((ours - QRegion(0, 0, w / 2, h)) ^ (reference - QRegion(0, 0, w / 2, h))).isEmpty());
    }
}

class ShapeTest : public ::testing::Test {
protected:
    void save(const QImage& image, const char* name) {
        // Each test's pictures go into its own temporary folder, which the image store reads. The
        // files must therefore be saved before a Shape call looks for them.
        ASSERT_TRUE(image.save(QString::fromStdString((dir / name).string()), "JPG", 100));
    }
    // A dark rounded plate on white, as a skin author draws a mask.
    static QImage plateMask(QSize size) {
        // For 200x150 the plate is dark on rows 4..145 from x 4 to 195. Rows 4..7 and 142..145
        // start at x 8, which notches the corners, and the border 4 pixels wide stays white.
        QImage mask = solid(size, qRgb(255, 255, 255));
        for (int y = 4; y < size.height() - 4; ++y)
            for (int x = (y < 8 || y >= size.height() - 8) ? 8 : 4; x < size.width() - 4; ++x)
                mask.setPixel(x, y, qRgb(0, 0, 0));
        return mask;
    }
    test::TempDir dir;
    SkinImageStore images{dir.path()};
    SkinLayout layout;
    QWidget window{nullptr, Qt::FramelessWindowHint};
};

TEST_F(ShapeTest, MainWindowRegionAndRepaintRegion) {
    save(plateMask(QSize(200, 150)), "main_mask.jpg");
    layout.controlRects.macroNameEdit = {20, 20, 60, 40};
    layout.controlRects.eventList = {100, 30, 180, 120};
    layout.controlRects.macroList = {20, 60, 90, 120};
    layout.controlRects.repeatCountEdit = {20, 130, 60, 140};
    const MainWindowShape shape = ShapeMainWindow(window, images, layout);
    EXPECT_TRUE(shape.fromMask);
    EXPECT_EQ(shape.size, QSize(200, 150));
    EXPECT_EQ(window.size(), QSize(200, 150));
    EXPECT_TRUE((shape.windowRegion ^ test::naiveMaskRegion(plateMask(QSize(200, 150)))).isEmpty());
    EXPECT_EQ(window.mask(), shape.windowRegion);

    // The control rects are given as left, top, right, bottom. {20,20,60,40}, for example, becomes
    // QRegion(20,20,40,20). The repeat count box is not subtracted.
    const QRegion expected =
        shape.windowRegion - QRegion(20, 20, 40, 20) - QRegion(100, 30, 80, 90) - QRegion(20, 60, 70, 60);
    EXPECT_TRUE((shape.RepaintRegion ^ expected).isEmpty());
    EXPECT_TRUE(shape.RepaintRegion.contains(QPoint(25, 135))); // the repeat box stays in
    // (59,39) is the last pixel inside the name edit and (60,40) the first one outside it, so
    // right and bottom are exclusive.
    EXPECT_FALSE(shape.RepaintRegion.contains(QPoint(59, 39)));
    EXPECT_TRUE(shape.RepaintRegion.contains(QPoint(60, 40)));
}

TEST_F(ShapeTest, MainWindowWithoutMaskFallsBackToARectangle) {
    // With no picture at all, the size must reach the farthest cell. Main cell 3 ends at x 540 and
    // lighting cell 11 at y 500, which gives 540x500.
    layout.mainCells[3] = {500, 10, 40, 20, u""};
    layout.lightingCells[11] = {100, 400, 200, 100, u""};
    MainWindowShape shape = ShapeMainWindow(window, images, layout);
    EXPECT_FALSE(shape.fromMask);
    EXPECT_EQ(shape.size, QSize(540, 500)); // holds every cell
    EXPECT_EQ(shape.windowRegion, QRegion(0, 0, 540, 500));

    save(solid(QSize(320, 240), qRgb(20, 20, 20)), "main_normal.jpg"); // the page picture is the better guess
    shape = ShapeMainWindow(window, images, layout);
    EXPECT_EQ(shape.size, QSize(320, 240));
    EXPECT_EQ(window.mask(), QRegion(0, 0, 320, 240));
}

TEST_F(ShapeTest, AMaskThatIsCutOffOrTooLargeFallsBackToTheRectangle) {
    // Decoded as far as it goes, the cut mask would be grey (light) below the cut, and most of the window
    // would be cut away without a word; a mask beyond the screen would make a window beyond the screen.
    save(plateMask(QSize(200, 150)), "whole_mask.jpg");
    const std::string whole = test::readBytes(dir / "whole_mask.jpg");
    // The picture is one pixel wider than the largest size allowed, while its height is unchanged.
    const QSize beyond = maxSkinPictureSize() + QSize(1, 0);
    save(solid(QSize(320, 240), qRgb(20, 20, 20)), "main_normal.jpg");
    struct Case {
        const char* name;
        std::function<void()> writeMask;
    };
    const Case cases[] = {
        {"cut in the middle", [&] { test::writeBytes(dir / "main_mask.jpg", whole.substr(0, whole.size() / 2)); }},
        {"cut before its end marker",
         [&] { test::writeBytes(dir / "main_mask.jpg", whole.substr(0, whole.size() - 2)); }},
        {"larger than the screen", [&] { save(solid(beyond, qRgb(0, 0, 0)), "main_mask.jpg"); }},
    };
    // Every case overwrites main_mask.jpg and reuses the same window. Each one therefore also
    // checks that the shape from the case before it is replaced.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.writeMask();
        const MainWindowShape shape = ShapeMainWindow(window, images, layout);
        EXPECT_FALSE(shape.fromMask);
        EXPECT_EQ(shape.size, QSize(320, 240));
        EXPECT_EQ(window.size(), QSize(320, 240));
        EXPECT_EQ(shape.windowRegion, QRegion(0, 0, 320, 240));
        EXPECT_EQ(window.mask(), QRegion(0, 0, 320, 240));
    }
    // The whole mask shapes the window again.
    test::writeBytes(dir / "main_mask.jpg", whole);
    // Restoring the saved bytes shows that the fallback ends with the file and does not stick to
    // the window.
    EXPECT_TRUE(ShapeMainWindow(window, images, layout).fromMask);
}

TEST_F(ShapeTest, WarningDialogTakesTheMaskSizeAtTheOrigin) {
    save(plateMask(QSize(120, 80)), "warning_mask.jpg");
    EXPECT_EQ(ShapeWarningDialog(window, images, layout, QPoint(300, 200)), QSize(120, 80));
    // The dialog is placed at the given point and takes the mask's size.
    EXPECT_EQ(window.geometry(), QRect(300, 200, 120, 80));
    // (0,0) lies in the white border of the plate, so the corner is cut away.
    EXPECT_FALSE(window.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(window.mask().contains(QPoint(60, 40)));
}

TEST_F(ShapeTest, AllWhiteMaskHidesTheWholeWindow) {
    save(solid(QSize(120, 80), qRgb(255, 255, 255)), "warning_mask.jpg");
    ShapeWarningDialog(window, images, layout, QPoint(0, 0));
    // The mask holds some region, but none of it lies inside the window.
    EXPECT_FALSE(window.mask().isEmpty()); // an empty mask would mean "not shaped" to Qt
    EXPECT_TRUE(window.mask().intersected(window.rect()).isEmpty());
}

TEST_F(ShapeTest, PopupRowsFromTheMaskSize) {
    save(solid(QSize(200, 205), qRgb(0, 0, 0)), "menu_mask.jpg");
    save(solid(QSize(180, 305), qRgb(0, 0, 0)), "advanced menu_mask.jpg");
    window.resize(300, 300);

    PopupShape shape = ShapePopup(window, images, kMenuMaskPicture, kMenuRowDivisor, 10);
    EXPECT_EQ(shape.width, 200);
    EXPECT_EQ(shape.rowHeight, 20);
    // The height is rows × rowHeight + 1. Ten rows of 20 give 201, and three rows of 25 below give
    // 76. The width comes from the mask.
    EXPECT_EQ(shape.height, 201);
    EXPECT_EQ(window.mask(), QRegion(0, 0, 200, 201));

    shape = ShapePopup(window, images, kSubMenuMaskPicture, kSubMenuRowDivisor, 3);
    EXPECT_EQ(shape.rowHeight, 25);
    EXPECT_EQ(shape.height, 76);

    // Zero rows give a height of 0 and a mask that is not empty but lies wholly outside the
    // window, as in the all-white case.
    shape = ShapePopup(window, images, kSubMenuMaskPicture, kSubMenuRowDivisor, 0); // no macros
    EXPECT_EQ(shape.height, 0);
    EXPECT_TRUE(window.mask().intersected(window.rect()).isEmpty());
    EXPECT_FALSE(window.mask().isEmpty());
}

} // namespace
} // namespace zeb::gui
