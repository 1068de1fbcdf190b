// The function pop-up and its sub-menus on the sample skin, driven with mouse events: which rows assign
// which code, where the sub-menus open, how a choice closes the windows, the left-button guard, and which
// picture a row is drawn from.

#include "core/macros/macro_model.h"
#include "core/ui/cell_ids.h"

namespace {
void nameMacros(zeb::MacroSet& macros, int count) {
    for (int i = 0; i < count; ++i)
        zeb::setMacroName(macros.slots[static_cast<std::size_t>(i)], u"Macro " + std::u16string(1, u'A' + i));
}
} // namespace

#include "gui/skin/window_shape.h"
#include "gui/ui/function_popup.h"
#include "gui/ui/paint_renderer.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QTest>

#include "support/sample_skin.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <array>

namespace zeb::gui {
namespace {

constexpr QPoint kOrigin(100, 50);

QPoint rowCentre(const PopupGeometry& g, int row) {
    return QPoint(g.width / 2, (row - 1) * g.rowHeight + g.rowHeight / 2);
}

// Inside row `row`, left of any text and clear of the pictures' frame line.
QPoint rowCorner(const PopupGeometry& g, int row) {
    return QPoint(20, (row - 1) * g.rowHeight + 4);
}

// With no button held QTest moves the cursor, and the exposed window under it gets the move. A move to
// where the cursor already is sends nothing, so it is parked away from every pop-up first; windows shown
// or hidden since the last move are exposed or hidden once the events are processed.
void hoverAt(QWidget* popup, QPoint point) {
    QCursor::setPos(QPoint(5, 5));
    QCoreApplication::processEvents();
    QTest::mouseMove(popup, point);
}

void hoverRow(QWidget* popup, const PopupGeometry& g, int row) {
    hoverAt(popup, rowCentre(g, row));
}

void clickRow(QWidget* popup, const PopupGeometry& g, int row) {
    hoverRow(popup, g, row);
    QTest::mouseClick(popup, Qt::LeftButton, {}, rowCentre(g, row));
}

void runDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class FunctionPopupTest : public ::testing::Test, protected test::SampleSkin {
protected:
    FunctionPopupTest() : SampleSkin(1) {
        // Button 1 holds the first function, the others functions 2..7; button 3 is being edited.
        for (int b = 1; b <= kButtonCount; ++b)
            state.settings.buttonFunction[b] = b;
        window.editedCell = main_cells::functionCell(3);
        setMacros(3);
    }
    ~FunctionPopupTest() override {
        delete menu.data();
        runDeferredDeletes();
    }

    void setMacros(int count) {
        macros.macroCount = static_cast<std::int16_t>(count);
        nameMacros(macros, count);
    }

    CMenuDlg* open() {
        delete menu.data();
        menu = new CMenuDlg(state, window, layout, macros, images, englishTextFont(), chineseTextFont(), [this] {
            ++mainRepaints;
            closeRequestedAtRepaint = window.menuCloseRequested;
            popupVisibleAtRepaint = menu && menu->isVisible();
            if (onMainRepaint)
                onMainRepaint();
        });
        QObject::connect(menu.data(), &CMenuDlg::closed, [this] { ++closedSignals; });
        menu->openAt(kOrigin);
        return menu;
    }
    const PopupGeometry& g() const { return menu->rowGeometry(); }

    std::array<std::int32_t, kButtonCount + 1> functions() const {
        std::array<std::int32_t, kButtonCount + 1> f{};
        for (int b = 1; b <= kButtonCount; ++b)
            f[static_cast<std::size_t>(b)] = state.settings.buttonFunction[b];
        return f;
    }

    // Opens the pop-up and the sub-menu of `parentRow`.
    CSubMenuDlg* openSubMenu(int parentRow) {
        open();
        hoverRow(menu, g(), parentRow);
        return menu->subMenu();
    }

    MainWindowState window;
    MacroSet macros;
    QPointer<CMenuDlg> menu;
    int mainRepaints = 0;
    int closedSignals = 0;
    bool closeRequestedAtRepaint = false;
    bool popupVisibleAtRepaint = true;
    std::function<void()> onMainRepaint;
};

TEST_F(FunctionPopupTest, OpensAtTheOriginSizedFromTheMenuMask) {
    open();
    const SkinImage mask = images.LoadSkinImage(u"\\menu_mask.jpg");
    ASSERT_FALSE(mask.isNull());
    EXPECT_EQ(menu->pos(), kOrigin);
    EXPECT_EQ(menu->windowTitle(), QStringLiteral("MainMenuDlg"));
    EXPECT_EQ(g(), (PopupGeometry{mask.width(), mask.height() / 10, mask.height() / 10 * 10 + 1}));
    EXPECT_EQ(menu->size(), QSize(g().width, g().height));
    EXPECT_EQ(menu->rowState().hoverRow, kNoCell);
    EXPECT_FALSE(menu->rowState().rowPressed);
    EXPECT_EQ(menu->subMenu(), nullptr);
}

TEST_F(FunctionPopupTest, RowsOneToSixAssignTheirOwnCodeAndClose) {
    for (int row : {1, 4, 6}) {
        SCOPED_TRACE(row);
        state.settings.buttonFunction[3] = 3;
        mainRepaints = closedSignals = 0;
        open();
        clickRow(menu, g(), row);
        EXPECT_EQ(state.settings.buttonFunction[3], row);
        EXPECT_FALSE(menu->isVisible());
        EXPECT_EQ(closedSignals, 1);
        EXPECT_EQ(mainRepaints, 1);
        EXPECT_FALSE(window.menuCloseRequested);
        runDeferredDeletes();
        EXPECT_TRUE(menu.isNull()); // it destroys itself
    }
}

TEST_F(FunctionPopupTest, GroupRowsOpenTheirSubMenuBesideThePopupAndAssignNothing) {
    struct Case {
        int row;
        int subRows;
        int topInRows; // sub-menu top below the pop-up's top, in pop-up rows
    };
    const auto before = functions();
    open();
    for (const Case c : {Case{7, 9, -1}, Case{8, 6, 2}, Case{9, 3, 6}, Case{10, 10, 0}}) {
        SCOPED_TRACE(c.row);
        hoverRow(menu, g(), c.row);
        QPointer<CSubMenuDlg> sub = menu->subMenu();
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->parentRow(), c.row);
        EXPECT_EQ(sub->rowCount(), c.subRows);
        EXPECT_TRUE(sub->isVisible());
        EXPECT_EQ(sub->pos(), QPoint(kOrigin.x() + g().width, kOrigin.y() + c.topInRows * g().rowHeight));
        EXPECT_EQ(sub->rowGeometry().height, c.subRows * sub->rowGeometry().rowHeight + 1);

        // A press and a release repaint the pop-up, which opens the same group's sub-menu afresh.
        QTest::mouseClick(menu, Qt::LeftButton, {}, rowCentre(g(), c.row));
        EXPECT_TRUE(sub.isNull());
        ASSERT_NE(menu->subMenu(), nullptr);
        EXPECT_EQ(menu->subMenu()->parentRow(), c.row);
        EXPECT_TRUE(menu->isVisible());
        EXPECT_EQ(functions(), before);
    }
    hoverRow(menu, g(), 2); // moving onto a plain row closes the sub-menu
    EXPECT_EQ(menu->subMenu(), nullptr);
    EXPECT_EQ(mainRepaints, 0);
    EXPECT_EQ(closedSignals, 0);
}

TEST_F(FunctionPopupTest, SubMenuRowsAssignTheirGroupsCodesAndCloseBothWindows) {
    struct Case {
        int parentRow;
        int row;
        int code;
    };
    for (const Case c : {Case{10, 2, 32}, Case{9, 1, 41}, Case{9, 3, 43}, Case{7, 9, 19}, Case{8, 6, 26}}) {
        SCOPED_TRACE(testing::Message() << c.parentRow << "/" << c.row);
        state.settings.buttonFunction[3] = 3;
        mainRepaints = closedSignals = 0;
        window.menuCloseRequested = true; // a new sub-menu starts with no close request pending
        QPointer<CSubMenuDlg> sub = openSubMenu(c.parentRow);
        ASSERT_NE(sub, nullptr);
        EXPECT_FALSE(window.menuCloseRequested);
        clickRow(sub, sub->rowGeometry(), c.row);
        EXPECT_EQ(state.settings.buttonFunction[3], c.code);
        // The main window repaints with the close request set and the pop-up already gone from the screen.
        EXPECT_EQ(mainRepaints, 1);
        EXPECT_TRUE(closeRequestedAtRepaint);
        EXPECT_FALSE(popupVisibleAtRepaint);
        EXPECT_EQ(closedSignals, 1);
        EXPECT_TRUE(window.menuCloseRequested);
        EXPECT_FALSE(sub->isVisible());
        runDeferredDeletes();
        EXPECT_TRUE(sub.isNull());
        ASSERT_FALSE(menu.isNull()); // the main window destroys the pop-up, at its paint
        EXPECT_TRUE(takeMenuCloseRequest(window));
        delete menu.data();
    }
}

TEST_F(FunctionPopupTest, TheMainWindowMayDestroyThePopupInsideTheSubMenusChoice) {
    onMainRepaint = [this] {
        if (takeMenuCloseRequest(window))
            delete menu.data();
    };
    QPointer<CSubMenuDlg> sub = openSubMenu(10);
    ASSERT_NE(sub, nullptr);
    clickRow(sub, sub->rowGeometry(), 5);
    EXPECT_EQ(state.settings.buttonFunction[3], 35);
    EXPECT_TRUE(menu.isNull());
    runDeferredDeletes();
    EXPECT_TRUE(sub.isNull());
}

TEST_F(FunctionPopupTest, LeftButtonGuardGivesTheFirstFunctionToTheNextButton) {
    using Functions = std::array<std::int32_t, kButtonCount + 1>;
    struct Case {
        std::int32_t editedCell;
        int parentRow; // 0: a row of the pop-up itself
        int row;
        Functions before;
        Functions after;
    };
    const Case cases[] = {
        // Button 1 held the only first function: it moves to button 2.
        {main_cells::functionCell(1), 0, 2, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 2, 1, 3, 4, 5, 6, 7}},
        {main_cells::functionCell(1), 10, 2, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 32, 1, 3, 4, 5, 6, 7}},
        // Another button keeps one: nothing moves.
        {main_cells::functionCell(3), 0, 5, {0, 1, 2, 1, 4, 5, 6, 7}, {0, 1, 2, 5, 4, 5, 6, 7}},
        // Button 7 has no next button: it keeps the first function and loses the choice.
        {main_cells::functionCell(7), 0, 2, {0, 2, 3, 3, 4, 5, 6, 1}, {0, 2, 3, 3, 4, 5, 6, 1}},
        {main_cells::functionCell(7), 7, 3, {0, 2, 3, 3, 4, 5, 6, 1}, {0, 2, 3, 3, 4, 5, 6, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.editedCell << " " << c.parentRow << "/" << c.row);
        for (int b = 1; b <= kButtonCount; ++b)
            state.settings.buttonFunction[b] = c.before[static_cast<std::size_t>(b)];
        window.editedCell = c.editedCell;
        if (c.parentRow == 0) {
            open();
            clickRow(menu, g(), c.row);
        } else {
            CSubMenuDlg* sub = openSubMenu(c.parentRow);
            ASSERT_NE(sub, nullptr);
            clickRow(sub, sub->rowGeometry(), c.row);
        }
        EXPECT_EQ(functions(), c.after);
        delete menu.data();
        runDeferredDeletes();
    }
}

