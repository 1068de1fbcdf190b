// Mouse handling of the main window: hit-testing, hover repaints, the press actions of the three pages,
// the header commands on release, page switches, the DPI level rules, the fire-time slider and the start
// of a function choice.

#include "core/ui/main_window_controller.h"

#include "core/macros/macro_file.h"
#include "core/settings/profile_numbers.h"
#include "core/ui/cell_ids.h"
#include "core/ui/function_choice.h"
#include "core/ui/hit_test.h"
#include "support/controller_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

namespace zeb {
namespace {

using test::centreOf;
using test::readBytes;
using test::writeBytes;

using test::completeProfileSection;
using test::ControllerTest;
using test::profileSection;

// The table has four cells as x, y, width and height: cell 0 covers x 10..39 and y 20..59, cell 1
// has zero size, cell 2 covers x 30..49 and y 50..69, and cell 3 covers x 100..104 and y 0..4.
// Cells 0 and 2 share the square x 30..39, y 50..59, which is where the index order decides.
TEST(HitTestTest, EdgesOverlapsAndRange) {
    std::vector<LayoutCell> cells{{10, 20, 30, 40, {}}, {0, 0, 0, 0, {}}, {30, 50, 20, 20, {}}, {100, 0, 5, 5, {}}};
    struct Case {
        Point p;
        // Indices from 0 up to this value are tested, so 2 leaves cell 3 out, 3 includes it, and a
        // negative value tests no cell at all.
        std::int32_t highest;
        std::int32_t hit;
    };
    const std::vector<Case> cases{
        {{10, 20}, 3, 0},                              // left and top edges are inside
        {{39, 59}, 3, 0},                              // last pixel
        {{40, 30}, 3, kNoCell},                        // right edge is outside
        {{20, 60}, 3, kNoCell},                        // bottom edge is outside
        {{35, 55}, 3, 0},                              // overlap: the lower index wins
        {{45, 65}, 3, 2},        {{0, 0}, 3, kNoCell}, // an empty cell is never hit
        {{101, 1}, 2, kNoCell},                        // beyond the highest index tested
        {{101, 1}, 99, 3},                             // a highest index past the table tests the whole table
        {{101, 1}, -1, kNoCell},                       // nothing tested
    };
    for (const Case& c : cases)
        EXPECT_EQ(HitTest(cells, c.highest, c.p), c.hit) << c.p.x << "," << c.p.y << " up to " << c.highest;
    // With an empty table, a highest index past its end still gives no hit and reads no cell.
    EXPECT_EQ(HitTest({}, 10, {0, 0}), kNoCell);
}

// The first move into a cell repaints with invalidate followed by updateNow, and a move that stays
// inside the hovered cell adds no call at all.
TEST_F(ControllerTest, HoverTestsEveryTableAndRepaintsOnlyOnChange) {
    controller.OnMouseMove(mainCell(main_cells::kWheelCell1));
    EXPECT_EQ(window.hoverMain, main_cells::kWheelCell1);
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"invalidate", "updateNow"}));
    controller.OnMouseMove({mainCell(main_cells::kWheelCell1).x + 1, mainCell(main_cells::kWheelCell1).y});
    EXPECT_EQ(actions.calls.size(), 2u) << "same cell: no repaint";

    // Lighting and advanced cells are tested on the main page too.
    controller.OnMouseMove(lightingCell(kLightingHitLast));
    EXPECT_EQ(window.hoverLighting, kLightingHitLast);
    EXPECT_EQ(window.hoverMain, kNoCell);
    // One updateNow came from the first move; the move onto a lighting cell clears the main hover
    // and sets the lighting hover, and that adds two more.
    EXPECT_EQ(actions.count("updateNow"), 3) << "main and lighting both changed";
    controller.OnMouseMove(lightingCell(kLightingHitLast + 1));
    EXPECT_EQ(window.hoverLighting, kNoCell) << "lighting cells above 4 are painted only";
    controller.OnMouseMove(advancedCell(kAdvancedHitLast + 1));
    EXPECT_EQ(window.hoverAdvanced, kNoCell);
    // kMainHitLast is the last main cell tested on the main page; the cell after it is never
    // hovered.
    controller.OnMouseMove(mainCell(kMainHitLast + 1));
    EXPECT_EQ(window.hoverMain, kNoCell);
    controller.OnMouseMove(mainCell(kMainHitLast));
    EXPECT_EQ(window.hoverMain, kMainHitLast);

    // Other pages: only the header of the main cells, and the advanced page repaints its region.
    onPage(SkinPage::Advanced);
    controller.OnMouseMove(mainCell(main_cells::kWheelCell1));
    EXPECT_EQ(window.hoverMain, kNoCell);
    controller.OnMouseMove(mainCell(kHeaderHitLast));
    EXPECT_EQ(window.hoverMain, kHeaderHitLast);
    EXPECT_EQ(actions.count("invalidateRepaintRegion"), 2)
        << "the last main cell tested left, the last header cell entered";
    EXPECT_EQ(actions.count("invalidate"), 0);
}

