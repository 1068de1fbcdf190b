// The notification-area icon where the desktop shows icons through D-Bus (StatusNotifierItem), as KDE
// Plasma and GNOME's AppIndicator support do. A real StatusNotifierWatcher runs on a private session bus
// (the test runs under dbus-run-session), and a stand-in host, as a panel would, takes the items the
// watcher lists and clicks them with Activate or ContextMenu. Such a host never reports a double click.

#include "gui/desktop/notification_area.h"
#include "support/qt_test_main.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace zeb::gui {
namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

// A panel's side of the protocol, on a connection of its own.
class StandInHost {
public:
    StandInHost() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("host"))) {}
    ~StandInHost() { QDBusConnection::disconnectFromBus(QStringLiteral("host")); }

    bool registerWithWatcher() {
        QDBusMessage call = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kWatcherService,
                                                           QStringLiteral("RegisterStatusNotifierHost"));
        call << bus_.baseService();
        return bus_.call(call).type() == QDBusMessage::ReplyMessage;
    }

    // The items the watcher lists now: the service names the items registered with.
    QStringList items() {
        QDBusMessage get = QDBusMessage::createMethodCall(
            kWatcherService, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << kWatcherService << QStringLiteral("RegisteredStatusNotifierItems");
        const QDBusReply<QDBusVariant> reply = bus_.call(get);
        return reply.isValid() ? reply.value().variant().toStringList() : QStringList();
    }

    // A click (Activate) or a right click (ContextMenu) on `item`. Not waited for: the item answers from
    // this process's window thread, which must go on running.
    void click(const QString& item, const QString& method) {
        QDBusMessage call = QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                                           QStringLiteral("org.kde.StatusNotifierItem"), method);
        call << 10 << 10;
        bus_.asyncCall(call);
    }

private:
    QDBusConnection bus_;
};

class StatusNotifierTray : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("status-notifier-watcher")).isEmpty())
            GTEST_SKIP() << "status-notifier-watcher is not installed";
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus (run under dbus-run-session)";
        watcher_.start(QStringLiteral("status-notifier-watcher"), {});
        ASSERT_TRUE(watcher_.waitForStarted(3000));
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(kWatcherService).value(); }));
        host_ = std::make_unique<StandInHost>();
        // The watcher owns its name a moment before it answers on it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return host_->registerWithWatcher(); }));
        // Qt decides once per process, at the first icon, whether the desktop takes D-Bus icons.
        ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());

        window_.resize(200, 100);
        window_.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window_.isVisible(); }));
        QPixmap pixmap(22, 22);
        pixmap.fill(Qt::red);
        AttachMenus(context_, tray_, 1);
        area_ = std::make_unique<NotificationArea>(window_, tray_, QIcon(pixmap));
    }
    void TearDown() override {
        area_.reset();
        host_.reset();
        if (watcher_.state() != QProcess::NotRunning) {
            watcher_.kill();
            watcher_.waitForFinished(3000);
        }
    }

    // Hides the window into the tray; the item the host then sees.
    QString hideAndFindItem() {
        const QStringList before = host_->items();
        area_->HideToTray();
        QString item;
        (void)QTest::qWaitFor([&] { // an empty item tells the caller
            for (const QString& i : host_->items())
                if (!before.contains(i))
                    item = i;
            return !item.isEmpty();
        });
        return item;
    }

    QProcess watcher_;
    std::unique_ptr<StandInHost> host_;
    QWidget window_;
    CZebMenu context_, tray_;
    std::unique_ptr<NotificationArea> area_;
};

TEST_F(StatusNotifierTray, AClickOnTheItemBringsTheWindowBackAndHidingAgainAddsANewItem) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const QString item = hideAndFindItem();
        ASSERT_FALSE(item.isEmpty()) << "the watcher never listed the driver's icon";
        EXPECT_FALSE(window_.isVisible());
        EXPECT_TRUE(area_->iconShown());

        host_->click(item, QStringLiteral("Activate"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return window_.isVisible(); }));
        EXPECT_FALSE(area_->iconShown());
        // The icon left the panel: its item is no longer listed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !host_->items().contains(item); }));
    }
}

TEST_F(StatusNotifierTray, ARightClickOnTheItemShowsTheTrayMenuAndLeavesTheWindowHidden) {
    const QString item = hideAndFindItem();
    ASSERT_FALSE(item.isEmpty());
    ASSERT_NE(tray_.menu(), nullptr);

    host_->click(item, QStringLiteral("ContextMenu"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tray_.menu()->isVisible(); }));
    EXPECT_FALSE(window_.isVisible());
    tray_.menu()->hide();
}

} // namespace
} // namespace zeb::gui

int main(int argc, char** argv) {
    return zeb::test::runQtTests(argc, argv, "xcb");
}
