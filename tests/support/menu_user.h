#pragma once

// Plays the user of an owner-drawn menu shown with QMenu::exec: once the menu is up, walks to the item of
// a command and presses Return on it, or closes the menu when no command is given. Whatever is left open
// is closed, so a test never hangs in a menu. Create it just before the call that may open the menu.

#include "gui/skin/zeb_menu.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <optional>
#include <vector>

namespace zeb::test {

class MenuUser {
public:
    MenuUser(gui::CZebMenu& menu, std::optional<int> command) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this, &menu, command] { act(menu, command); });
        timer_.start(0);
    }
    bool opened = false; // a menu was shown
    bool chosen = false; // the command's item was found and activated

private:
    // The actions leading from the shown menu to the item of `command`, sub-menu openers first.
    static bool pathTo(QMenu& menu, const std::vector<OwnerDrawItem>& records, int command,
                       std::vector<QAction*>& path) {
        for (QAction* action : menu.actions()) {
            path.push_back(action);
            const auto index = static_cast<std::size_t>(action->data().toULongLong());
            if (action->menu() ? pathTo(*action->menu(), records, command, path)
                               : index < records.size() && records[index].command == command)
                return true;
            path.pop_back();
        }
        return false;
    }

    void act(gui::CZebMenu& menu, std::optional<int> command) {
        if (!QApplication::activePopupWidget())
            return;
        opened = true;
        std::vector<QAction*> path;
        if (command && pathTo(*menu.menu(), menu.records(), *command, path)) {
            QMenu* current = menu.menu();
            for (QAction* action : path) {
                current->setActiveAction(action);
                if (action->menu())
                    current = action->menu();
            }
            QTest::keyClick(current, Qt::Key_Return);
            chosen = !QApplication::activePopupWidget();
        }
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    QTimer timer_;
};

} // namespace zeb::test
