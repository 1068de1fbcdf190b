// The owner-drawn menus as Qt shows them: item sizes from their texts, the colours of plain and selected
// items, commands, and a language switch that leaves exactly the records of the current menus.

#include "gui/skin/zeb_menu.h"

#include <QImage>

#include <gtest/gtest.h>

namespace zeb::gui {
namespace {

QAction* actionNamed(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

QColor pixel(const QImage& image, QPoint p) {
    return image.pixelColor(p);
}

TEST(CZebMenu, ItemsMeasureFromTheirTextsAndPaintInTheSkinColours) {
    CZebMenu context, tray;
    AttachMenus(context, tray, 1);
    ASSERT_NE(context.menu(), nullptr);
    EXPECT_EQ(context.itemCount(), 23);
    // The resource's three, the start with the desktop, the notices and the application profiles.
    EXPECT_EQ(tray.itemCount(), 6);

    QMenu& menu = *context.menu();
    menu.popup(QPoint(10, 10));
    QAction* modify = actionNamed(menu, QStringLiteral("Modify Delay"));
    QAction* remove = actionNamed(menu, QStringLiteral("Delete"));
    ASSERT_TRUE(modify && remove);
    EXPECT_EQ(menu.actionGeometry(modify).height(), 20);
    EXPECT_EQ(menu.actionGeometry(remove).top(), menu.actionGeometry(modify).bottom() + 1);
    // The column is as wide as its widest item: "Add Backward" (12 characters, 96 pixels) with the room
    // for its sub-menu arrow.
    EXPECT_EQ(menu.actionGeometry(remove).width(), 96 + 12);

    // A sub-menu measures its own items: "Down " with its blank is 40 wide, "Up" 16: the column takes 40
    // (the widest in that sub-menu is "Down ").
    QMenu* left =
        actionNamed(*actionNamed(menu, QStringLiteral("Add Forward"))->menu(), QStringLiteral("Left Button"))->menu();
    ASSERT_NE(left, nullptr);
    left->popup(QPoint(200, 10));
    EXPECT_EQ(left->actionGeometry(left->actions().front()).width(), 40);
    left->hide();

    menu.setActiveAction(modify);
    const QImage image = menu.grab().toImage();
    const QRect plain = menu.actionGeometry(remove);
    EXPECT_EQ(pixel(image, plain.topLeft() + QPoint(2, 1)), QColor(0, 120, 153));
    const QRect selected = menu.actionGeometry(modify);
    EXPECT_EQ(pixel(image, selected.topLeft()), QColor(Qt::black)); // the frame
    for (int row = 0; row < 18; ++row)
        EXPECT_EQ(pixel(image, selected.topLeft() + QPoint(2, 1 + row)), QColor(0, 14 * row, 255)) << row;
    menu.hide();
}

TEST(CZebMenu, CommandsReachTheHandler) {
    CZebMenu tray, context;
    AttachMenus(context, tray, 0);
    std::vector<int> commands;
    tray.setCommandHandler([&](int command) { commands.push_back(command); });
    actionNamed(*tray.menu(), QStringLiteral("显示窗口   "))->trigger();
    actionNamed(*tray.menu(), QStringLiteral("应用程序配置…"))->trigger();
    actionNamed(*tray.menu(), QStringLiteral("关闭驱动"))->trigger();
    EXPECT_EQ(commands, (std::vector<int>{32837, kTrayAppProfilesCommandCn, 32838}));
}

// The arrow of an item that opens a sub-menu is drawn right of the item's 8 pixels per character, so it
// never covers the text. Chinese glyphs are wider than 8 pixels, so "项前插入    " fills most of its width.
TEST(CZebMenu, SubMenuArrowsStayOutsideTheTextWidthInBothLanguages) {
    for (const Language language : {Language{1}, Language{0}}) {
        CZebMenu context, tray;
        AttachMenus(context, tray, language);
        QMenu& menu = *context.menu();
        menu.popup(QPoint(10, 10));
        const QImage image = menu.grab().toImage();
        const QFontMetrics metrics(menu.font());
        int openers = 0;
        for (QAction* action : menu.actions()) {
            if (!action->menu())
                continue;
            ++openers;
            const QString text = action->text();
            SCOPED_TRACE(text.toStdString());
            const QRect item = menu.actionGeometry(action);
            const int textEnd = item.left() + 10 + metrics.horizontalAdvance(text.trimmed()) + 1;
            const int ownWidth = item.left() + 8 * static_cast<int>(text.size());
            // The first thing drawn right of the text is the arrow, and it starts past the item's own width.
            int arrowLeft = -1;
            for (int x = textEnd; x <= item.right() && arrowLeft < 0; ++x)
                for (int y = item.top() + 1; y < item.bottom(); ++y)
                    if (image.pixelColor(x, y) == QColor(Qt::white))
                        arrowLeft = x;
            ASSERT_GE(arrowLeft, 0) << "no arrow";
            EXPECT_GE(arrowLeft, ownWidth);
        }
        EXPECT_EQ(openers, 2); // add forward, add backward
        menu.hide();
    }
}

TEST(CZebMenu, LanguageSwitchAndBackLeavesTheRecordsOfTheCurrentMenus) {
    CZebMenu context, tray;
    AttachMenus(context, tray, 1);
    const auto englishContext = context.records();
    const auto englishTray = tray.records();
    AttachMenus(context, tray, 0);
    EXPECT_EQ(context.records(), MakeOwnerDraw(menuResource(MenuKind::EventListContext, 0).wholeMenu()));
    // The resource's three, the start with the desktop, the notices and the application profiles.
    EXPECT_EQ(tray.itemCount(), 6);
    AttachMenus(context, tray, 1);
    EXPECT_EQ(context.records(), englishContext);
    EXPECT_EQ(tray.records(), englishTray);
    EXPECT_EQ(context.itemCount(), 23);
    EXPECT_NE(actionNamed(*context.menu(), QStringLiteral("Delete")), nullptr);
}

} // namespace
} // namespace zeb::gui
