// Rounds of the LED-preview thread: what the colour page's preview shows after each round and the pauses.

#include "core/app/led_preview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zeb {
namespace {

using namespace std::chrono_literals;

// "grey" or the level shown, after each of `rounds` rounds.
std::vector<std::string> shown(AnimationState& a, std::uint8_t mode, std::int32_t dpiLevel, std::int32_t& last,
                               int rounds) {
    std::vector<std::string> out;
    for (int i = 0; i < rounds; ++i) {
        // Each round sets a's dark flag and level from the mode and the current level, and it
        // updates last.
        ledPreviewRound(a, mode, dpiLevel, last);
        out.push_back(a.ledPreviewDark ? "grey" : std::to_string(a.ledPreviewLevel.load()));
    }
    return out;
}

TEST(LedPreviewTest, AnimatedModesAlternateGreyAndTheNextColour) {
    AnimationState a;
    std::int32_t last = 0;
    startLedPreview(a, 2, last);
    EXPECT_EQ(a.ledPreviewLevel, 2);
    // Mode 0 starting at level 2 alternates grey with the following level and wraps from 3 to 0.
    EXPECT_EQ(shown(a, 0, 2, last, 6), (std::vector<std::string>{"grey", "3", "grey", "0", "grey", "1"}));
    // These two extra rounds also advance the state. Mode 0 waits 1200 ms after repainting, and
    // mode 1 waits 800 ms.
    EXPECT_EQ(ledPreviewRound(a, 0, 2, last).afterRepaint, 1200ms);
    EXPECT_EQ(ledPreviewRound(a, 1, 2, last).afterRepaint, 800ms);
}

TEST(LedPreviewTest, SteadyAndOffFollowTheCurrentLevel) {
    AnimationState a;
    std::int32_t last = 0;
    startLedPreview(a, 0, last);
    EXPECT_EQ(shown(a, 2, 1, last, 2), (std::vector<std::string>{"1", "1"}));
    // Mode 3 shows grey, yet it still moves the level to the current 3.
    EXPECT_EQ(shown(a, 3, 3, last, 2), (std::vector<std::string>{"grey", "grey"}));
    EXPECT_EQ(a.ledPreviewLevel, 3);
}

TEST(LedPreviewTest, LevelChangeShowsItsColourAndHolds) {
    AnimationState a;
    std::int32_t last = 0;
    startLedPreview(a, 0, last);
    ledPreviewRound(a, 0, 0, last); // grey
    // The level moved from 0 to 3 after a grey round. The new colour shows at once and holds for
    // 2000 ms before the repaint.
    const LedPreviewPauses p = ledPreviewRound(a, 0, 3, last);
    EXPECT_FALSE(a.ledPreviewDark);
    EXPECT_EQ(a.ledPreviewLevel, 3);
    EXPECT_EQ(p.beforeRepaint, 2000ms);
    EXPECT_EQ(last, 3);
    // The level is unchanged, so there is no hold.
    EXPECT_EQ(ledPreviewRound(a, 0, 3, last).beforeRepaint, 0ms);
}

TEST(LedPreviewTest, LevelOutsideTheFourWrapsIntoThem) {
    AnimationState a;
    std::int32_t last = 0;
    startLedPreview(a, 77, last);
    // Even from 77, the colour shown after grey is one of the four levels, here 0.
    EXPECT_EQ(shown(a, 0, 77, last, 2), (std::vector<std::string>{"grey", "0"}));
}

} // namespace
} // namespace zeb
