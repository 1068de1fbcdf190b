#include "core/ui/paint_steps.h"

#include "support/grid_layout.h"
#include "support/macro_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zeb {
namespace {

using test::gridLayout;

class FakeNames : public FunctionNameSource {
public:
    std::u16string functionName(ButtonFunctionCode code) const override {
        return u"F" + test::asciiText(std::to_string(code));
    }
    std::u16string macroName(int macroIndex) const override {
        return macroIndex < 2 ? (macroIndex == 0 ? u"Combo" : u"Reload") : u"";
    }
};

const char* pictureTag(PaintPicture p) {
    switch (p) {
    case PaintPicture::Normal:
        return "Normal";
    case PaintPicture::Over:
        return "Over";
    case PaintPicture::Down:
        return "Down";
    case PaintPicture::DpiKnob:
        return "Knob";
    case PaintPicture::PreviewGrey:
        return "Grey";
    case PaintPicture::PreviewBlue:
        return "Blue";
    }
    return "?";
}

class PaintTest : public ::testing::Test {
protected:
    PaintTest() {
        setFactoryValues(app);
        app.language = 1;
        app.currentProfile = 1;
    }

    PaintPlan paint() { return composeMainWindow({app, window, animation, layout, names, panel}); }

    // "M27:Over", "knob@M61", "A30:Down/w150", or "?" for a copy that is no cell of the layout.
    std::string describe(const CopyStep& c) const {
        auto find = [&](auto& table, char prefix, auto match) -> std::optional<std::string> {
            for (std::size_t i = 0; i < table.size(); ++i)
                if (match(table[i]))
                    return std::string(1, prefix) + std::to_string(i);
            return std::nullopt;
        };
        auto named = [&](auto match) -> std::optional<std::string> {
            if (auto m = find(layout.mainCells, 'M', match))
                return m;
            if (auto a = find(layout.advancedCells, 'A', match))
                return a;
            return find(layout.lightingCells, 'L', match);
        };
        if (c.picture == PaintPicture::DpiKnob) {
            auto cell = named([&](const LayoutCell& l) {
                return c.to == Point{l.x, l.y} && c.from == LayoutRect{0, 0, l.width, l.height};
            });
            return cell ? "knob@" + *cell : "?";
        }
        if (c.to != Point{c.from.left, c.from.top})
            return "?";
        if (auto cell = named([&](const LayoutCell& l) { return l.rect() == c.from; }))
            return *cell + ":" + pictureTag(c.picture);
        // A bar: the left part of a cell.
        if (auto cell = named([&](const LayoutCell& l) {
                return l.x == c.from.left && l.y == c.from.top && l.rect().bottom == c.from.bottom &&
                       c.from.right < l.rect().right;
            }))
            return *cell + ":" + pictureTag(c.picture) + "/w" + std::to_string(c.from.right - c.from.left);
        return "?";
    }

    std::vector<std::string> copies(const PaintPlan& plan) const {
        std::vector<std::string> out;
        for (const PaintStep& s : plan.steps)
            if (const auto* c = std::get_if<CopyStep>(&s))
                out.push_back(describe(*c));
        return out;
    }

    // What a cell finally shows: the picture of the last copy onto it, "Normal" when none.
    std::string lookOf(const PaintPlan& plan, const std::string& cell) const {
        std::string look = "Normal";
        for (const std::string& d : copies(plan))
            if (d.rfind(cell + ":", 0) == 0)
                look = d.substr(cell.size() + 1);
        return look;
    }

    // The text step drawn in a cell's box, if any.
    std::optional<TextStep> textIn(const PaintPlan& plan, const LayoutCell& cell) const {
        for (const PaintStep& s : plan.steps)
            if (const auto* t = std::get_if<TextStep>(&s)) {
                LayoutRect box = t->box;
                if (t->align == TextAlign::LeftMiddle)
                    box.left -= 5;
                if (box == cell.rect())
                    return *t;
            }
        return std::nullopt;
    }

