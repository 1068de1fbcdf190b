/*
 * Tests composeMainWindow, which turns app, window, animation, layout, name and panel state into a
 * PaintPlan of copy and text steps for the skin window, along with the status-text, text-origin
 * and picture-name helpers. PaintTest starts from factory values on a grid layout. describe() maps
 * each CopyStep back to a readable cell name, such as "M27:Over", "knob@M61" or a bar
 * "A30:Down/w150", so tests can compare lists of strings. lookOf() keeps the last copy onto a
 * cell, and textIn() finds the text step drawn in a cell's box. Each test changes fixture members
 * and calls paint() again.
 */
#include "core/ui/paint_steps.h"

#include "core/ui/cell_ids.h"
#include "support/grid_layout.h"
#include "support/macro_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zeb {
namespace {

using test::gridLayout;
using namespace main_cells;
using namespace advanced_cells;
using namespace lighting_cells;

// Function names are "F" plus the code's digits; only macros 0 and 1 have names, and every other
// index gives empty text, which tests use to check that a nameless cell gets no text step.
class FakeNames : public FunctionNameSource {
public:
    std::u16string functionName(ButtonFunctionCode code) const override {
        return u"F" + test::asciiText(std::to_string(code));
    }
    std::u16string macroName(int macroIndex) const override {
        return macroIndex < 2 ? (macroIndex == 0 ? u"Combo" : u"Reload") : u"";
    }
};

// Short tags for the pictures, used as the part after the colon in describe(); "?" covers a value
// outside the enum.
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
    // Every test starts from factory settings with language 1 (English) and profile 1 current.
    PaintTest() {
        setFactoryValues(app);
        app.language = 1;
        app.currentProfile = 1;
    }

    // Each call composes a fresh plan from the members as they are now, so a test can change one
    // field and paint again.
    PaintPlan paint() { return composeMainWindow({app, window, animation, layout, names, panel}); }

    // "M27:Over", "knob@M61", "A30:Down/w150", or "?" for a copy that is no cell of the layout.
    std::string describe(const CopyStep& c) const {
        // Returns the prefix plus the index of the first matching cell, so when two cells of a
        // table share a rect the lower index wins.
        auto find = [&](auto& table, char prefix, auto match) -> std::optional<std::string> {
            for (std::size_t i = 0; i < table.size(); ++i)
                if (match(table[i]))
                    return std::string(1, prefix) + std::to_string(i);
            return std::nullopt;
        };
        // Main cells are searched first, then advanced, then lighting, so a rect found in two
        // tables is named after the earlier one.
        auto named = [&](auto match) -> std::optional<std::string> {
            if (auto m = find(layout.mainCells, 'M', match))
                return m;
            if (auto a = find(layout.advancedCells, 'A', match))
                return a;
            return find(layout.lightingCells, 'L', match);
        };
        // A knob is copied from the knob picture's origin onto the cell's corner, so it is matched
        // by destination and size rather than by source rect.
        if (c.picture == PaintPicture::DpiKnob) {
            auto cell = named([&](const LayoutCell& l) {
                return c.to == Point{l.x, l.y} && c.from == LayoutRect{0, 0, l.width, l.height};
            });
            return cell ? "knob@" + *cell : "?";
        }
        // Any other copy must land exactly where it is taken from, the same rect on a page
        // picture; a copy that moves is no cell and gives "?".
        if (c.to != Point{c.from.left, c.from.top})
            return "?";
        if (auto cell = named([&](const LayoutCell& l) { return l.rect() == c.from; }))
            return *cell + ":" + pictureTag(c.picture);
        // A bar: the left part of a cell.
        if (auto cell = named([&](const LayoutCell& l) {
                // A bar shares the cell's left, top and bottom but ends before its right edge; its
                // width follows "/w".
                return l.x == c.from.left && l.y == c.from.top && l.rect().bottom == c.from.bottom &&
                       c.from.right < l.rect().right;
            }))
            return *cell + ":" + pictureTag(c.picture) + "/w" + std::to_string(c.from.right - c.from.left);
        return "?";
    }

