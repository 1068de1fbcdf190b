// Choosing a button's function: pop-up rows and their codes, sub-menu placement, the guard that keeps the
// first function on some button, and the warning dialog's buttons.

#include "core/macros/macro_model.h"
#include "core/ui/cell_ids.h"
#include "core/ui/function_choice.h"

#include "support/grid_layout.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace zeb {
namespace {

// Ten rows of 30 make 300, and the height of 301 takes in the line below the last row; the
// sub-menu below likewise gives 3 times 25 plus one, or 76.
TEST(PopupRowsTest, GeometryFromTheMask) {
    const PopupGeometry popup = popupGeometry(200, 305, kPopupRowDivisor, kPopupRows);
    EXPECT_EQ(popup, (PopupGeometry{200, 30, 301}));
    // Rows count from 1, so row 3 starts at 2 times 30, or 60; its right and bottom edges are
    // exclusive, since (199, 89) is still row 3 and y 90 is already row 4.
    EXPECT_EQ(popupRowRect(popup, 3), (LayoutRect{0, 60, 200, 90}));

    struct Case {
        Point p;
        std::int32_t row;
    };
    // The cases sit on each edge: the first and last pixel of a row, the next row's first line,
    // and one step outside each side of the pop-up.
    for (const Case& c : {Case{{0, 60}, 3}, Case{{199, 89}, 3}, Case{{5, 90}, 4}, Case{{5, 299}, 10},
                          Case{{5, 300}, kNoCell}, // the line below the last row
                          Case{{200, 10}, kNoCell}, Case{{-1, 10}, kNoCell}, Case{{5, -1}, kNoCell}})
        EXPECT_EQ(popupRowAt(popup, kPopupRows, c.p), c.row) << c.p.x << "," << c.p.y;

    // A sub-menu of three macros; no rows and no size without macros; a missing mask gives nothing.
    const PopupGeometry sub = popupGeometry(180, 300, kSubMenuRowDivisor, 3);
    // The sub-menu's height follows the rows given (three macros), not the 300 passed, while the
    // row height comes from its own divisor.
    EXPECT_EQ(sub, (PopupGeometry{180, 25, 76}));
    EXPECT_EQ(popupRowAt(sub, 3, {5, 74}), 3);
    EXPECT_EQ(popupRowAt(sub, 3, {5, 75}), kNoCell);
    // Zero rows or a zero-sized mask give an empty geometry, and an empty geometry maps every
    // point to kNoCell.
    EXPECT_EQ(popupGeometry(180, 300, kSubMenuRowDivisor, 0), PopupGeometry{});
    EXPECT_EQ(popupGeometry(0, 0, kPopupRowDivisor, kPopupRows), PopupGeometry{});
    EXPECT_EQ(popupRowAt(PopupGeometry{}, 10, {0, 0}), kNoCell);
}

TEST(PopupRowsTest, CodesOfRows) {
    EXPECT_EQ(popupRowCode(1), 1);
    EXPECT_EQ(popupRowCode(4), 4);
    EXPECT_EQ(popupRowCode(6), 6);
    EXPECT_EQ(popupRowCode(7), std::nullopt) << "rows 7..10 open sub-menus";
    EXPECT_EQ(popupRowCode(kNoCell), std::nullopt);

    struct Case {
        std::int32_t parent, row, rows;
        std::optional<ButtonFunctionCode> code;
    };
    // Sub-menu 7 gives 10 plus the row, 8 gives 20 plus it, 10 gives 30 plus it and 9 gives 40
    // plus it; a row of 0, a row beyond the sub-menu's own count, or a parent that opens no
    // sub-menu gives nothing.
    const std::vector<Case> cases{
        {10, 2, 10, 32},         {9, 1, 3, 41},           {9, 3, 3, 43},    {9, 4, 3, std::nullopt},
        {9, 12, 12, 52},         {7, 1, 9, 11},           {7, 9, 9, 19},    {7, 10, 10, std::nullopt},
        {8, 6, 6, 26},           {8, 7, 7, std::nullopt}, {10, 10, 10, 40}, {10, 0, 10, std::nullopt},
        {6, 1, 6, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(subMenuRowCode(c.parent, c.row, c.rows), c.code) << c.parent << "/" << c.row;

    // Sub-menus 7, 8 and 10 have fixed counts of 9, 6 and 10 rows; sub-menu 9 follows the macro
    // count but stops at 12; other rows have none.
    EXPECT_EQ(subMenuRowCount(7, 5), 9);
    EXPECT_EQ(subMenuRowCount(8, 5), 6);
    EXPECT_EQ(subMenuRowCount(9, 5), 5);
    EXPECT_EQ(subMenuRowCount(9, 40), 12);
    EXPECT_EQ(subMenuRowCount(10, 5), 10);
    EXPECT_EQ(subMenuRowCount(3, 5), 0);
}

// With rows of 30 below a top of 500, sub-menu 7 opens one row higher (470), 8 two rows lower
// (560), and 9 six rows lower with three macros (680) but three rows higher with twelve (410),
// while 10 opens at the top itself.
TEST(PopupRowsTest, SubMenuPlacement) {
    const std::int32_t top = 500, row = 30;
    EXPECT_EQ(subMenuTop(top, 7, row, 3), 470);
    EXPECT_EQ(subMenuTop(top, 8, row, 3), 560);
    EXPECT_EQ(subMenuTop(top, 9, row, 3), 680) << "six rows below with three macros";
    EXPECT_EQ(subMenuTop(top, 9, row, 12), 410);
    EXPECT_EQ(subMenuTop(top, 10, row, 3), 500);
}

// moveTo reports a change, and so a repaint, only when the hovered row differs from the last one,
// and leaving the pop-up counts as a change.
TEST(PopupRowsTest, HoverRepaintsOnlyOnChange) {
    PopupRowState rows; // a new pop-up: its first hovered row is highlighted at once
    EXPECT_TRUE(rows.moveTo(3));
    EXPECT_FALSE(rows.moveTo(3));
    EXPECT_TRUE(rows.moveTo(kNoCell));
    EXPECT_EQ(rows.hoverRow, kNoCell);
    EXPECT_EQ(rows.lastHoverRow, kNoCell);
}

// Button functions sit at indexes 1 to 7 of buttonFunction, so array slot i - 1 holds button i.
class LeftButtonGuardTest : public ::testing::Test {
protected:
    void setFunctions(const std::array<ButtonFunctionCode, 7>& codes) {
        for (int i = 1; i <= kButtonCount; ++i)
            settings.buttonFunction[i] = codes[static_cast<std::size_t>(i - 1)];
    }
    std::array<ButtonFunctionCode, 7> functions() const {
        std::array<ButtonFunctionCode, 7> out{};
        for (int i = 1; i <= kButtonCount; ++i)
            out[static_cast<std::size_t>(i - 1)] = settings.buttonFunction[i];
        return out;
    }
    ProfileSettings settings;
};

// The warning is asked for only when no other button keeps code 1, which covers a lone holder and
// a file where no button has it at all.
TEST_F(LeftButtonGuardTest, WarningOnlyForTheLastButtonWithTheFirstFunction) {
    setFunctions({1, 2, 3, 5, 4, 6, 13});
    EXPECT_TRUE(leftButtonWarningNeeded(settings, 1));
    EXPECT_FALSE(leftButtonWarningNeeded(settings, 2));
    setFunctions({1, 1, 3, 5, 4, 6, 13});
    EXPECT_FALSE(leftButtonWarningNeeded(settings, 1));
    setFunctions({2, 2, 3, 5, 4, 6, 13}); // none has it (a hand-edited file)
    EXPECT_TRUE(leftButtonWarningNeeded(settings, 4));
}

// Taking code 1 from its only holder hands it to the next button, which loses its own code; button
// 7 keeps it and refuses the new code; cells outside the function cells change nothing.
TEST_F(LeftButtonGuardTest, TheFirstFunctionMovesToTheNextButton) {
    struct Case {
        const char* what;
        std::array<ButtonFunctionCode, 7> before;
        std::int32_t cell;
        ButtonFunctionCode code;
        std::array<ButtonFunctionCode, 7> after;
    };
    const std::vector<Case> cases{
        {"button 1 gives it to button 2",
         {1, 2, 3, 5, 4, 6, 13},
         main_cells::functionCell(1),
         2,
         {2, 1, 3, 5, 4, 6, 13}},
        {"button 7 keeps it", {2, 2, 3, 5, 4, 6, 1}, main_cells::functionCell(7), 32, {2, 2, 3, 5, 4, 6, 1}},
        {"another button still has it",
         {1, 1, 3, 5, 4, 6, 13},
         main_cells::functionCell(1),
         41,
         {41, 1, 3, 5, 4, 6, 13}},
        {"choosing the first function", {2, 2, 3, 5, 4, 6, 13}, main_cells::functionCell(3), 1, {2, 2, 1, 5, 4, 6, 13}},
        {"no function cell: nothing", {2, 2, 3, 5, 4, 6, 13}, 0, 5, {2, 2, 3, 5, 4, 6, 13}},
        {"past the last function cell",
         {2, 2, 3, 5, 4, 6, 13},
         main_cells::kFunctionCellLast + 1,
         5,
         {2, 2, 3, 5, 4, 6, 13}},
    };
    for (const Case& c : cases) {
        setFunctions(c.before);
        assignButtonFunction(settings, c.cell, c.code);
        EXPECT_EQ(functions(), c.after) << c.what;
    }
}

// Cells 0 and 1 are the buttons, answered as 1 and 2; a cell's right edge is outside it.
TEST(WarningButtonsTest, ButtonUnderThePoint) {
    SkinLayout layout = test::gridLayout();
    auto& cells = layout.warningCells;
    EXPECT_EQ(warningButtonAt(cells, test::centreOf(cells[0])), 1);
    EXPECT_EQ(warningButtonAt(cells, test::centreOf(cells[1])), 2);
    EXPECT_EQ(warningButtonAt(cells, test::centreOf(cells[2])), kNoCell) << "the message area is no button";
    EXPECT_EQ(warningButtonAt(cells, {cells[0].x + cells[0].width, cells[0].y}), kNoCell);
    cells[1] = cells[0];
    EXPECT_EQ(warningButtonAt(cells, test::centreOf(cells[0])), 1) << "overlap: cell 0 counts";
}

} // namespace
} // namespace zeb

namespace zeb {
namespace {

// Where the keyboard starts in the pop-ups: the row that gives the button's function, and for the codes of
// the sub-menus the row that opens one and the row inside it; every code a row gives leads back to it.
TEST(FunctionChoiceTest, RowOfEveryCodeLeadsBackToTheCode) {
    // A RowOfCode pairs the pop-up row with the row inside its sub-menu, where 0 means the pop-up
    // row gives the code itself.
    struct Case {
        ButtonFunctionCode code;
        RowOfCode row;
    };
    const std::vector<Case> cases{
        {1, {1, 0}},       {6, {6, 0}},        {11, {7, 1}},       {19, {7, 9}},       {21, {8, 1}},
        {26, {8, 6}},      {31, {10, 1}},      {40, {10, 10}},     {41, {9, 1}},       {52, {9, 12}},
        {0, {kNoCell, 0}}, {20, {kNoCell, 0}}, {27, {kNoCell, 0}}, {53, {kNoCell, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rowOfCode(c.code), c.row) << "code " << c.code;
    // The round trip uses kMacroSlots as the sub-menu row count, so that each macro code up to 52
    // has its row.
    for (ButtonFunctionCode code = 1; code <= kFunctionNameCount; ++code) {
        const RowOfCode at = rowOfCode(code);
        if (at.popupRow == kNoCell)
            continue;
        const auto back =
            at.subMenuRow == 0 ? popupRowCode(at.popupRow) : subMenuRowCode(at.popupRow, at.subMenuRow, kMacroSlots);
        EXPECT_EQ(back, code) << "code " << code;
    }
}

} // namespace
} // namespace zeb