    const LayoutCell& main(int i) const { return layout.mainCells[static_cast<std::size_t>(i)]; }
    const LayoutCell& advanced(int i) const { return layout.advancedCells[static_cast<std::size_t>(i)]; }
    const LayoutCell& lighting(int i) const { return layout.lightingCells[static_cast<std::size_t>(i)]; }

    AppState app;
    MainWindowState window;
    AnimationState animation;
    SkinLayout layout = gridLayout();
    FakeNames names;
    AdvancedPanelLook panel;
};

TEST_F(PaintTest, IdleMainPageCopiesOnlyTheStateCells) {
    // Factory profile: level 1 current, steps 1, 2, 4, 0, all levels on, wheel switch 0; armed.
    const std::vector<std::string> expected{"M80:Down", "knob@M61", "M46:Down", "knob@M67", "M47:Down",
                                            "knob@M74", "M48:Down", "knob@M75", "M49:Down", "M41:Down",
                                            "M4:Down",  "M9:Down",  "M18:Down"};
    EXPECT_EQ(copies(paint()), expected);

    // Not armed: the prompted button of the mouse picture is added, nothing else.
    app.armed = false;
    app.promptButton = 3;
    app.promptBlinkOn = true;
    std::vector<std::string> blinking = expected;
    blinking.insert(blinking.begin() + 10, "M92:Over");
    EXPECT_EQ(copies(paint()), blinking);
}

TEST_F(PaintTest, PressedLookFollowsTheCursorAndReleaseShowsOver) {
    window.pressed = true;
    window.hoverMain = 27;
    EXPECT_EQ(lookOf(paint(), "M27"), "Down");
    window.hoverMain = 42; // moved on with the button held
    PaintPlan plan = paint();
    EXPECT_EQ(lookOf(plan, "M42"), "Down");
    EXPECT_EQ(lookOf(plan, "M27"), "Normal");
    window.pressed = false;
    EXPECT_EQ(lookOf(paint(), "M42"), "Over");

    // On the other pages the page's own hovered index decides; a header cell follows hoverMain.
    app.currentPage = SkinPage::Advanced;
    window.hoverMain = 14;
    window.hoverAdvanced = 9;
    window.pressed = true;
    plan = paint();
    EXPECT_EQ(lookOf(plan, "A9"), "Down");
    EXPECT_EQ(lookOf(plan, "M14"), "Down");
    app.currentPage = SkinPage::Color;
    window.hoverLighting = 2;
    window.pressed = false;
    plan = paint();
    EXPECT_EQ(lookOf(plan, "L2"), "Over");
    EXPECT_EQ(lookOf(plan, "A9"), "Normal");
}

TEST_F(PaintTest, HeaderRulesDecideInOrder) {
    app.currentProfile = 2;
    app.currentPage = SkinPage::Color;
    struct Case {
        int hover;
        const char* cell;
        const char* look;
    };
    // The current profile stays pressed under the cursor; the current tab and language show the over look.
    for (const Case& c : {Case{5, "M5", "Down"}, Case{11, "M11", "Over"}, Case{18, "M18", "Over"},
                          Case{4, "M4", "Over"}, Case{255, "M11", "Down"}, Case{255, "M18", "Down"}}) {
        window.hoverMain = c.hover;
        EXPECT_EQ(lookOf(paint(), c.cell), c.look) << "hover " << c.hover << " cell " << c.cell;
    }
    app.language = 0;
    window.hoverMain = kNoCell;
    const PaintPlan plan = paint();
    EXPECT_EQ(lookOf(plan, "M17"), "Down");
    EXPECT_EQ(lookOf(plan, "M18"), "Normal");
    app.language = 2; // English texts, but only the exact 1 presses the English cell
    const PaintPlan other = paint();
    EXPECT_EQ(lookOf(other, "M17"), "Normal");
    EXPECT_EQ(lookOf(other, "M18"), "Normal");
}

TEST_F(PaintTest, FunctionCellsShowFunctionAndMacroNamesLeftAligned) {
    app.settings.buttonFunction[1] = 1;
    app.settings.buttonFunction[2] = 41; // macro 0
    app.settings.buttonFunction[3] = 42; // macro 1
    app.settings.buttonFunction[4] = 0;  // nothing
    app.settings.buttonFunction[5] = 53; // beyond the macro slots
    window.hoverMain = 26;
    const PaintPlan plan = paint();

    const auto first = textIn(plan, main(25));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text, u"F1");
    EXPECT_EQ(first->align, TextAlign::LeftMiddle);
    EXPECT_EQ(first->box.left, main(25).x + 5);
    EXPECT_EQ(first->colour, kTextWhite);
    const auto macro = textIn(plan, main(26));
    ASSERT_TRUE(macro);
    EXPECT_EQ(macro->text, u"Combo");
    EXPECT_EQ(macro->colour, kTextGreen);
    EXPECT_EQ(textIn(plan, main(27))->text, u"Reload");
    EXPECT_FALSE(textIn(plan, main(28))) << "code 0 has an empty name";
    EXPECT_FALSE(textIn(plan, main(29)));
    // Hovering a function cell lights its button on the mouse picture.
    EXPECT_EQ(lookOf(plan, "M91"), "Over");
}