    // Text steps are dropped, so the list holds only the copies, in plan order.
    std::vector<std::string> copies(const PaintPlan& plan) const {
        std::vector<std::string> out;
        for (const PaintStep& s : plan.steps)
            if (const auto* c = std::get_if<CopyStep>(&s))
                out.push_back(describe(*c));
        return out;
    }

    // What a cell finally shows: the picture of the last copy onto it, "Normal" when none.
    std::string lookOf(const PaintPlan& plan, const std::string& cell) const {
        // The match needs the name followed by a colon at the start, so "M2" never picks up "M27",
        // and knob copies, which start with "knob@", never count.
        std::string look = "Normal";
        for (const std::string& d : copies(plan))
            if (d.rfind(cell + ":", 0) == 0)
                look = d.substr(cell.size() + 1);
        return look;
    }

    // The text step drawn in a cell's box, if any.
    std::optional<TextStep> textIn(const PaintPlan& plan, const LayoutCell& cell) const {
        // A LeftMiddle box starts five pixels inside its cell, so those five are taken back before
        // comparing with the cell's rect; centred boxes are compared as they are.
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

    // The names describe() gives cells: "M27", "A30", "L11".
    static std::string M(std::int32_t cell) { return "M" + std::to_string(cell); }
    static std::string A(std::int32_t cell) { return "A" + std::to_string(cell); }
    static std::string L(std::int32_t cell) { return "L" + std::to_string(cell); }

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
    const std::vector<std::string> expected{
        M(levelIndicatorCell(1)) + ":Down", "knob@" + M(dpiValueCell(1, 1)), M(levelToggleCell(1)) + ":Down",
        "knob@" + M(dpiValueCell(2, 2)),    M(levelToggleCell(2)) + ":Down", "knob@" + M(dpiValueCell(3, 4)),
        M(levelToggleCell(3)) + ":Down",    "knob@" + M(dpiValueCell(4, 0)), M(levelToggleCell(4)) + ":Down",
        M(kWheelCell0) + ":Down",           M(profileCell(1)) + ":Down",     M(kMainTab) + ":Down",
        M(kEnglishCell) + ":Down"};
    // The idle order is the level indicator, then each level's knob followed by its toggle, then
    // the wheel switch, profile, page tab and language cell.
    EXPECT_EQ(copies(paint()), expected);

    // Not armed: the prompted button of the mouse picture is added, nothing else.
    app.armed = false;
    app.promptButton = 3;
    app.promptBlinkOn = true;
    std::vector<std::string> blinking = expected;
    // Index 10 puts the prompt copy after the wheel switch and before the profile cell, and with
    // blink on it takes the over look.
    blinking.insert(blinking.begin() + 10, M(mouseZoneCell(3)) + ":Over");
    EXPECT_EQ(copies(paint()), blinking);
}

TEST_F(PaintTest, PressedLookFollowsTheCursorAndReleaseShowsOver) {
    // While the button is held, the down look follows hoverMain to whatever cell is hovered now,
    // not the cell where the press began.
    window.pressed = true;
    window.hoverMain = functionCell(3);
    EXPECT_EQ(lookOf(paint(), M(functionCell(3))), "Down");
    window.hoverMain = kWheelCell1; // moved on with the button held
    PaintPlan plan = paint();
    EXPECT_EQ(lookOf(plan, M(kWheelCell1)), "Down");
    EXPECT_EQ(lookOf(plan, M(functionCell(3))), "Normal");
    window.pressed = false;
    // On release the same hovered cell shows over instead of down.
    EXPECT_EQ(lookOf(paint(), M(kWheelCell1)), "Over");

    // On the other pages the page's own hovered index decides; a header cell follows hoverMain.
    app.currentPage = SkinPage::Advanced;
    window.hoverMain = kImportProfileCell;
    window.hoverAdvanced = pointerSpeedCell(1);
    window.pressed = true;
    plan = paint();
    EXPECT_EQ(lookOf(plan, A(pointerSpeedCell(1))), "Down");
    // The hovered header cell is pressed along with the advanced cell, since the header is painted
    // on every page.
    EXPECT_EQ(lookOf(plan, M(kImportProfileCell)), "Down");
    app.currentPage = SkinPage::Color;
    window.hoverLighting = ledModeCell(2);
    window.pressed = false;
    plan = paint();
    EXPECT_EQ(lookOf(plan, L(ledModeCell(2))), "Over");
    // On the colour page hoverAdvanced is ignored, so the advanced cell keeps the normal look.
    EXPECT_EQ(lookOf(plan, A(pointerSpeedCell(1))), "Normal");
}

TEST_F(PaintTest, HeaderRulesDecideInOrder) {
    app.currentProfile = 2;
    app.currentPage = SkinPage::Color;
    struct Case {
        std::int32_t hover;
        std::int32_t cell;
        const char* look;
    };
    // The current profile stays pressed under the cursor; the current tab and language show the over look.
    for (const Case& c : {Case{profileCell(2), profileCell(2), "Down"}, Case{kColorTab, kColorTab, "Over"},
                          Case{kEnglishCell, kEnglishCell, "Over"}, Case{profileCell(1), profileCell(1), "Over"},
                          Case{kNoCell, kColorTab, "Down"}, Case{kNoCell, kEnglishCell, "Down"}}) {
        window.hoverMain = c.hover;
        EXPECT_EQ(lookOf(paint(), M(c.cell)), c.look) << "hover " << c.hover << " cell " << c.cell;
    }
    app.language = 0;
    window.hoverMain = kNoCell;
    const PaintPlan plan = paint();
    // Language 0 presses the Chinese cell, and the English cell is left normal.
    EXPECT_EQ(lookOf(plan, M(kChineseCell)), "Down");
    EXPECT_EQ(lookOf(plan, M(kEnglishCell)), "Normal");
    app.language = 2; // English texts, but only the exact 1 presses the English cell
    const PaintPlan other = paint();
    EXPECT_EQ(lookOf(other, M(kChineseCell)), "Normal");
    EXPECT_EQ(lookOf(other, M(kEnglishCell)), "Normal");
}

TEST_F(PaintTest, FunctionCellsShowFunctionAndMacroNamesLeftAligned) {
    // Per the comments, codes 41 and 42 name macros 0 and 1; codes 0 and 53 must yield no text at
    // all.
    app.settings.buttonFunction[1] = 1;
    app.settings.buttonFunction[2] = 41; // macro 0
    app.settings.buttonFunction[3] = 42; // macro 1
    app.settings.buttonFunction[4] = 0;  // nothing
    app.settings.buttonFunction[5] = 53; // beyond the macro slots
    window.hoverMain = functionCell(2);
    const PaintPlan plan = paint();

    const auto first = textIn(plan, main(functionCell(1)));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text, u"F1");
    EXPECT_EQ(first->align, TextAlign::LeftMiddle);
    // Left-aligned text starts five pixels into the cell, which textIn undoes when it finds the
    // step.
    EXPECT_EQ(first->box.left, main(functionCell(1)).x + 5);
    EXPECT_EQ(first->colour, kTextWhite);
    const auto macro = textIn(plan, main(functionCell(2)));
    ASSERT_TRUE(macro);
    EXPECT_EQ(macro->text, u"Combo");
    // Cell 2, which is hovered and holds a macro, is drawn green while cell 1 is white.
    EXPECT_EQ(macro->colour, kTextGreen);
    EXPECT_EQ(textIn(plan, main(functionCell(3)))->text, u"Reload");
    EXPECT_FALSE(textIn(plan, main(functionCell(4)))) << "code 0 has an empty name";
    EXPECT_FALSE(textIn(plan, main(functionCell(5))));
    // Hovering a function cell lights its button on the mouse picture.
    EXPECT_EQ(lookOf(plan, M(mouseZoneCell(2))), "Over");
}

