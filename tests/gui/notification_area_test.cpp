// The notification-area icon where the desktop has none (the offscreen platform): hiding only minimises,
// so the window stays reachable; the icon's context request shows the tray menu of the language.

#include "gui/desktop/notification_area.h"

#include <QApplication>
#include <QPixmap>

#include <gtest/gtest.h>

namespace zeb::gui {
namespace {

QIcon testIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

TEST(NotificationArea, WithoutANotificationAreaHidingMinimisesInstead) {
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    QWidget window;
    window.show();
    CZebMenu context, tray;
    AttachMenus(context, tray, 1);
    NotificationArea area(window, tray, testIcon());
    area.HideToTray();
    EXPECT_FALSE(area.iconShown());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isMinimized());
    area.ShowFromTray();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
}

TEST(NotificationArea, RightClickShowsTheTrayMenuOfTheLanguage) {
    QWidget window;
    CZebMenu context, tray;
    AttachMenus(context, tray, 0);
    NotificationArea area(window, tray, testIcon());
    Q_EMIT area.icon().activated(QSystemTrayIcon::Context);
    ASSERT_NE(tray.menu(), nullptr);
    EXPECT_TRUE(tray.menu()->isVisible());
    const auto actions = tray.menu()->actions();
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("显示窗口   "));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("随桌面启动"));
    EXPECT_EQ(actions[2]->text(), QStringLiteral("通知"));
    EXPECT_EQ(actions[3]->text(), QStringLiteral("应用程序配置…"));
    EXPECT_EQ(actions[4]->text(), QStringLiteral("关闭驱动"));
    tray.menu()->hide();
}

} // namespace
} // namespace zeb::gui
