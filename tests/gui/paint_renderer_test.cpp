// The renderer of the drawing steps: copies land 1:1 from the named picture, texts are drawn in their box
// in their colour, and a skin without pictures still gives a whole window.

#include "gui/ui/paint_renderer.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace zeb::gui {
namespace {

LayoutRect rect(int left, int top, int right, int bottom) {
    return {left, top, right, bottom};
}

void add(PaintPlan& plan, CopyStep step) {
    plan.steps.emplace_back(step);
}
void add(PaintPlan& plan, TextStep step) {
    plan.steps.emplace_back(std::move(step));
}

class PaintRendererTest : public ::testing::Test {
protected:
    // `images` is declared before `renderer` and `size`, so members are initialised in that order
    // and both can use the store; `size` is the main normal picture's size, and each render uses
    // it as the window size.
    SkinImageStore images{ZEB_SAMPLE_SKINS};
    PaintRenderer renderer{images, englishTextFont(), chineseTextFont()};
    const QSize size = images.LoadSkinImage(u"\\main_normal.jpg").size();
};

TEST_F(PaintRendererTest, CopiesComeFromTheirPicturesOneToOne) {
    ASSERT_FALSE(size.isEmpty());
    PaintPlan plan;
    plan.page = SkinPage::Main;
    // This copies the Over picture's area from (100,50) to (140,80) onto the same spot, so pixels
    // (100,50) through (139,79) must match main_over.jpg.
    add(plan, CopyStep{PaintPicture::Over, rect(100, 50, 140, 80), {100, 50}});
    // The source area (0,0) to (10,10) of the Down picture lands at (300,200), so out(305,205)
    // takes down(5,5): 305−300 = 5 and 205−200 = 5.
    add(plan, CopyStep{PaintPicture::Down, rect(0, 0, 10, 10), {300, 200}}); // moved copy
    const QImage out = renderer.render(plan, size);
    const QImage normal = images.LoadSkinImage(u"\\main_normal.jpg").image();
    const QImage over = images.LoadSkinImage(u"\\main_over.jpg").image();
    const QImage down = images.LoadSkinImage(u"\\main_down.jpg").image();
    ASSERT_EQ(out.size(), size);
    for (const QPoint p : {QPoint(100, 50), QPoint(139, 79), QPoint(120, 60)})
        EXPECT_EQ(out.pixel(p), over.pixel(p));
    EXPECT_EQ(out.pixel(140, 80), normal.pixel(140, 80)); // right and bottom edges are outside
    EXPECT_EQ(out.pixel(305, 205), down.pixel(5, 5));
    // No step covers (5,5), so it keeps the main normal picture as the background.
    EXPECT_EQ(out.pixel(5, 5), normal.pixel(5, 5));
}

TEST_F(PaintRendererTest, TextsAreDrawnInTheirBoxAndColour) {
    PaintPlan plan;
    plan.page = SkinPage::Main;
    const LayoutRect box = rect(200, 300, 400, 330);
    add(plan, TextStep{u"OK,driver is working...", kTextYellow, box, TextAlign::Centred, TextFont::English});
    plan.steps.push_back(
        TextStep{u"驱动运行中...", kTextRed, rect(200, 340, 400, 370), TextAlign::Centred, TextFont::Chinese});
    const QImage out = renderer.render(plan, size);
    const QImage normal = images.LoadSkinImage(u"\\main_normal.jpg").image();
    // The scan covers the boxes plus a 20-pixel border on the left and right and above and below.
    // Text colour is counted only inside a text box's rows, and any change is counted when it
    // falls in rows outside both boxes, including the 330–339 gap.
    int yellowish = 0, reddish = 0, changedOutside = 0;
    for (int y = 280; y < 390; ++y)
        for (int x = 180; x < 420; ++x) {
            const QColor c = out.pixelColor(x, y);
            const bool changed = out.pixel(x, y) != normal.pixel(x, y);
            if (y >= 300 && y < 330 && c.red() > 200 && c.green() > 200 && c.blue() < 80)
                ++yellowish;
            if (y >= 340 && y < 370 && c.red() > 200 && c.green() < 60 && c.blue() < 60)
                ++reddish;
            if (changed && (y < 300 || y >= 370 || (y >= 330 && y < 340)))
                ++changedOutside;
        }
    // More than 20 matching pixels shows that the glyphs were drawn in their colour, whatever the
    // text's width.
    EXPECT_GT(yellowish, 20);
    EXPECT_GT(reddish, 20);
    EXPECT_EQ(changedOutside, 0);
}

TEST_F(PaintRendererTest, MissingPicturesStillGiveAWholeWindow) {
    test::TempDir empty;
    SkinImageStore none(empty.path());
    PaintRenderer bare(none, englishTextFont(), chineseTextFont());
    PaintPlan plan;
    add(plan, CopyStep{PaintPicture::Over, rect(0, 0, 50, 50), {0, 0}});
    add(plan, TextStep{u"x", kTextWhite, rect(0, 0, 50, 50), TextAlign::Centred, TextFont::English});
    const QImage out = bare.render(plan, QSize(120, 80));
    ASSERT_EQ(out.size(), QSize(120, 80));
    // (100,70) lies outside the 50×50 area of both steps, so it shows the fill used when no
    // picture loads.
    EXPECT_EQ(out.pixel(100, 70), kMissingPictureColor);
}

} // namespace
} // namespace zeb::gui
