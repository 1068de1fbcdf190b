// The notices while the window is hidden, from the mouse's own presses on the virtual mouse to the Notify
// calls a notification server receives on a private session bus: text, hints, icon, expiry and the
// replacing id; none at start-up, while the window shows, or with notices turned off; a bus without a
// server leaves the driver working.

#include "core/actions/executor_thread.h"
#include "core/settings/driver_options.h"
#include "core/text/decimal.h"
#include "core/ui/paint_steps.h"
#include "gui/desktop/desktop_notifications.h"
#include "gui/program/background_notices.h"
#include "support/driver_fixture.h"
#include "support/private_session_bus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QVariantMap>

#include <chrono>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace zeb::test {
namespace {

struct ReceivedNotice {
    QString appName;
    uint replacesId = 0;
    QString icon;
    QString summary;
    QVariantMap hints;
    int expiry = 0;
};

// A notification server that records what it is told and answers with ids counting up from 1.
class StandInNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    std::vector<ReceivedNotice> received;

public Q_SLOTS:
    uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
                const QString& /*body*/, const QStringList& /*actions*/, const QVariantMap& hints, int expiry) {
        received.push_back({appName, replacesId, icon, summary, hints, expiry});
        return replacesId != 0 ? replacesId : ++lastId_;
    }

private:
    uint lastId_ = 0;
};

class BackgroundNoticesTest : public DriverFixture {
protected:
    void SetUp() override {
        ASSERT_FALSE(bus_.address().empty()) << "no dbus-daemon";
        // The driver's connection and the server's: two clients of the private bus.
        driverBus_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(bus_.address()), QStringLiteral("driver")));
        serverBus_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(bus_.address()), QStringLiteral("server")));
        ASSERT_TRUE(driverBus_->isConnected());
    }
    void TearDown() override {
        notices.reset();
        notifications.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("driver"));
        QDBusConnection::disconnectFromBus(QStringLiteral("server"));
    }

    void startServer() {
        ASSERT_TRUE(serverBus_->registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                               QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(serverBus_->registerService(QStringLiteral("org.freedesktop.Notifications")));
    }

    // The driver on the virtual mouse with its button 6 set to `function`, started and armed; then the
    // notices, wired as the program wires them, and the window hidden to the background.
    void startDriver(ButtonFunctionCode function) {
        ini.writeString(u"Config1", u"K6", formatDecimal(function), dir / "config.ini");
        ASSERT_TRUE(startWithMouse());
        ASSERT_FALSE(state.armed); // button 6 runs on the computer: the mouse is asked to confirm it
        ASSERT_EQ(state.promptButton, 6);
        pressButton6(); // the confirmation arms host actions
        ASSERT_TRUE(QTest::qWaitFor([&] { return state.armed.load(); }));
        notifications = std::make_unique<gui::DesktopNotifications>(*driverBus_, QStringLiteral("zeb-gmouse"),
                                                                    QStringLiteral("org.zeb.GMouse"));
        notices = std::make_unique<gui::BackgroundNotices>(
            *driver, [this] { return DriverOptions(ini, dir.path()).notificationsOn(); },
            [this](const gui::DesktopNotice& notice) { notifications->show(notice); });
        QCoreApplication::processEvents(); // the start-up's own news
        dialog->notificationArea().HideToTray();
        dialog->hide();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !state.windowShown.load(); }));
    }

    void pressButton6() {
        mouse.press(6);
        mouse.release(6);
    }

    // Lets the driver and the bus settle for `time`.
    static void settle(std::chrono::milliseconds time = 300ms) { QTest::qWait(static_cast<int>(time.count())); }

    PrivateSessionBus bus_;
    std::unique_ptr<QDBusConnection> driverBus_;
    std::unique_ptr<QDBusConnection> serverBus_;
    StandInNotificationServer server;
    std::unique_ptr<gui::DesktopNotifications> notifications;
    std::unique_ptr<gui::BackgroundNotices> notices;
};

constexpr ButtonFunctionCode kDpiUp = 17;

