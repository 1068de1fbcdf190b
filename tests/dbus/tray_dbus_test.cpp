// The notification-area icon where the desktop shows icons through D-Bus (StatusNotifierItem), as KDE
// Plasma and GNOME's AppIndicator support do. A real StatusNotifierWatcher runs on a private session bus
// (the test runs under dbus-run-session), and a stand-in host, as a panel would, takes the items the
// watcher lists and clicks them with Activate or ContextMenu, or reads the item's exported menu and clicks
// its entries as a panel's own menu does. Such a host never reports a double click.
//
// LateStatusNotifierWatcher runs in a process of its own (see tests/CMakeLists.txt): the toolkit chooses
// its kind of icon once per process, and those tests are about a driver that starts before any watcher.

#include "gui/desktop/notification_area.h"
#include "gui/ui/zeb_gmouse_dlg.h"
#include "support/driver_fixture.h"
#include "support/qt_test_main.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusVariant>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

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

    // An entry of an item's exported menu as the panel reads it.
    struct MenuEntry {
        int id = 0;
        QString label;
    };

    // The object path the item names for its menu ("/NO_DBUSMENU" for none); empty when it did not answer.
    QString menuPath(const QString& item) {
        QDBusMessage get =
            QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                           QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
        const QDBusMessage reply = callItem(get);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().front().value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
    }

    // The entries of the menu at `path`, as a panel lays the menu out (GetLayout of the whole tree).
    std::vector<MenuEntry> menu(const QString& item, const QString& path) {
        QDBusMessage call = QDBusMessage::createMethodCall(item, path, kDBusMenu, QStringLiteral("GetLayout"));
        call << 0 << -1 << QStringList();
        const QDBusMessage reply = callItem(call);
        std::vector<MenuEntry> entries;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
            return entries;
        const QDBusArgument layout = reply.arguments().at(1).value<QDBusArgument>();
        int rootId = 0;
        QVariantMap rootProperties;
        QVariantList children;
        layout.beginStructure();
        layout >> rootId >> rootProperties >> children;
        layout.endStructure();
        for (const QVariant& child : children) {
            const QDBusArgument node = child.value<QDBusArgument>();
            MenuEntry entry;
            QVariantMap properties;
            QVariantList below;
            node.beginStructure();
            node >> entry.id >> properties >> below;
            node.endStructure();
            if (properties.value(QStringLiteral("visible"), true).toBool())
                entry.label = properties.value(QStringLiteral("label")).toString();
            entries.push_back(entry);
        }
        return entries;
    }

    // A click on entry `id` of the menu at `path`, as the panel reports it.
    void clickEntry(const QString& item, const QString& path, int id) {
        QDBusMessage call = QDBusMessage::createMethodCall(item, path, kDBusMenu, QStringLiteral("Event"));
        call << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(QString())) << 0u;
        bus_.asyncCall(call);
    }

private:
    static inline const QString kDBusMenu = QStringLiteral("com.canonical.dbusmenu");

    // The item answers from this process's window thread: wait for the answer with that thread running.
    QDBusMessage callItem(const QDBusMessage& call) {
        QDBusPendingCall pending = bus_.asyncCall(call);
        (void)QTest::qWaitFor([&] { return pending.isFinished(); }); // an error reply tells the caller
        return pending.reply();
    }

    QDBusConnection bus_;
};

// A status-notifier-watcher of its own, started and ended by the test, with a stand-in panel registered.
class Watcher {
public:
    ~Watcher() { stop(); }

    // Starts the watcher; true once it answers and the panel is registered with it.
    bool start() {
        process_.start(QStringLiteral("status-notifier-watcher"), {});
        if (!process_.waitForStarted(3000))
            return false;
        if (!QTest::qWaitFor(
                [] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(kWatcherService).value(); }))
            return false;
        host_ = std::make_unique<StandInHost>();
        // The watcher owns its name a moment before it answers on it.
        return QTest::qWaitFor([&] { return host_->registerWithWatcher(); });
    }
    void stop() {
        host_.reset();
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
    StandInHost& host() { return *host_; }

private:
    QProcess process_;
    std::unique_ptr<StandInHost> host_;
};

QPixmap redIcon() {
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::red);
    return pixmap;
}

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
        AttachMenus(context_, tray_, 1);
        area_ = std::make_unique<NotificationArea>(window_, tray_, QIcon(redIcon()));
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