TEST_F(PaintTest, TextLayerSlotsAndColours) {
    app.settings.dpiEnabled[3] = 0;
    PaintPlan plan = paint();
    // Main page: main cells 0..53 only.
    EXPECT_TRUE(textIn(plan, main(53)));
    EXPECT_FALSE(textIn(plan, main(54)));
    EXPECT_EQ(textIn(plan, main(51))->colour, kTextRed);
    EXPECT_EQ(textIn(plan, main(52))->colour, kTextGrey) << "disabled level 3";
    EXPECT_EQ(lookOf(plan, "M48"), "Normal") << "its toggle is not pressed";
    EXPECT_EQ(copies(plan)[5], "knob@M74") << "its knob is still drawn";
    EXPECT_EQ(textIn(plan, main(0))->font, TextFont::English);

    // Advanced page: the header and advanced cells 0..45, with the replaced texts.
    app.currentPage = SkinPage::Advanced;
    app.settings.fireTime = 150;
    window.hoverAdvanced = 33;
    panel.recordCaption = u"Stop";
    panel.downCountCaption = u"4[↓]";
    panel.upCountCaption = u"3[↑]";
    plan = paint();
    EXPECT_FALSE(textIn(plan, main(20)));
    EXPECT_TRUE(textIn(plan, advanced(45)));
    EXPECT_EQ(textIn(plan, advanced(33))->text, u"150ms");
    EXPECT_EQ(textIn(plan, advanced(33))->colour, kTextRed) << "hovered";
    EXPECT_EQ(textIn(plan, advanced(4))->text, u"Stop");
    EXPECT_EQ(textIn(plan, advanced(38))->text, u"4[↓]");
    EXPECT_EQ(textIn(plan, advanced(39))->text, u"3[↑]");
    EXPECT_EQ(textIn(plan, advanced(5))->colour, kTextWhite);

    // Colour page: the header and lighting cells 0..12, in the Chinese font.
    app.currentPage = SkinPage::Color;
    app.language = 0;
    plan = paint();
    EXPECT_TRUE(textIn(plan, lighting(12)));
    EXPECT_FALSE(textIn(plan, advanced(0)));
    EXPECT_EQ(textIn(plan, lighting(12))->font, TextFont::Chinese);
}

