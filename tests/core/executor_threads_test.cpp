// The executor thread with the reader thread on the virtual mouse: a press handed over and performed,
// macros stopped by a second press or by the release in hold mode, and ending the thread in the middle of
// a long pause. Runs under ThreadSanitizer in CI.

#include "core/device/reader_thread.h"
#include "core/settings/profile_numbers.h"
#include "platform/api/virtual_keys.h"
#include "support/executor_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

namespace zeb {
namespace {

using namespace std::chrono_literals;
using namespace test;
namespace vk = platform::vk;

template <typename Pred> bool eventually(Pred done) {
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Keys and buttons pressed by `events` and not released afterwards.
std::size_t stillHeld(const std::vector<SynthesizedEvent>& events) {
    std::map<std::pair<int, int>, bool> held;
    for (const SynthesizedEvent& e : events) {
        const auto id = e.kind == SynthesizedEvent::Kind::Key ? std::pair{0, int{e.stroke.virtualKey}}
                                                              : std::pair{1, static_cast<int>(e.button)};
        held[id] = e.down;
    }
    std::size_t n = 0;
    for (const auto& [id, down] : held)
        n += down ? 1 : 0;
    return n;
}

class ExecutorThreadsTest : public ExecutorFixture {
protected:
    // Button 6 gets `code`; the reader and the executor run, and the start handshake is done.
    void startWith(ButtonFunctionCode code, std::int32_t macroMode2 = 0) {
        assign(code, [&](ProfileSettings& p) { p.macroMode2 = macroMode2; });
        reader.start();
        executor.start();
        mouse.press(6); // answered with the confirmation
        ASSERT_TRUE(eventually([&] { return state.armed.load(); }));
        mouse.release(6);
    }
    void idle() {
        ASSERT_TRUE(eventually([&] { return !state.executorBusy && mouse.queuedInputReports() == 0; }));
    }
    void TearDown() override {
        reader.stop();
        executor.stop();
    }

    ReaderThread reader{state, link, window, priority};
};

TEST_F(ExecutorThreadsTest, PressIsHandedOverPerformedAndTheFlagsCleared) {
    startWith(31);
    mouse.press(6);
    ASSERT_TRUE(input.waitForEvents(4, 10s));
    mouse.release(6);
    idle();
    EXPECT_EVENTS(input.events(), (std::vector<SynthesizedEvent>{keyDown(vk::Control), keyDown('C', 0x2E),
                                                                 keyUp('C', 0x2E), keyUp(vk::Control)}));
    EXPECT_FALSE(state.stopRequest);

    // The next press is performed again.
    mouse.press(6);
    ASSERT_TRUE(input.waitForEvents(8, 10s));
    mouse.release(6);
    idle();
    EXPECT_EQ(input.size(), 8u);
}

TEST_F(ExecutorThreadsTest, SecondPressStopsARepeatingMacro) {
    setMacros({makeRecord(u"long", {{'Q', Down, 2}, {'Q', Up, 2}}, 1, 65535)});
    startWith(41);
    mouse.press(6);
    ASSERT_TRUE(input.waitForEvents(20, 10s));
    mouse.release(6); // a release does nothing in counting mode
    mouse.press(6);
    idle();
    const std::vector<SynthesizedEvent> events = input.events();
    EXPECT_LT(events.size(), 2u * 65535u);
    EXPECT_EQ(stillHeld(events), 0u);
    EXPECT_FALSE(state.stopRequest);
}

TEST_F(ExecutorThreadsTest, HoldModePlaysUntilTheButtonIsReleased) {
    setMacros({makeRecord(u"hold", {{vk::LShift, Down, 1}, {240, Down, 1}, {240, Up, 1}})});
    startWith(41, 1);
    mouse.press(6);
    ASSERT_TRUE(input.waitForEvents(30, 10s));
    mouse.press(6); // further presses are ignored in hold mode
    const std::size_t before = input.size();
    ASSERT_TRUE(input.waitForEvents(before + 10, 10s)) << "a press in hold mode stopped the macro";
    mouse.release(6);
    idle();
    const std::vector<SynthesizedEvent> events = input.events();
    EXPECT_EQ(stillHeld(events), 0u) << "Shift stays held";
    EXPECT_EQ(events.back().stroke.virtualKey, vk::LShift);
    EXPECT_FALSE(events.back().down);
}

TEST_F(ExecutorThreadsTest, StopEndsALongPauseAndReleasesWhatTheMacroHolds) {
    setMacros({makeRecord(u"wait", {{vk::RMenu, Down, 60000}, {'X', Down, 0}})});
    startWith(41);
    mouse.press(6);
    ASSERT_TRUE(input.waitForEvents(1, 10s));
    reader.stop();
    executor.stop(); // would wait a minute if the pause were not cut short
    EXPECT_EVENTS(input.events(),
                  (std::vector<SynthesizedEvent>{keyDown(vk::RMenu, 0x38, true), keyUp(vk::RMenu, 0x38, true)}));
    EXPECT_FALSE(state.executorBusy);
}

TEST_F(ExecutorThreadsTest, NextProfileOnTheExecutorWhileTheWindowThreadEdits) {
    // Every profile has the next-profile function on button 6. The executor's full write disarms the link
    // until the mouse confirms, so the button is pressed until the profile has moved on. Meanwhile the
    // window thread loads and edits the same settings; every value they share is atomic.
    for (char16_t n = u'1'; n <= u'5'; ++n)
        ini.writeString(std::u16string(u"Config") + n, u"K6", u"40", state.configPath);
    startWith(40);
    std::jthread window([&](std::stop_token stop) {
        for (std::int32_t i = 0; !stop.stop_requested(); ++i) {
            config.LoadProfile(state.configPath, 3, false);
            state.settings.dpiEnabled[1 + i % 4] = static_cast<std::uint8_t>(i % 2);
            std::this_thread::sleep_for(1ms);
        }
    });
    for (int i = 0; i < 3; ++i) {
        const std::int32_t before = state.currentProfile;
        ASSERT_TRUE(eventually([&] {
            mouse.press(6);
            mouse.release(6);
            std::this_thread::sleep_for(2ms);
            return state.currentProfile != before;
        }));
    }
    window.request_stop();
    window.join();
    EXPECT_GE(state.currentProfile, kFirstProfile);
    EXPECT_LE(state.currentProfile, kLastProfile);
}

} // namespace
} // namespace zeb