TEST_F(FunctionPopupTest, FirstHoveredRowLightsUpAtOnceAndAPressedRowShowsDown) {
    open();
    hoverRow(menu, g(), 3); // the very first move: its row differs from 255 at creation
    EXPECT_EQ(menu->rowState().hoverRow, 3);

    const QImage normal = images.LoadSkinImage(u"\\menu_normal.jpg").image();
    const QImage over = images.LoadSkinImage(u"\\menu_over.jpg").image();
    const QImage down = images.LoadSkinImage(u"\\menu_down.jpg").image();
    const QPoint at = rowCorner(g(), 3);
    const QPoint below = rowCorner(g(), 4);
    ASSERT_NE(over.pixel(at), down.pixel(at));
    ASSERT_NE(over.pixel(at), normal.pixel(at));
    EXPECT_EQ(menu->render().pixel(at), over.pixel(at));
    EXPECT_EQ(menu->grab().toImage().pixel(at), over.pixel(at)); // what the paint puts on the window
    EXPECT_EQ(menu->render().pixel(below), normal.pixel(below));
    QTest::mousePress(menu, Qt::LeftButton, {}, rowCentre(g(), 3));
    EXPECT_EQ(menu->render().pixel(at), down.pixel(at));
    QTest::mouseRelease(menu, Qt::LeftButton, {}, rowCentre(g(), 3));

    CSubMenuDlg* sub = openSubMenu(10);
    ASSERT_NE(sub, nullptr);
    const PopupGeometry& sg = sub->rowGeometry();
    hoverRow(sub, sg, 4);
    EXPECT_EQ(sub->rowState().hoverRow, 4);
    const QImage subOver = images.LoadSkinImage(u"\\advanced menu_over.jpg").image();
    const QImage subDown = images.LoadSkinImage(u"\\advanced menu_down.jpg").image();
    const QPoint subAt = rowCorner(sg, 4);
    ASSERT_NE(subOver.pixel(subAt), subDown.pixel(subAt));
    EXPECT_EQ(sub->render().pixel(subAt), subOver.pixel(subAt));
    QTest::mousePress(sub, Qt::LeftButton, {}, rowCentre(sg, 4));
    EXPECT_EQ(sub->render().pixel(subAt), subDown.pixel(subAt));
    QTest::mouseRelease(sub, Qt::LeftButton, {}, rowCentre(sg, 4));
}

