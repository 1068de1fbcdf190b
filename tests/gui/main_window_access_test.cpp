// The driver's window for the keyboard alone and for a screen reader, on the sample skin: its accessible
// tree (every clickable cell of the page shown, named and pressable), a screen reader's press doing what a
// click does, names following a language switch, the keyboard walking and activating the cells, the
// function pop-up by keyboard (opening on the button's function, Escape closing it with the focus back on
// the cell), and the left-button warning's texts and keys.

#include "core/ui/cell_ids.h"
#include "gui/ui/text_fonts.h"
#include "gui/ui/warning_dialog.h"
#include "support/driver_fixture.h"
#include "support/sample_skin.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace zeb::test {
namespace {

using gui::CMenuDlg;

// The children of an accessible interface, by name.
QAccessibleInterface* childNamed(QAccessibleInterface* parent, const QString& name) {
    for (int i = 0; i < parent->childCount(); ++i)
        if (QAccessibleInterface* child = parent->child(i); child && child->text(QAccessible::Name) == name)
            return child;
    return nullptr;
}

QStringList namesOf(QAccessibleInterface* parent) {
    QStringList names;
    for (int i = 0; i < parent->childCount(); ++i)
        names << parent->child(i)->text(QAccessible::Name);
    return names;
}

// Presses as a screen reader does, and lets the window run the queued click.
void press(QAccessibleInterface* item) {
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->actionInterface(), nullptr);
    item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();
}

class MainWindowAccessTest : public DriverFixture {
protected:
    QAccessibleInterface* tree() { return QAccessible::queryAccessibleInterface(dialog.get()); }
    void key(Qt::Key k, QWidget* to = nullptr) { QTest::keyClick(to ? to : dialog.get(), k); }
    // Tabs until the keyboard's focus is on main cell `cell`; false when a whole round does not reach it.
    bool tabTo(std::int32_t cell) {
        const CellRef ref{CellTable::Main, cell};
        for (std::size_t i = 0; i <= dialog->accessibleCells().size(); ++i) {
            if (dialog->windowState().focusShown && dialog->windowState().focusCell == ref)
                return true;
            key(Qt::Key_Tab);
        }
        return false;
    }
};

TEST_F(MainWindowAccessTest, EveryCellOfEachPageIsNamedWithARoleAndPressable) {
    ASSERT_TRUE(startWithMouse());
    QAccessibleInterface* window = tree();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("KT7 GAMING MOUSE"));
    for (const SkinPage page : {SkinPage::Main, SkinPage::Advanced, SkinPage::Color}) {
        dialog->activateCell({CellTable::Main, main_cells::tabCell(page)});
        ASSERT_EQ(state.currentPage.load(), page);
        const int count = window->childCount();
        EXPECT_EQ(count, static_cast<int>(dialog->accessibleCells().size()));
        std::set<QString> names;
        int pressable = 0;
        for (int i = 0; i < count; ++i) {
            QAccessibleInterface* child = window->child(i);
            ASSERT_NE(child, nullptr) << "child " << i << " of page " << static_cast<int>(page);
            const QString name = child->text(QAccessible::Name);
            EXPECT_FALSE(name.isEmpty()) << "child " << i << " of page " << static_cast<int>(page);
            names.insert(name);
            EXPECT_EQ(window->indexOfChild(child), i);
            EXPECT_EQ(child->parent(), window);
            const QRect r = child->rect();
            EXPECT_EQ(window->childAt(r.center().x(), r.center().y()), child) << name.toStdString();
            pressable += child->actionInterface() != nullptr &&
                         child->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction());
        }
        EXPECT_EQ(static_cast<int>(names.size()), count) << "two cells share a name";
        if (page == SkinPage::Advanced) // the four child controls press nothing: they are widgets
            EXPECT_EQ(pressable, count - 4);
        else
            EXPECT_EQ(pressable, count);
    }
    // The main page of the sample skin: the 54 controls a user clicks, and the web page.
    dialog->activateCell({CellTable::Main, main_cells::kMainTab});
    EXPECT_EQ(window->childCount(), 55);
    const QStringList names = namesOf(window);
    for (const char* expected : {"Profile 2", "Button 4: Back", "DPI level 2: 1600", "Apply", "Cancel", "MAIN",
                                 "Level 1, 3200 DPI", "Use DPI level 4", "Wheel: Mode 2", "English", "Minimize"})
        EXPECT_TRUE(names.contains(QString::fromUtf8(expected)))
            << expected << " in " << names.join(", ").toStdString();
}

