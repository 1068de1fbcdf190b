// The four macro controls of the advanced page on the sample skin: created and destroyed with the page,
// showing the view model, writing back what the user types and clicks, the event list's context menu and
// the in-place edit of a pause ended by Return, Escape, a focus loss, scrolling, resizing or leaving.

#include "support/macro_fixture.h"

#include "core/macros/key_names.h"
#include "core/ui/cell_ids.h"
#include "gui/macros/context_commands.h"
#include "gui/macros/macro_controls.h"
#include "gui/skin/zeb_menu.h"
#include "gui/ui/paint_renderer.h"
#include "support/menu_user.h"
#include "support/sample_skin.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zeb::gui {
namespace {

const MacroEvent A_DOWN{65, Down, 100};
const MacroEvent A_UP{65, Up, 200};
const MacroEvent B_DOWN{66, Down, 300};

QRect toQRect(const LayoutRect& r) {
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

class MacroControlsTest : public test::MacroFixture {
protected:
    void SetUp() override {
        mainWindow.resize(800, 600);
        mainWindow.show();
        mainWindow.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow));
        attachMenus();
    }
    void attachMenus() { AttachMenus(contextMenu, trayMenu, state.language); }

    // The advanced page is entered, as the main window does it.
    void openPage() {
        controls.create();
        enterPanel();
        controls.syncFromView();
    }
    CEditableListBox& list() { return *controls.eventList(); }
    QPoint rowPoint(int row) {
        return list().viewport()->mapToGlobal(list().visualItemRect(list().item(row)).center());
    }
    // A right-button release at `global`, with the menu user choosing `command` if a menu opens.
    bool rightClickAt(QPoint global, std::optional<int> command = std::nullopt) {
        test::MenuUser user(contextMenu, command);
        controls.onRightButtonUp(global);
        EXPECT_TRUE(!command || user.chosen) << "command " << *command << " not chosen";
        // A window manager activates the main window again once the menu has gone; offscreen, the test does.
        mainWindow.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&mainWindow));
        return user.opened;
    }
    QStringList shownRows(const ControlListBox& box) {
        QStringList rows;
        for (int i = 0; i < box.count(); ++i)
            rows << box.item(i)->text();
        return rows;
    }
    QStringList viewRows(const ListView& view) {
        QStringList rows;
        for (const auto& row : view.rows)
            rows << toQString(row);
        return rows;
    }
    void expectShowsView() {
        EXPECT_EQ(shownRows(*controls.macroList()), viewRows(m.view.macroList));
        EXPECT_EQ(controls.macroList()->selectedRow(), m.view.macroList.selected);
        EXPECT_EQ(shownRows(list()), viewRows(m.view.eventList));
        EXPECT_EQ(list().selectedRow(), m.view.eventList.selected);
        EXPECT_EQ(controls.macroNameEdit()->text(), toQString(m.view.nameText));
        EXPECT_EQ(controls.repeatCountEdit()->text(), toQString(m.view.repeatText));
        EXPECT_EQ(controls.repeatCountEdit()->isEnabled(), m.view.repeatBoxEnabled);
    }

    test::SampleSkin skin{1};
    QWidget mainWindow;
    CZebMenu contextMenu;
    CZebMenu trayMenu;
    MacroControls controls{mainWindow, state, skin.layout, m, window, contextMenu};
};

