// The pictures of the sample skin agree with each other and with its layout: every named picture
// decodes, the pictures of a window share its size, masks are clean black and white, pop-ups fit the
// windows that bound them, and every cell lies inside its window's outline.

#include "core/skin/layout_loader.h"
#include "core/ui/cell_ids.h"
#include "gui/skin/window_shape.h"
#include "platform/api/private_profile.h"
#include "support/recording_sinks.h"

#include "support/sample_skin.h"

#include <gtest/gtest.h>

#include <span>

namespace zeb::gui {
namespace {

class SamplePicturesTest : public ::testing::Test, protected test::SampleSkin {
protected:
    // Only language 1 is loaded; the picture names below carry no language.
    SamplePicturesTest() : SampleSkin(1) {}
    // EXPECT rather than ASSERT reports a missing picture and lets the test go on with the null
    // image.
    SkinImage picture(std::u16string_view name) {
        SkinImage image = images.LoadSkinImage(name);
        EXPECT_FALSE(image.isNull()) << std::string(name.begin(), name.end());
        return image;
    }
    // This counts pixels whose grey value lies strictly between 40 and 215. A mask passes only
    // when every pixel is within 40 of black or of white.
    static void expectCleanMask(const SkinImage& mask) {
        int grey = 0;
        for (int y = 0; y < mask.height(); ++y) {
            for (int x = 0; x < mask.width(); ++x) {
                const int v = qGray(mask.image().pixel(x, y));
                grey += v > 40 && v < 215;
            }
        }
        EXPECT_EQ(grey, 0);
    }
    // A cell is inside when the region intersected with its rectangle is the whole rectangle.
    // Empty cells are skipped.
    static void expectInside(std::span<const LayoutCell> cells, const QRegion& region, const char* table) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const QRect r = cellRect(cells[i]);
            if (!r.isEmpty()) {
                EXPECT_EQ(region.intersected(r), QRegion(r)) << table << " cell " << i;
            }
        }
    }
};

TEST_F(SamplePicturesTest, MainWindowPicturesShareTheMaskSize) {
    const SkinImage mask = picture(u"\\main_mask.jpg");
    expectCleanMask(mask);
    for (const char16_t* name :
         {u"\\main_normal.jpg", u"\\main_over.jpg", u"\\main_down.jpg", u"\\advanced_normal.jpg",
          u"\\advanced_over.jpg", u"\\advanced_down.jpg", u"\\color_normal_pink.jpg", u"\\color_over_red.jpg",
          u"\\color_down_purple.jpg", u"\\color_normal_gray.jpg", u"\\color_over_blue.jpg"})
        EXPECT_EQ(picture(name).size(), mask.size()) << QString::fromStdU16String(name).toStdString();

    // The region is built from the mask. The top-left pixel must fall outside it, so the outline
    // is not the full picture rectangle.
    const QRegion window = BuildMaskRegion(mask);
    EXPECT_FALSE(window.contains(QPoint(0, 0)));
    expectInside(layout.mainCells, window, "main");
    expectInside(layout.advancedCells, window, "advanced");
    expectInside(layout.lightingCells, window, "lighting");

    // The knob covers any DPI value cell it is copied into.
    const SkinImage knob = picture(u"\\dpi_slider.jpg");
    // The knob picture must be at least as wide and tall as each DPI value cell.
    for (std::int32_t i = main_cells::kFirstDpiValueCell; i <= main_cells::kLastDpiValueCell; ++i) {
        EXPECT_GE(knob.width(), layout.mainCells[static_cast<std::size_t>(i)].width);
        EXPECT_GE(knob.height(), layout.mainCells[static_cast<std::size_t>(i)].height);
    }
}

TEST_F(SamplePicturesTest, PopupsFitTheirWindows) {
    struct Popup {
        std::u16string_view prefix;
        int divisor;
        int rows;
        QSize bound; // the window size that bounds the pop-up's region
    };
    for (const Popup& p : {Popup{u"\\menu_", kMenuRowDivisor, 10, QSize(300, 300)},
                           Popup{u"\\advanced menu_", kSubMenuRowDivisor, 12, QSize(300, 400)}}) {
        const std::u16string prefix(p.prefix);
        const SkinImage mask = picture(prefix + u"mask.jpg");
        // Row height is the mask height over the divisor. The shown height is rows times that plus
        // 1: a 280-high mask with divisor 10 gives rows of 28 and, with 10 rows, 281.
        const int rowHeight = mask.height() / p.divisor;
        const QSize shown(mask.width(), p.rows * rowHeight + 1);
        EXPECT_GT(rowHeight, 20); // room for a line of text
        EXPECT_LE(shown.width(), p.bound.width());
        EXPECT_LE(shown.height(), p.bound.height());
        // Each state picture must be at least the shown size, or the pop-up would show past its
        // picture.
        for (const char16_t* state : {u"normal.jpg", u"over.jpg", u"down.jpg"}) {
            const SkinImage image = picture(prefix + state);
            EXPECT_GE(image.width(), shown.width());
            EXPECT_GE(image.height(), shown.height());
        }
    }
}

TEST_F(SamplePicturesTest, WarningPicturesAndCells) {
    const SkinImage mask = picture(u"\\warning_mask.jpg");
    expectCleanMask(mask);
    EXPECT_EQ(picture(u"\\warning_normal.jpg").size(), mask.size());
    EXPECT_EQ(picture(u"\\warning_over.jpg").size(), mask.size());
    // Warning cells must lie inside the region built from the warning mask.
    expectInside(layout.warningCells, BuildMaskRegion(mask), "warning");
}

} // namespace
} // namespace zeb::gui