TEST_F(MainWindowAccessTest, APressIsAClickAndNamesFollowTheLanguage) {
    ASSERT_TRUE(startWithMouse());
    QAccessibleInterface* window = tree();
    QAccessibleInterface* profile2 = childNamed(window, QStringLiteral("Profile 2"));
    ASSERT_NE(profile2, nullptr);
    EXPECT_FALSE(profile2->state().checked);
    press(profile2);
    EXPECT_EQ(state.currentProfile.load(), 2);
    EXPECT_TRUE(profile2->state().checked);

    const std::size_t before = mouse.featureReports().size();
    press(childNamed(window, QStringLiteral("Apply")));
    EXPECT_GT(mouse.featureReports().size(), before) << "Apply sends the profile to the mouse";

    QAccessibleInterface* level2 = childNamed(window, QStringLiteral("Level 2, 2000 DPI"));
    ASSERT_NE(level2, nullptr);
    press(level2);
    EXPECT_EQ(state.settings.dpiValue[2], 3);
    EXPECT_NE(childNamed(window, QStringLiteral("DPI level 2: 2000")), nullptr)
        << namesOf(window).join(", ").toStdString();

    press(childNamed(window, QStringLiteral("Chinese")));
    EXPECT_EQ(state.language.load(), 0);
    EXPECT_NE(childNamed(window, QStringLiteral("配置 2")), nullptr) << namesOf(window).join(", ").toStdString();
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("KT7宏编程电竞鼠标"));
}

TEST_F(MainWindowAccessTest, TheKeyboardWalksEveryCellAndActivatesOnlyOnceItMoved) {
    ASSERT_TRUE(startWithMouse());
    const std::vector<ClickCell> cells = dialog->accessibleCells();
    // Enter and Escape do nothing before the keyboard moved the focus: the window stays, nothing changes.
    key(Qt::Key_Return);
    key(Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->windowState().focusShown);

    // Tab visits every cell once, in the map's order, and comes round to the first.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        key(Qt::Key_Tab);
        ASSERT_EQ(dialog->windowState().focusCell, cells[i].ref) << "Tab " << i + 1;
    }
    key(Qt::Key_Tab);
    EXPECT_EQ(dialog->windowState().focusCell, cells.front().ref);
    key(Qt::Key_Backtab);
    EXPECT_EQ(dialog->windowState().focusCell, cells.back().ref);

    // Arrows inside the profiles; Space chooses; F10 is still discarded.
    ASSERT_TRUE(tabTo(main_cells::profileCell(1)));
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    EXPECT_EQ(dialog->windowState().focusCell, (CellRef{CellTable::Main, main_cells::profileCell(3)}));
    key(Qt::Key_Space);
    EXPECT_EQ(state.currentProfile.load(), 3);
    key(Qt::Key_F10);
    EXPECT_TRUE(dialog->isVisible());

    // Enter on a tab switches the page; the advanced page's controls take their turn in the Tab order.
    ASSERT_TRUE(tabTo(main_cells::kAdvancedTab));
    key(Qt::Key_Return);
    ASSERT_EQ(state.currentPage.load(), SkinPage::Advanced);
    QWidget* nameBox = dialog->childControl(MacroControl::NameBox);
    ASSERT_NE(nameBox, nullptr);
    EXPECT_EQ(nameBox->accessibleName(), QStringLiteral("Macro name"));
    // (The window's own focus widget: the offscreen platform may not make the window active.)
    for (std::size_t i = 0; i < dialog->accessibleCells().size() && dialog->focusWidget() != nameBox; ++i)
        key(Qt::Key_Tab, dialog->focusWidget() ? dialog->focusWidget() : dialog.get());
    EXPECT_EQ(dialog->focusWidget(), nameBox) << "Tab reaches the macro name box";
    // Tab leaves it for the cell after it.
    key(Qt::Key_Tab, nameBox);
    EXPECT_NE(dialog->focusWidget(), nameBox);
    EXPECT_TRUE(dialog->windowState().focusShown);
}