TEST_F(PaintTest, StatusLineAndMouseButtonBlinkTogether) {
    app.armed = false;
    app.promptButton = 3;
    struct Case {
        Language language;
        bool blinkOn;
        std::int32_t hover;
        std::u16string status;
        const char* look;
    };
    const std::vector<Case> cases{
        {1, true, kNoCell, u"Configuration done,click key [3] to start driver", "Over"},
        {1, false, kNoCell, u"Configuration done,click key [ ] to start driver", "Down"},
        {1, false, 27, u"Configuration done,click key [ ] to start driver", "Over"},
        {0, true, kNoCell, u"配置完成，请点击鼠标第[3]键运行驱动", "Over"},
        {0, false, kNoCell, u"配置完成，请点击鼠标第[ ]键运行驱动", "Down"},
    };
    for (const Case& c : cases) {
        app.language = c.language;
        app.promptBlinkOn = c.blinkOn;
        window.hoverMain = c.hover;
        const PaintPlan plan = paint();
        const auto status = textIn(plan, main(1));
        ASSERT_TRUE(status);
        EXPECT_EQ(status->text, c.status);
        EXPECT_EQ(status->colour, kTextYellow);
        EXPECT_EQ(lookOf(plan, "M92"), c.look) << "blink " << c.blinkOn << " hover " << c.hover;
    }
    app.armed = true;
    EXPECT_EQ(statusText(1, true, 3, false), u"OK,driver is working...");
    EXPECT_EQ(statusText(0, true, 3, true), u"驱动运行中...");
    EXPECT_EQ(statusText(2, false, 6, true), u"Configuration done,click key [6] to start driver")
        << "any non-zero language is English";
    EXPECT_EQ(lookOf(paint(), "M92"), "Normal");
}

// After a full write that failed the status line never claims the configuration is done, armed or not.
TEST_F(PaintTest, StatusLineAfterAFailedWriteSaysSo) {
    app.settingsWriteFailed = true;
    const std::pair<Language, std::u16string> cases[] = {
        {1, u"Configuration failed,click Apply to retry"},
        {0, u"配置失败，请点击应用重试"},
    };
    for (const auto& [language, text] : cases) {
        app.language = language;
        for (const bool armed : {false, true}) {
            app.armed = armed;
            const auto status = textIn(paint(), main(1));
            ASSERT_TRUE(status);
            EXPECT_EQ(status->text, text) << "armed " << armed;
        }
    }
    app.settingsWriteFailed = false;
    app.armed = false;
    app.promptButton = 6;
    app.promptBlinkOn = true;
    EXPECT_EQ(textIn(paint(), main(1))->text, u"配置完成，请点击鼠标第[6]键运行驱动");
}

TEST_F(PaintTest, ARecordingOfTheWindowsKeysOnlyIsWhatTheStatusLineSays) {
    app.currentPage = SkinPage::Advanced;
    panel.recordingWindowKeysOnly = true;
    for (const auto& [language, text] : {std::pair{Language{1}, u"Recording the keys typed in this window only"},
                                         std::pair{Language{0}, u"录制中：仅录制在本窗口中按下的键"}}) {
        app.language = language;
        const auto status = textIn(paint(), main(1));
        ASSERT_TRUE(status);
        EXPECT_EQ(status->text, text);
        EXPECT_EQ(status->colour, kTextYellow);
    }
    panel.recordingWindowKeysOnly = false; // the desktop's keyboard: the usual status
    EXPECT_EQ(textIn(paint(), main(1))->text, statusText(0, app.armed, app.promptButton, app.promptBlinkOn));
}

TEST_F(PaintTest, FireTimeBarWidth) {
    app.currentPage = SkinPage::Advanced;
    struct Case {
        std::int32_t fireTime;
        std::int32_t cellWidth;
        const char* bar; // "" for no bar
    };
    const std::vector<Case> cases{
        {0, 300, ""},
        {300, 300, "A30:Down"},
        {150, 101, "A30:Down/w50"},
        {1, 299, ""}, // under one pixel
        // Hand-edited values outside 0..300 are drawn as the nearest end, never past the cell.
        {-20, 300, ""},
        {INT32_MIN, 300, ""},
        {301, 300, "A30:Down"},
        {INT32_MAX, 300, "A30:Down"},
        {150, -40, ""},
    };
    for (const Case& c : cases) {
        app.settings.fireTime = c.fireTime;
        layout.advancedCells[30].width = c.cellWidth;
        std::string bar;
        for (const std::string& d : copies(paint()))
            if (d.rfind("A30:", 0) == 0)
                bar = d;
        EXPECT_EQ(bar, c.bar) << "fire time " << c.fireTime << " on " << c.cellWidth;
    }
}