TEST_F(BackgroundNoticesTest, ADpiPressWhileHiddenGivesOneRoutineNoticeWithTheDesktopEntry) {
    startServer();
    startDriver(kDpiUp);
    const std::int32_t levelBefore = state.settings.dpiLevel;
    pressButton6();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.received.empty(); }, 2000));
    settle();
    ASSERT_EQ(server.received.size(), 1u) << "the start-up and the arming gave a notice";
    const ReceivedNotice& notice = server.received.front();
    const std::int32_t level = state.settings.dpiLevel;
    ASSERT_NE(level, levelBefore);
    const std::int32_t figure = dpiFigureOfStep(state.appliedDpiValue[static_cast<std::size_t>(level) + 1]);
    EXPECT_EQ(notice.summary, QStringLiteral("DPI %1 (level %2)").arg(figure).arg(level + 1));
    EXPECT_EQ(notice.appName, QStringLiteral("KT7 Gaming Mouse"));
    EXPECT_EQ(notice.icon, QStringLiteral("zeb-gmouse"));
    EXPECT_EQ(notice.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("org.zeb.GMouse"));
    EXPECT_EQ(notice.hints.value(QStringLiteral("urgency")).toInt(), 0);
    EXPECT_EQ(notice.expiry, gui::DesktopNotifications::kRoutineExpiryMs);
    EXPECT_EQ(notice.replacesId, 0u);
}

TEST_F(BackgroundNoticesTest, PressesInARowReplaceOneNotice) {
    startServer();
    // Up then down: every press changes the level, between two enabled levels of the sample profile.
    startDriver(kDpiUp);
    for (int i = 0; i < 5; ++i) {
        pressButton6();
        settle(50ms);
        state.dpiStep[6] = i % 2 == 0 ? -1 : 1; // the next press steps back
    }
    settle(500ms);
    ASSERT_GE(server.received.size(), 2u);
    // The first made the notice; every later one replaced it.
    for (std::size_t i = 1; i < server.received.size(); ++i)
        EXPECT_EQ(server.received[i].replacesId, 1u) << "notice " << i;
}

TEST_F(BackgroundNoticesTest, TheNextProfileButtonGivesTheProfileAndItsDpiLevelNoMore) {
    startServer();
    startDriver(host_function::NextProfile);
    pressButton6();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.received.empty(); }, 2000));
    settle();
    ASSERT_EQ(server.received.size(), 1u);
    EXPECT_EQ(server.received.back().summary, QStringLiteral("Profile 2"));
}

TEST_F(BackgroundNoticesTest, NoneWhileTheWindowShowsOrNoticesAreOff) {
    startServer();
    startDriver(kDpiUp);
    dialog->notificationArea().ShowFromTray();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.windowShown.load(); }));
    pressButton6();
    settle();
    EXPECT_TRUE(server.received.empty()) << "a notice while the window shows";

    dialog->notificationArea().HideToTray();
    dialog->hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.windowShown.load(); }));
    ASSERT_TRUE(DriverOptions(ini, dir.path()).setNotificationsOn(false).ok());
    state.dpiStep[6] = -1;
    pressButton6();
    settle();
    EXPECT_TRUE(server.received.empty()) << "a notice with notices off";

    // On again (as zeb-gmouse-ctl notify on does): the next press is told.
    ASSERT_TRUE(DriverOptions(ini, dir.path()).setNotificationsOn(true).ok());
    state.dpiStep[6] = 1;
    pressButton6();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.received.size() == 1; }, 2000));
}

TEST_F(BackgroundNoticesTest, WithoutAServerTheDriverCarriesOn) {
    startDriver(kDpiUp); // no server on the bus
    const std::int32_t levelBefore = state.settings.dpiLevel;
    pressButton6();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.settings.dpiLevel != levelBefore; }, 2000));
    settle();
    // The mouse still answers its buttons, and a server that comes later gets the next notice.
    startServer();
    state.dpiStep[6] = -1;
    pressButton6();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.received.size() == 1; }, 2000));
    EXPECT_EQ(state.settings.dpiLevel, levelBefore);
}

} // namespace
} // namespace zeb::test

#include "background_notices_test.moc"
