#pragma once

// The fields of the two window-animation threads, kept beside AppState. The prompt-blink thread runs while
// the main page is shown and the link is not armed; the LED-preview thread runs while the colour page is
// shown. Each thread writes its fields from its own thread and the window thread reads them when it
// paints, so every field is atomic.

#include <atomic>
#include <cstdint>

namespace zeb {

struct AnimationState {
    // Set by whoever starts the thread (when it was clear), cleared by the thread as it ends; a set guard
    // means the running thread serves the page that has just been shown again.
    std::atomic<bool> promptBlinkRunning{false};
    std::atomic<bool> ledPreviewRunning{false};

    // Written by the LED-preview thread: the preview shows the light off, or the colour of DPI level
    // ledPreviewLevel (0..3: blue, pink, red, purple).
    std::atomic<bool> ledPreviewDark{false};
    std::atomic<std::int32_t> ledPreviewLevel{0};
};

} // namespace zeb
