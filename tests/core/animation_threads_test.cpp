// The two window-animation threads, on a clock that does not sleep: how many times the prompt blinks and
// when it stops, what the lighting preview shows and how long it waits, the start guards, and a clean
// stop when the program ends.

#include "core/app/animation_threads.h"
#include "support/recording_sinks.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace zeb {
namespace {

using namespace std::chrono_literals;

// Returns at once; records each wait and runs `onWait` with the number of waits so far.
class FakeClock : public AnimationClock {
public:
    bool wait(std::chrono::milliseconds duration, std::stop_token stop) override {
        std::scoped_lock lock(mutex);
        waits.push_back(duration);
        if (onWait)
            onWait(static_cast<int>(waits.size()));
        return !stop.stop_requested();
    }
    std::vector<std::chrono::milliseconds> recorded() {
        std::scoped_lock lock(mutex);
        return waits;
    }
    std::mutex mutex;
    std::vector<std::chrono::milliseconds> waits;
    std::function<void(int)> onWait;
};

// Waits (a bounded while) for a thread of the object under test to clear its guard.
bool ended(const std::atomic<bool>& running) {
    for (int i = 0; i < 5000 && running; ++i)
        std::this_thread::sleep_for(1ms);
    return !running;
}

class AnimationThreadsThreads : public ::testing::Test {
protected:
    AppState app;
    AnimationState animation;
    test::RecordingWindowSink window;
    FakeClock clock;
};

TEST_F(AnimationThreadsThreads, PromptBlinksInRoundsOfSixUntilArmed) {
    app.armed = false;
    app.promptBlinkOn = true;
    clock.onWait = [&](int n) {
        if (n == 8)
            app.armed = true; // the mouse confirms during the second round, which still ends
    };
    AnimationThreads threads(app, animation, window, clock);
    threads.startPromptBlink();
    ASSERT_TRUE(ended(animation.promptBlinkRunning));
    EXPECT_EQ(clock.recorded(), std::vector<std::chrono::milliseconds>(12, 500ms));
    EXPECT_EQ(window.invalidations, 12);
    EXPECT_TRUE(app.promptBlinkOn); // left on for the next prompt
}

TEST_F(AnimationThreadsThreads, PromptStopsAfterItsRoundWhenTheMainPageIsLeft) {
    app.armed = false;
    clock.onWait = [&](int n) {
        if (n == 3)
            app.currentPage = SkinPage::Advanced;
    };
    AnimationThreads threads(app, animation, window, clock);
    threads.startPromptBlink();
    ASSERT_TRUE(ended(animation.promptBlinkRunning));
    EXPECT_EQ(clock.recorded().size(), 6u);
}

TEST_F(AnimationThreadsThreads, PromptStopsAtOnceWhenTheWindowLeavesTheScreen) {
    // Hidden to the notification area or minimised: nothing to see, so no more wake-ups, not even to end
    // the round. Nothing blinks while the window is off the screen.
    app.armed = false;
    clock.onWait = [&](int n) {
        if (n == 3)
            app.windowShown = false;
    };
    AnimationThreads threads(app, animation, window, clock);
    threads.startPromptBlink();
    ASSERT_TRUE(ended(animation.promptBlinkRunning));
    EXPECT_EQ(clock.recorded().size(), 3u);
    EXPECT_EQ(window.invalidations, 3);
    EXPECT_TRUE(app.promptBlinkOn); // shown steady when the window comes back

    threads.startPromptBlink();
    ASSERT_TRUE(ended(animation.promptBlinkRunning));
    EXPECT_EQ(clock.recorded().size(), 3u);
}

TEST_F(AnimationThreadsThreads, NothingBlinksWhenArmedOrAlreadyRunning) {
    app.armed = true;
    app.promptBlinkOn = false;
    AnimationThreads threads(app, animation, window, clock);
    threads.startPromptBlink();
    ASSERT_TRUE(ended(animation.promptBlinkRunning));
    EXPECT_TRUE(clock.recorded().empty());
    EXPECT_TRUE(app.promptBlinkOn);

    app.armed = false;
    animation.promptBlinkRunning = true; // a running thread serves the page
    threads.startPromptBlink();
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(clock.recorded().empty());
    animation.promptBlinkRunning = false;
}

TEST_F(AnimationThreadsThreads, LightingPreviewAlternatesAndHoldsALevelChange) {
    app.currentPage = SkinPage::Color;
    app.appliedLedMode = 1;
    app.settings.dpiLevel = 1;
    std::vector<std::pair<bool, int>> shown;
    clock.onWait = [&](int n) {
        shown.emplace_back(animation.ledPreviewDark, animation.ledPreviewLevel);
        if (n == 3)
            app.settings.dpiLevel = 3; // a DPI button is pressed
        if (n == 6)
            app.currentPage = SkinPage::Main;
    };
    AnimationThreads threads(app, animation, window, clock);
    threads.startLedPreview();
    ASSERT_TRUE(ended(animation.ledPreviewRunning));
    EXPECT_EQ(clock.recorded(), (std::vector<std::chrono::milliseconds>{800ms, 800ms, 800ms, 2000ms, 800ms, 800ms}));
    EXPECT_EQ(shown,
              (std::vector<std::pair<bool, int>>{{true, 2}, {false, 2}, {true, 3}, {false, 3}, {false, 3}, {true, 0}}));
}

TEST_F(AnimationThreadsThreads, LightingPreviewStopsWhenTheWindowLeavesTheScreen) {
    app.currentPage = SkinPage::Color;
    clock.onWait = [&](int n) {
        if (n == 2)
            app.windowShown = false;
    };
    AnimationThreads threads(app, animation, window, clock);
    threads.startLedPreview();
    ASSERT_TRUE(ended(animation.ledPreviewRunning));
    EXPECT_EQ(clock.recorded().size(), 2u);
    threads.startLedPreview(); // the window is still off the screen
    ASSERT_TRUE(ended(animation.ledPreviewRunning));
    EXPECT_EQ(clock.recorded().size(), 2u);
}

TEST_F(AnimationThreadsThreads, EndingTheProgramStopsARunningThread) {
    SteadyAnimationClock steady;
    app.armed = false;
    {
        AnimationThreads threads(app, animation, window, steady);
        threads.startPromptBlink();
        threads.startLedPreview(); // the colour page is not shown: ends by itself
        EXPECT_TRUE(animation.promptBlinkRunning);
    } // stops and joins the blink thread in the middle of its 500 ms wait
    EXPECT_FALSE(animation.promptBlinkRunning);
    EXPECT_FALSE(animation.ledPreviewRunning);
}

} // namespace
} // namespace zeb