// The profile sections give button function 1 and fire time as 10 for profile 1, 33 and 222 for
// profile 2, and 2 and 60 for the applied section; the file bytes are read first so any write
// would show.
TEST_F(ControllerTest, ProfileChoiceLoadsWithoutWriting) {
    writeBytes(state.configPath, "[Init]\r\nCurConfig=1\r\n" + profileSection(1, 1, 0, 10) +
                                     profileSection(2, 33, 2, 222) + profileSection(kAppliedProfileSection, 2, 0, 60));
    const std::string before = readBytes(state.configPath);
    click(mainCell(main_cells::profileCell(2)));
    EXPECT_EQ(state.currentProfile, 2);
    EXPECT_EQ(state.settings.buttonFunction[1], 33);
    EXPECT_EQ(state.settings.fireTime, 222);
    EXPECT_EQ(actions.count("writeAllSettings"), 0);
    EXPECT_EQ(readBytes(state.configPath), before) << "choosing a profile saves nothing";

    // Pressed on apply, released on profile 1: profile 1 is chosen and nothing is written.
    press(mainCell(main_cells::kApplySettingsCell));
    EXPECT_TRUE(window.pressed);
    controller.OnMouseMove(mainCell(main_cells::profileCell(1)));
    controller.OnLButtonUp(mainCell(main_cells::profileCell(1)));
    EXPECT_FALSE(window.pressed);
    EXPECT_EQ(state.currentProfile, 1);
    EXPECT_EQ(state.settings.fireTime, 10);
    EXPECT_EQ(actions.count("writeAllSettings"), 0);

    // Only a full click on the apply cell issues the full write, and it issues it exactly once.
    click(mainCell(main_cells::kApplySettingsCell));
    EXPECT_EQ(actions.count("writeAllSettings"), 1);
}

// The hide cell acts on the release and clears the main hover, so the cell is not shown hovered
// when the window is shown again.
TEST_F(ControllerTest, HeaderCommandsActOnRelease) {
    // A press does nothing in the header; the release on a cell acts.
    press(mainCell(main_cells::kHideCell));
    EXPECT_TRUE(actions.actions().empty());
    controller.OnLButtonUp(mainCell(main_cells::kHideCell));
    EXPECT_EQ(actions.actions(), (std::vector<std::string>{"hideToTray"}));
    EXPECT_EQ(window.hoverMain, kNoCell) << "the cell shows no hover when the window comes back";

    actions.calls.clear();
    click(mainCell(main_cells::kMinimiseCell));
    EXPECT_EQ(actions.actions(), (std::vector<std::string>{"minimise"}));
    EXPECT_EQ(window.hoverMain, kNoCell);

    actions.calls.clear();
    click(mainCell(main_cells::kChineseCell));
    click(mainCell(main_cells::kEnglishCell));
    // The title and status cells are header cells with no command, so the four clicks record only
    // the two language switches.
    click(mainCell(main_cells::kTitleCell));
    click(mainCell(main_cells::kStatusCell));
    EXPECT_EQ(actions.actions(), (std::vector<std::string>{"switchLanguage", "switchLanguage"}));
    // The Chinese cell asks for language 0 and the English cell for language 1.
    EXPECT_EQ(actions.languages, (std::vector<Language>{0, 1}));
}

