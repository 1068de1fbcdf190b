// KDE Plasma's pointer speed through a stand-in for KWin's input-device service on a private D-Bus: which
// devices take the speed, the scale on their acceleration, and every device's own value back at the end.

#include "platform/linux/kwin_pointer_settings.h"
#include "support/kwin_stand_in.h"
#include "support/private_session_bus.h"

#include <gtest/gtest.h>

namespace zeb::platform {
namespace {

using test::StandInDevice;

// Each test gets a new fixture, so every KWinStandIn registers on a private bus that no other test
// shares.
class KWinPointerTest : public ::testing::Test {
protected:
    // Every test reaches KWin only through this bus's address, so a daemon that failed to start
    // stops the test here.
    void SetUp() override { ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start"; }

    // A mouse, a second mouse, a touchpad, a keyboard and a pointer without acceleration (e.g. a tablet).
    std::vector<StandInDevice> desk() {
        // The tests rely on event3 and event7 taking writes, on event3's 0.37 being the value
        // read, and on the other three staying unwritten.
        return {{"event3", true, false, true, 0.37},
                {"event7", true, false, true, -0.2},
                {"event9", true, true, true, 0.1},
                {"event2", false, false, false, 0.0},
                {"event11", true, false, false, 0.0}};
    }

    test::PrivateSessionBus bus;
};

TEST_F(KWinPointerTest, SpeedGoesToEveryMouseOnTheScaleAndNowhereElse) {
    test::KWinStandIn kwin(bus.address(), desk());
    ASSERT_TRUE(kwin.ready());
    KWinPointerSettings pointer(bus.address());
    struct Case {
        int speed;
        double acceleration;
    };
    // The cases fit (speed - 10) / 9 below the middle and (speed - 10) / 10 above it: 4 gives -6/9
    // = -2/3, 16 gives 0.6, and 10 gives 0.
    for (const Case c : {Case{1, -1.0}, Case{4, -2.0 / 3}, Case{10, 0.0}, Case{16, 0.6}, Case{20, 1.0}}) {
        ASSERT_TRUE(pointer.setPointerSpeed(c.speed)) << c.speed;
        EXPECT_DOUBLE_EQ(kwin.acceleration("event3"), c.acceleration) << "speed " << c.speed;
        EXPECT_DOUBLE_EQ(kwin.acceleration("event7"), c.acceleration) << "speed " << c.speed;
        EXPECT_EQ(pointer.pointerSpeed(), c.speed);
    }
    EXPECT_TRUE(kwin.writes("event9").empty()) << "touchpad";
    EXPECT_TRUE(kwin.writes("event2").empty()) << "keyboard";
    EXPECT_TRUE(kwin.writes("event11").empty()) << "no acceleration";
}

TEST_F(KWinPointerTest, ReadsTheFirstMouseAsTheNearestSpeed) {
    test::KWinStandIn kwin(bus.address(), desk());
    ASSERT_TRUE(kwin.ready());
    KWinPointerSettings pointer(bus.address());
    // event3's 0.37 gives 10 + 3.7 = 13.7, which rounds to 14; event7's -0.2 plays no part.
    EXPECT_EQ(pointer.pointerSpeed(), 14); // 0.37 of the first mouse
}

TEST_F(KWinPointerTest, EndPutsBackEachMousesOwnValue) {
    test::KWinStandIn kwin(bus.address(), desk());
    ASSERT_TRUE(kwin.ready());
    KWinPointerSettings pointer(bus.address());
    pointer.setPointerSpeed(16);
    pointer.setPointerSpeed(2);
    // The 10 passed here is not what the mice get: each goes back to its value from before the
    // first write, so event3 ends with three writes: 0.6, -8/9 and 0.37.
    pointer.restorePointerSpeed(10);
    EXPECT_DOUBLE_EQ(kwin.acceleration("event3"), 0.37);
    EXPECT_DOUBLE_EQ(kwin.acceleration("event7"), -0.2);
    EXPECT_EQ(kwin.writes("event3").size(), 3u);
}

TEST_F(KWinPointerTest, EndWithoutAChangeWritesNothing) {
    test::KWinStandIn kwin(bus.address(), desk());
    ASSERT_TRUE(kwin.ready());
    KWinPointerSettings pointer(bus.address());
    // Only a read happened, so restoring finds nothing to put back.
    ASSERT_EQ(pointer.pointerSpeed(), 14);
    pointer.restorePointerSpeed(10);
    EXPECT_TRUE(kwin.writes("event3").empty());
    EXPECT_TRUE(kwin.writes("event7").empty());
}

TEST_F(KWinPointerTest, WithoutKWinOrWithoutAMouseTheSpeedIsUnsupported) {
    {
        // No KWinStandIn owns the name here, yet restore must still return.
        KWinPointerSettings pointer(bus.address()); // nobody owns org.kde.KWin
        EXPECT_EQ(pointer.pointerSpeed(), std::nullopt);
        EXPECT_FALSE(pointer.setPointerSpeed(12));
        pointer.restorePointerSpeed(10);
    }
    {
        // KWin answers, but with only a touchpad and a keyboard there is no mouse to read or
        // write.
        test::KWinStandIn kwin(bus.address(), {{"event9", true, true, true, 0.1}, {"event2", false, false, false, 0}});
        ASSERT_TRUE(kwin.ready());
        KWinPointerSettings pointer(bus.address());
        EXPECT_EQ(pointer.pointerSpeed(), std::nullopt);
        EXPECT_FALSE(pointer.setPointerSpeed(12));
        EXPECT_TRUE(kwin.writes("event9").empty());
    }
    // No bus listens at this address, so the connection itself fails.
    KWinPointerSettings unreachable("unix:path=/nonexistent/bus");
    EXPECT_EQ(unreachable.pointerSpeed(), std::nullopt);
    EXPECT_FALSE(unreachable.setPointerSpeed(12));
}

} // namespace
} // namespace zeb::platform
