// The sample skin that ships beside the program (resources/skins, drawn by tools/skin-gen): both
// languages load without a message, every cell with a role has a place, and the middle of each
// clickable cell is hit as that cell, not as a neighbour.

#include "core/settings/profile_numbers.h"
#include "core/skin/layout_loader.h"
#include "core/ui/cell_ids.h"
#include "core/ui/hit_test.h"
#include "platform/api/private_profile.h"
#include "support/grid_layout.h"
#include "support/recording_sinks.h"

#include "support/sample_skin.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

namespace zeb {
namespace {

// An inclusive span of cell numbers: every loop below runs from first to last with <=, so a role
// held by one cell is written {n, n}, as in kLightingRoles.
struct Range {
    int first;
    int last;
};

// Cells with a role, per table: every cell number of cell_ids.h.
const std::vector<Range> kMainRoles{
    {main_cells::kTitleCell, main_cells::kLastHeaderCell},
    {main_cells::kFunctionCellFirst, main_cells::kFunctionCellLast},
    {main_cells::kWheelCell0, main_cells::kWheelCell1},
    {main_cells::levelToggleCell(1), main_cells::levelToggleCell(kDpiLevelCount)},
    {main_cells::levelLabelCell(1), main_cells::levelLabelCell(kDpiLevelCount)},
    {main_cells::levelSelectCell(1), main_cells::levelSelectCell(kDpiLevelCount)},
    {main_cells::kFirstDpiValueCell, main_cells::kLastDpiValueCell},
    {main_cells::levelIndicatorCell(1), main_cells::levelIndicatorCell(kDpiLevelCount)},
    {main_cells::mouseZoneCell(0), main_cells::mouseZoneCell(kButtonCount)},
};
// The speed ranges end at kSpeedValueCount - 1 because pointerSpeedCell and wheelSpeedCell take
// zero-based value indices. The fire range takes in every number from kFireSliderCell to
// kFireTimeTextCell.
const std::vector<Range> kAdvancedRoles{
    {advanced_cells::kFirstMacroCell, advanced_cells::kLastMacroCell},
    {advanced_cells::pointerSpeedCell(0), advanced_cells::pointerSpeedCell(advanced_cells::kSpeedValueCount - 1)},
    {advanced_cells::wheelSpeedCell(0), advanced_cells::wheelSpeedCell(advanced_cells::kSpeedValueCount - 1)},
    {advanced_cells::kFireSliderCell, advanced_cells::kFireTimeTextCell},
    {advanced_cells::kDownCountCell, advanced_cells::kUpCountCell},
};
const std::vector<Range> kLightingRoles{
    {lighting_cells::kFirstLedModeCell, lighting_cells::kLastLedModeCell},
    {lighting_cells::kDpiFigureCell, lighting_cells::kDpiFigureCell},
    {lighting_cells::kPreviewCell, lighting_cells::kPreviewCell},
};
// Warning cells 0 through 2 must be placed. Cell 2 must also carry a caption in the load test.
const std::vector<Range> kWarningRoles{{0, 2}};

// The lowest index whose rectangle holds the point, up to `last`; -1 for none.
int hit(std::span<const LayoutCell> cells, int last, int x, int y) {
    // The scan starts at 0 and returns the first match, so where rectangles overlap the lower
    // index wins. A clickable cell whose middle also lies in a lower-numbered cell therefore
    // reports that number and fails the middle-hit test. Cells past `last` are never looked at,
    // and `last` must be below cells.size().
    for (int i = 0; i <= last; ++i)
        if (cells[static_cast<std::size_t>(i)].contains(x, y))
            return i;
    // -1 stands for no cell at that point. The header test expects it for every header pixel.
    return -1;
}

// Each test runs once per Language. The SampleSkin base is built from GetParam(), so layout,
// messages and close come from loading the sample skin in that language.
class SampleSkinTest : public ::testing::TestWithParam<Language>, protected test::SampleSkin {
protected:
    SampleSkinTest() : SampleSkin(GetParam()) {}
    // A non-empty rectangle counts as placed. The index is asserted first, so a role number past
    // the end of its table stops this helper before the table is read out of range.
    void expectPlaced(std::span<const LayoutCell> cells, const std::vector<Range>& roles, const char* table) {
        for (const Range& r : roles)
            for (int i = r.first; i <= r.last; ++i) {
                ASSERT_LT(static_cast<std::size_t>(i), cells.size()) << table << " cell " << i << " is past the table";
                // The message names the table and cell, because the same helper checks all four
                // tables.
                EXPECT_FALSE(cells[static_cast<std::size_t>(i)].rect().isEmpty()) << table << " cell " << i;
            }
    }
};

// No message was shown and no close was recorded while the skin loaded, in either language.
TEST_P(SampleSkinTest, LoadsWithoutMessageAndPlacesEveryRole) {
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(close.closes, 0);
    expectPlaced(layout.mainCells, kMainRoles, "main");
    expectPlaced(layout.advancedCells, kAdvancedRoles, "advanced");
    expectPlaced(layout.lightingCells, kLightingRoles, "lighting");
    expectPlaced(layout.warningCells, kWarningRoles, "warning");
    const ControlRects& c = layout.controlRects;
    // The four control rectangles must each have a size, just as the role cells must.
    for (const LayoutRect& r : {c.repeatCountEdit, c.macroNameEdit, c.macroList, c.eventList})
        EXPECT_FALSE(r.isEmpty());
    // Function codes start at 1 and run through kFunctionNameCount inclusive. Every code must map
    // to a non-empty name.
    for (ButtonFunctionCode code = 1; code <= kFunctionNameCount; ++code)
        EXPECT_FALSE(layout.functionNames.functionName(code).empty()) << code;
    // Buttons that act carry their caption.
    using namespace main_cells;
    for (std::int32_t i : {kRevertAndHideCell, kApplySettingsCell, kMainTab, kAdvancedTab, kColorTab,
                           kImportProfileCell, kExportProfileCell, kFactoryResetCell, kChineseCell, kEnglishCell})
        EXPECT_FALSE(layout.mainCells[static_cast<std::size_t>(i)].text.empty()) << i;
    // Warning cell 2 is the only warning cell whose caption is checked.
    EXPECT_FALSE(layout.warningCells[2].text.empty());
}

// The middle is x + width / 2 with integer division: a cell at x 10 and width 31 is probed at x
// 25, and likewise for y.
TEST_P(SampleSkinTest, MiddleOfEachClickableCellHitsThatCell) {
    auto middleHits = [](std::span<const LayoutCell> cells, int last, const std::vector<Range>& roles,
                         const char* table) {
        for (const Range& r : roles)
            for (int i = r.first; i <= std::min(r.last, last); ++i) {
                // The level indicator cells are skipped on the main table only, by comparing the
                // table name.
                if (std::string_view(table) == "main" && i >= main_cells::levelIndicatorCell(1) &&
                    i <= main_cells::levelIndicatorCell(kDpiLevelCount))
                    continue; // the current-level lamp lies under its select button on purpose
                const LayoutCell& c = cells[static_cast<std::size_t>(i)];
                // The cell must hit itself. Any lower-numbered cell covering its middle would be
                // returned instead.
                EXPECT_EQ(hit(cells, last, c.x + c.width / 2, c.y + c.height / 2), i) << table << " cell " << i;
            }
    };
    middleHits(layout.mainCells, kMainHitLast, kMainRoles, "main");
    middleHits(layout.advancedCells, kAdvancedHitLast, kAdvancedRoles, "advanced");
    middleHits(layout.lightingCells, kLightingHitLast, kLightingRoles, "lighting");

    // On the advanced and lighting pages the header and the page are tested together: they must not
    // share a spot, or a click would do two things.
    for (int i = 0; i <= kHeaderHitLast; ++i) {
        const LayoutCell& c = layout.mainCells[static_cast<std::size_t>(i)];
        // The end is exclusive: a header cell with y 0 and height 20 probes rows 0 to 19.
        for (int y = c.y; y < c.y + c.height; ++y)
            for (int x = c.x; x < c.x + c.width; ++x) {
                ASSERT_EQ(hit(layout.advancedCells, kAdvancedHitLast, x, y), -1) << "header cell " << i;
                ASSERT_EQ(hit(layout.lightingCells, kLightingHitLast, x, y), -1) << "header cell " << i;
            }
    }
}

// The cell numbers name the cells the sample skin's own table draws for those roles: each carries the
// caption the skin gives that role in English.
TEST(SampleSkinCellIdsTest, EachIdNamesTheCellOfItsRole) {
    // The English side of the skin is loaded, since the expected captions below are English.
    const test::SampleSkin skin(Language{1});
    // Each entry pairs a table with its name for messages, a cell number in it, and the caption
    // that cell must carry.
    struct Named {
        std::span<const LayoutCell> table;
        const char* tableName;
        std::int32_t cell;
        std::u16string caption;
    };
    // The spans view the skin's own tables, so an index is checked against the loaded table's
    // size.
    const std::span<const LayoutCell> main = skin.layout.mainCells;
    const std::span<const LayoutCell> advanced = skin.layout.advancedCells;
    const std::span<const LayoutCell> lighting = skin.layout.lightingCells;
    std::vector<Named> named{
        {main, "main", main_cells::kRevertAndHideCell, u"Cancel"},
        {main, "main", main_cells::kApplySettingsCell, u"Apply"},
        {main, "main", main_cells::tabCell(SkinPage::Main), u"MAIN"},
        {main, "main", main_cells::tabCell(SkinPage::Advanced), u"ADVANCED"},
        {main, "main", main_cells::tabCell(SkinPage::Color), u"LIGHTING"},
        {main, "main", main_cells::kImportProfileCell, u"Import"},
        {main, "main", main_cells::kExportProfileCell, u"Export"},
        {main, "main", main_cells::kFactoryResetCell, u"Reset"},
        {main, "main", main_cells::kChineseCell, u"中文"},
        {main, "main", main_cells::kEnglishCell, u"EN"},
        {main, "main", main_cells::kWheelCell0, u"Mode 1"},
        {main, "main", main_cells::kWheelCell1, u"Mode 2"},
        {advanced, "advanced", advanced_cells::kImportCell, u"Import"},
        {advanced, "advanced", advanced_cells::kExportCell, u"Export"},
        {advanced, "advanced", advanced_cells::kNewMacroCell, u"New"},
        {advanced, "advanced", advanced_cells::kDeleteMacroCell, u"Delete"},
        {advanced, "advanced", advanced_cells::kRecordCell, u"Record"},
        {advanced, "advanced", advanced_cells::kApplyCell, u"Set"},
        {advanced, "advanced", advanced_cells::kRepeatCell, u"Loop"},
        {advanced, "advanced", advanced_cells::kHoldToRepeatCell, u"Hold"},
        {advanced, "advanced", advanced_cells::kFirePlusCell, u"+"},
        {advanced, "advanced", advanced_cells::kFireMinusCell, u"-"},
        {lighting, "lighting", lighting_cells::ledModeCell(0), u"Breathing"},
        {lighting, "lighting", lighting_cells::ledModeCell(1), u"Flashing"},
        {lighting, "lighting", lighting_cells::ledModeCell(2), u"Steady"},
        {lighting, "lighting", lighting_cells::ledModeCell(3), u"Off"},
    };
    // The numbered families: profiles 1..5 and speeds 1..10 show their number, levels "LEVEL k".
    for (std::int32_t n = kFirstProfile; n <= kLastProfile; ++n)
        named.push_back({main, "main", main_cells::profileCell(n), test::asciiText(std::to_string(n))});
    // Level labels run from 1 to kDpiLevelCount inclusive, each captioned "LEVEL " followed by its
    // number.
    for (int k = 1; k <= kDpiLevelCount; ++k)
        named.push_back({main, "main", main_cells::levelLabelCell(k), u"LEVEL " + test::asciiText(std::to_string(k))});
    // v is a zero-based index but the caption is v + 1: v 0 shows "1" and v 9 shows "10". Pointer
    // and wheel speeds share the same caption.
    for (std::int32_t v = 0; v < advanced_cells::kSpeedValueCount; ++v) {
        const std::u16string number = test::asciiText(std::to_string(v + 1));
        named.push_back({advanced, "advanced", advanced_cells::pointerSpeedCell(v), number});
        named.push_back({advanced, "advanced", advanced_cells::wheelSpeedCell(v), number});
    }
    for (const Named& n : named) {
        // The index is asserted so that a cell number past its table stops the test before it is
        // read.
        ASSERT_LT(static_cast<std::size_t>(n.cell), n.table.size()) << n.tableName << " cell " << n.cell;
        EXPECT_EQ(n.table[static_cast<std::size_t>(n.cell)].text, n.caption) << n.tableName << " cell " << n.cell;
    }
}

// Both languages are run; the name generator turns the parameter into an "English" or "Chinese"
// suffix.
INSTANTIATE_TEST_SUITE_P(BothLanguages, SampleSkinTest, ::testing::Values(Language{1}, Language{0}),
                         [](const ::testing::TestParamInfo<Language>& info) {
                             return std::string(isEnglish(info.param) ? "English" : "Chinese");
                         });

} // namespace
} // namespace zeb