// The item's menu in each language: the tray menu's three entries, read where the item says its menu is, and
// what a click on each runs. The labels follow a language switch of the tray menu.
TEST_F(StatusNotifierTray, TheItemExportsTheTrayMenuWhoseEntriesRunTheTrayMenusCommands) {
    std::vector<int> commands;
    tray_.setCommandHandler([&](int command) {
        commands.push_back(command);
        if (command == kTrayShowCommand || command == kTrayShowCommandCn)
            area_->ShowFromTray();
    });
    struct Case {
        Language language;
        QString show, startWithDesktop, notifications, appProfiles, exit;
        int showCommand, appProfilesCommand, exitCommand;
    };
    const Case cases[] = {
        {1, QStringLiteral("Show Window"), QStringLiteral("Start with the desktop"), QStringLiteral("Notifications"),
         QStringLiteral("Application profiles…"), QStringLiteral("Exit Driver"), kTrayShowCommand,
         kTrayAppProfilesCommand, kTrayExitCommand},
        {0, QStringLiteral("显示窗口"), QStringLiteral("随桌面启动"), QStringLiteral("通知"),
         QStringLiteral("应用程序配置…"), QStringLiteral("关闭驱动"), kTrayShowCommandCn, kTrayAppProfilesCommandCn,
         kTrayExitCommandCn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        AttachMenus(context_, tray_, c.language);
        area_->updateMenu();
        const QString item = hideAndFindItem();
        ASSERT_FALSE(item.isEmpty());
        const QString path = host_->menuPath(item);
        ASSERT_FALSE(path.isEmpty()) << "the item did not say where its menu is";
        ASSERT_NE(path, QStringLiteral("/NO_DBUSMENU"));
        const auto entries = host_->menu(item, path);
        ASSERT_EQ(entries.size(), 5u);
        EXPECT_EQ(entries[0].label, c.show);
        EXPECT_EQ(entries[1].label, c.startWithDesktop);
        EXPECT_EQ(entries[2].label, c.notifications);
        EXPECT_EQ(entries[3].label, c.appProfiles);
        EXPECT_EQ(entries[4].label, c.exit);

        commands.clear();
        host_->clickEntry(item, path, entries[3].id);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !commands.empty(); })) << "Application profiles ran nothing";
        EXPECT_EQ(commands, std::vector<int>{c.appProfilesCommand});

        commands.clear();
        host_->clickEntry(item, path, entries[4].id);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !commands.empty(); })) << "Exit Driver ran nothing";
        EXPECT_EQ(commands, std::vector<int>{c.exitCommand});

        commands.clear();
        host_->clickEntry(item, path, entries[0].id);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window_.isVisible(); }));
        EXPECT_EQ(commands, std::vector<int>{c.showCommand});
        EXPECT_FALSE(area_->iconShown());
    }
}

// The language switched while the window is in the tray: the panel's menu changes with it.
TEST_F(StatusNotifierTray, TheExportedMenuFollowsALanguageSwitchWhileTheWindowIsInTheTray) {
    const QString item = hideAndFindItem();
    ASSERT_FALSE(item.isEmpty());
    const QString path = host_->menuPath(item);
    ASSERT_EQ(host_->menu(item, path).size(), 5u);
    AttachMenus(context_, tray_, 0);
    area_->updateMenu();
    std::vector<StandInHost::MenuEntry> entries;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        entries = host_->menu(item, path);
        return entries.size() == 5u && entries[0].label == QStringLiteral("显示窗口");
    }));
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[1].label, QStringLiteral("随桌面启动"));
    EXPECT_EQ(entries[2].label, QStringLiteral("通知"));
    EXPECT_EQ(entries[3].label, QStringLiteral("应用程序配置…"));
    EXPECT_EQ(entries[4].label, QStringLiteral("关闭驱动"));
}

// A driver started before any StatusNotifierWatcher (a login that starts it before the panel, or a panel
// restarted). Run in a process of its own: no icon may have been made in it before.
class LateStatusNotifierWatcher : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("status-notifier-watcher")).isEmpty())
            GTEST_SKIP() << "status-notifier-watcher is not installed";
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus (run under dbus-run-session)";
        ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(kWatcherService).value());
        window_.resize(200, 100);
        window_.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window_.isVisible(); }));
        AttachMenus(context_, tray_, 1);
        area_ = std::make_unique<NotificationArea>(window_, tray_, QIcon(redIcon()));
    }

    // The item the panel lists, once it lists exactly one; empty if it never does.
    QString listedItem() {
        QString item;
        (void)QTest::qWaitFor([&] {
            const QStringList items = watcher_.host().items();
            item = items.size() == 1 ? items.front() : QString();
            return !item.isEmpty();
        });
        return item;
    }

    Watcher watcher_;
    QWidget window_;
    CZebMenu context_, tray_;
    std::unique_ptr<NotificationArea> area_;
};