TEST_F(PaintTest, LightingPreviewByLevelAndDarkFlag) {
    app.currentPage = SkinPage::Color;
    struct Case {
        bool dark;
        std::int32_t level;
        const char* look;
    };
    for (const Case& c :
         {Case{false, 0, "Blue"}, Case{false, 1, "Normal"}, Case{false, 2, "Over"}, Case{false, 3, "Down"},
          Case{true, 3, "Grey"}, Case{true, 1, "Grey"}, Case{false, 9, "Normal"}, Case{false, -1, "Normal"}}) {
        animation.ledPreviewDark = c.dark;
        animation.ledPreviewLevel = c.level;
        EXPECT_EQ(lookOf(paint(), "L11"), c.look) << "dark " << c.dark << " level " << c.level;
    }
}

TEST_F(PaintTest, ColourPageDpiFigureOfTheCurrentLevel) {
    app.currentPage = SkinPage::Color;
    struct Case {
        std::int32_t level;
        std::uint8_t applied; // applied step of that level
        std::u16string figure;
    };
    for (const Case& c :
         {Case{0, 1, u"1200"}, Case{0, 0, u"3200"}, Case{3, 4, u"2400"}, Case{2, 3, u"2000"}, Case{1, 9, u""}}) {
        app.settings.dpiLevel = c.level;
        app.appliedDpiValue[static_cast<std::size_t>(c.level + 1)] = c.applied;
        const auto text = textIn(paint(), lighting(9));
        EXPECT_EQ(text ? text->text : u"", c.figure) << "level " << c.level;
    }
    // A level outside 0..3 shows the first level's figure, as the mouse is then given the first level.
    app.appliedDpiValue[1] = 2;
    app.settings.dpiLevel = 7;
    EXPECT_EQ(textIn(paint(), lighting(9))->text, u"1600");
}

TEST_F(PaintTest, AdvancedPageStateCells) {
    app.currentPage = SkinPage::Advanced;
    app.settings.pointerSpeed = 4;
    app.settings.wheelSpeed = 9;
    app.settings.fireTime = 0;
    panel.repeatPressed = true;
    panel.holdPressed = true;
    const std::vector<std::string> expected{"A12:Down", "A27:Down", "A6:Down", "A7:Down",
                                            "M4:Down",  "M10:Down", "M18:Down"};
    EXPECT_EQ(copies(paint()), expected);
}