TEST_F(FunctionPopupTest, WithoutMacrosTheMacroSubMenuShowsNothing) {
    setMacros(0);
    open();
    hoverRow(menu, g(), 9);
    CSubMenuDlg* sub = menu->subMenu();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->rowCount(), 0);
    EXPECT_EQ(sub->rowGeometry().height, 0);
    EXPECT_FALSE(sub->isVisible());
    EXPECT_TRUE(sub->render().isNull());
    EXPECT_EQ(sub->pos().y(), kOrigin.y() + 9 * g().rowHeight);
}

TEST_F(FunctionPopupTest, ReleasesOffTheRowsAssignNothingAndLeaveThePopupsOpen) {
    const auto before = functions();
    open();
    const QPoint line(g().width / 2, 10 * g().rowHeight); // the line below row 10 belongs to no row
    hoverAt(menu, line);
    EXPECT_EQ(menu->rowState().hoverRow, kNoCell);
    QTest::mouseClick(menu, Qt::LeftButton, {}, line);
    EXPECT_TRUE(menu->isVisible());

    CSubMenuDlg* sub = openSubMenu(8);
    ASSERT_NE(sub, nullptr);
    const QPoint subLine(sub->rowGeometry().width / 2, 6 * sub->rowGeometry().rowHeight);
    hoverAt(sub, subLine);
    QTest::mouseClick(sub, Qt::LeftButton, {}, subLine);
    EXPECT_TRUE(sub->isVisible());
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(window.menuCloseRequested);
    EXPECT_EQ(functions(), before);
    EXPECT_EQ(mainRepaints, 0);
}