// × before the panel is up only minimises; the watcher coming then takes the window at once, with the
// menu exported. The watcher going (the panel ends) brings the window back; once it is back, the next ×
// hides into it again.
TEST_F(LateStatusNotifierWatcher, TheWindowGoesIntoAWatcherThatComesAndComesBackWhenItGoes) {
    area_->HideToTray();
    EXPECT_TRUE(window_.isVisible());
    EXPECT_TRUE(window_.isMinimized());
    EXPECT_FALSE(area_->iconShown());

    ASSERT_TRUE(watcher_.start());
    const QString item = listedItem();
    ASSERT_FALSE(item.isEmpty()) << "the watcher that came never got the driver's item";
    EXPECT_FALSE(window_.isVisible());
    const QString path = watcher_.host().menuPath(item);
    ASSERT_NE(path, QStringLiteral("/NO_DBUSMENU"));
    // Show Window, Start with the desktop, Notifications, Application profiles…, Exit Driver
    EXPECT_EQ(watcher_.host().menu(item, path).size(), 5u);

    watcher_.stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window_.isVisible(); })) << "the window stayed in a tray that went";
    EXPECT_FALSE(area_->iconShown());

    ASSERT_TRUE(watcher_.start());
    // Back on the screen, the window stays there until the user asks again.
    QTest::qWait(200);
    EXPECT_TRUE(window_.isVisible());
    EXPECT_TRUE(watcher_.host().items().isEmpty());
    area_->HideToTray();
    EXPECT_FALSE(listedItem().isEmpty()) << "× did not use the watcher that came back";
    EXPECT_FALSE(window_.isVisible());
}

// A window the user brought back up before the watcher came stays where it is, even when the user then
// minimises it (from the taskbar): only a × sends it into the tray.
TEST_F(LateStatusNotifierWatcher, AWindowRestoredBeforeTheWatcherComesStaysOnTheScreen) {
    area_->HideToTray();
    ASSERT_TRUE(window_.isMinimized());
    window_.showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window_.isMinimized(); }));
    window_.showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_.isMinimized(); }));

    ASSERT_TRUE(watcher_.start());
    QTest::qWait(200);
    EXPECT_TRUE(window_.isVisible());
    EXPECT_FALSE(area_->iconShown());
    EXPECT_TRUE(watcher_.host().items().isEmpty());
}

// The whole driver: its × goes into the panel, and the panel's menu shows the window and ends the driver
// through the close routine.
class DriverOnStatusNotifierTray : public test::DriverFixture {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("status-notifier-watcher")).isEmpty())
            GTEST_SKIP() << "status-notifier-watcher is not installed";
        ASSERT_TRUE(watcher_.start());
    }
    Watcher watcher_;
};

TEST_F(DriverOnStatusNotifierTray, ThePanelsMenuFollowsTheLanguageShowsTheWindowAndExitRunsTheCloseRoutine) {
    ASSERT_TRUE(startWithMouse()); // the sample configuration is in English
    StandInHost& host = watcher_.host();
    // × into the panel; the item's menu path and entries as the panel reads them.
    const auto hideAndReadMenu = [&](QString& item, QString& path) {
        dialog->hideToTray();
        EXPECT_FALSE(dialog->isVisible());
        (void)QTest::qWaitFor([&] {
            const QStringList items = host.items();
            item = items.isEmpty() ? QString() : items.front();
            return !item.isEmpty();
        });
        path = item.isEmpty() ? QString() : host.menuPath(item);
        return item.isEmpty() ? std::vector<StandInHost::MenuEntry>() : host.menu(item, path);
    };
    QString item, path;

    auto entries = hideAndReadMenu(item, path);
    ASSERT_EQ(entries.size(), 5u) << "no menu for the panel";
    EXPECT_EQ(entries[0].label, QStringLiteral("Show Window"));
    EXPECT_EQ(entries[4].label, QStringLiteral("Exit Driver"));
    host.clickEntry(item, path, entries[0].id);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible(); }));
    EXPECT_FALSE(dialog->notificationArea().iconShown());
    EXPECT_FALSE(driver->ended());

    dialog->SwitchLanguage(0);
    entries = hideAndReadMenu(item, path);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].label, QStringLiteral("显示窗口"));
    EXPECT_EQ(entries[4].label, QStringLiteral("关闭驱动"));
    // The panel's entry opens the application profiles, in the menu's language.
    host.clickEntry(item, path, entries[3].id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->appProfilesDialog() != nullptr; }));
    EXPECT_EQ(dialog->appProfilesDialog()->windowTitle(), QStringLiteral("应用程序配置"));
    mouse.clearFeatureReports();
    host.clickEntry(item, path, entries[4].id);
    EXPECT_TRUE(QTest::qWaitFor([&] { return driver->ended(); })) << "Exit Driver in the panel did not end the driver";
    EXPECT_EQ(reports(), (std::vector<std::vector<std::uint8_t>>{{0x07, 0x20, 0, 0, 0, 0, 0, 0}}))
        << "the mouse was not told once that the driver ends";
    EXPECT_TRUE(mouse.firmware().hostExited);
    EXPECT_EQ(pointer.speedWrites().back(), 10);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->notificationArea().iconShown());
}

} // namespace
} // namespace zeb::gui

int main(int argc, char** argv) {
    return zeb::test::runQtTests(argc, argv, "xcb");
}
