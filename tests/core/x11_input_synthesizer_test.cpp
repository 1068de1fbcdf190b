// The XTEST backend on the display in DISPLAY (scripts/test runs these under Xvfb; without a display they
// are skipped): what an ordinary X client receives when the executor plays a key combination and a macro.

#include "platform/api/virtual_keys.h"
#include "platform/linux/xtest_input_synthesizer.h"
#include "support/executor_fixture.h"
#include "support/x11_event_observer.h"

#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace zeb {
namespace {

using namespace std::chrono_literals;
using namespace test;
namespace vk = platform::vk;

// Fixture that sends input through the XTEST backend on the real display and reads it back with a
// separate X client. It skips every test when DISPLAY is unset.
class X11InputSynthesizerTest : public ExecutorFixture {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display";
        // The base setup runs only after the display check, so a skipped test never builds the
        // executor's collaborators.
        ExecutorFixture::SetUp();
        // Both connections must be open before any event is played; otherwise take() would just
        // time out and report a misleading mismatch.
        ASSERT_TRUE(observer.open());
        ASSERT_TRUE(xtest.open());
    }

    X11EventObserver observer;
    platform::XTestInputSynthesizer xtest;
    // Declared after observer and xtest, so it is constructed after them and can take xtest as its
    // synthesizer.
    ExecutorThread xExecutor{state, macros, link, config, writer, window, xtest, shell, priority};
};

// On failure, prints both event sequences through describe() so a wrong order or keysym can be
// read directly.
#define EXPECT_OBSERVED(actual, expected)                                                                              \
    EXPECT_EQ(actual, expected) << "got      " << describe(actual) << "\nexpected " << describe(expected)

TEST_F(X11InputSynthesizerTest, KeyCombinationArrivesAsModifierAndKey) {
    // Function code 31, triggered by pressing button code 0xF6, must arrive as Ctrl+C: the
    // modifier goes down first and comes up last.
    assign(31);
    xExecutor.handlePress(0xF6);
    // Waits up to 2s for exactly the four events of one combination. Any extra events would end up
    // in the next take().
    const std::vector<ObservedEvent> ctrlC = observer.take(4, 2s);
    EXPECT_OBSERVED(ctrlC, (std::vector<ObservedEvent>{keyPress(XK_Control_L), keyPress(XK_c), keyRelease(XK_c),
                                                       keyRelease(XK_Control_L)}));
    assign(35);
    xExecutor.handlePress(0xF6);
    const std::vector<ObservedEvent> altF4 = observer.take(4, 2s);
    EXPECT_OBSERVED(altF4, (std::vector<ObservedEvent>{keyPress(XK_Alt_L), keyPress(XK_F4), keyRelease(XK_F4),
                                                       keyRelease(XK_Alt_L)}));
}

// Mouse codes 240, 241 and 242 arrive as X buttons 1, 3 and 2, in that order. The left Shift is
// pressed but never released, so the executor must send its release when the macro ends.
TEST_F(X11InputSynthesizerTest, MacroArrivesAsItsKeysAndButtons) {
    setMacros({makeRecord(u"m", {
                                    {'A', Down, 1},
                                    {'A', Up, 1},
                                    {vk::RShift, Down, 1},
                                    {'7', Down, 1},
                                    {'7', Up, 1},
                                    {vk::RShift, Up, 1},
                                    {240, Down, 1},
                                    {240, Up, 1},
                                    {241, Down, 1},
                                    {241, Up, 1},
                                    {242, Down, 1},
                                    {242, Up, 1},
                                    {vk::RControl, Down, 1},
                                    {vk::RControl, Up, 1},
                                    {vk::LMenu, Down, 1},
                                    {vk::LMenu, Up, 1},
                                    {vk::Left, Down, 1},
                                    {vk::Left, Up, 1},
                                    {vk::Divide, Down, 1},
                                    {vk::Divide, Up, 1},
                                    {vk::Oem1, Down, 1},
                                    {vk::Oem1, Up, 1},
                                    {vk::F1 + 11, Down, 1}, // F12
                                    {vk::F1 + 11, Up, 1},
                                    {vk::LShift, Down, 1}, // left held: released when the macro ends
                                })});
    assign(41);
    xExecutor.handlePress(0xF6);
    const std::vector<ObservedEvent> expected = {
        keyPress(XK_a),         keyRelease(XK_a),         keyPress(XK_Shift_R),   keyPress(XK_7),
        keyRelease(XK_7),       keyRelease(XK_Shift_R),   buttonPress(1),         buttonRelease(1),
        buttonPress(3),         buttonRelease(3),         buttonPress(2),         buttonRelease(2),
        keyPress(XK_Control_R), keyRelease(XK_Control_R), keyPress(XK_Alt_L),     keyRelease(XK_Alt_L),
        keyPress(XK_Left),      keyRelease(XK_Left),      keyPress(XK_KP_Divide), keyRelease(XK_KP_Divide),
        keyPress(XK_semicolon), keyRelease(XK_semicolon), keyPress(XK_F12),       keyRelease(XK_F12),
        keyPress(XK_Shift_L),   keyRelease(XK_Shift_L),
    };
    // Takes all 26 expected events, including the trailing Shift_L release, within 5s.
    const std::vector<ObservedEvent> observed = observer.take(expected.size(), 5s);
    EXPECT_OBSERVED(observed, expected);
    // A short 100ms wait afterwards catches anything sent past the macro, such as a second
    // release.
    EXPECT_TRUE(observer.take(1, 100ms).empty()) << "more than the macro arrived";
}

