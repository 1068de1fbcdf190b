// The main window for the keyboard and for screen readers: the clickable cells of each page in reading
// order, the focus that Tab and the arrows move over them, activation through the click path, the focus
// frame, and the names and states a screen reader is given.

#include "core/ui/cell_names.h"
#include "core/ui/click_map.h"
#include "core/ui/hit_test.h"
#include "core/ui/keyboard_focus.h"
#include "core/ui/paint_steps.h"
#include "support/controller_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zeb {

// Readable failures: "M25" for main cell 25, "A4", "L2", "C1".
void PrintTo(const CellRef& ref, std::ostream* os) {
    static constexpr char kTable[] = {'M', 'A', 'L', 'C'};
    *os << kTable[static_cast<int>(ref.table)] << ref.index;
}

namespace {

using test::ControllerTest;
using test::writeBytes;

constexpr CellRef M(std::int32_t i) {
    return {CellTable::Main, i};
}
constexpr CellRef A(std::int32_t i) {
    return {CellTable::Advanced, i};
}
constexpr CellRef L(std::int32_t i) {
    return {CellTable::Lighting, i};
}

std::vector<CellRef> refsOf(const std::vector<ClickCell>& map) {
    std::vector<CellRef> refs;
    for (const ClickCell& c : map)
        refs.push_back(c.ref);
    return refs;
}

// A main page laid out as a real skin is: a header row with two commands, tabs on the left and profiles on
// the right below it, the functions in a column on the left, one DPI level on the right whose slider runs
// from its lowest figure (step 1) to its highest (step 0), Cancel and Apply at the bottom. Every other cell
// is empty and so not clickable.
SkinLayout skinLikeLayout() {
    SkinLayout layout;
    auto put = [&](std::int32_t i, std::int32_t x, std::int32_t y) {
        layout.mainCells[static_cast<std::size_t>(i)] = {x, y, 30, 20, u"M" + std::u16string(1, u'0' + i % 10)};
    };
    put(main_cells::kWebCell, 400, 10);
    put(main_cells::kImportProfileCell, 300, 10);
    for (int n = 1; n <= 5; ++n)
        put(main_cells::profileCell(n), 500 + n * 40, 50);
    for (int t = 0; t < 3; ++t)
        put(main_cells::kMainTab + t, 20 + t * 130, 50);
    for (int b = 1; b <= 7; ++b)
        put(main_cells::functionCell(b), 50, 100 + b * 40);
    put(main_cells::levelSelectCell(1), 700, 150);
    put(main_cells::levelToggleCell(1), 400, 150);
    for (int v = 0; v < 5; ++v)
        put(main_cells::dpiValueCell(1, v), 400 + ((v + 4) % 5) * 40, 180);
    put(main_cells::kApplySettingsCell, 400, 500);
    put(main_cells::kRevertAndHideCell, 300, 500);
    return layout;
}

TEST(ClickMapTest, ReadingOrderBySectionsThenRowsSkippingEmptyCells) {
    using namespace main_cells;
    const std::vector<CellRef> expected{
        M(kImportProfileCell), M(kWebCell),                         // header row, left to right
        M(kMainTab),           M(kAdvancedTab),       M(kColorTab), // tabs: left of the profiles
        M(profileCell(1)),     M(profileCell(2)),     M(profileCell(3)),
        M(profileCell(4)),     M(profileCell(5)),     M(functionCell(1)),    // the column starts higher
        M(functionCell(2)),    M(functionCell(3)),    M(functionCell(4)),    //
        M(functionCell(5)),    M(functionCell(6)),    M(functionCell(7)),    //
        M(levelToggleCell(1)), M(levelSelectCell(1)),                        // the level: its row first,
        M(dpiValueCell(1, 1)), M(dpiValueCell(1, 2)), M(dpiValueCell(1, 3)), // then its slider as drawn
        M(dpiValueCell(1, 4)), M(dpiValueCell(1, 0)),                        //
        M(kRevertAndHideCell), M(kApplySettingsCell),                        // the bottom row
    };
    EXPECT_EQ(refsOf(clickMap(skinLikeLayout(), SkinPage::Main)), expected);
}

// Every cell of every page's map is the cell the hit test finds at its centre on that page, and nothing the
// hit test finds there without an action is listed: the map and the clicks mean the same cells.
TEST_F(ControllerTest, EveryListedCellIsHitAsItselfOnItsPage) {
    for (const SkinPage page : {SkinPage::Main, SkinPage::Advanced, SkinPage::Color}) {
        onPage(page);
        const std::vector<ClickCell> map = clickMap(layout, page);
        ASSERT_FALSE(map.empty());
        for (const ClickCell& cell : map) {
            const Point centre{(cell.rect.left + cell.rect.right) / 2, (cell.rect.top + cell.rect.bottom) / 2};
            controller.OnMouseMove(centre);
            const std::int32_t hovered = cell.ref.table == CellTable::Main       ? window.hoverMain
                                         : cell.ref.table == CellTable::Advanced ? window.hoverAdvanced
                                                                                 : window.hoverLighting;
            EXPECT_EQ(hovered, cell.ref.index)
                << testing::PrintToString(cell.ref) << " on page " << static_cast<int>(page);
        }
        // Painted-only and action-less cells stay out: the title, the status line, labels, the mouse picture.
        for (const CellRef off :
             {M(main_cells::kTitleCell), M(main_cells::kStatusCell), M(main_cells::levelLabelCell(1)),
              M(main_cells::mouseZoneCell(1)), A(advanced_cells::kFireTimeTextCell), L(4)})
            EXPECT_FALSE(positionIn(map, off)) << testing::PrintToString(off);
    }
    EXPECT_TRUE(positionIn(clickMap(layout, SkinPage::Main), M(main_cells::dpiValueCell(4, 4))));
    EXPECT_FALSE(positionIn(clickMap(layout, SkinPage::Advanced), M(main_cells::dpiValueCell(4, 4))))
        << "main page cells are neither hovered nor clicked on the other pages";
}

TEST(KeyboardFocusTest, KeysMoveTheFocusOverThePage) {
    using namespace main_cells;
    const std::vector<ClickCell> map = clickMap(skinLikeLayout(), SkinPage::Main);
    struct Step {
        NavKey key;
        FocusOutcome outcome;
        CellRef focus; // after the key (unchecked while the focus is not shown)
    };
    MainWindowState window;
    const std::vector<Step> steps{
        // Before the keyboard has moved the focus: Enter and Escape are the window's, Space and arrows do nothing.
        {NavKey::Enter, FocusOutcome::NotMine, {}},
        {NavKey::Escape, FocusOutcome::NotMine, {}},
        {NavKey::Space, FocusOutcome::Unmoved, {}},
        {NavKey::Right, FocusOutcome::Unmoved, {}},
        // Shift+Tab first goes to the last cell, Tab from there round to the first.
        {NavKey::BackTab, FocusOutcome::Moved, M(kApplySettingsCell)},
        {NavKey::Tab, FocusOutcome::Moved, M(kImportProfileCell)},
        {NavKey::Right, FocusOutcome::Unmoved, M(kImportProfileCell)}, // a cell alone has no group
        {NavKey::Tab, FocusOutcome::Moved, M(kWebCell)},
        {NavKey::Tab, FocusOutcome::Moved, M(kMainTab)},
        // Arrows walk the tabs, round, both ways, without leaving them.
        {NavKey::Right, FocusOutcome::Moved, M(kAdvancedTab)},
        {NavKey::Down, FocusOutcome::Moved, M(kColorTab)},
        {NavKey::Right, FocusOutcome::Moved, M(kMainTab)},
        {NavKey::Left, FocusOutcome::Moved, M(kColorTab)},
        {NavKey::Up, FocusOutcome::Moved, M(kAdvancedTab)},
        // Now Enter and Space are the focused cell's, Escape still the window's.
        {NavKey::Enter, FocusOutcome::Activate, M(kAdvancedTab)},
        {NavKey::Space, FocusOutcome::Activate, M(kAdvancedTab)},
        {NavKey::Escape, FocusOutcome::NotMine, M(kAdvancedTab)},
        {NavKey::Tab, FocusOutcome::Moved, M(kColorTab)},
        {NavKey::Tab, FocusOutcome::Moved, M(profileCell(1))},
        {NavKey::Left, FocusOutcome::Moved, M(profileCell(5))},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        EXPECT_EQ(moveKeyboardFocus(window, map, s.key), s.outcome) << "step " << i;
        if (window.focusShown)
            EXPECT_EQ(window.focusCell, s.focus) << "step " << i;
        else
            EXPECT_EQ(s.outcome == FocusOutcome::Moved, false) << "step " << i;
    }

    // The DPI steps are walked in the order the slider shows them: step 1 (the lowest figure) is first, so
    // Left from it reaches step 0 at the right end; the level's switch and mark are not in that group.
    window.focusCell = M(dpiValueCell(1, 1));
    EXPECT_EQ(moveKeyboardFocus(window, map, NavKey::Left), FocusOutcome::Moved);
    EXPECT_EQ(window.focusCell, M(dpiValueCell(1, 0)));
    EXPECT_EQ(moveKeyboardFocus(window, map, NavKey::Right), FocusOutcome::Moved);
    EXPECT_EQ(window.focusCell, M(dpiValueCell(1, 1)));
    window.focusCell = M(levelToggleCell(1));
    EXPECT_EQ(moveKeyboardFocus(window, map, NavKey::Right), FocusOutcome::Unmoved);

    // A focus the page does not show (left on another page) counts as none.
    window.focusCell = A(advanced_cells::kRecordCell);
    EXPECT_EQ(shownFocus(window, map), nullptr);
    EXPECT_EQ(moveKeyboardFocus(window, map, NavKey::Enter), FocusOutcome::NotMine);
    EXPECT_EQ(moveKeyboardFocus(window, map, NavKey::Tab), FocusOutcome::Moved);
    EXPECT_EQ(window.focusCell, M(kImportProfileCell));
    EXPECT_EQ(moveKeyboardFocus(window, {}, NavKey::Tab), FocusOutcome::Unmoved) << "a page with nothing to focus";
}

// Function names "F<code>", macros "Macro <n>".
class NamesStub : public FunctionNameSource {
public:
    std::u16string functionName(ButtonFunctionCode code) const override {
        const std::string s = "F" + std::to_string(code);
        return std::u16string(s.begin(), s.end());
    }
    std::u16string macroName(int macroIndex) const override {
        const std::string s = "Macro " + std::to_string(macroIndex);
        return std::u16string(s.begin(), s.end());
    }
};

// The keyboard's flows through the controller: the cell it activates is clicked as the mouse clicks it.
class KeyboardControllerTest : public ControllerTest {
protected:
    FocusOutcome key(NavKey k) { return controller.OnKeyDown(k, false); }
    // Tab until `ref` has the focus.
    void tabTo(CellRef ref) {
        for (int i = 0; i < 200 && !(window.focusShown && window.focusCell == ref); ++i)
            key(NavKey::Tab);
        ASSERT_EQ(window.focusCell, ref);
    }
};

TEST_F(KeyboardControllerTest, ActivationTakesTheClickPath) {
    writeBytes(state.configPath,
               "[Init]\r\nCurConfig=1\r\n" + test::profileSection(1, 1, 0, 10) + test::profileSection(2, 33, 2, 222));
    // Enter does nothing until the keyboard has moved the focus.
    EXPECT_EQ(key(NavKey::Enter), FocusOutcome::NotMine);
    EXPECT_EQ(actions.count("writeAllSettings"), 0);

    // The mouse rests on wheel mode 1 the whole time: its hover comes back after each keyboard click.
    controller.OnMouseMove(mainCell(main_cells::kWheelCell1));
    tabTo(M(main_cells::profileCell(2)));
    EXPECT_EQ(key(NavKey::Space), FocusOutcome::Activate);
    EXPECT_EQ(state.currentProfile, 2) << "a profile acts on the release, as under the mouse";
    EXPECT_EQ(state.settings.fireTime, 222);
    EXPECT_EQ(window.hoverMain, main_cells::kWheelCell1);
    EXPECT_FALSE(window.pressed);

    tabTo(M(main_cells::dpiValueCell(2, 3)));
    EXPECT_EQ(key(NavKey::Enter), FocusOutcome::Activate);
    EXPECT_EQ(state.settings.dpiValue[2], 3);
    EXPECT_EQ(state.settings.dpiValueCell[2], main_cells::dpiValueCell(2, 3));

    tabTo(M(main_cells::kApplySettingsCell));
    key(NavKey::Enter);
    EXPECT_EQ(actions.count("writeAllSettings"), 1);

    // A tab switches the page; the tab keeps the focus there, the page's own cells follow it.
    tabTo(M(main_cells::kColorTab));
    key(NavKey::Space);
    EXPECT_EQ(state.currentPage, SkinPage::Color);
    EXPECT_EQ(window.focusCell, M(main_cells::kColorTab));
    tabTo(L(2));
    key(NavKey::Space);
    EXPECT_EQ(state.settings.ledMode, 2);

    // The hide cell clears the hover as its click does: the window comes back without a hovered cell.
    controller.OnMouseMove(mainCell(main_cells::kHideCell));
    controller.clickCell(M(main_cells::kHideCell));
    EXPECT_EQ(actions.count("hideToTray"), 1);
    EXPECT_EQ(window.hoverMain, kNoCell);
}

TEST_F(KeyboardControllerTest, AFunctionCellOpensThePopupAndEveryKeyIsTheRecordingsWhileOneRuns) {
    state.settings.buttonFunction[1] = 1;
    state.settings.buttonFunction[2] = 1;
    tabTo(M(main_cells::functionCell(3)));
    key(NavKey::Space);
    EXPECT_EQ(actions.count("openFunctionPopup"), 1);
    EXPECT_EQ(window.editedCell, main_cells::functionCell(3));

    const MainWindowState before = window;
    for (const NavKey k : {NavKey::Tab, NavKey::Right, NavKey::Space, NavKey::Enter, NavKey::Escape})
        EXPECT_EQ(controller.OnKeyDown(k, true), FocusOutcome::NotMine);
    EXPECT_EQ(window.focusCell, before.focusCell);
    EXPECT_EQ(actions.count("openFunctionPopup"), 1);
}

TEST_F(KeyboardControllerTest, TheFocusFrameShowsOnlyOnceTheKeyboardMovedIt) {
    NamesStub names;
    const AdvancedPanelLook look;
    const AnimationState animation;
    auto plan = [&] { return composeMainWindow({state, window, animation, layout, names, look}).steps; };
    auto frames = [](const std::vector<PaintStep>& steps) {
        std::vector<FrameStep> out;
        for (const PaintStep& s : steps)
            if (const auto* f = std::get_if<FrameStep>(&s))
                out.push_back(*f);
        return out;
    };
    const std::vector<PaintStep> mouseOnly = plan();
    EXPECT_TRUE(frames(mouseOnly).empty());
    controller.OnMouseMove(mainCell(main_cells::kApplySettingsCell));
    click(mainCell(main_cells::kApplySettingsCell));
    EXPECT_TRUE(frames(plan()).empty()) << "a mouse user never sees a frame";

    tabTo(M(main_cells::profileCell(3)));
    const std::vector<PaintStep> steps = plan();
    ASSERT_FALSE(steps.empty());
    const auto* last = std::get_if<FrameStep>(&steps.back());
    ASSERT_NE(last, nullptr) << "the frame is drawn over everything else";
    EXPECT_EQ(last->box, layout.mainCells[main_cells::profileCell(3)].rect());
    EXPECT_EQ(last->colour, kFocusFrameColour);
    EXPECT_EQ(frames(steps).size(), 1u);
    // Everything but the frame is what the mouse user's paint has.
    std::vector<PaintStep> withoutFrame(steps.begin(), steps.end() - 1);
    window.focusShown = false;
    EXPECT_EQ(withoutFrame, plan());
}

TEST_F(ControllerTest, NamesAndStatesFollowTheSettingsAndTheLanguage) {
    using namespace main_cells;
    NamesStub names;
    AdvancedPanelLook look;
    look.recordCaption = u"Stop";
    look.repeatPressed = true;
    state.currentProfile = 2;
    state.settings.buttonFunction[4] = 5;
    state.settings.dpiValue[2] = 2;
    state.settings.dpiValueCell[2] = dpiValueCell(2, 2);
    state.settings.dpiLevel = 1;
    state.settings.dpiEnabled[3] = 0;
    state.settings.fireTime = 120;
    state.settings.ledMode = 3;
    state.settings.pointerSpeed = 12; // above 9: shown, and heard, as 10
    layout.mainCells[kApplySettingsCell].text = u"Apply";
    layout.mainCells[kRevertAndHideCell].text.clear(); // no caption: the driver's own word

    struct Case {
        Language language;
        SkinPage page;
        CellRef ref;
        std::u16string name;
        CellStates states;
    };
    const CellStates plain{};
    const CellStates on{true, true, false, true};
    const CellStates off{true, false, false, true};
    const std::vector<Case> cases{
        {1, SkinPage::Main, M(profileCell(2)), u"Profile 2", on},
        {1, SkinPage::Main, M(profileCell(3)), u"Profile 3", off},
        {1, SkinPage::Main, M(functionCell(4)), u"Button 4: F5", plain},
        {1, SkinPage::Main, M(levelSelectCell(2)), u"DPI level 2: 1600", on},
        {1, SkinPage::Main, M(levelSelectCell(3)), u"DPI level 3: 2400", {true, false, false, false}},
        {1, SkinPage::Main, M(levelToggleCell(3)), u"Use DPI level 3", off},
        {1, SkinPage::Main, M(dpiValueCell(2, 2)), u"Level 2, 1600 DPI", on},
        {1, SkinPage::Main, M(dpiValueCell(2, 0)), u"Level 2, 3200 DPI", off},
        {1, SkinPage::Main, M(kMainTab), u"M9", {false, false, true, true}},
        {1, SkinPage::Main, M(kAdvancedTab), u"M10", plain},
        {1, SkinPage::Main, M(kApplySettingsCell), u"Apply", plain},
        {1, SkinPage::Main, M(kRevertAndHideCell), u"Cancel", plain},
        {1, SkinPage::Main, M(kEnglishCell), u"English", on},
        {1, SkinPage::Main, M(kChineseCell), u"Chinese", off},
        {1, SkinPage::Main, M(kWheelCell0), u"Wheel: M41", on},
        {1, SkinPage::Advanced, A(advanced_cells::kRecordCell), u"Stop", plain},
        {1, SkinPage::Advanced, A(advanced_cells::kRepeatCell), u"A6", on},
        {1, SkinPage::Advanced, A(advanced_cells::kHoldToRepeatCell), u"A7", off},
        {1, SkinPage::Advanced, A(advanced_cells::pointerSpeedCell(9)), u"Pointer speed 10", on},
        {1, SkinPage::Advanced, A(advanced_cells::kFireSliderCell), u"Fire interval: 120 ms", plain},
        {1, SkinPage::Color, L(3), u"Lighting: L3", on},
        {0, SkinPage::Main, M(profileCell(2)), u"配置 2", on},
        {0, SkinPage::Main, M(functionCell(4)), u"按键 4：F5", plain},
        {0, SkinPage::Main, M(levelSelectCell(2)), u"DPI 档位 2：1600", on},
        {0, SkinPage::Main, M(kRevertAndHideCell), u"取消", plain},
        {0, SkinPage::Main, M(kChineseCell), u"中文", on},
    };
    for (const Case& c : cases) {
        state.language = c.language;
        state.currentPage = c.page;
        const std::vector<ClickCell> map = clickMap(layout, c.page);
        const auto at = positionIn(map, c.ref);
        ASSERT_TRUE(at) << testing::PrintToString(c.ref);
        const CellDescription d = describeCell(map[*at], {state, layout, names, look});
        EXPECT_EQ(d.name, c.name) << testing::PrintToString(c.ref) << " language " << int(c.language);
        EXPECT_EQ(d.states, c.states) << testing::PrintToString(c.ref) << " language " << int(c.language);
    }
    state.language = 1;
    const std::vector<ClickCell> advanced = clickMap(layout, SkinPage::Advanced);
    const CellDescription fire =
        describeCell(advanced[*positionIn(advanced, A(advanced_cells::kFireSliderCell))], {state, layout, names, look});
    EXPECT_EQ(fire.value, 120);
}

} // namespace
} // namespace zeb
