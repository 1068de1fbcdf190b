#include "core/app/animation_threads.h"

#include "core/app/led_preview.h"

namespace zeb {

bool SteadyAnimationClock::wait(std::chrono::milliseconds duration, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    // Waits out the time unless a stop is requested; true when the full time has passed.
    return !wake_.wait_for(lock, stop, duration, [] { return false; }) && !stop.stop_requested();
}

AnimationThreads::~AnimationThreads() {
    stop();
}

void AnimationThreads::stop() {
    std::scoped_lock lock(startMutex_);
    for (std::jthread* thread : {&promptBlinkThread_, &ledPreviewThread_}) {
        thread->request_stop();
        // Stopped from this very thread only as the process ends from inside it (see ReaderThread::stop).
        if (thread->get_id() == std::this_thread::get_id())
            thread->detach();
        *thread = {}; // joins
    }
}

void AnimationThreads::startPromptBlink() {
    std::scoped_lock lock(startMutex_);
    if (animation_.promptBlinkRunning.exchange(true))
        return;
    // A thread that has ended (its guard is clear) is joined before its object is replaced.
    promptBlinkThread_ = std::jthread([this](std::stop_token stop) { promptBlink(stop); });
}

void AnimationThreads::startLedPreview() {
    std::scoped_lock lock(startMutex_);
    if (animation_.ledPreviewRunning.exchange(true))
        return;
    ledPreviewThread_ = std::jthread([this](std::stop_token stop) { ledPreview(stop); });
}

void AnimationThreads::promptBlink(std::stop_token stop) {
    const auto wanted = [this] { return app_.currentPage == SkinPage::Main && !app_.armed && app_.windowShown; };
    do {
        bool waited = true;
        while (waited && wanted()) {
            // A round ends early only when the window goes off the screen.
            for (int flip = 0; flip < kPromptBlinkFlipsPerRound && waited && app_.windowShown; ++flip) {
                app_.promptBlinkOn = !app_.promptBlinkOn;
                window_.invalidatePromptBlink();
                waited = clock_.wait(kPromptBlinkPeriod, stop);
            }
        }
        app_.promptBlinkOn = true;
        animation_.promptBlinkRunning = false;
        // A start that came while this thread was ending found the guard still set and left the blink to
        // it: take the blink up again rather than leave the prompt still.
    } while (!stop.stop_requested() && wanted() && !animation_.promptBlinkRunning.exchange(true));
}

void AnimationThreads::ledPreview(std::stop_token stop) {
    const auto wanted = [this] { return app_.currentPage == SkinPage::Color && app_.windowShown; };
    do {
        std::int32_t lastSeenLevel = 0;
        zeb::startLedPreview(animation_, app_.settings.dpiLevel, lastSeenLevel);
        bool waited = true;
        while (waited && wanted()) {
            const LedPreviewPauses pauses =
                ledPreviewRound(animation_, app_.appliedLedMode, app_.settings.dpiLevel, lastSeenLevel);
            if (pauses.beforeRepaint.count() > 0) {
                window_.invalidateMainWindow();
                waited = clock_.wait(pauses.beforeRepaint, stop);
            }
            window_.invalidateMainWindow();
            waited = waited && clock_.wait(pauses.afterRepaint, stop);
        }
        animation_.ledPreviewRunning = false;
        // As for the blink: a start that found this thread ending is taken up here.
    } while (!stop.stop_requested() && wanted() && !animation_.ledPreviewRunning.exchange(true));
}

} // namespace zeb