// The applied section sets fire time 60 and button function 2, while the DPI level 2 held in
// memory survives the revert and is written to the file as DPI_LEVEL=2.
TEST_F(ControllerTest, RevertAndHideKeepsOnlyTheDpiLevel) {
    writeBytes(state.configPath, "[Init]\r\nCurConfig=1\r\n" + profileSection(kAppliedProfileSection, 2, 0, 60));
    state.settings.dpiLevel = 2;
    state.settings.fireTime = 99;
    click(mainCell(main_cells::kRevertAndHideCell));
    EXPECT_EQ(state.settings.fireTime, 60);
    EXPECT_EQ(state.settings.buttonFunction[1], 2);
    EXPECT_EQ(state.settings.dpiLevel, 2);
    EXPECT_NE(readBytes(state.configPath).find("DPI_LEVEL=2"), std::string::npos);
    // The config file changed, yet the only recorded action is hideToTray, with no
    // writeAllSettings.
    EXPECT_EQ(actions.actions(), (std::vector<std::string>{"hideToTray"}));
    EXPECT_EQ(window.hoverMain, kNoCell);
}

// Both dialogs use the same filter and start in the exe directory; the save request also carries
// the ini extension and true as its last flag, where the open request carries an empty extension
// and false.
TEST_F(ControllerTest, ProfileImportAndExportThroughFileDialogs) {
    const FileDialogRequest open{FileDialogRequest::Kind::Open, u"All Files(*.ini)|*.ini||", u"", state.exeDir, false};
    const FileDialogRequest save{FileDialogRequest::Kind::Save, u"All Files(*.ini)|*.ini||", u"ini", state.exeDir,
                                 true};
    const auto exchange = dir.path() / "friend.ini";
    writeBytes(exchange, completeProfileSection(kExchangeProfileSection, 19, 1, 77));

    state.settings.fireTime = 5;
    // No file answer is set yet, so this dialog is cancelled; it still counts as the first of the
    // two requests checked below.
    click(mainCell(main_cells::kImportProfileCell)); // cancelled
    EXPECT_EQ(state.settings.fireTime, 5);
    actions.fileAnswer = exchange;
    click(mainCell(main_cells::kImportProfileCell));
    EXPECT_EQ(state.settings.fireTime, 77);
    EXPECT_EQ(state.settings.buttonFunction[1], 19);
    ASSERT_EQ(actions.fileRequests.size(), 2u);
    EXPECT_EQ(actions.fileRequests[1], open);

    const auto out = dir.path() / "mine.ini";
    actions.fileAnswer = out;
    state.settings.fireTime = 123;
    click(mainCell(main_cells::kExportProfileCell));
    EXPECT_EQ(actions.fileRequests.back(), save);
    const std::string written = readBytes(out);
    // The exported file holds its settings under a [Config7] section, with the fire time held in
    // memory at the moment of export.
    EXPECT_NE(written.find("[Config7]"), std::string::npos);
    EXPECT_NE(written.find("FIRE_TIME=123"), std::string::npos);
    EXPECT_EQ(actions.count("writeAllSettings"), 0);
}