TEST_F(PaintTest, TextLayerSlotsAndColours) {
    // Index 3 is level 3, whose label and toggle are checked below.
    app.settings.dpiEnabled[3] = 0;
    PaintPlan plan = paint();
    // Main page: main cells 0..53 only, up to the label of level 4.
    EXPECT_TRUE(textIn(plan, main(levelLabelCell(4))));
    // On the main page, text stops at the label of level 4, and the next cell gets none.
    EXPECT_FALSE(textIn(plan, main(levelLabelCell(4) + 1)));
    // Level 2, which is enabled, is labelled red, while the disabled level 3 is grey.
    EXPECT_EQ(textIn(plan, main(levelLabelCell(2)))->colour, kTextRed);
    EXPECT_EQ(textIn(plan, main(levelLabelCell(3)))->colour, kTextGrey) << "disabled level 3";
    EXPECT_EQ(lookOf(plan, M(levelToggleCell(3))), "Normal") << "its toggle is not pressed";
    // Copy 5 is level 3's knob, the same slot as in the idle order, so disabling a level removes
    // only its pressed toggle.
    EXPECT_EQ(copies(plan)[5], "knob@" + M(dpiValueCell(3, 4))) << "its knob is still drawn";
    // Language 1 draws the title in the English font.
    EXPECT_EQ(textIn(plan, main(kTitleCell))->font, TextFont::English);

    // Advanced page: the header and advanced cells 0..45, with the replaced texts.
    app.currentPage = SkinPage::Advanced;
    // Fire time 150 is written as "150ms", and hovering the fire-time text cell turns it red.
    app.settings.fireTime = 150;
    window.hoverAdvanced = kFireTimeTextCell;
    // The record and count captions come straight from the panel look.
    panel.recordCaption = u"Stop";
    panel.downCountCaption = u"4[↓]";
    panel.upCountCaption = u"3[↑]";
    plan = paint();
    // Main cells past the last header cell get no text on this page.
    EXPECT_FALSE(textIn(plan, main(kLastHeaderCell + 1)));
    EXPECT_TRUE(textIn(plan, advanced(kAdvancedCellCount - 1)));
    EXPECT_EQ(textIn(plan, advanced(kFireTimeTextCell))->text, u"150ms");
    EXPECT_EQ(textIn(plan, advanced(kFireTimeTextCell))->colour, kTextRed) << "hovered";
    EXPECT_EQ(textIn(plan, advanced(kRecordCell))->text, u"Stop");
    EXPECT_EQ(textIn(plan, advanced(kDownCountCell))->text, u"4[↓]");
    EXPECT_EQ(textIn(plan, advanced(kUpCountCell))->text, u"3[↑]");
    EXPECT_EQ(textIn(plan, advanced(kApplyCell))->colour, kTextWhite);

    // Colour page: the header and lighting cells 0..12, in the Chinese font.
    app.currentPage = SkinPage::Color;
    app.language = 0;
    plan = paint();
    EXPECT_TRUE(textIn(plan, lighting(kLightingCellCount - 1)));
    // Advanced cells get no text on the colour page.
    EXPECT_FALSE(textIn(plan, advanced(kImportCell)));
    EXPECT_EQ(textIn(plan, lighting(kLightingCellCount - 1))->font, TextFont::Chinese);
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
    // The key number shows only in the blink-on phase, with "[ ]" otherwise; the prompted mouse
    // zone shows over when blink is on or its function cell is hovered, and down otherwise.
    const std::vector<Case> cases{
        {1, true, kNoCell, u"Configuration done,click key [3] to start driver", "Over"},
        {1, false, kNoCell, u"Configuration done,click key [ ] to start driver", "Down"},
        {1, false, functionCell(3), u"Configuration done,click key [ ] to start driver", "Over"},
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
        EXPECT_EQ(lookOf(plan, M(mouseZoneCell(3))), c.look) << "blink " << c.blinkOn << " hover " << c.hover;
    }
    app.armed = true;
    // Once armed, the prompt button and blink phase no longer change statusText.
    EXPECT_EQ(statusText(1, true, 3, false), u"OK,driver is working...");
    EXPECT_EQ(statusText(0, true, 3, true), u"驱动运行中...");
    EXPECT_EQ(statusText(2, false, 6, true), u"Configuration done,click key [6] to start driver")
        << "any non-zero language is English";
    // Once armed, the prompted mouse zone is left normal.
    EXPECT_EQ(lookOf(paint(), M(mouseZoneCell(3))), "Normal");
}