TEST_F(MacroControlsTest, ExistOnlyWhileThePageIsShownAtTheLayoutRectangles) {
    EXPECT_FALSE(controls.exists());
    controls.syncFromView(); // nothing to show yet: nothing happens
    controls.create();
    controls.create(); // a second create makes no second set
    ASSERT_TRUE(controls.exists());

    const ControlRects& rects = skin.layout.controlRects;
    struct Expected {
        const char* name;
        QWidget* widget;
        LayoutRect rect;
    };
    const Expected expected[] = {
        {"RepeatCountEdit", controls.repeatCountEdit(), rects.repeatCountEdit},
        {"MacroNameEdit", controls.macroNameEdit(), rects.macroNameEdit},
        {"MacroList", controls.macroList(), rects.macroList},
        {"EventList", controls.eventList(), rects.eventList},
    };
    // Children in the order of creation, and no others.
    const QList<QWidget*> children = mainWindow.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(children.size(), 4);
    const auto sameFont = [](const QFont& a, const QFont& b) {
        return a.family() == b.family() && a.pixelSize() == b.pixelSize();
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(children[static_cast<qsizetype>(i)], e.widget);
        EXPECT_EQ(e.widget->objectName(), QString::fromLatin1(e.name));
        EXPECT_FALSE(e.rect.isEmpty());
        EXPECT_EQ(e.widget->geometry(), toQRect(e.rect));
        EXPECT_TRUE(e.widget->isVisible());
        EXPECT_EQ(e.widget->palette().color(QPalette::Active, QPalette::Base), QColor(Qt::black));
        EXPECT_EQ(e.widget->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::white));
        EXPECT_TRUE(sameFont(e.widget->font(), englishTextFont()));
    }
    EXPECT_EQ(controls.repeatCountEdit()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);

    // The language's font follows a switch at the next showing.
    state.language = 0;
    controls.syncFromView();
    for (const Expected& e : expected)
        EXPECT_TRUE(sameFont(e.widget->font(), chineseTextFont())) << e.name;

    controls.destroy();
    EXPECT_FALSE(controls.exists());
    EXPECT_EQ(controls.eventList(), nullptr);
    EXPECT_TRUE(mainWindow.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty());
    controls.destroy(); // nothing left to destroy
    controls.create();  // the page shown again
    EXPECT_EQ(mainWindow.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 4);
}

TEST_F(MacroControlsTest, ShowTheViewAfterEachSync) {
    setMacros({test::makeRecord(u"First", {A_DOWN}), test::makeRecord(u"Second", {A_DOWN, A_UP, B_DOWN}, 1, 7)});
    openPage();
    EXPECT_EQ(shownRows(*controls.macroList()), (QStringList{"First", "Second"}));
    EXPECT_EQ(controls.macroList()->selectedRow(), 1);
    EXPECT_EQ(controls.macroNameEdit()->text(), QStringLiteral("Second"));
    EXPECT_EQ(controls.repeatCountEdit()->text(), QStringLiteral("7"));
    EXPECT_TRUE(controls.repeatCountEdit()->isEnabled());
    EXPECT_EQ(shownRows(list()), (QStringList{"A[↓]", "    100ms", "A[↑]", "    200ms", "B[↓]"}));
    expectShowsView();
    // Rows are as high as the list says, also after a language switch changed the font: a right-click
    // turns its position into a row with that height.
    const int englishRowHeight = list().rowHeight();
    EXPECT_EQ(list().visualItemRect(list().item(4)).top(), 4 * englishRowHeight);
    state.language = 0;
    controls.syncFromView();
    EXPECT_NE(list().rowHeight(), englishRowHeight);
    EXPECT_EQ(list().visualItemRect(list().item(4)).top(), 4 * list().rowHeight());
    state.language = 1;
    controls.syncFromView();

    // Changes the core makes: another macro, the repeat switch, a deleted macro, an emptied list.
    m.panel.onMacroListRowClicked(0);
    controls.syncFromView();
    expectShowsView();
    EXPECT_EQ(controls.repeatCountEdit()->text(), QStringLiteral("1"));
    EXPECT_FALSE(controls.repeatCountEdit()->isEnabled());
    m.panel.onAdvancedCell(advanced_cells::kRepeatCell);
    controls.syncFromView();
    expectShowsView();
    EXPECT_TRUE(controls.repeatCountEdit()->isEnabled());
    for (int i = 0; i < 2; ++i) {
        m.panel.onAdvancedCell(advanced_cells::kDeleteMacroCell);
        controls.syncFromView();
        expectShowsView();
    }
    EXPECT_EQ(controls.macroList()->count(), 0);
    EXPECT_EQ(controls.macroNameEdit()->text(), QString());
}

