#pragma once

// CZebMenu: a pop-up menu whose items paint themselves in the skin's colours, built from one of the
// program's menu resources. The records (text and command of every item, the top item included) are
// made when a resource is attached, and each action carries the index of its record, so measuring and
// drawing need nothing but the record: 8 pixels per character by 20 pixels, white text 10 pixels from
// the left on RGB(0, 120, 153), or on the blue-to-cyan gradient inside a one-pixel frame when selected.

#include "core/skin/owner_draw_menu.h"

#include <QMenu>
#include <QProxyStyle>

#include <functional>
#include <memory>
#include <vector>

namespace zeb::gui {

class CZebMenu {
public:
    using CommandHandler = std::function<void(int command)>;

    CZebMenu();
    ~CZebMenu();
    CZebMenu(const CZebMenu&) = delete;
    CZebMenu& operator=(const CZebMenu&) = delete;

    // Drops the menu attached before (its records too) and converts `resource`'s whole menu.
    void attach(const MenuResource& resource);
    void setCommandHandler(CommandHandler handler) { onCommand_ = std::move(handler); }

    const std::vector<OwnerDrawItem>& records() const { return records_; }
    int itemCount() const { return static_cast<int>(records_.size()); }
    // The menu that is shown: the first sub-menu of the resource. Null before the first attach.
    QMenu* menu() const { return shown_; }
    // The entry that runs `command`, or null. A checkable entry paints its check mark at its right.
    QAction* actionFor(int command) const;

private:
    class Style;
    void addItems(QMenu& menu, const std::vector<MenuEntry>& items, std::size_t& next);

    std::unique_ptr<Style> style_;
    std::unique_ptr<QMenu> root_;
    QMenu* shown_ = nullptr;
    std::vector<OwnerDrawItem> records_;
    CommandHandler onCommand_;
};

// Commands of the tray menu's entry that opens the application profiles, English and Chinese.
inline constexpr int kTrayAppProfilesCommand = 32802;
inline constexpr int kTrayAppProfilesCommandCn = 32839;

// Commands of the tray menu's checked entries: the start with the desktop and the notices, English and
// Chinese.
inline constexpr int kTrayStartWithDesktopCommand = 32803;
inline constexpr int kTrayNotificationsCommand = 32804;
inline constexpr int kTrayStartWithDesktopCommandCn = 32840;
inline constexpr int kTrayNotificationsCommandCn = 32841;

// Both menus of the program, converted for a language: called at start-up and at every language switch.
// The tray menu is the resource's with the entries of the start with the desktop, the notices and the
// application profiles before its last (Exit).
void AttachMenus(CZebMenu& contextMenu, CZebMenu& trayMenu, Language language);

} // namespace zeb::gui
