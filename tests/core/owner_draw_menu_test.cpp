/*
 * Tests how a menu resource becomes a flat list of owner-draw records, and the helpers that
 * measure and colour those records. MakeOwnerDraw receives whole menus from menuResource for two
 * menu kinds and several languages. Records come out in resource order, and submenu records carry
 * kSubMenuCommand. The list is capped at kMaxOwnerDrawItems, while MeasureItem and
 * selectedRowColour are checked against plain numbers.
 */
#include "core/skin/owner_draw_menu.h"

#include <gtest/gtest.h>

#include <set>

namespace zeb {
namespace {

// Submenu records at 0, 1, 2 and 11 sit before the items that follow them in the resource;
// trailing spaces in texts such as "Down " are kept exactly as the resource has them.
TEST(OwnerDrawMenu, RecordsOfEachMenuInResourceOrder) {
    const auto context = MakeOwnerDraw(menuResource(MenuKind::EventListContext, 1).wholeMenu());
    ASSERT_EQ(context.size(), 23u);
    EXPECT_EQ(context[0], (OwnerDrawItem{u"MENU_CN", kSubMenuCommand}));
    EXPECT_EQ(context[1], (OwnerDrawItem{u"Add Forward", kSubMenuCommand}));
    EXPECT_EQ(context[2], (OwnerDrawItem{u"Left Button", kSubMenuCommand}));
    EXPECT_EQ(context[3], (OwnerDrawItem{u"Down ", 32802}));
    EXPECT_EQ(context[4], (OwnerDrawItem{u"Up", 32803}));
    EXPECT_EQ(context[11], (OwnerDrawItem{u"Add Backward", kSubMenuCommand}));
    EXPECT_EQ(context[13], (OwnerDrawItem{u"Down ", 32809}));
    EXPECT_EQ(context[21], (OwnerDrawItem{u"Modify Delay", 32780}));
    EXPECT_EQ(context[22], (OwnerDrawItem{u"Delete", 32781}));

    // Language 0 gives the same 23-record shape with other texts and other commands, so "Down " at
    // index 13 is 32809 in English but 32829 here.
    const auto chinese = MakeOwnerDraw(menuResource(MenuKind::EventListContext, 0).wholeMenu());
    ASSERT_EQ(chinese.size(), 23u);
    EXPECT_EQ(chinese[0].text, u"插入菜单");
    EXPECT_EQ(chinese[1].text, u"项前插入    ");
    EXPECT_EQ(chinese[13], (OwnerDrawItem{u"向下  ", 32829}));
    EXPECT_EQ(chinese[22], (OwnerDrawItem{u"删除", 32836}));

    // A tray menu flattens to three records, and its first record carries command -1 in both
    // languages.
    EXPECT_EQ(MakeOwnerDraw(menuResource(MenuKind::Tray, 2).wholeMenu()),
              (std::vector<OwnerDrawItem>{{u"Menu_Tray", -1}, {u"Show Window", 32801}, {u"Exit Driver", 32800}}));
    EXPECT_EQ(MakeOwnerDraw(menuResource(MenuKind::Tray, 0).wholeMenu()),
              (std::vector<OwnerDrawItem>{{u"托盘菜单", -1}, {u"显示窗口   ", 32837}, {u"关闭驱动", 32838}}));
}

// Submenu records all share kSubMenuCommand and are skipped; each other command must appear once,
// and each language's context menu holds exactly 14 of them out of its 23 records.
TEST(OwnerDrawMenu, CommandsAreUniqueWithinAMenu) {
    for (Language language : {Language{0}, Language{1}}) {
        std::set<int> seen;
        for (const auto& record : MakeOwnerDraw(menuResource(MenuKind::EventListContext, language).wholeMenu())) {
            if (record.command != kSubMenuCommand) {
                // insert().second is false for a repeat, and the streamed command names the
                // repeated value in the failure message.
                EXPECT_TRUE(seen.insert(record.command).second) << record.command;
            }
        }
        EXPECT_EQ(seen.size(), 14u);
    }
}

// Forty flat entries go in, and the output stops at kMaxOwnerDrawItems, which the test's name puts
// at thirty.
TEST(OwnerDrawMenu, RecordsStopAtThirty) {
    std::vector<MenuEntry> many(40, MenuEntry{u"x", 1, {}});
    EXPECT_EQ(MakeOwnerDraw(many).size(), kMaxOwnerDrawItems);
}

// Width is eight pixels per UTF-16 unit: "Down " has 5 units, so 40; the Chinese text with four
// trailing spaces has 6 units, so 48; empty text gives 0; height is a fixed 20.
TEST(OwnerDrawMenu, ItemsMeasureEightPixelsPerCharacterByTwenty) {
    EXPECT_EQ(MeasureItem({u"Down ", 32802}).width, 40);
    EXPECT_EQ(MeasureItem({u"Up", 32803}).width, 16);
    EXPECT_EQ(MeasureItem({u"向下    ", 32817}).width, 48);
    EXPECT_EQ(MeasureItem({u"", 1}).width, 0);
    EXPECT_EQ(MeasureItem({u"Delete", 32781}).height, 20);
}

// Red stays 0 and blue 255 while green grows per row; for inner height 18 the step is 255 / 18
// truncated to 14, so row 17 gets 14 * 17 = 238.
TEST(OwnerDrawMenu, SelectedGradientRisesInGreenByTruncatedSteps) {
    for (int row = 0; row < 18; ++row)
        EXPECT_EQ(selectedRowColour(18, row), (Rgb{0, static_cast<std::uint8_t>(14 * row), 255})) << row;
    EXPECT_EQ(selectedRowColour(18, 17).g, 238);
    // Low 8 bits: a one-pixel inner height steps by 255 per row.
    EXPECT_EQ(selectedRowColour(1, 0), (Rgb{0, 0, 255}));
    // Row 2 at one-pixel height is 2 * 255 = 510, and only its low 8 bits, 254, are kept.
    EXPECT_EQ(selectedRowColour(1, 2), (Rgb{0, static_cast<std::uint8_t>(510 & 0xFF), 255}));
    EXPECT_EQ(selectedRowColour(0, 5), (Rgb{0, 0, 255})); // no inside: no step, no division by zero
}

} // namespace
} // namespace zeb
