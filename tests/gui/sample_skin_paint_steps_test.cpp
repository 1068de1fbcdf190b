// The drawing steps of the main window against the sample skin: whatever is hovered or pressed on any
// page, in either language, every copy names a picture the skin has and lies inside both that picture and
// the composition surface, so the renderer never clips a cell away.

#include "core/skin/layout_loader.h"
#include "core/ui/cell_ids.h"
#include "core/ui/hit_test.h"
#include "core/ui/paint_steps.h"
#include "gui/skin/skin_image.h"
#include "platform/api/private_profile.h"
#include "support/recording_sinks.h"

#include "support/sample_skin.h"

#include <gtest/gtest.h>

#include <string>

namespace zeb::gui {
namespace {

// This supplies the same non-empty text for every function code and macro index, so the text steps
// always have something to lay out.
class NoNames : public FunctionNameSource {
public:
    std::u16string functionName(ButtonFunctionCode) const override { return u"name"; }
    std::u16string macroName(int) const override { return u"macro"; }
};

class SampleSkinPaintTest : public ::testing::TestWithParam<Language>, protected test::SampleSkin {
protected:
    // Factory settings are set first, then profile 3, not armed and prompt button 6. Each
    // composition starts from this fixed state.
    SampleSkinPaintTest() : SampleSkin(GetParam()) {
        setFactoryValues(state);
        state.currentProfile = 3;
        state.armed = false;
        state.promptButton = 6;
    }

    // Every copy of the plan inside its picture and inside the page's normal picture.
    void expectCopiesInside(const PaintPlan& plan, const std::string& what) {
        // The page's Normal picture sets the size of the composition surface. An empty surface
        // would make every containment check below meaningless, so it is asserted.
        const QRect surface(QPoint(0, 0), images.LoadSkinImage(pictureName(plan.page, PaintPicture::Normal)).size());
        ASSERT_FALSE(surface.isEmpty()) << what;
        for (const PaintStep& step : plan.steps) {
            const auto* copy = std::get_if<CopyStep>(&step);
            if (!copy)
                continue;
            const SkinImage source = images.LoadSkinImage(pictureName(plan.page, copy->picture));
            // right and bottom are exclusive edges: from {1, 2, 4, 8} becomes QRect(1, 2, 3, 6).
            const QRect from(copy->from.left, copy->from.top, copy->from.right - copy->from.left,
                             copy->from.bottom - copy->from.top);
            // The source rectangle must lie wholly inside the picture it is copied from.
            EXPECT_TRUE(QRect(QPoint(0, 0), source.size()).contains(from)) << what;
            // The destination has the source's size and is placed at copy->to; it must fit on the
            // surface.
            EXPECT_TRUE(surface.contains(QRect(QPoint(copy->to.x, copy->to.y), from.size()))) << what;
        }
    }

    MainWindowState window;
    AnimationState animation;
    NoNames names;
    AdvancedPanelLook panel{true, true, true, u"Stop", u"1[↓]", u"1[↑]"};
};

// Every page, both pressed states and every main hover cell are combined, and each combination's
// plan is checked.
TEST_P(SampleSkinPaintTest, EveryCopyFitsItsPictures) {
    for (const SkinPage page : {SkinPage::Main, SkinPage::Advanced, SkinPage::Color}) {
        state.currentPage = page;
        for (const bool pressed : {false, true}) {
            window.pressed = pressed;
            for (std::int32_t hover = 0; hover <= kMainHitLast; ++hover) {
                window.hoverMain = hover;
                // A hover past a page's own last hit cell becomes kNoCell for that page.
                window.hoverAdvanced = hover <= kAdvancedHitLast ? hover : kNoCell;
                window.hoverLighting = hover <= kLightingHitLast ? hover : kNoCell;
                // The preview level cycles 0..3 and goes dark every fifth hover. Fire time sweeps
                // linearly from 0 at hover 0 to 300 at kMainHitLast.
                animation.ledPreviewLevel = hover % 4;
                animation.ledPreviewDark = hover % 5 == 0;
                state.settings.fireTime = hover * 300 / kMainHitLast;
                expectCopiesInside(composeMainWindow({state, window, animation, layout, names, panel}),
                                   "page " + std::to_string(static_cast<int>(page)) + " hover " +
                                       std::to_string(hover));
            }
        }
    }
    // Every knob position.
    state.currentPage = SkinPage::Main;
    // Each step sets every level to the same knob position before composing, so each of the
    // kDpiStepsPerLevel positions is drawn once.
    for (std::uint8_t step = 0; step < main_cells::kDpiStepsPerLevel; ++step) {
        for (int k = 1; k <= kDpiLevelCount; ++k)
            state.settings.dpiValueCell[k] = main_cells::dpiValueCell(k, step);
        expectCopiesInside(composeMainWindow({state, window, animation, layout, names, panel}),
                           "step " + std::to_string(step));
    }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, SampleSkinPaintTest, ::testing::Values(Language{1}, Language{0}),
                         [](const auto& info) { return info.param == 1 ? "English" : "Chinese"; });

} // namespace
} // namespace zeb::gui
