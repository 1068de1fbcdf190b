// The function pop-up on a real X server, driven by the real pointer (xdotool): a group row shows its
// sub-menu beside the pop-up on the screen, a click there chooses, and a drag from the pop-up onto the
// sub-menu chooses there although X hands every motion and the release to the pop-up while the button
// is held.

#include "core/macros/macro_model.h"
#include "core/ui/cell_ids.h"

#include "gui/ui/function_popup.h"
#include "gui/ui/paint_renderer.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "support/sample_skin.h"

#include <gtest/gtest.h>

namespace zeb::gui {
namespace {

bool exposed(QWidget* w) {
    return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

void xdotool(const QStringList& args) {
    QProcess::execute(QStringLiteral("xdotool"), args);
}

void pointerTo(QPoint global) {
    xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
}

QPoint rowCentre(const PopupGeometry& g, int row) {
    return QPoint(g.width / 2, (row - 1) * g.rowHeight + g.rowHeight / 2);
}

class FunctionPopupX11Test : public ::testing::Test, protected test::SampleSkin {
protected:
    FunctionPopupX11Test() : SampleSkin(1) {
        for (int b = 1; b <= kButtonCount; ++b)
            state.settings.buttonFunction[b] = b;
        window.editedCell = main_cells::functionCell(3);
        pointerTo(QPoint(5, 5));
        menu = new CMenuDlg(state, window, layout, macros, images, englishTextFont(), chineseTextFont(), [] {});
        menu->openAt(QPoint(100, 50));
    }
    ~FunctionPopupX11Test() override {
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}); // never leave the button held for the next test
        delete menu.data();
        QApplication::processEvents();
    }

    // The sub-menu of `parentRow`, open and mapped, after the pointer went onto that row.
    CSubMenuDlg* hoverGroupRow(int parentRow) {
        pointerTo(menu->mapToGlobal(rowCentre(menu->rowGeometry(), parentRow)));
        if (!QTest::qWaitFor([&] { return menu->subMenu() && menu->subMenu()->parentRow() == parentRow; }))
            return nullptr;
        return QTest::qWaitFor([&] { return exposed(menu->subMenu()); }) ? menu->subMenu() : nullptr;
    }

    MacroSet macros;
    MainWindowState window;
    QPointer<CMenuDlg> menu;
};

TEST_F(FunctionPopupX11Test, TheSubMenuShowsBesideThePopupAndAClickOnItChooses) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return exposed(menu); }));
    CSubMenuDlg* sub = hoverGroupRow(10);
    ASSERT_NE(sub, nullptr);
    const QPoint subTopLeft = sub->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(subTopLeft, menu->mapToGlobal(QPoint(menu->rowGeometry().width, 0)));

    // The screen shows the sub-menu's own picture at its place.
    const QPoint inRow2(20, sub->rowGeometry().rowHeight + 4);
    const QRgb painted = sub->render().pixel(inRow2);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        return screen.pixel(subTopLeft + inRow2) == painted;
    }));

    pointerTo(sub->mapToGlobal(rowCentre(sub->rowGeometry(), 2)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sub->rowState().hoverRow == 2; }));
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return state.settings.buttonFunction[3] == 32; }));
    EXPECT_TRUE(window.menuCloseRequested);
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(FunctionPopupX11Test, ADragFromThePopupOntoItsSubMenuChoosesThere) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return exposed(menu); }));
    ASSERT_NE(hoverGroupRow(10), nullptr);
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    // The press repaints the pop-up, which opens the sub-menu afresh.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->rowState().rowPressed && exposed(menu->subMenu()); }));
    CSubMenuDlg* sub = menu->subMenu();
    pointerTo(sub->mapToGlobal(rowCentre(sub->rowGeometry(), 3)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->subMenu() && menu->subMenu()->rowState().hoverRow == 3; }));
    EXPECT_EQ(menu->rowState().hoverRow, 10);
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return state.settings.buttonFunction[3] == 33; }));
    EXPECT_FALSE(menu->isVisible());
}

} // namespace
} // namespace zeb::gui