TEST_F(FunctionPopupTest, ADragFromThePopupOntoTheSubMenuChoosesThere) {
    open();
    hoverRow(menu, g(), 10);
    QTest::mousePress(menu, Qt::LeftButton, {}, rowCentre(g(), 10));
    QPointer<CSubMenuDlg> sub = menu->subMenu();
    ASSERT_NE(sub, nullptr);
    // With the button held every move goes to the pop-up; over the sub-menu it keeps its row and its
    // sub-menu, which follows the pointer instead.
    const QPoint subRow2 = sub->pos() - menu->pos() + rowCentre(sub->rowGeometry(), 2);
    QTest::mouseMove(menu, subRow2);
    EXPECT_EQ(menu->rowState().hoverRow, 10);
    ASSERT_FALSE(sub.isNull());
    EXPECT_EQ(sub->rowState().hoverRow, 2);
    QTest::mouseRelease(menu, Qt::LeftButton, {}, subRow2);
    EXPECT_EQ(state.settings.buttonFunction[3], 32);
    EXPECT_TRUE(window.menuCloseRequested);
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(FunctionPopupTest, AReleaseAwayFromBothWindowsChoosesNothing) {
    open();
    hoverRow(menu, g(), 4);
    QTest::mousePress(menu, Qt::LeftButton, {}, rowCentre(g(), 4));
    const QPoint away(-50, rowCentre(g(), 4).y());
    QTest::mouseMove(menu, away);
    QTest::mouseRelease(menu, Qt::LeftButton, {}, away);
    EXPECT_EQ(state.settings.buttonFunction[3], 3);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(menu->rowState().rowPressed);
}

TEST(FunctionPopupWithoutPictures, RowsStillWorkOnTheNeutralColour) {
    test::TempDir emptySkin;
    SkinImageStore images(emptySkin.path());
    AppState state;
    state.language = 1;
    state.settings.buttonFunction[1] = 1;
    SkinLayout layout;
    layout.functionNames.set(4, u"Four");
    MacroSet macros;
    MainWindowState window;
    window.editedCell = main_cells::functionCell(2);
    QPointer<CMenuDlg> menu(
        new CMenuDlg(state, window, layout, macros, images, englishTextFont(), chineseTextFont(), [] {}));
    menu->openAt(kOrigin);
    const PopupGeometry& g = menu->rowGeometry();
    EXPECT_EQ(g, (PopupGeometry{300, 30, 301}));
    EXPECT_EQ(menu->render().pixel(rowCorner(g, 4)), kMissingPictureColor);
    clickRow(menu, g, 4);
    EXPECT_EQ(state.settings.buttonFunction[2], 4);
    runDeferredDeletes();
    EXPECT_TRUE(menu.isNull());
}

} // namespace
} // namespace zeb::gui
