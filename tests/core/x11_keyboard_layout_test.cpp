// Keys under the German and French layouts of a real X server (the display in DISPLAY; scripts/test runs
// these under Xvfb, and without a display they are skipped): what an ordinary X client types when the
// executor plays a macro or a key function, with the layout set before the driver starts or switched while
// it runs, and what a macro recorded through the keyboard grab plays back. The layout goes back to US after
// each test.

#include "platform/api/virtual_keys.h"
#include "platform/linux/x11_keyboard_grab.h"
#include "platform/linux/xtest_input_synthesizer.h"
#include "support/executor_fixture.h"
#include "support/x11_event_observer.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace zeb {
namespace {

using namespace std::chrono_literals;
using namespace test;
namespace vk = platform::vk;

bool setLayout(const std::string& layout) {
    return std::system(("setxkbmap " + layout).c_str()) == 0;
}

std::string names(const std::vector<unsigned long>& keysyms) {
    std::string s;
    for (const unsigned long k : keysyms) {
        const char* name = XKeysymToString(k);
        s += std::string(name ? name : "?") + " ";
    }
    return s;
}

class X11KeyboardLayoutTest : public ExecutorFixture {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display";
        ExecutorFixture::SetUp();
        ASSERT_TRUE(observer.open());
    }
    void TearDown() override {
        if (std::getenv("DISPLAY"))
            setLayout("us");
    }

    // Plays a macro of presses and releases of the codes through the executor and answers what the
    // observer's key presses type.
    std::vector<unsigned long> play(platform::XTestInputSynthesizer& xtest, const std::vector<std::uint8_t>& codes) {
        MacroRecord record;
        setMacroName(record, u"m");
        int k = 0;
        for (const std::uint8_t code : codes) {
            record.setEvent(k++, {code, Down, 1});
            record.setEvent(k++, {code, Up, 1});
        }
        record.eventCount = static_cast<std::uint8_t>(k);
        macros.slots[0] = record;
        macros.macroCount = 1;
        assign(41);
        ExecutorThread xExecutor{state, macros, link, config, writer, window, xtest, shell, priority};
        xExecutor.handlePress(0xF6);
        return typedKeys(codes.size());
    }
    std::vector<unsigned long> typedKeys(std::size_t presses) {
        std::vector<unsigned long> typed;
        for (const ObservedEvent& e : observer.take(presses * 2, 5s))
            if (e.type == KeyPress)
                typed.push_back(e.typed);
        return typed;
    }
    // The key function (Undo 34, Select all 33) as the client sees it: each press with what it types.
    std::vector<unsigned long> function(platform::XTestInputSynthesizer& xtest, ButtonFunctionCode code) {
        assign(code);
        ExecutorThread xExecutor{state, macros, link, config, writer, window, xtest, shell, priority};
        xExecutor.handlePress(0xF6);
        return typedKeys(2);
    }

    X11EventObserver observer;
};

// The table, as Windows types it on each layout.
const std::vector<std::uint8_t> kCodes = {'A', 'Q',      'W',      'Y',           'Z',         'M',
                                          '1', vk::Oem1, vk::Oem2, vk::OemPeriod, vk::OemPlus, vk::Oem7};
const std::vector<unsigned long> kGerman = {XK_a, XK_q,          XK_w,          XK_y,      XK_z,    XK_m,
                                            XK_1, XK_udiaeresis, XK_numbersign, XK_period, XK_plus, XK_adiaeresis};
const std::vector<unsigned long> kFrench = {XK_a,         XK_q,      XK_w,     XK_y,         XK_z,     XK_m,
                                            XK_ampersand, XK_dollar, XK_colon, XK_semicolon, XK_equal, XK_twosuperior};

TEST_F(X11KeyboardLayoutTest, MacroAndKeyFunctionsTypeWhatTheUsersKeysSay) {
    struct Case {
        const char* layout;
        const std::vector<unsigned long>& expected;
    };
    for (const Case& c : {Case{"de", kGerman}, Case{"fr", kFrench}}) {
        SCOPED_TRACE(c.layout);
        ASSERT_TRUE(setLayout(c.layout));
        platform::XTestInputSynthesizer xtest; // started under the layout
        const std::vector<unsigned long> typed = play(xtest, kCodes);
        EXPECT_EQ(typed, c.expected) << "typed    " << names(typed) << "\nexpected " << names(c.expected);
        EXPECT_EQ(function(xtest, 34), (std::vector<unsigned long>{XK_Control_L, XK_z})) << "Undo";
        EXPECT_EQ(function(xtest, 33), (std::vector<unsigned long>{XK_Control_L, XK_a})) << "Select all";
    }
}