// Values from a hand-edited config.ini or a stray index must never pick a cell outside its table or a
// cell with another role.
TEST_F(PaintTest, OutOfRangeValuesDrawSafely) {
    ProfileSettings& s = app.settings;
    s.dpiLevel = 200;
    s.dpiValue[1] = 250;
    s.dpiValueCell[1] = dpiValueCell(1, 250); // cell 310
    s.dpiValueCell[2] = 61;                   // a cell of level 1
    s.dpiValueCell[3] = -5;
    s.wheelStatus = 7;
    app.currentProfile = INT32_MAX;
    app.armed = false;
    app.promptButton = 99;
    window.hoverMain = 1000;
    EXPECT_EQ(copies(paint()), (std::vector<std::string>{"M80:Down", "M46:Down", "M47:Down", "M48:Down", "knob@M75",
                                                         "M49:Down", "M42:Down", "M9:Down", "M18:Down"}));

    app.currentProfile = 0; // would be the apply cell
    app.promptButton = -1;
    window.hoverMain = -7;
    const PaintPlan plan = paint();
    EXPECT_EQ(lookOf(plan, "M3"), "Normal");
    EXPECT_EQ(lookOf(plan, "M88"), "Normal");

    app.currentPage = SkinPage::Advanced;
    s.pointerSpeed = 200; // the desktop gets the speed of 9
    s.wheelSpeed = 200;
    window.hoverAdvanced = 46;
    EXPECT_EQ(copies(paint()), (std::vector<std::string>{"A17:Down", "A30:Down/w5", "M10:Down", "M18:Down"}));

    app.currentPage = SkinPage::Color;
    s.ledMode = 11; // would be the preview cell
    window.hoverLighting = 13;
    animation.ledPreviewLevel = 1;
    EXPECT_EQ(copies(paint()), (std::vector<std::string>{"M11:Down", "M18:Down"}));

    app.currentPage = static_cast<SkinPage>(7);
    const PaintPlan unknown = paint();
    EXPECT_EQ(unknown.page, SkinPage::Main);
    EXPECT_EQ(lookOf(unknown, "M9"), "Down");
    EXPECT_EQ(lookOf(unknown, "M16"), "Normal");
    for (const std::string& d : copies(unknown))
        EXPECT_NE(d, "?");
}

class PanelLookTest : public test::MacroFixture {};

TEST_F(PanelLookTest, FollowsTheMacroPanel) {
    setMacros({test::makeRecord(u"A", {}, 1, 5)});
    state.settings.macroMode2 = 1;
    enterPanel();
    AdvancedPanelLook look = advancedPanelLook(m.panel);
    EXPECT_FALSE(look.recordPressed);
    EXPECT_TRUE(look.repeatPressed);
    EXPECT_TRUE(look.holdPressed);
    EXPECT_EQ(look.recordCaption, u"Record");
    m.view.downRows = 4;
    m.view.upRows = 2;
    state.settings.macroMode2 = 0;
    look = advancedPanelLook(m.panel);
    EXPECT_FALSE(look.holdPressed);
    EXPECT_EQ(look.downCountCaption, u"4[↓]");
    EXPECT_EQ(look.upCountCaption, u"2[↑]");
}

TEST(TextOriginTest, CentresWithTruncatingDivisions) {
    TextStep step{u"x", kTextWhite, {10, 20, 40, 60}, TextAlign::Centred, TextFont::English};
    EXPECT_EQ(textOrigin(step, 11, 10), (Point{19, 35})); // (30 - 11) / 2 = 9
    EXPECT_EQ(textOrigin(step, 35, 45), (Point{8, 18}));  // -5 / 2 = -2, toward zero
    step.align = TextAlign::LeftMiddle;
    EXPECT_EQ(textOrigin(step, 35, 13), (Point{10, 33}));
}

TEST(PictureNameTest, PagePicturesAndSingleCellPictures) {
    EXPECT_EQ(pictureName(SkinPage::Main, PaintPicture::Over), u"\\main_over.jpg");
    EXPECT_EQ(pictureName(SkinPage::Advanced, PaintPicture::Down), u"\\advanced_down.jpg");
    EXPECT_EQ(pictureName(SkinPage::Color, PaintPicture::Normal), u"\\color_normal_pink.jpg");
    EXPECT_EQ(pictureName(SkinPage::Color, PaintPicture::Over), u"\\color_over_red.jpg");
    EXPECT_EQ(pictureName(SkinPage::Color, PaintPicture::Down), u"\\color_down_purple.jpg");
    EXPECT_EQ(pictureName(SkinPage::Main, PaintPicture::DpiKnob), u"\\dpi_slider.jpg");
    EXPECT_EQ(pictureName(SkinPage::Color, PaintPicture::PreviewGrey), u"\\color_normal_gray.jpg");
    EXPECT_EQ(pictureName(SkinPage::Color, PaintPicture::PreviewBlue), u"\\color_over_blue.jpg");
}

} // namespace
} // namespace zeb
