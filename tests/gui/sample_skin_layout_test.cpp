// The sample skin that ships beside the program (resources/skins, drawn by tools/skin-gen): both
// languages load without a message, every cell with a role has a place, and the middle of each
// clickable cell is hit as that cell, not as a neighbour.

#include "core/skin/layout_loader.h"
#include "platform/api/private_profile.h"
#include "support/recording_sinks.h"

#include "support/sample_skin.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

namespace zeb {
namespace {

struct Range {
    int first;
    int last;
};

// Cells with a role, per table.
const std::vector<Range> kMainRoles{{0, 19}, {25, 31}, {41, 42}, {46, 57}, {60, 83}, {89, 96}};
const std::vector<Range> kAdvancedRoles{{0, 27}, {30, 33}, {38, 39}};
const std::vector<Range> kLightingRoles{{0, 3}, {9, 9}, {11, 11}};
const std::vector<Range> kWarningRoles{{0, 2}};

// The lowest index whose rectangle holds the point, up to `last`; -1 for none.
int hit(std::span<const LayoutCell> cells, int last, int x, int y) {
    for (int i = 0; i <= last; ++i)
        if (cells[static_cast<std::size_t>(i)].contains(x, y))
            return i;
    return -1;
}

class SampleSkinTest : public ::testing::TestWithParam<Language>, protected test::SampleSkin {
protected:
    SampleSkinTest() : SampleSkin(GetParam()) {}
    void expectPlaced(std::span<const LayoutCell> cells, const std::vector<Range>& roles, const char* table) {
        for (const Range& r : roles)
            for (int i = r.first; i <= r.last; ++i)
                EXPECT_FALSE(cells[static_cast<std::size_t>(i)].rect().isEmpty()) << table << " cell " << i;
    }
};

TEST_P(SampleSkinTest, LoadsWithoutMessageAndPlacesEveryRole) {
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(close.closes, 0);
    expectPlaced(layout.mainCells, kMainRoles, "main");
    expectPlaced(layout.advancedCells, kAdvancedRoles, "advanced");
    expectPlaced(layout.lightingCells, kLightingRoles, "lighting");
    expectPlaced(layout.warningCells, kWarningRoles, "warning");
    const ControlRects& c = layout.controlRects;
    for (const LayoutRect& r : {c.repeatCountEdit, c.macroNameEdit, c.macroList, c.eventList})
        EXPECT_FALSE(r.isEmpty());
    for (ButtonFunctionCode code = 1; code <= kFunctionNameCount; ++code)
        EXPECT_FALSE(layout.functionNames.functionName(code).empty()) << code;
    // Buttons that act carry their caption.
    for (int i : {2, 3, 9, 10, 11, 14, 15, 16, 17, 18})
        EXPECT_FALSE(layout.mainCells[static_cast<std::size_t>(i)].text.empty()) << i;
    EXPECT_FALSE(layout.warningCells[2].text.empty());
}

TEST_P(SampleSkinTest, MiddleOfEachClickableCellHitsThatCell) {
    auto middleHits = [](std::span<const LayoutCell> cells, int last, const std::vector<Range>& roles,
                         const char* table) {
        for (const Range& r : roles)
            for (int i = r.first; i <= std::min(r.last, last); ++i) {
                if (std::string_view(table) == "main" && i >= 80 && i <= 83)
                    continue; // the current-level lamp lies under its select button on purpose
                const LayoutCell& c = cells[static_cast<std::size_t>(i)];
                EXPECT_EQ(hit(cells, last, c.x + c.width / 2, c.y + c.height / 2), i) << table << " cell " << i;
            }
    };
    middleHits(layout.mainCells, 90, kMainRoles, "main");
    middleHits(layout.advancedCells, 33, kAdvancedRoles, "advanced");
    middleHits(layout.lightingCells, 4, kLightingRoles, "lighting");

    // On the advanced and lighting pages the header and the page are tested together: they must not
    // share a spot, or a click would do two things.
    for (int i = 0; i <= 19; ++i) {
        const LayoutCell& c = layout.mainCells[static_cast<std::size_t>(i)];
        for (int y = c.y; y < c.y + c.height; ++y)
            for (int x = c.x; x < c.x + c.width; ++x) {
                ASSERT_EQ(hit(layout.advancedCells, 33, x, y), -1) << "header cell " << i;
                ASSERT_EQ(hit(layout.lightingCells, 4, x, y), -1) << "header cell " << i;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, SampleSkinTest, ::testing::Values(Language{1}, Language{0}),
                         [](const ::testing::TestParamInfo<Language>& info) {
                             return std::string(isEnglish(info.param) ? "English" : "Chinese");
                         });

} // namespace
} // namespace zeb