TEST_F(MacroControlsTest, TypingAndLeftClicksWriteBackToTheView) {
    setMacros({test::makeRecord(u"First", {A_DOWN, A_UP}), test::makeRecord(u"Second", {B_DOWN})});
    openPage();

    // A left click on a macro-list row makes it the current macro, shown in every control.
    ControlListBox& macroList = *controls.macroList();
    QTest::mouseClick(macroList.viewport(), Qt::LeftButton, {}, macroList.visualItemRect(macroList.item(0)).center());
    EXPECT_EQ(m.macros.currentMacro, 0);
    EXPECT_EQ(controls.macroNameEdit()->text(), QStringLiteral("First"));
    expectShowsView();

    // A left click in the event list selects a row and nothing else; the right button selects nothing.
    const int selectedRow = m.view.selectedRow;
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, list().visualItemRect(list().item(2)).center());
    EXPECT_EQ(m.view.eventList.selected, 2);
    EXPECT_EQ(m.view.selectedRow, selectedRow);
    QTest::mouseClick(list().viewport(), Qt::RightButton, {}, list().visualItemRect(list().item(0)).center());
    EXPECT_EQ(m.view.eventList.selected, 2);
    EXPECT_EQ(list().selectedRow(), 2);
    // Below the last row a click keeps the selection, as does Ctrl on the selected row.
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, QPoint(5, list().viewport()->height() - 2));
    QTest::mouseClick(list().viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list().visualItemRect(list().item(2)).center());
    EXPECT_EQ(list().selectedRow(), 2);
    EXPECT_EQ(m.view.eventList.selected, 2);

    // A name typed into the name box is what the new-macro cell creates; the list gets the focus.
    controls.macroNameEdit()->selectAll();
    QTest::keyClicks(controls.macroNameEdit(), "Third");
    EXPECT_EQ(m.view.nameText, u"Third");
    m.panel.onAdvancedCell(advanced_cells::kNewMacroCell);
    controls.syncFromView();
    EXPECT_EQ(shownRows(macroList), (QStringList{"First", "Second", "Third"}));
    EXPECT_TRUE(macroList.hasFocus());
    EXPECT_EQ(m.view.focusRequest, MacroControl::None);

    // A count typed into the repeat box is what apply stores.
    m.panel.onMacroListRowClicked(0);
    m.panel.onAdvancedCell(advanced_cells::kRepeatCell);
    controls.syncFromView();
    controls.repeatCountEdit()->selectAll();
    QTest::keyClicks(controls.repeatCountEdit(), "12");
    EXPECT_EQ(m.view.repeatText, u"12");
    m.panel.onAdvancedCell(advanced_cells::kApplyCell);
    EXPECT_EQ(slot(0).repeatCount, 12);
}

TEST(ContextCommands, EveryItemOfBothMenusHasTheActionOfItsCounterpart) {
    const auto english = MakeOwnerDraw(menuResource(MenuKind::EventListContext, 1).wholeMenu());
    const auto chinese = MakeOwnerDraw(menuResource(MenuKind::EventListContext, 0).wholeMenu());
    ASSERT_EQ(english.size(), chinese.size());
    int commands = 0;
    for (std::size_t i = 0; i < english.size(); ++i) {
        if (english[i].command == kSubMenuCommand)
            continue;
        ++commands;
        const auto action = findContextCommand(english[i].command);
        ASSERT_TRUE(action.has_value()) << english[i].command;
        EXPECT_EQ(findContextCommand(chinese[i].command), action) << chinese[i].command;
    }
    EXPECT_EQ(commands, 14);
    EXPECT_EQ(findContextCommand(32808), std::nullopt);
    EXPECT_EQ(findContextCommand(32800), std::nullopt); // a tray command
    EXPECT_EQ(findContextCommand(32814),
              (ContextCommand{ContextAction::Insert, InsertPlace::After, kMiddleButtonKey, Up}));
    EXPECT_EQ(findContextCommand(32820),
              (ContextCommand{ContextAction::Insert, InsertPlace::Before, kRightButtonKey, Down}));
}

