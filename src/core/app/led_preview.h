#pragma once

// One round of the LED-preview thread, which animates the colour page's preview of the lighting mode the
// mouse was last given: steady (mode 2) shows the colour of the current DPI level, off (mode 3) shows the
// light off, and the animated modes alternate between the light off and the next level's colour. A change
// of the DPI level shows that level's colour at once and holds it for a longer pause.
//
// The thread loop (on its own thread while the colour page is shown) is: first round with
// startLedPreview, then ledPreviewRound, invalidate the main window, wait; the returned pauses say how long.

#include "core/app/animation_state.h"

#include <chrono>
#include <cstdint>

namespace zeb {

struct LedPreviewPauses {
    std::chrono::milliseconds beforeRepaint{0}; // after an extra repaint for a level change; 0 for none
    std::chrono::milliseconds afterRepaint{0};
};

// Called once as the thread starts: shows the current level and remembers it.
void startLedPreview(AnimationState& animation, std::int32_t dpiLevel, std::int32_t& lastSeenLevel);

// One round for the applied lighting mode and the current DPI level.
LedPreviewPauses ledPreviewRound(AnimationState& animation, std::uint8_t appliedLedMode, std::int32_t dpiLevel,
                                 std::int32_t& lastSeenLevel);

} // namespace zeb