// keycodeFor must pick a keycode whose keymap entry holds the expected keysym. The extended flag
// picks between variants: Return maps to KP_Enter when extended, and Control maps to Control_R.
TEST_F(X11InputSynthesizerTest, KeysMapToTheKeycodesOfTheirKeysyms) {
    struct Case {
        std::uint8_t vk;
        bool extended;
        unsigned long keysym;
    };
    const Case cases[] = {
        {vk::LShift, false, XK_Shift_L},
        {vk::RShift, false, XK_Shift_R},
        {vk::LControl, false, XK_Control_L},
        {vk::RControl, true, XK_Control_R},
        {vk::LMenu, false, XK_Alt_L},
        {vk::RMenu, true, XK_Alt_R},
        {vk::Control, true, XK_Control_R},
        {vk::Menu, false, XK_Alt_L},
        {vk::Return, true, XK_KP_Enter},
        {vk::Return, false, XK_Return},
        {vk::LWin, true, XK_Super_L},
        {vk::Apps, true, XK_Menu},
        {vk::Snapshot, true, XK_Print},
        {vk::Numpad0 + 5, false, XK_KP_5},
        {vk::VolumeMute, false, XF86XK_AudioMute},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.vk));
        const std::optional<unsigned> keycode = xtest.keycodeFor(c.vk, c.extended);
        ASSERT_TRUE(keycode.has_value());
        bool carries = false;
        // Searches levels 0–3 of group 0, because the keysym may sit on a shifted level of its
        // keycode rather than the base one.
        for (int level = 0; level < 4; ++level)
            carries |= XkbKeycodeToKeysym(observer.display(), static_cast<KeyCode>(*keycode), 0, level) == c.keysym;
        EXPECT_TRUE(carries) << XKeysymToString(c.keysym);
    }
}

TEST_F(X11InputSynthesizerTest, KeysWithoutAKeyAreRefusedAndSendNothing) {
    // None of these codes has a keycode. 0xF0 is played as a mouse button by the macro test, but
    // as a key it is refused.
    for (std::uint8_t code : {0x00, 0x07, 0x0A, 0xFF, 0xF0}) {
        EXPECT_FALSE(xtest.key({code, 0, false}, true)) << int{code};
        EXPECT_FALSE(xtest.keycodeFor(code, false).has_value());
    }
    // The refused calls must not leak any event to the observer.
    EXPECT_TRUE(observer.take(1, 100ms).empty());
}

// Uses no fixture, so it runs even without DISPLAY. The display name points at a server that is
// not running.
TEST(X11InputSynthesizerNoDisplayTest, MissingDisplayRefusesEverythingQuietly) {
    platform::XTestInputSynthesizer xtest(":4242"); // no server there
    EXPECT_FALSE(xtest.open());
    // After a failed open, key and button calls return false instead of sending anything.
    EXPECT_FALSE(xtest.key({'A', 0x1E, false}, true));
    EXPECT_FALSE(xtest.mouseButton(platform::MouseButton::Left, true));
}

} // namespace
} // namespace zeb