TEST_F(PaintTest, ARecordingOfTheWindowsKeysOnlyIsWhatTheStatusLineSays) {
    app.currentPage = SkinPage::Advanced;
    panel.recordingWindowKeysOnly = true;
    // A recording of this window's keys replaces the status text in both languages, still in
    // yellow.
    for (const auto& [language, text] : {std::pair{Language{1}, u"Recording the keys typed in this window only"},
                                         std::pair{Language{0}, u"录制中：仅录制在本窗口中按下的键"}}) {
        app.language = language;
        const auto status = textIn(paint(), main(1));
        ASSERT_TRUE(status);
        EXPECT_EQ(status->text, text);
        EXPECT_EQ(status->colour, kTextYellow);
    }
    panel.recordingWindowKeysOnly = false; // the desktop's keyboard: the usual status
    // The loop leaves language at 0, so this is the usual Chinese status text.
    EXPECT_EQ(textIn(paint(), main(1))->text, statusText(0, app.armed, app.promptButton, app.promptBlinkOn));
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
        // Armed or not, the failure text is the same.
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
    // With the failure cleared, the prompt text returns with key 6; language is still 0 from the
    // loop.
    EXPECT_EQ(textIn(paint(), main(1))->text, u"配置完成，请点击鼠标第[6]键运行驱动");
}

