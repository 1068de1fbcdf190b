#pragma once

// The two owner-drawn menus: the event list's context menu and the tray menu, each in English and
// Chinese. The menus are data here (their items as the menu resources hold them, trailing blanks
// included, since they widen the items); the records, sizes and colours the drawing uses are computed
// here too, so the Qt menu only paints what these functions say.

#include "core/settings/app_state.h"
#include "core/skin/rgb.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zeb {

inline constexpr int kSubMenuCommand = -1;
inline constexpr std::size_t kMaxOwnerDrawItems = 30;

struct MenuEntry {
    std::u16string text;
    int command = kSubMenuCommand;
    std::vector<MenuEntry> children; // items of the sub-menu this item opens
};

// A menu resource: the menu shown is the first sub-menu of the resource; the top item's own text is
// never shown.
struct MenuResource {
    int id = 0;
    std::u16string topText;
    std::vector<MenuEntry> items;

    // The whole menu of the resource: its top item, opening the shown menu.
    std::vector<MenuEntry> wholeMenu() const { return {MenuEntry{topText, -1, items}}; }
};

enum class MenuKind { EventListContext, Tray };

// 154/161 for the context menu, 157/162 for the tray menu (English/Chinese); English for any non-zero
// language.
const MenuResource& menuResource(MenuKind kind, Language language);

struct OwnerDrawItem {
    std::u16string text;
    int command = kSubMenuCommand;

    bool operator==(const OwnerDrawItem&) const = default;
};

// The records of a menu tree, depth first in item order, at most kMaxOwnerDrawItems (items beyond that
// get no record and are not shown). Attaching a resource converts its whole menu, top item included:
// 23 records for a context menu, 3 for a tray menu.
std::vector<OwnerDrawItem> MakeOwnerDraw(const std::vector<MenuEntry>& items);

struct ItemSize {
    int width = 0;
    int height = 0;
};

// 8 pixels per character of the text, blanks included, by 20 pixels.
ItemSize MeasureItem(const OwnerDrawItem& item);

inline constexpr Rgb kMenuItemBackground{0, 120, 153};
inline constexpr Rgb kMenuItemText{255, 255, 255};
inline constexpr int kMenuTextIndent = 10;

// Row r of the selected item's gradient, inside its one-pixel frame: from (0, 0, 255) towards
// (0, 255, 255), each channel stepping by (end - start) / innerHeight in single precision, truncated,
// and kept to its low 8 bits.
Rgb selectedRowColour(int innerHeight, int row);

} // namespace zeb