TEST_F(MacroControlsTest, ContextMenuCommandsChangeTheMacroOfTheRightClickedRow) {
    const MacroEvent leftDown{kLeftButtonKey, Down, 30};
    const MacroEvent rightDown{kRightButtonKey, Down, 30};
    const MacroEvent midUp{kMiddleButtonKey, Up, 30};
    const MacroEvent midDown{kMiddleButtonKey, Down, 30};
    struct Case {
        const char* what;
        Language language;
        int row;
        int command;
        std::vector<MacroEvent> events;
    };
    const Case cases[] = {
        {"forward left down on event 0", 1, 0, 32802, {leftDown, A_DOWN, A_UP, B_DOWN}},
        {"forward right down on event 1", 0, 2, 32820, {A_DOWN, rightDown, A_UP, B_DOWN}},
        {"backward mid up on the pause after event 0", 1, 1, 32814, {A_DOWN, midUp, A_UP, B_DOWN}},
        {"backward mid down on the last event", 0, 4, 32833, {A_DOWN, A_UP, B_DOWN, midDown}},
        {"delete on the pause after event 0", 1, 1, 32781, {A_UP, B_DOWN}},
        {"delete on event 2", 0, 4, 32836, {A_DOWN, A_UP}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state.language = c.language;
        attachMenus();
        setMacros({test::makeRecord(u"Other", {B_DOWN}), test::makeRecord(u"Edited", {A_DOWN, A_UP, B_DOWN})});
        openPage();
        const int invalidations = window.invalidations;
        ASSERT_TRUE(rightClickAt(rowPoint(c.row), c.command));
        const MacroRecord& edited = slot(1);
        ASSERT_EQ(edited.eventCount, c.events.size());
        for (int k = 0; k < edited.eventCount; ++k)
            EXPECT_EQ(edited.event(k), c.events[static_cast<std::size_t>(k)]) << "event " << k;
        EXPECT_EQ(slot(0).eventCount, 1); // the other macro is untouched
        EXPECT_EQ(shownRows(list()).size(), 2 * edited.eventCount - 1);
        expectShowsView();
        EXPECT_GT(window.invalidations, invalidations);
        controls.destroy();
    }
}

TEST_F(MacroControlsTest, RightClickOpensTheMenuOnRowsOrOnAnEmptyList) {
    MacroRecord longMacro = test::makeRecord(u"Long", {});
    for (int k = 0; k < 20; ++k)
        longMacro.setEvent(k, A_DOWN);
    longMacro.eventCount = 20;
    setMacros({test::makeRecord(u"Short", {A_DOWN, A_UP}), longMacro, test::makeRecord(u"Empty", {})});
    openPage();
    m.panel.onMacroListRowClicked(1);
    controls.syncFromView();

    // Scrolled down by 10 rows, the top row shown is row 10.
    ASSERT_GT(list().verticalScrollBar()->maximum(), 10);
    list().verticalScrollBar()->setValue(10);
    ASSERT_TRUE(rightClickAt(list().viewport()->mapToGlobal(QPoint(5, 2))));
    EXPECT_EQ(m.view.selectedRow, 10);
    EXPECT_EQ(m.view.contextEvent, 5);
    EXPECT_EQ(m.view.contextMacro, 1);
    EXPECT_EQ(list().selectedRow(), 10);

    // Outside the list: the row is still taken from the height, but no menu opens.
    EXPECT_FALSE(rightClickAt(list().viewport()->mapToGlobal(QPoint(-5, 2))));

    // Below the last row of a short macro: no menu.
    m.panel.onMacroListRowClicked(0);
    controls.syncFromView();
    const QPoint below = list().viewport()->mapToGlobal(QPoint(5, 3 * list().rowHeight() + 2));
    EXPECT_FALSE(rightClickAt(below));
    EXPECT_EQ(m.view.selectedRow, 3);
    EXPECT_EQ(list().selectedRow(), -1);

    // An empty macro opens the menu; "Add Backward" gives it event 0 and selects row 0.
    m.panel.onMacroListRowClicked(2);
    controls.syncFromView();
    ASSERT_TRUE(rightClickAt(below, 32810));
    EXPECT_EQ(slot(2).eventCount, 1);
    EXPECT_EQ(slot(2).event(0), (MacroEvent{kLeftButtonKey, Up, 30}));
    EXPECT_EQ(list().selectedRow(), 0);
    expectShowsView();
}

// Ways an edit of the pause after event 1 ends, with what the typed "250ms" leaves in the macro.
TEST_F(MacroControlsTest, ModifyDelayEditsThePauseInPlace) {
    struct Case {
        const char* what;
        std::function<void()> end;
        std::uint16_t stored;
    };
    const Case cases[] = {
        {"Return", [this] { QTest::keyRelease(list().editBox(), Qt::Key_Return); }, 250},
        {"Escape", [this] { QTest::keyRelease(list().editBox(), Qt::Key_Escape); }, 200},
        {"focus loss", [this] { controls.macroNameEdit()->setFocus(); }, 250},
        {"scrolling", [this] { list().verticalScrollBar()->setValue(1); }, 250},
        {"resizing", [this] { list().resize(list().width(), list().height() - 10); }, 250},
        {"leaving the page", [this] { controls.destroy(); }, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MacroRecord record = test::makeRecord(u"M", {A_DOWN, A_UP, B_DOWN});
        for (int k = 3; k < 12; ++k)
            record.setEvent(k, A_DOWN); // enough rows to scroll
        record.eventCount = 12;
        setMacros({record});
        openPage();

        ASSERT_TRUE(rightClickAt(rowPoint(3), 32780));
        CEditHelper* box = list().editBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(list().editedItem(), 3);
        EXPECT_EQ(box->text(), QStringLiteral("    200ms"));
        EXPECT_EQ(box->selectedText(), box->text());
        EXPECT_TRUE(box->hasFocus());
        EXPECT_EQ(box->geometry(), list().visualItemRect(list().item(3)).adjusted(0, -2, 0, 2));

        QTest::keyClicks(box, "250ms"); // replaces the selected text
        EXPECT_EQ(m.view.rowEdit->text, u"250ms");
        c.end();

        EXPECT_FALSE(m.view.rowEdit.has_value());
        EXPECT_EQ(slot(0).delayAfter[1], c.stored);
        EXPECT_EQ(slot(0).delayAfter[0], 100);
        if (controls.exists()) {
            EXPECT_EQ(list().editBox(), nullptr);
            EXPECT_EQ(list().editedItem(), -1);
            EXPECT_EQ(list().item(3)->text(), toQString(pauseRowText(c.stored)));
            expectShowsView();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(list().findChildren<CEditHelper*>().isEmpty());
        }
        controls.destroy();
    }
}

TEST_F(MacroControlsTest, ModifyDelayOpensOneBoxAndOnlyOnPauseRows) {
    setMacros({test::makeRecord(u"M", {A_DOWN, A_UP, B_DOWN})});
    openPage();
    ASSERT_TRUE(rightClickAt(rowPoint(2), 32780)); // an event row: no box
    EXPECT_EQ(list().editBox(), nullptr);

    ASSERT_TRUE(rightClickAt(rowPoint(1), 32780));
    QTest::keyClicks(list().editBox(), "77");
    // Chosen again before the box was closed: the first box keeps its text and one box stays open.
    ASSERT_TRUE(rightClickAt(rowPoint(1), 32780));
    EXPECT_EQ(slot(0).delayAfter[0], 77);
    ASSERT_NE(list().editBox(), nullptr);
    EXPECT_EQ(list().editBox()->text(), QStringLiteral("    77ms"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(list().findChildren<CEditHelper*>().size(), 1);
    // A menu opened and closed over the box takes its focus only for a while: the box stays open.
    ASSERT_TRUE(rightClickAt(rowPoint(0)));
    ASSERT_NE(list().editBox(), nullptr);
    EXPECT_EQ(list().editBox()->text(), QStringLiteral("    77ms"));
    QTest::keyRelease(list().editBox(), Qt::Key_Return);
    EXPECT_EQ(list().editBox(), nullptr);
    EXPECT_EQ(slot(0).delayAfter[0], 77);
}

TEST_F(MacroControlsTest, ARecordingShowsEachEventAsItArrives) {
    setMacros({test::makeRecord(u"Target", {A_DOWN, A_UP, B_DOWN}, 1, 5)});
    openPage();
    m.panel.onAdvancedCell(advanced_cells::kRecordCell);
    controls.syncFromView();
    EXPECT_TRUE(list().hasFocus());
    EXPECT_EQ(list().count(), 0);
    EXPECT_EQ(controls.repeatCountEdit()->text(), QStringLiteral("1"));
    EXPECT_FALSE(controls.repeatCountEdit()->isEnabled());

    const KeyMessage keys[] = {{kKeyDownMessage, 65}, {kKeyDownMessage, 66}, {kKeyUpMessage, 66}};
    for (const KeyMessage& key : keys) {
        clock.now += 120;
        m.recorder.recordKeyMessage(key);
        controls.syncFromView();
        expectShowsView();
        EXPECT_EQ(list().selectedRow(), list().count() - 1); // the newest row
    }
    EXPECT_EQ(shownRows(list()), (QStringList{"A[↓]", "    120ms", "B[↓]", "    120ms", "B[↑]"}));
    // No context menu while recording.
    EXPECT_FALSE(rightClickAt(rowPoint(0)));
    m.panel.onAdvancedCell(advanced_cells::kRecordCell);
    EXPECT_EQ(slot(0).eventCount, 3);
}

} // namespace
} // namespace zeb::gui