// For a moment after the mouse followed the focus the status line says which profile it got, in the
// window's language; a failed write still says so first, and a long name is cut to fit the line.
TEST_F(PaintTest, StatusLineNotesAProfileThatFollowedTheFocus) {
    // The name keeps 21 UTF-16 units before "...": "a-very-long-applicati" is 21 units. In the
    // last case unit 21 would be the first half of a surrogate pair, so the cut falls back to 20
    // units.
    const struct {
        Language language;
        std::int32_t profile;
        std::u16string application, text;
    } cases[] = {
        {1, 3, u"game.exe", u"Profile 3 for game.exe"},
        {1, 1, u"", u"Profile 1 again"},
        {0, 3, u"game.exe", u"配置3：game.exe"},
        {0, 2, u"", u"恢复配置2"},
        {1, 5, u"a-very-long-application-name.exe", u"Profile 5 for a-very-long-applicati..."},
        // A character outside the BMP is never cut in half.
        {1, 1, std::u16string(20, u'x') + u"\U0001F3AE\U0001F3AEyyyy",
         u"Profile 1 for " + std::u16string(20, u'x') + u"..."},
    };
    for (const auto& c : cases) {
        app.language = c.language;
        window.followedProfile = c.profile;
        window.followedApplication = c.application;
        const auto status = textIn(paint(), main(1));
        ASSERT_TRUE(status);
        EXPECT_EQ(status->text, c.text);
        EXPECT_EQ(status->colour, kTextYellow);
    }
    app.settingsWriteFailed = true;
    // A failed write outranks the followed-profile note.
    EXPECT_EQ(textIn(paint(), main(1))->text, writeFailedStatusText(app.language));
    app.settingsWriteFailed = false;
    window.followedProfile = 0; // the note's moment is over
    EXPECT_EQ(textIn(paint(), main(1))->text, statusText(app.language, app.armed, app.promptButton, app.promptBlinkOn));
}

