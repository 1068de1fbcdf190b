/*
 * Advances the colour page's LED preview by one step for each call. The step depends on the
 * lighting mode last applied and on the current DPI level. It writes the shown level and the dark
 * flag into the shared AnimationState and returns how long the preview thread waits around its
 * repaint.
 */
#include "core/app/led_preview.h"

namespace zeb {

namespace {

constexpr std::uint8_t kSteadyMode = 2;
constexpr std::uint8_t kOffMode = 3;
constexpr std::uint8_t kFastMode = 1;
// Used as beforeRepaint only on a level change; every other round leaves it at 0.
constexpr std::chrono::milliseconds kLevelChangeHold{2000};
constexpr std::chrono::milliseconds kFastStep{800};
constexpr std::chrono::milliseconds kSlowStep{1200};

} // namespace

void startLedPreview(AnimationState& animation, std::int32_t dpiLevel, std::int32_t& lastSeenLevel) {
    animation.ledPreviewLevel = dpiLevel;
    lastSeenLevel = dpiLevel;
}

LedPreviewPauses ledPreviewRound(AnimationState& animation, std::uint8_t appliedLedMode, std::int32_t dpiLevel,
                                 std::int32_t& lastSeenLevel) {
    LedPreviewPauses pauses;
    if (appliedLedMode == kOffMode) {
        animation.ledPreviewDark = true;
        animation.ledPreviewLevel = dpiLevel;
    } else if (appliedLedMode == kSteadyMode) {
        animation.ledPreviewDark = false;
        animation.ledPreviewLevel = dpiLevel;
    } else if (dpiLevel != lastSeenLevel) {
        animation.ledPreviewLevel = dpiLevel;
        animation.ledPreviewDark = false;
        lastSeenLevel = dpiLevel;
        pauses.beforeRepaint = kLevelChangeHold;
    } else if (animation.ledPreviewDark) {
        animation.ledPreviewDark = false;
    } else {
        animation.ledPreviewDark = true;
        // A level outside 0..3 (hand-edited) wraps into them like the others.
        const std::int32_t level = animation.ledPreviewLevel;
        // For example, 2 becomes 3, 3 becomes 0, and -1 or 7 become 0.
        animation.ledPreviewLevel = level >= 0 && level < 3 ? level + 1 : 0;
    }
    // Mode 1 steps every 800 ms; every other mode, steady and off included, steps every 1200 ms.
    pauses.afterRepaint = appliedLedMode == kFastMode ? kFastStep : kSlowStep;
    return pauses;
}

} // namespace zeb
