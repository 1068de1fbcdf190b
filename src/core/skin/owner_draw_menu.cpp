/*
 * Holds both menus as fixed trees per language and derives what the painter needs from them.
 * menuResource picks a tree by kind and language. MakeOwnerDraw flattens a tree depth first,
 * capped at 30 records. MeasureItem sizes a record by its text length, and selectedRowColour gives
 * each row of the selected item's gradient.
 */
#include "core/skin/owner_draw_menu.h"

namespace zeb {

namespace {

MenuEntry item(std::u16string text, int command) {
    return {std::move(text), command, {}};
}
MenuEntry sub(std::u16string text, std::vector<MenuEntry> children) {
    return {std::move(text), kSubMenuCommand, std::move(children)};
}

// One "Add Forward"/"Add Backward" group: three buttons, each with Down and Up.
MenuEntry insertGroup(std::u16string text, const std::array<std::u16string, 3>& buttons,
                      const std::array<std::u16string, 3>& downs, const std::array<std::u16string, 3>& ups,
                      const std::array<int, 6>& commands) {
    std::vector<MenuEntry> children;
    for (std::size_t b = 0; b < 3; ++b)
        children.push_back(sub(buttons[b], {item(downs[b], commands[2 * b]), item(ups[b], commands[2 * b + 1])}));
    return sub(std::move(text), std::move(children));
}

const MenuResource kContextEnglish{
    154,
    u"MENU_CN",
    {
        insertGroup(u"Add Forward", {u"Left Button", u"Right Button", u"Mid Button"}, {u"Down ", u"Down", u"Down"},
                    {u"Up", u"Up", u"Up"}, {32802, 32803, 32804, 32805, 32806, 32807}),
        insertGroup(u"Add Backward", {u"Left Button", u"Right Button", u"Mid Button"}, {u"Down ", u"Down", u"Down"},
                    {u"Up", u"Up", u"Up"}, {32809, 32810, 32811, 32812, 32813, 32814}),
        item(u"Modify Delay", 32780),
        item(u"Delete", 32781),
    },
};

const MenuResource kContextChinese{
    161,
    u"插入菜单",
    {
        insertGroup(u"项前插入    ", {u"左键    ", u"右键", u"中键"}, {u"向下    ", u"向下    ", u"向下    "},
                    {u"向上", u"向上", u"向上"}, {32817, 32818, 32820, 32821, 32823, 32824}),
        insertGroup(u"项后插入", {u"左键   ", u"右键   ", u"中键   "}, {u"向下  ", u"向下   ", u"向下   "},
                    {u"向上", u"向上", u"向上"}, {32829, 32830, 32831, 32832, 32833, 32834}),
        item(u"修改延迟", 32835),
        item(u"删除", 32836),
    },
};

const MenuResource kTrayEnglish{157, u"Menu_Tray", {item(u"Show Window", 32801), item(u"Exit Driver", 32800)}};
const MenuResource kTrayChinese{162, u"托盘菜单", {item(u"显示窗口   ", 32837), item(u"关闭驱动", 32838)}};

void collect(const std::vector<MenuEntry>& items, std::vector<OwnerDrawItem>& records) {
    for (const MenuEntry& entry : items) {
        // Checked before each entry, so when a deeper call hits the cap and returns, the enclosing
        // loop stops at once too; nothing after the 30th record is added.
        if (records.size() >= kMaxOwnerDrawItems)
            return;
        // A parent is recorded before its children, and any entry with children is recorded as
        // kSubMenuCommand whatever its own command holds.
        records.push_back({entry.text, entry.children.empty() ? entry.command : kSubMenuCommand});
        collect(entry.children, records);
    }
}

} // namespace

const MenuResource& menuResource(MenuKind kind, Language language) {
    if (kind == MenuKind::Tray)
        return isEnglish(language) ? kTrayEnglish : kTrayChinese;
    return isEnglish(language) ? kContextEnglish : kContextChinese;
}

std::vector<OwnerDrawItem> MakeOwnerDraw(const std::vector<MenuEntry>& items) {
    std::vector<OwnerDrawItem> records;
    collect(items, records);
    return records;
}

ItemSize MeasureItem(const OwnerDrawItem& item) {
    // Counts UTF-16 code units, so the trailing blanks in the menu texts widen the item.
    return {8 * static_cast<int>(item.text.size()), 20};
}

Rgb selectedRowColour(int innerHeight, int row) {
    constexpr Rgb start{0, 0, 255}, end{0, 255, 255};
    auto channel = [&](std::uint8_t from, std::uint8_t to) {
        const float step = innerHeight > 0 ? static_cast<float>(to - from) / static_cast<float>(innerHeight) : 0.0f;
        // The step is truncated before it is multiplied by row: with innerHeight 100 the green
        // step 2.55 becomes 2, so row 10 is (0, 20, 255); an innerHeight of 0 or less keeps every
        // row at (0, 0, 255).
        const int value = from + static_cast<int>(step) * row;
        return static_cast<std::uint8_t>(value & 0xFF);
    };
    return {channel(start.r, end.r), channel(start.g, end.g), channel(start.b, end.b)};
}

} // namespace zeb