// For a while after the driver set GNOME up to report native windows from the next login, the status line
// says so in the window's language; a profile that followed the focus meanwhile is told first, and a failed
// write before both.
TEST_F(PaintTest, StatusLineNotesNativeWindowsFollowedFromTheNextLogin) {
    window.nextLoginNote = true;
    for (const Language language : {Language{1}, Language{0}}) {
        app.language = language;
        const auto status = textIn(paint(), main(1));
        ASSERT_TRUE(status);
        EXPECT_EQ(status->text,
                  isEnglish(language) ? u"Native windows followed from your next login" : u"下次登录后将跟随原生窗口");
        EXPECT_EQ(status->colour, kTextYellow);
    }
    window.followedProfile = 3;
    window.followedApplication = u"game.exe";
    // The followed profile outranks the next-login note; language is 0 here, left so by the loop.
    EXPECT_EQ(textIn(paint(), main(1))->text, u"配置3：game.exe");
    app.settingsWriteFailed = true;
    EXPECT_EQ(textIn(paint(), main(1))->text, writeFailedStatusText(app.language));
    app.settingsWriteFailed = false;
    window.followedProfile = 0;
    window.nextLoginNote = false; // its while is over
    EXPECT_EQ(textIn(paint(), main(1))->text, statusText(app.language, app.armed, app.promptButton, app.promptBlinkOn));
}

// Where a step draws on the window.
LayoutRect target(const PaintStep& step) {
    // A copy's target is its destination point extended by the size of its source rect.
    if (const auto* c = std::get_if<CopyStep>(&step))
        return {c->to.x, c->to.y, c->to.x + (c->from.right - c->from.left), c->to.y + (c->from.bottom - c->from.top)};
    return std::get<TextStep>(step).box;
}

bool inside(const LayoutRect& r, const std::vector<LayoutRect>& area) {
    // True when r lies wholly within one rect of the area; an empty area contains nothing.
    return std::any_of(area.begin(), area.end(), [&](const LayoutRect& a) {
        return r.left >= a.left && r.top >= a.top && r.right <= a.right && r.bottom <= a.bottom;
    });
}

TEST_F(PaintTest, BlinkChangesNothingOutsideItsRepaintArea) {
    // Every step that differs between the two blink phases lies in the area the blink thread repaints;
    // and something does differ, so the area is not empty for nothing.
    app.armed = false;
    for (const SkinPage page : {SkinPage::Main, SkinPage::Advanced, SkinPage::Color}) {
        // Ordinary prompt buttons are mixed with values at and past the ends, all on each page and
        // in both languages.
        for (const std::int32_t prompt : {0, 1, 4, 7, 8, -1}) {
            for (const Language language : {Language{0}, Language{1}}) {
                SCOPED_TRACE("page " + std::to_string(static_cast<int>(page)) + " prompt " + std::to_string(prompt));
                app.currentPage = page;
                app.promptButton = prompt;
                app.language = language;
                app.promptBlinkOn = true;
                const PaintPlan on = paint();
                app.promptBlinkOn = false;
                const PaintPlan off = paint();
                // Steps are compared index by index, so both blink phases must produce the same
                // number of steps.
                ASSERT_EQ(on.steps.size(), off.steps.size());
                const std::vector<LayoutRect> area = promptBlinkArea(layout, page, prompt);
                int changed = 0;
                for (std::size_t i = 0; i < on.steps.size(); ++i) {
                    if (on.steps[i] == off.steps[i])
                        continue;
                    ++changed;
                    EXPECT_TRUE(inside(target(on.steps[i]), area) && inside(target(off.steps[i]), area))
                        << "step " << i << " changes outside the blink's area";
                }
                EXPECT_GT(changed, 0);
            }
        }
    }
}

