// Device changes from udev. No udev daemon runs where the tests run, so no real hot-plug event arrives:
// the mapping of udev actions is tested as a table and the monitor for a clean start and stop.

#include "platform/linux/udev_device_watcher.h"

#include <gtest/gtest.h>

#include <atomic>

namespace zeb::platform {
namespace {

TEST(UdevDeviceWatcher, ActionsOfHidrawNodesBecomeArrivalsAndRemovals) {
    EXPECT_EQ(deviceEventFor("add", "/dev/hidraw3"), (DeviceEvent{DeviceChange::Arrival, "/dev/hidraw3"}));
    EXPECT_EQ(deviceEventFor("remove", "/dev/hidraw0"), (DeviceEvent{DeviceChange::Removal, "/dev/hidraw0"}));
    for (const char* action : {"change", "bind", "unbind", "move", "", "ADD"})
        EXPECT_EQ(deviceEventFor(action, "/dev/hidraw1"), std::nullopt) << action;
    EXPECT_EQ(deviceEventFor(nullptr, "/dev/hidraw1"), std::nullopt);
    EXPECT_EQ(deviceEventFor("add", nullptr), std::nullopt);
    EXPECT_EQ(deviceEventFor("add", ""), std::nullopt);
}

TEST(UdevDeviceWatcherThreads, StartsAndStopsCleanlyAndRepeatedly) {
    UdevDeviceWatcher watcher;
    std::atomic<int> events{0};
    if (!watcher.start([&](const DeviceEvent&) { ++events; }))
        GTEST_SKIP() << "no udev monitor can be created here";
    EXPECT_TRUE(watcher.start([&](const DeviceEvent&) { ++events; })); // already running: nothing new
    watcher.stop(); // returns without an event having come: the thread is woken to end
    watcher.stop();
    ASSERT_TRUE(watcher.start([&](const DeviceEvent&) { ++events; }));
    watcher.stop();
    EXPECT_EQ(events, 0);
}

} // namespace
} // namespace zeb::platform
