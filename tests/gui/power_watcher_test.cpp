// Power events over D-Bus, on a private bus that the test starts: a PrepareForSleep signal from the owner
// of logind's name reaches the listener, the same signal from any other client does not.

#include "gui/desktop/logind_power_watcher.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace zeb::gui {
namespace {

class PrivateBus : public ::testing::Test {
protected:
    void SetUp() override {
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!daemon.waitForStarted(3000) || !daemon.waitForReadyRead(3000))
            GTEST_SKIP() << "dbus-daemon is not installed";
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
    }
    void TearDown() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("watcher"));
        QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
        QDBusConnection::disconnectFromBus(QStringLiteral("intruder"));
        daemon.kill();
        daemon.waitForFinished(3000);
    }

    static void emitPrepareForSleep(QDBusConnection& bus, bool goingToSleep) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        signal << goingToSleep;
        ASSERT_TRUE(bus.send(signal));
    }

    QProcess daemon;
    QString address;
};

TEST_F(PrivateBus, PrepareForSleepFromLogindReachesTheListenerAndOthersDoNot) {
    QDBusConnection watcherBus = QDBusConnection::connectToBus(address, QStringLiteral("watcher"));
    QDBusConnection logind = QDBusConnection::connectToBus(address, QStringLiteral("logind"));
    QDBusConnection intruder = QDBusConnection::connectToBus(address, QStringLiteral("intruder"));
    ASSERT_TRUE(watcherBus.isConnected() && logind.isConnected() && intruder.isConnected());

    LogindPowerWatcher watcher(watcherBus);
    std::vector<bool> events;
    ASSERT_TRUE(watcher.start([&](bool sleeping) { events.push_back(sleeping); }));
    // logind takes its name after the driver has started watching.
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);

    emitPrepareForSleep(intruder, true);
    emitPrepareForSleep(logind, true);
    emitPrepareForSleep(logind, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return events.size() >= 2; }));
    QTest::qWait(200); // give a stray intruder signal the time to arrive
    EXPECT_EQ(events, (std::vector<bool>{true, false}));

    watcher.stop();
    emitPrepareForSleep(logind, true);
    QTest::qWait(200);
    EXPECT_EQ(events.size(), 2u);
}

} // namespace
} // namespace zeb::gui