TEST_F(MainWindowAccessTest, ThePopupOpensOnTheFunctionAndEscapeReturnsToTheCell) {
    ASSERT_TRUE(startWithMouse());
    const int button = 4; // Back (code 5) in the sample profile
    ASSERT_TRUE(tabTo(main_cells::functionCell(button)));
    key(Qt::Key_Return);
    CMenuDlg* popup = dialog->functionPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->currentRow(), 5);
    EXPECT_EQ(popup->rowState().hoverRow, kNoCell) << "nothing lights up before a key";

    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(popup);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    ASSERT_EQ(menu->childCount(), 10);
    EXPECT_EQ(menu->child(4)->text(QAccessible::Name), QStringLiteral("Back"));
    EXPECT_TRUE(menu->child(4)->state().checked);

    // The first Down lands on the button's function, Escape closes, the focus is back on the cell.
    key(Qt::Key_Down, popup);
    EXPECT_EQ(popup->rowState().hoverRow, 5);
    QPointer<CMenuDlg> gone(popup);
    key(Qt::Key_Escape, popup);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(dialog->windowState().focusCell, (CellRef{CellTable::Main, main_cells::functionCell(button)}));
    EXPECT_EQ(state.settings.buttonFunction[button].load(), 5) << "Escape chooses nothing";

    // Again: Up from the function, Enter chooses row 4 (Forward).
    key(Qt::Key_Return);
    popup = dialog->functionPopup();
    ASSERT_NE(popup, nullptr);
    key(Qt::Key_Down, popup);
    key(Qt::Key_Up, popup);
    key(Qt::Key_Return, popup);
    EXPECT_EQ(state.settings.buttonFunction[button].load(), 4);

    // A sub-menu by keyboard: row 10, Right, the first row there (code 31).
    key(Qt::Key_Return);
    popup = dialog->functionPopup();
    ASSERT_NE(popup, nullptr);
    for (int i = 0; i < 7; ++i) // from row 4 down to row 10 (the first Down lands on row 4)
        key(Qt::Key_Down, popup);
    ASSERT_EQ(popup->rowState().hoverRow, 10);
    key(Qt::Key_Right, popup);
    ASSERT_NE(popup->subMenu(), nullptr);
    EXPECT_EQ(popup->subMenu()->rowState().hoverRow, 1);
    key(Qt::Key_Return, popup->subMenu());
    QCoreApplication::processEvents();
    EXPECT_EQ(state.settings.buttonFunction[button].load(), 31);
}

class WarningAccessTest : public ::testing::Test, protected SampleSkin {
protected:
    WarningAccessTest() : SampleSkin(1) {}
};

TEST_F(WarningAccessTest, TextAndButtonsAreNamedAndTheKeysChooseTheLitButton) {
    struct Case {
        std::vector<Qt::Key> keys;
        int result;
    };
    const std::vector<Case> cases{
        {{Qt::Key_Return}, gui::WarningDlg::kGoOn},                             // Enter alone goes on
        {{Qt::Key_Escape}, gui::WarningDlg::kGiveUp},                           // Escape gives up
        {{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}, gui::WarningDlg::kGiveUp}, // the second button, lit
        {{Qt::Key_Right, Qt::Key_Space}, gui::WarningDlg::kGoOn},               // the first button, lit
    };
    for (const Case& c : cases) {
        gui::WarningDlg dialog(images, layout, state.language, QPoint(40, 60), gui::englishTextFont(),
                               gui::chineseTextFont());
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&dialog);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::Dialog);
        ASSERT_EQ(iface->childCount(), 3);
        EXPECT_EQ(namesOf(iface), (QStringList{QString::fromStdU16String(layout.warningCells[2].text),
                                               QString::fromStdU16String(layout.warningCells[0].text),
                                               QString::fromStdU16String(layout.warningCells[1].text)}));
        EXPECT_TRUE(iface->child(1)->state().focused) << "Enter goes on: the first button has the focus";
        int result = -1;
        QTimer::singleShot(0, &dialog, [&] {
            for (const Qt::Key k : c.keys)
                QTest::keyClick(&dialog, k);
        });
        result = dialog.exec();
        EXPECT_EQ(result, c.result);
    }
}

} // namespace
} // namespace zeb::test
