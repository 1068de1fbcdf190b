// The reader thread against the virtual mouse: the start handshake, the hand-over to a waiting executor,
// floods, failures, a rediscovered mouse and stopping. Runs under ThreadSanitizer in CI.

#include "core/device/reader_thread.h"
#include "support/device_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace zeb {
namespace {

using namespace std::chrono_literals;

class CountingPriority : public platform::ThreadPriority {
public:
    bool raiseCurrentThread() override {
        ++calls;
        return false;
    }
    std::atomic<int> calls{0};
};

// Waits (politely) until `done` holds or a generous limit passes; the limit only guards against a hang.
template <typename Pred> bool eventually(Pred done) {
    const auto limit = std::chrono::steady_clock::now() + 5s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class ReaderThreadsTest : public test::DeviceFixture {
protected:
    void startWithFactoryWrite() {
        discover();
        setProfile([](ProfileSettings&) {});
        writer.WriteAllSettings();
        reader.start();
    }
    // Every report put in so far has been handled: the queue is empty and the reader has gone back to a
    // read after taking the last report, where it waits.
    void drained() {
        ASSERT_TRUE(eventually([&] { return mouse.queuedInputReports() == 0 && mouse.waitingReads() == 1; }));
    }

    CountingPriority priority;
    ReaderThread reader{state, link, window, priority};
};

TEST_F(ReaderThreadsTest, NothingIsActedOnBeforeTheConfirmation) {
    startWithFactoryWrite();
    ASSERT_FALSE(state.armed);
    const std::uint8_t earlyPress[] = {5, 0xF6, 0, 0, 0, 0, 0, 0};
    mouse.injectInputReport(earlyPress);
    mouse.release(6);
    drained();
    EXPECT_FALSE(state.executorBusy);
    EXPECT_FALSE(state.stopRequest);
    EXPECT_FALSE(state.armed);
    const int paintsBefore = window.invalidations;

    mouse.press(6); // the firmware answers with 06 00
    ASSERT_TRUE(eventually([&] { return state.armed.load(); }));
    EXPECT_FALSE(state.executorBusy);
    EXPECT_FALSE(state.promptBlinkOn);
    EXPECT_FALSE(state.promptBlinkStarted);
    EXPECT_TRUE(eventually([&] { return window.invalidations == paintsBefore + 1; }));
    EXPECT_EQ(priority.calls, 1);

    // From now on presses reach a waiting executor.
    std::atomic<std::uint8_t> handled{0};
    std::thread executor([&] {
        state.executorBusy.wait(false);
        handled = state.pressedCode.load();
        state.executorBusy = false;
    });
    mouse.release(6);
    mouse.press(6);
    executor.join();
    EXPECT_EQ(handled, 0xF6);
}

TEST_F(ReaderThreadsTest, ConfirmationWhileArmedIsARelease) {
    startWithFactoryWrite();
    mouse.press(6);
    ASSERT_TRUE(eventually([&] { return state.armed.load(); }));
    state.settings.macroMode2 = 1;
    const std::uint8_t confirmation[] = {6, 0, 0, 0, 0, 0, 0, 0};
    mouse.injectInputReport(confirmation);
    ASSERT_TRUE(eventually([&] { return state.stopRequest.load(); }));
    EXPECT_TRUE(state.armed);
    EXPECT_FALSE(state.executorBusy);
}

TEST_F(ReaderThreadsTest, PressesWhileBusyStopOrAreIgnoredByMode) {
    startWithFactoryWrite();
    mouse.press(6);
    ASSERT_TRUE(eventually([&] { return state.armed.load(); }));
    mouse.press(6);
    ASSERT_TRUE(eventually([&] { return state.executorBusy.load(); }));

    state.settings.macroMode2 = 1; // holding mode: further presses are ignored, the release stops
    mouse.press(6);
    drained();
    EXPECT_FALSE(state.stopRequest);
    mouse.release(6);
    ASSERT_TRUE(eventually([&] { return state.stopRequest.load(); }));

    state.stopRequest = false;
    state.settings.macroMode2 = 0; // counting mode: a second press stops
    mouse.release(6);
    drained();
    EXPECT_FALSE(state.stopRequest);
    mouse.press(6);
    ASSERT_TRUE(eventually([&] { return state.stopRequest.load(); }));
    EXPECT_EQ(state.pressedCode, 0xF6);
}

TEST_F(ReaderThreadsTest, FloodOfReportsLeavesNoFlagStuck) {
    startWithFactoryWrite();
    mouse.press(6);
    ASSERT_TRUE(eventually([&] { return state.armed.load(); }));
    state.settings.macroMode2 = 1;
    // An executor that takes every hand-over and clears its flags, as the real one does.
    std::atomic<bool> quit{false};
    std::atomic<int> handOvers{0};
    std::thread executor([&] {
        while (!quit) {
            state.executorBusy.wait(false);
            if (quit)
                break;
            ++handOvers;
            state.stopRequest = false;
            state.executorBusy = false;
        }
    });
    for (int i = 0; i < 5000; ++i) {
        const std::uint8_t junk[] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 7)};
        mouse.injectInputReport(i % 3 ? std::span<const std::uint8_t>(junk) : std::span<const std::uint8_t>(junk, 1));
        if (i % 10 == 0) {
            mouse.press(6);
            mouse.release(6);
        }
    }
    drained();
    EXPECT_TRUE(eventually([&] { return !state.executorBusy.load(); }));
    EXPECT_GT(handOvers, 0);
    quit = true;
    state.executorBusy = true;
    state.executorBusy.notify_all();
    executor.join();
    state.executorBusy = false;