TEST_F(PaintTest, FireTimeBarWidth) {
    app.currentPage = SkinPage::Advanced;
    struct Case {
        std::int32_t fireTime;
        std::int32_t cellWidth;
        const char* bar; // the look of the slider cell, "" for no bar
    };
    // The bar is fireTime / 300 of the cell width, truncated: 150 on 101 gives 50 (50.5 cut); 1 on
    // 299 gives 0 and so no copy; a full bar is the whole cell and is named without a width.
    const std::vector<Case> cases{
        {0, 300, ""},
        {300, 300, ":Down"},
        {150, 101, ":Down/w50"},
        {1, 299, ""}, // under one pixel
        // Hand-edited values outside 0..300 are drawn as the nearest end, never past the cell.
        {-20, 300, ""},
        {INT32_MIN, 300, ""},
        {301, 300, ":Down"},
        {INT32_MAX, 300, ":Down"},
        {150, -40, ""},
    };
    for (const Case& c : cases) {
        app.settings.fireTime = c.fireTime;
        // Only this one cell's width is changed in the layout, which later cases overwrite again.
        layout.advancedCells[advanced_cells::kFireSliderCell].width = c.cellWidth;
        std::string bar;
        for (const std::string& d : copies(paint()))
            if (d.rfind(A(kFireSliderCell) + ":", 0) == 0)
                bar = d.substr(A(kFireSliderCell).size());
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
        EXPECT_EQ(lookOf(paint(), L(kPreviewCell)), c.look) << "dark " << c.dark << " level " << c.level;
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
        // appliedDpiValue is indexed by level plus one, so level 0 reads slot 1.
        app.appliedDpiValue[static_cast<std::size_t>(c.level + 1)] = c.applied;
        const auto text = textIn(paint(), lighting(kDpiFigureCell));
        EXPECT_EQ(text ? text->text : u"", c.figure) << "level " << c.level;
    }
    // A level outside 0..3 shows the first level's figure, as the mouse is then given the first level.
    app.appliedDpiValue[1] = 2;
    app.settings.dpiLevel = 7;
    // Slot 1 is level 0, so step 2 there shows 1600 for the out-of-range level 7.
    EXPECT_EQ(textIn(paint(), lighting(kDpiFigureCell))->text, u"1600");
}

TEST_F(PaintTest, AdvancedPageStateCells) {
    app.currentPage = SkinPage::Advanced;
    app.settings.pointerSpeed = 4;
    app.settings.wheelSpeed = 9;
    app.settings.fireTime = 0;
    panel.repeatPressed = true;
    panel.holdPressed = true;
    // The speeds press their own cells, fire time 0 draws no bar, and repeat and hold follow the
    // panel look, followed by the header cells.
    const std::vector<std::string> expected{A(pointerSpeedCell(4)) + ":Down", A(wheelSpeedCell(9)) + ":Down",
                                            A(kRepeatCell) + ":Down",         A(kHoldToRepeatCell) + ":Down",
                                            M(profileCell(1)) + ":Down",      M(kAdvancedTab) + ":Down",
                                            M(kEnglishCell) + ":Down"};
    EXPECT_EQ(copies(paint()), expected);
}

