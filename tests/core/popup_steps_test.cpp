// Drawing steps of the function pop-up, its sub-menus and the warning dialog.

#include "core/ui/popup_steps.h"

#include "support/grid_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zeb {
namespace {

// Tests for the pop-up drawing steps: each builds a geometry and row texts, composes paint steps,
// then splits them by kind to check which picture is copied and how each text is coloured. Names
// gives every function code the text "F" plus its number and every macro "Macro" plus its index,
// so a row's text shows which code or macro it came from.
class Names : public FunctionNameSource {
public:
    std::u16string functionName(ButtonFunctionCode code) const override {
        return u"F" + test::asciiText(std::to_string(code));
    }
    std::u16string macroName(int index) const override { return u"Macro" + test::asciiText(std::to_string(index)); }
};

// Keeps only the picture copies, in their order, so expectations on them ignore the text steps.
std::vector<CopyStep> copiesOf(const std::vector<PaintStep>& steps) {
    std::vector<CopyStep> out;
    for (const PaintStep& s : steps)
        if (const auto* c = std::get_if<CopyStep>(&s))
            out.push_back(*c);
    return out;
}

// Keeps only the text steps, in their order.
std::vector<TextStep> textsOf(const std::vector<PaintStep>& steps) {
    std::vector<TextStep> out;
    for (const PaintStep& s : steps)
        if (const auto* t = std::get_if<TextStep>(&s))
            out.push_back(*t);
    return out;
}

TEST(PopupStepsTest, HoveredRowFollowsTheCursorAndPress) {
    const Names names;
    const PopupGeometry geometry = popupGeometry(200, 305, kPopupRowDivisor, kPopupRows);
    const std::vector<std::u16string> texts = popupRowTexts(names);
    ASSERT_EQ(texts.size(), 10u);
    EXPECT_EQ(texts[6], u"F7");

    PopupRowState rows;
    // Cells count from 1: hovering cell 3 copies the third row, y 60 to 90 with rows 30 high, and
    // turns the third text (index 2) red.
    rows.moveTo(3);
    std::vector<PaintStep> steps = composePopup(geometry, rows, texts, TextFont::English);
    EXPECT_EQ(copiesOf(steps), (std::vector<CopyStep>{{PaintPicture::Over, {0, 60, 200, 90}, {0, 60}}}));
    const std::vector<TextStep> t = textsOf(steps);
    ASSERT_EQ(t.size(), 10u);
    EXPECT_EQ(t[2], (TextStep{u"F3", kTextRed, {0, 60, 200, 90}, TextAlign::Centred, TextFont::English}));
    EXPECT_EQ(t[3].colour, kTextWhite);

    // A pressed row copies the Down picture instead of Over, and the font asked for reaches every
    // text step.
    rows.rowPressed = true;
    steps = composePopup(geometry, rows, texts, TextFont::Chinese);
    EXPECT_EQ(copiesOf(steps).at(0).picture, PaintPicture::Down);
    EXPECT_EQ(textsOf(steps).at(0).font, TextFont::Chinese);

    // With no hovered cell nothing is copied and every text stays white.
    rows.moveTo(kNoCell);
    steps = composePopup(geometry, rows, texts, TextFont::English);
    EXPECT_TRUE(copiesOf(steps).empty());
    for (const TextStep& s : textsOf(steps))
        EXPECT_EQ(s.colour, kTextWhite);
}

TEST(PopupStepsTest, SubMenuTextsFollowTheCodeTable) {
    const Names names;
    // The first argument picks the sub-menu and the second sets how many rows it has, as the sizes
    // show; sub-menu 9 lists macros by index from 0, so a count of 0 gives no rows.
    EXPECT_EQ(subMenuRowTexts(10, 10, names).at(1), u"F32");
    EXPECT_EQ(subMenuRowTexts(7, 9, names).back(), u"F19");
    EXPECT_EQ(subMenuRowTexts(8, 6, names).size(), 6u);
    EXPECT_EQ(subMenuRowTexts(9, 3, names), (std::vector<std::u16string>{u"Macro0", u"Macro1", u"Macro2"}));
    EXPECT_TRUE(subMenuRowTexts(9, 0, names).empty());

    // Without macros the sub-menu has no rows: nothing is drawn.
    const PopupGeometry none = popupGeometry(180, 300, kSubMenuRowDivisor, 0);
    PopupRowState rows;
    rows.moveTo(1);
    // A geometry of zero rows yields no steps, even with a cell hovered.
    EXPECT_TRUE(composePopup(none, rows, {}, TextFont::English).empty());
}

TEST(PopupStepsTest, PictureNames) {
    EXPECT_EQ(popupPictureName(PopupKind::Functions, PopupPicture::Over), u"\\menu_over.jpg");
    EXPECT_EQ(popupPictureName(PopupKind::SubMenu, PopupPicture::Mask), u"\\advanced menu_mask.jpg");
    EXPECT_EQ(popupPictureName(PopupKind::SubMenu, PopupPicture::Down), u"\\advanced menu_down.jpg");
}

TEST(WarningStepsTest, HoveredButtonAndRedTexts) {
    const SkinLayout layout = test::gridLayout();
    const auto& cells = layout.warningCells;
    // Button 2 copies the Over picture of cells[1], again counting from 1, while all three texts
    // are red whichever is hovered.
    std::vector<PaintStep> steps = composeWarning(cells, 2, TextFont::English);
    EXPECT_EQ(copiesOf(steps),
              (std::vector<CopyStep>{{PaintPicture::Over, cells[1].rect(), {cells[1].x, cells[1].y}}}));
    const std::vector<TextStep> texts = textsOf(steps);
    ASSERT_EQ(texts.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(texts[i].text, cells[i].text);
        EXPECT_EQ(texts[i].colour, kTextRed);
        EXPECT_EQ(texts[i].box, cells[i].rect());
    }
    // The message area is no button; a new dialog starts with none highlighted.
    EXPECT_TRUE(copiesOf(composeWarning(cells, 3, TextFont::English)).empty());
    EXPECT_TRUE(copiesOf(composeWarning(cells, kNoCell, TextFont::English)).empty());
}

} // namespace
} // namespace zeb