// The factory values reset button function 7 to 13 and fire time to 50, and the reset ends with
// one writeAllSettings.
TEST_F(ControllerTest, FactoryResetEndsWithTheFullWrite) {
    state.settings.buttonFunction[7] = 40;
    state.settings.fireTime = 3;
    click(mainCell(main_cells::kFactoryResetCell));
    EXPECT_EQ(state.settings.buttonFunction[7], 13);
    EXPECT_EQ(state.settings.fireTime, 50);
    EXPECT_EQ(actions.actions(), (std::vector<std::string>{"writeAllSettings"}));
}

// The address is read again from WEB_URL under [Init] on each click, so every case rewrites the
// file first. An upper-case scheme opens, while a scheme with no host, a space or another scheme
// does not.
TEST_F(ControllerTest, WebPageOpensOnlyHttpAddresses) {
    struct Case {
        std::string setting;
        bool opens;
    };
    for (const Case& c : {Case{"https://example.com/kt7", true}, Case{"HTTP://example.com", true},
                          Case{"file:///etc/passwd", false}, Case{"", false}, Case{"https://", false},
                          Case{"javascript:alert(1)", false}, Case{"https://a.example/x y", false}}) {
        writeBytes(state.configPath, "[Init]\r\nWEB_URL=" + c.setting + "\r\n");
        actions.calls.clear();
        actions.webPages.clear();
        click(mainCell(main_cells::kWebCell));
        EXPECT_EQ(actions.count("openWebPage"), c.opens ? 1 : 0) << c.setting;
        if (c.opens) {
            // The opened page is the setting widened byte by byte to UTF-16.
            EXPECT_EQ(actions.webPages.front(), std::u16string(c.setting.begin(), c.setting.end()));
        }
    }
}