// Values from a hand-edited config.ini or a stray index must never pick a cell outside its table or a
// cell with another role.
TEST_F(PaintTest, OutOfRangeValuesDrawSafely) {
    ProfileSettings& s = app.settings;
    s.dpiLevel = 200;
    s.dpiValue[1] = 250;
    s.dpiValueCell[1] = dpiValueCell(1, 250); // cell 310
    s.dpiValueCell[2] = dpiValueCell(1, 1);   // a cell of level 1
    s.dpiValueCell[3] = -5;
    s.wheelStatus = 7;
    app.currentProfile = INT32_MAX;
    app.armed = false;
    app.promptButton = 99;
    window.hoverMain = 1000;
    // Level 200 shows level 1's indicator; the bad knobs of levels 1 to 3 are dropped while level
    // 4's stays; wheel status 7 shows wheel cell 1; profile INT32_MAX, prompt 99 and hover 1000
    // copy nothing.
    EXPECT_EQ(copies(paint()),
              (std::vector<std::string>{M(levelIndicatorCell(1)) + ":Down", M(levelToggleCell(1)) + ":Down",
                                        M(levelToggleCell(2)) + ":Down", M(levelToggleCell(3)) + ":Down",
                                        "knob@" + M(dpiValueCell(4, 0)), M(levelToggleCell(4)) + ":Down",
                                        M(kWheelCell1) + ":Down", M(kMainTab) + ":Down", M(kEnglishCell) + ":Down"}));

    app.currentProfile = 0; // would be the apply cell
    app.promptButton = -1;
    window.hoverMain = -7;
    const PaintPlan plan = paint();
    EXPECT_EQ(lookOf(plan, M(kApplySettingsCell)), "Normal");
    // Prompt -1 and hover -7 add no copy either.
    EXPECT_EQ(lookOf(plan, M(mouseZoneCell(-1))), "Normal");

    app.currentPage = SkinPage::Advanced;
    s.pointerSpeed = 200; // the desktop gets the speed of 9
    s.wheelSpeed = 200;
    window.hoverAdvanced = kAdvancedCellCount;
    // Wheel speed 200 presses no cell, the fire bar comes from the factory fire time, and profile
    // 0 still copies nothing.
    EXPECT_EQ(copies(paint()),
              (std::vector<std::string>{A(pointerSpeedCell(9)) + ":Down", A(kFireSliderCell) + ":Down/w5",
                                        M(kAdvancedTab) + ":Down", M(kEnglishCell) + ":Down"}));

    app.currentPage = SkinPage::Color;
    s.ledMode = 11; // would be the preview cell
    window.hoverLighting = kLightingCellCount;
    animation.ledPreviewLevel = 1;
    // Mode 11 and a hover past the table copy nothing, and preview level 1, the normal look, adds
    // no copy.
    EXPECT_EQ(copies(paint()), (std::vector<std::string>{M(kColorTab) + ":Down", M(kEnglishCell) + ":Down"}));

    app.currentPage = static_cast<SkinPage>(7);
    const PaintPlan unknown = paint();
    // An unknown page value is painted as the main page, and every copy still names a real cell.
    EXPECT_EQ(unknown.page, SkinPage::Main);
    EXPECT_EQ(lookOf(unknown, M(kMainTab)), "Down");
    EXPECT_EQ(lookOf(unknown, M(kFactoryResetCell)), "Normal");
    for (const std::string& d : copies(unknown))
        EXPECT_NE(d, "?");
}

class PanelLookTest : public test::MacroFixture {};

TEST_F(PanelLookTest, FollowsTheMacroPanel) {
    setMacros({test::makeRecord(u"A", {}, 1, 5)});
    // macroMode2 1 presses hold, and setting it to 0 later releases it.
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
    // The count captions are the view's row counts followed by the arrow marks.
    EXPECT_EQ(look.downCountCaption, u"4[↓]");
    EXPECT_EQ(look.upCountCaption, u"2[↑]");
}

TEST(TextOriginTest, CentresWithTruncatingDivisions) {
    TextStep step{u"x", kTextWhite, {10, 20, 40, 60}, TextAlign::Centred, TextFont::English};
    EXPECT_EQ(textOrigin(step, 11, 10), (Point{19, 35})); // (30 - 11) / 2 = 9
    EXPECT_EQ(textOrigin(step, 35, 45), (Point{8, 18}));  // -5 / 2 = -2, toward zero
    step.align = TextAlign::LeftMiddle;
    // LeftMiddle keeps the box's left edge and centres vertically: (40 - 13) / 2 = 13, and 20 + 13
    // = 33.
    EXPECT_EQ(textOrigin(step, 35, 13), (Point{10, 33}));
}

TEST(PictureNameTest, PagePicturesAndSingleCellPictures) {
    // Page pictures are named by page and look, with colour-page names carrying a colour suffix;
    // the knob and the two preview looks use their own files; every name begins with a backslash.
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