    // Still working afterwards.
    mouse.press(6);
    EXPECT_TRUE(eventually([&] { return state.executorBusy.load(); }));
}

TEST_F(ReaderThreadsTest, VanishedOrMissingDeviceIsPolledWithoutSpinning) {
    discover();
    reader.start();
    mouse.unplug();
    std::this_thread::sleep_for(300ms);
    // Failing reads wait 2, 4, ... up to 64 ms; a spinning reader would have made thousands of calls.
    EXPECT_LT(mouse.readCalls(), 40u);
    EXPECT_FALSE(state.executorBusy);
    reader.stop();
}

TEST_F(ReaderThreadsTest, RediscoveredMouseIsReadWithoutRestartingTheReader) {
    reader.start(); // nothing to read yet
    std::this_thread::sleep_for(10ms);
    discover();
    mouse.injectInputReport(std::vector<std::uint8_t>{5, 0xF2});
    ASSERT_TRUE(eventually([&] { return state.executorBusy.load(); }));
    state.executorBusy = false;

    // A second mouse replaces the first while the reader is blocked reading the old handle.
    platform::VirtualMouse second(platform::VirtualMouse::Layout::SeparateVendorNodes, "/dev/second");
    ASSERT_TRUE(DiscoverMouse(second, link));
    second.injectInputReport(std::vector<std::uint8_t>{5, 0xF9});
    ASSERT_TRUE(eventually([&] { return state.executorBusy.load(); }));
    EXPECT_EQ(state.pressedCode, 0xF9);
}

TEST_F(ReaderThreadsTest, StopEndsAReaderBlockedInARead) {
    discover();
    reader.start();
    std::this_thread::sleep_for(5ms);
    const auto t0 = std::chrono::steady_clock::now();
    reader.stop();
    reader.stop(); // again: nothing left to do
    // Not a speed check: only that stop() returned instead of waiting for a report that never comes.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
}

// The window thread and the executor (next profile) may write at the same time while the reader runs:
// every report arrives whole, none is lost, and the flags end consistent.
class SettingsWriterThreadsTest : public ReaderThreadsTest {};

TEST_F(SettingsWriterThreadsTest, OverlappingFullWritesKeepEveryReportWhole) {
    startWithFactoryWrite();
    mouse.clearFeatureReports();
    constexpr int kWrites = 20;
    auto writes = [&] {
        for (int i = 0; i < kWrites; ++i)
            writer.WriteAllSettings();
    };
    std::thread window1(writes), executor(writes);
    for (int i = 0; i < 50; ++i) { // the user pressing away meanwhile
        mouse.press(6);
        mouse.release(6);
    }
    window1.join();
    executor.join();
    const auto log = mouse.featureReports();
    ASSERT_EQ(log.size(), 2u * kWrites * 10);
    std::size_t assignments = 0;
    for (const auto& report : log) {
        ASSERT_EQ(report.size(), platform::VirtualMouse::kFeatureReportByteLength);
        EXPECT_EQ(report[0], 7);
        EXPECT_TRUE(std::all_of(report.begin() + 4, report.end(), [](std::uint8_t b) { return b == 0; }));
        assignments += report[1] == 0x10;
    }
    EXPECT_EQ(assignments, 2u * kWrites * 7);
    EXPECT_EQ(state.promptButton, 6);
    EXPECT_EQ(mouse.firmware().buttonCode[6], 31);
}

} // namespace
} // namespace zeb