TEST_F(X11KeyboardLayoutTest, ALayoutSwitchedWhileTheDriverRunsIsFollowed) {
    ASSERT_TRUE(setLayout("de"));
    platform::XTestInputSynthesizer xtest;
    EXPECT_EQ(play(xtest, kCodes), kGerman);
    ASSERT_TRUE(setLayout("fr"));
    const std::vector<unsigned long> typed = play(xtest, kCodes);
    EXPECT_EQ(typed, kFrench) << names(typed);
    ASSERT_NE(xtest.layout().table(), nullptr);
    EXPECT_EQ(xtest.layout().table()->name, "fr");
    // A second group, switched to by the user: the group in effect counts, not the first.
    ASSERT_TRUE(setLayout("de,fr"));
    EXPECT_EQ(play(xtest, {'Z', vk::Oem1}), (std::vector<unsigned long>{XK_z, XK_udiaeresis}));
    ASSERT_TRUE(XkbLockGroup(observer.display(), XkbUseCoreKbd, 1));
    XSync(observer.display(), False);
    EXPECT_EQ(play(xtest, {'Z', vk::Oem1}), (std::vector<unsigned long>{XK_z, XK_dollar}));
    XkbLockGroup(observer.display(), XkbUseCoreKbd, 0);
    XSync(observer.display(), False);
}

TEST_F(X11KeyboardLayoutTest, AMacroRecordedByTypingPlaysBackWhatWasTyped) {
    // The German user of the issue types z y ü ö ä ß + # - , . < on the keyboard (its keys by their
    // evdev codes: the places of y z [ ; ' - ] \ / , . and the ISO key on a US keyboard).
    ASSERT_TRUE(setLayout("de"));
    const unsigned keys[] = {21, 44, 26, 39, 40, 12, 27, 43, 53, 51, 52, 86};
    const std::vector<unsigned long> expected = {XK_z,          XK_y,      XK_udiaeresis, XK_odiaeresis,
                                                 XK_adiaeresis, XK_ssharp, XK_plus,       XK_numbersign,
                                                 XK_minus,      XK_comma,  XK_period,     XK_less};
    platform::X11KeyboardGrab grab;
    ASSERT_EQ(grab.start(), platform::GrabResult::Grabbed);
    Display* keyboard = XOpenDisplay(nullptr);
    ASSERT_NE(keyboard, nullptr);
    for (const unsigned key : keys) {
        XTestFakeKeyEvent(keyboard, key + 8, True, CurrentTime);
        XTestFakeKeyEvent(keyboard, key + 8, False, CurrentTime);
    }
    XSync(keyboard, False);
    XCloseDisplay(keyboard);
    std::vector<std::uint8_t> recorded;
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (recorded.size() < std::size(keys) && std::chrono::steady_clock::now() < until) {
        ASSERT_TRUE(grab.drain([&](const platform::GrabbedKey& k) {
            if (k.down)
                recorded.push_back(k.virtualKey);
        }));
        std::this_thread::sleep_for(5ms);
    }
    grab.stop();
    // The codes Windows records for these keys on its German layout.
    EXPECT_EQ(recorded, (std::vector<std::uint8_t>{'Z', 'Y', vk::Oem1, vk::Oem3, vk::Oem7, vk::Oem4, vk::OemPlus,
                                                   vk::Oem2, vk::OemMinus, vk::OemComma, vk::OemPeriod, vk::Oem102}));
    platform::XTestInputSynthesizer xtest;
    const std::vector<unsigned long> typed = play(xtest, recorded);
    EXPECT_EQ(typed, expected) << "typed    " << names(typed) << "\nexpected " << names(expected);
}

TEST_F(X11KeyboardLayoutTest, ACharacterNoKeyCarriesIsTypedOnASpareKeyThatIsEmptiedAtTheEnd) {
    ASSERT_TRUE(setLayout("de"));
    // The ü key gives [ plainly and ü only with Shift: the German table still fits, ü has no plain key.
    Display* d = observer.display();
    KeySym changed[] = {XK_bracketleft, XK_udiaeresis};
    XChangeKeyboardMapping(d, 26 + 8, 2, changed, 1);
    XSync(d, False);
    const auto keycodesOf = [&](unsigned long keysym) {
        std::vector<unsigned> keycodes;
        observer.take(1, 50ms); // reads the keymap as it is now
        int minKeycode = 0, maxKeycode = 0;
        XDisplayKeycodes(d, &minKeycode, &maxKeycode);
        for (int keycode = minKeycode; keycode <= maxKeycode; ++keycode)
            for (int level = 0; level < 2; ++level)
                if (XkbKeycodeToKeysym(d, static_cast<KeyCode>(keycode), 0, level) == keysym)
                    keycodes.push_back(static_cast<unsigned>(keycode));
        return keycodes;
    };
    {
        platform::XTestInputSynthesizer xtest;
        // Typed twice: the second time on the same spare key.
        const std::vector<unsigned long> typed = play(xtest, {vk::Oem1, 'Z', vk::Oem1});
        EXPECT_EQ(typed, (std::vector<unsigned long>{XK_udiaeresis, XK_z, XK_udiaeresis})) << names(typed);
        EXPECT_EQ(keycodesOf(XK_udiaeresis).size(), 2u) << "one spare key besides the Shift level of its own";
    }
    // Gone with the backend: ü is on the Shift level of its own key only.
    EXPECT_EQ(keycodesOf(XK_udiaeresis), (std::vector<unsigned>{26 + 8}));
}

} // namespace
} // namespace zeb