// dpiEnabled is indexed by level 1 to 4, but dpiLevel counts from 0, so dpiLevel 1 means level 2.
TEST_F(ControllerTest, LevelToggleRules) {
    struct Case {
        const char* what;
        std::array<int, 4> enabled;
        int level;  // dpiLevel before
        int toggle; // level 1..4
        std::array<int, 4> enabledAfter;
        int levelAfter;
    };
    // In the wrap case, level 4 (dpiLevel 3) is the current level and gets disabled; the search
    // goes on to level 1, which is off, then level 2, which is on, so dpiLevel becomes 1. In the
    // forward case, disabling the current level 2 moves to level 3 (dpiLevel 2), never back to
    // level 1.
    const std::vector<Case> cases{
        {"enable a level", {1, 0, 0, 0}, 0, 3, {1, 0, 1, 0}, 0},
        {"disable another level", {1, 1, 1, 0}, 0, 2, {1, 0, 1, 0}, 0},
        {"disable the current: the next enabled one", {1, 1, 0, 0}, 1, 2, {1, 0, 0, 0}, 0},
        {"the search wraps after level 4", {0, 1, 0, 1}, 3, 4, {0, 1, 0, 0}, 1},
        {"the search goes forward", {1, 1, 1, 1}, 1, 2, {1, 0, 1, 1}, 2},
        {"the last enabled level stays on and current", {1, 0, 0, 0}, 0, 1, {1, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        for (int k = 1; k <= 4; ++k)
            state.settings.dpiEnabled[k] = static_cast<std::uint8_t>(c.enabled[k - 1]);
        state.settings.dpiLevel = c.level;
        click(mainCell(main_cells::levelToggleCell(c.toggle)));
        for (int k = 1; k <= 4; ++k)
            EXPECT_EQ(state.settings.dpiEnabled[k], c.enabledAfter[k - 1]) << c.what << ", level " << k;
        EXPECT_EQ(state.settings.dpiLevel, c.levelAfter) << c.what;
    }
}

// Level 3 is disabled, so selecting it leaves dpiLevel at 0; selecting level 4 gives dpiLevel 3
// because of the zero-based count.
TEST_F(ControllerTest, DpiLevelAndValueCells) {
    state.settings.dpiEnabled[3] = 0;
    click(mainCell(main_cells::levelSelectCell(3))); // disabled
    EXPECT_EQ(state.settings.dpiLevel, 0);
    click(mainCell(main_cells::levelSelectCell(4)));
    EXPECT_EQ(state.settings.dpiLevel, 3);

    // A value cell stores its column number as the level's value, and it also stores its own cell
    // id so the chosen cell can be found again.
    click(mainCell(main_cells::dpiValueCell(2, 2)));
    EXPECT_EQ(state.settings.dpiValue[2], 2);
    EXPECT_EQ(state.settings.dpiValueCell[2], main_cells::dpiValueCell(2, 2));
    click(mainCell(main_cells::dpiValueCell(4, 4)));
    EXPECT_EQ(state.settings.dpiValue[4], 4);
    EXPECT_EQ(state.settings.dpiValueCell[4], main_cells::dpiValueCell(4, 4));

    click(mainCell(main_cells::kWheelCell1));
    EXPECT_EQ(state.settings.wheelStatus, 1);
    click(mainCell(main_cells::kWheelCell0));
    EXPECT_EQ(state.settings.wheelStatus, 0);
    // None of these cells writes the settings; the changes stay in memory until apply.
    EXPECT_EQ(actions.count("writeAllSettings"), 0) << "edits stay in memory";
}

// The slider maps the pixel offset onto 0..300 across its 200-pixel width: offset 100 gives
// 100*300/200 = 150, and offset 199 gives 298.5, cut to 298.
TEST_F(ControllerTest, FireTimeSliderAndSteps) {
    onPage(SkinPage::Advanced);
    // A wide slider in a free band of the grid, clear of cells 31 and 32.
    LayoutCell& slider = layout.advancedCells[advanced_cells::kFireSliderCell];
    slider = {10, 550, 200, 20, {}};
    struct Case {
        const char* what;
        std::int32_t before;
        Point at;
        std::int32_t after;
    };
    // Plus and minus bring the value into 0..300 before or while stepping by 1. That is why 1000
    // gives 300 with either button, and INT32_MIN and INT32_MAX end at 0 and 300 without the step
    // overflowing.
    const std::vector<Case> cases{
        {"left edge of the slider", 77, {slider.x, slider.y}, 0},
        {"middle of an even width", 77, {slider.x + 100, slider.y}, 150},
        {"last pixel", 77, {slider.x + 199, slider.y}, 298},
        {"plus", 299, advancedCell(advanced_cells::kFirePlusCell), 300},
        {"plus at the top", 300, advancedCell(advanced_cells::kFirePlusCell), 300},
        {"minus", 1, advancedCell(advanced_cells::kFireMinusCell), 0},
        {"minus at the bottom", 0, advancedCell(advanced_cells::kFireMinusCell), 0},
        {"plus from a hand-edited value", 1000, advancedCell(advanced_cells::kFirePlusCell), 300},
        {"minus from a hand-edited value", 1000, advancedCell(advanced_cells::kFireMinusCell), 300},
        {"minus from the lowest number", INT32_MIN, advancedCell(advanced_cells::kFireMinusCell), 0},
        {"plus from the highest number", INT32_MAX, advancedCell(advanced_cells::kFirePlusCell), 300},
    };
    for (const Case& c : cases) {
        state.settings.fireTime = c.before;
        actions.calls.clear();
        click(c.at);
        EXPECT_EQ(state.settings.fireTime, c.after) << c.what;
        // Every slider or step click repaints at least twice, whether or not the value changed.
        EXPECT_GE(actions.count("invalidate"), 2) << c.what;
    }
}

TEST_F(ControllerTest, AdvancedAndColourPageCells) {
    onPage(SkinPage::Advanced);
    click(advancedCell(advanced_cells::pointerSpeedCell(4)));
    EXPECT_EQ(state.settings.pointerSpeed, 4);
    click(advancedCell(advanced_cells::wheelSpeedCell(9)));
    EXPECT_EQ(state.settings.wheelSpeed, 9);
    // The fire-time text cell is a label on the advanced page; a click there changes no setting.
    click(advancedCell(advanced_cells::kFireTimeTextCell)); // a label: nothing
    EXPECT_EQ(state.settings.pointerSpeed, 4);

    onPage(SkinPage::Color);
    click(lightingCell(lighting_cells::ledModeCell(2)));
    EXPECT_EQ(state.settings.ledMode, 2);
    // Lighting cells past kLastLedModeCell choose no mode, and none of these page cells records a
    // window action.
    click(lightingCell(lighting_cells::kLastLedModeCell + 1)); // past the modes: nothing
    EXPECT_EQ(state.settings.ledMode, 2);
    EXPECT_TRUE(actions.actions().empty());
}

// A new macro takes its name from the name box, so the first click creates one macro named Burst.
TEST_F(ControllerTest, MacroCellsUseThePanelAndItsFileDialogs) {
    onPage(SkinPage::Advanced);
    m.view.nameText = u"Burst";
    click(advancedCell(advanced_cells::kNewMacroCell));
    EXPECT_EQ(m.macros.macroCount, 1);
    EXPECT_EQ(m.macros.nameOf(0), u"Burst");

    // No file answer is set yet, so the import dialog is cancelled and only its request is
    // recorded, as fileRequests[0].
    click(advancedCell(advanced_cells::kImportCell)); // cancelled: nothing read
    const auto file = dir.path() / "out.dat";
    actions.fileAnswer = file;
    click(advancedCell(advanced_cells::kExportCell));
    EXPECT_TRUE(std::filesystem::exists(file));
    ASSERT_EQ(actions.fileRequests.size(), 2u);
    EXPECT_EQ(actions.fileRequests[0],
              (FileDialogRequest{FileDialogRequest::Kind::Open, kMacroFileFilter, u"", state.exeDir, false}));
    EXPECT_EQ(actions.fileRequests[1], (FileDialogRequest{FileDialogRequest::Kind::Save, kMacroFileFilter,
                                                          kMacroFileDefaultExtension, state.exeDir, true}));

    m.view.nameText = u"Other";
    click(advancedCell(advanced_cells::kNewMacroCell));
    ASSERT_EQ(m.macros.macroCount, 2);
    actions.fileAnswer = file; // holds only "Burst"
    // Importing replaces the whole macro set with the file's contents: the two macros become the
    // one saved earlier, and the list rows are rebuilt to match.
    click(advancedCell(advanced_cells::kImportCell));
    EXPECT_EQ(m.macros.macroCount, 1);
    EXPECT_EQ(m.view.macroList.rows, (std::vector<std::u16string>{u"Burst"}));
}

TEST_F(ControllerTest, PageSwitches) {
    struct Case {
        SkinPage from;
        int tab; // main cell
        SkinPage to;
        std::vector<std::string> calls;
        int blinkStarts;
    };
    // Entering the advanced page repaints its region, creates the macro controls and updates
    // twice. Leaving it destroys those controls; entering the colour page first starts the LED
    // preview. Only entering the main page starts the prompt blink. A tab that points to the
    // current page adds nothing after the press repaint.
    const std::vector<Case> cases{
        {SkinPage::Main,
         main_cells::kAdvancedTab,
         SkinPage::Advanced,
         {"invalidateRepaintRegion", "createMacroControls", "updateNow", "updateNow"},
         0},
        {SkinPage::Color,
         main_cells::kAdvancedTab,
         SkinPage::Advanced,
         {"invalidateRepaintRegion", "createMacroControls", "updateNow", "updateNow"},
         0},
        {SkinPage::Advanced, main_cells::kMainTab, SkinPage::Main, {"destroyMacroControls", "invalidate"}, 1},
        {SkinPage::Color, main_cells::kMainTab, SkinPage::Main, {"invalidate"}, 1},
        {SkinPage::Main, main_cells::kColorTab, SkinPage::Color, {"startLedPreview", "invalidate"}, 0},
        {SkinPage::Advanced,
         main_cells::kColorTab,
         SkinPage::Color,
         {"startLedPreview", "destroyMacroControls", "invalidate"},
         0},
        {SkinPage::Main, main_cells::kMainTab, SkinPage::Main, {}, 0},
        {SkinPage::Color, main_cells::kColorTab, SkinPage::Color, {}, 0},
        {SkinPage::Advanced, main_cells::kAdvancedTab, SkinPage::Advanced, {}, 0},
    };
    setMacros({test::makeRecord(u"One", {}), test::makeRecord(u"Two", {})});
    for (const Case& c : cases) {
        state.currentPage = c.from;
        promptBlink.starts = 0;
        // The macro list is emptied so the check below shows it being filled by the switch itself.
        m.view.macroList.clear();
        controller.OnMouseMove(mainCell(c.tab));
        // The calls from the hover move are cleared, so only the calls of the press are compared.
        actions.calls.clear();
        controller.OnLButtonDown(mainCell(c.tab));
        // The press itself repaints first; then the switch's own steps.
        std::vector<std::string> calls = actions.calls;
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front(), "invalidate");
        calls.erase(calls.begin());
        EXPECT_EQ(state.currentPage, c.to) << c.tab;
        EXPECT_EQ(calls, c.calls) << static_cast<int>(c.from) << " -> " << static_cast<int>(c.to);
        EXPECT_EQ(promptBlink.starts, c.blinkStarts);
        if (c.to == SkinPage::Advanced && c.from != c.to) {
            EXPECT_EQ(m.view.macroList.rowCount(), 2) << "the macro list is filled";
        }
        // The release ends the press before the next case sets its page.
        controller.OnLButtonUp(mainCell(c.tab));
    }
}

// A press on a spot with no active cell starts a window drag at that point and does not leave the
// press flag set.
TEST_F(ControllerTest, EmptySpotsDragTheWindow) {
    press(empty);
    EXPECT_EQ(actions.actions(), (std::vector<std::string>{"startWindowDrag"}));
    EXPECT_EQ(actions.dragPoints.back(), empty);
    EXPECT_FALSE(window.pressed);

    // A spot inside an advanced cell: a drag on the colour page, the cell on the advanced page.
    onPage(SkinPage::Color);
    press(advancedCell(advanced_cells::pointerSpeedCell(4)));
    EXPECT_EQ(actions.actions(), (std::vector<std::string>{"startWindowDrag"}));
    // pointerSpeed is still the factory 4, which shows the advanced cell did nothing on the colour
    // page.
    EXPECT_EQ(state.settings.pointerSpeed, 4) << "factory value unchanged";
    onPage(SkinPage::Advanced);
    state.settings.pointerSpeed = 0;
    press(advancedCell(advanced_cells::pointerSpeedCell(4)));
    EXPECT_TRUE(actions.actions().empty());
    EXPECT_EQ(state.settings.pointerSpeed, 4);

    // Main cells 20..90 are neither hovered nor clicked on the other pages: a press there drags.
    press(mainCell(main_cells::kWheelCell1));
    EXPECT_EQ(actions.actions(), (std::vector<std::string>{"startWindowDrag"}));
    EXPECT_EQ(state.settings.wheelStatus, 0);

    // A drag from a spot of the main page inside a lighting cell's rectangle: the drag takes the release,
    // so the press is not left set for the next hovered cell.
    onPage(SkinPage::Main);
    press(lightingCell(lighting_cells::ledModeCell(1)));
    EXPECT_EQ(actions.actions(), (std::vector<std::string>{"startWindowDrag"}));
    EXPECT_FALSE(window.pressed);
}

// With factory functions only button 1 holds function 1, so pressing its cell first asks the
// warning. Giving up opens no pop-up and keeps the function, though editedCell is already set.
TEST_F(ControllerTest, FunctionCellWarnsBeforeTakingTheLastLeftClick) {
    // Factory functions: only button 1 holds the first function.
    actions.warningAnswer = kWarningGiveUp;
    const LayoutCell& c25 = layout.mainCells[main_cells::functionCell(1)];
    // The warning and the pop-up are placed at the screen point of the cell's bottom-left corner:
    // window origin plus cell x, and origin plus cell y plus height.
    const Point origin{actions.screenOrigin.x + c25.x, actions.screenOrigin.y + c25.y + c25.height};
    press(mainCell(main_cells::functionCell(1)));
    EXPECT_EQ(actions.actions(), (std::vector<std::string>{"askLeftButtonWarning"}));
    EXPECT_EQ(actions.warningOrigins.back(), origin);
    EXPECT_FALSE(window.menuOpen);
    EXPECT_EQ(window.editedCell, main_cells::functionCell(1));
    EXPECT_EQ(state.settings.buttonFunction[1], 1);

    // Going on, or closing the warning another way, opens the pop-up at the same corner.
    for (int answer : {kWarningGoOn, 0}) {
        actions.calls.clear();
        actions.warningAnswer = answer;
        // The pop-up is marked closed so the next press does not first close it; otherwise the
        // recorded actions would start with closeFunctionPopup.
        window.menuOpen = false;
        press(mainCell(main_cells::functionCell(1)));
        EXPECT_EQ(actions.actions(), (std::vector<std::string>{"askLeftButtonWarning", "openFunctionPopup"}));
        EXPECT_EQ(actions.popupOrigins.back(), origin);
        EXPECT_TRUE(window.menuOpen);
        EXPECT_EQ(window.popupOrigin, origin);
    }

    // Another button opens the pop-up at once; the open one is closed first.
    actions.calls.clear();
    // Button 3 does not hold the only left-click function, so there is no warning; the pop-up
    // already open is closed before the new one opens below cell 27.
    press(mainCell(main_cells::functionCell(3)));
    EXPECT_EQ(actions.actions(), (std::vector<std::string>{"closeFunctionPopup", "openFunctionPopup"}));
    EXPECT_EQ(window.editedCell, main_cells::functionCell(3));
    const LayoutCell& c27 = layout.mainCells[main_cells::functionCell(3)];
    EXPECT_EQ(actions.popupOrigins.back(),
              (Point{actions.screenOrigin.x + c27.x, actions.screenOrigin.y + c27.y + c27.height}));

    // Any press on the main page closes it, an empty spot included.
    actions.calls.clear();
    press(empty);
    EXPECT_EQ(actions.actions(), (std::vector<std::string>{"closeFunctionPopup", "startWindowDrag"}));
    EXPECT_FALSE(window.menuOpen);
    // The pop-up is already closed, so this second press on the empty spot closes nothing more and
    // the close count stays at 1.
    press(empty);
    EXPECT_EQ(actions.count("closeFunctionPopup"), 1);
}

// Only an exact http or https scheme followed by a host is accepted. Leading whitespace, a control
// character inside the host, or a longer scheme word all reject the address.
TEST(WebAddressTest, HttpAndHttpsWithAHostOnly) {
    EXPECT_TRUE(isWebAddress(u"http://example.com"));
    EXPECT_TRUE(isWebAddress(u"https://example.com:8443/a?b=c#d"));
    EXPECT_FALSE(isWebAddress(u"https:///path"));
    EXPECT_FALSE(isWebAddress(u"ftp://example.com"));
    EXPECT_FALSE(isWebAddress(u" https://example.com"));
    EXPECT_FALSE(isWebAddress(u"https://exa\tmple.com"));
    EXPECT_FALSE(isWebAddress(u"httpsx://example.com"));
}

} // namespace
} // namespace zeb
