#pragma once

// The two window-animation threads. The prompt-blink thread makes the button number of the start prompt
// blink (every 500 ms) while the main page is on the screen and the link is not armed; the LED-preview
// thread animates the colour page's preview while that page is shown. Each ends by itself when its page
// is left or the window goes off the screen (hidden or minimised), or when its job is done, and is
// started again when needed; a start while one runs does nothing (the guards of AnimationState). They only change
// AnimationState/AppState fields and request repaints; painting stays on the window thread.
//
// Destroying the object stops a running thread at its next wait and joins it, so the program ends
// cleanly.

#include "core/app/animation_state.h"
#include "core/app/sinks.h"
#include "core/settings/app_state.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zeb {

// How the threads wait; tests replace it so that no test sleeps. Returns false when the wait ended
// because the thread is to stop.
class AnimationClock {
public:
    virtual ~AnimationClock() = default;
    virtual bool wait(std::chrono::milliseconds duration, std::stop_token stop) = 0;
};

class SteadyAnimationClock : public AnimationClock {
public:
    bool wait(std::chrono::milliseconds duration, std::stop_token stop) override;

private:
    std::mutex mutex_;
    std::condition_variable_any wake_;
};

inline constexpr std::chrono::milliseconds kPromptBlinkPeriod{500};
inline constexpr int kPromptBlinkFlipsPerRound = 6;

class AnimationThreads : public PromptBlinkSink {
public:
    AnimationThreads(AppState& app, AnimationState& animation, WindowSink& window, AnimationClock& clock)
        : app_(app), animation_(animation), window_(window), clock_(clock) {}
    ~AnimationThreads() override;
    AnimationThreads(const AnimationThreads&) = delete;
    AnimationThreads& operator=(const AnimationThreads&) = delete;

    // Unless running already. Any thread.
    void startPromptBlink() override;
    // Unless running already. Window thread (entering the colour page).
    void startLedPreview();
    // Stops a running thread at its next wait and joins it. Window thread.
    void stop();

private:
    void promptBlink(std::stop_token stop);
    void ledPreview(std::stop_token stop);

    AppState& app_;
    AnimationState& animation_;
    WindowSink& window_;
    AnimationClock& clock_;
    std::mutex startMutex_; // serialises starts, which replace the thread objects
    std::jthread promptBlinkThread_;
    std::jthread ledPreviewThread_;
};

} // namespace zeb
