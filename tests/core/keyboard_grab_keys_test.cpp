// What a keystroke of the grabbed X keyboard is recorded as: the virtual-key code of its keysym (sided
// modifiers, punctuation, keypad with and without NumLock), the position fallback for keysyms without a
// code, and the key message the recorder receives.

#include "core/macros/grabbed_key_message.h"
#include "platform/api/virtual_keys.h"
#include "platform/linux/x11_keyboard_grab.h"
#include "platform/linux/xtest_input_synthesizer.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

namespace zeb {
namespace {

namespace vk = platform::vk;
using platform::keysymToVirtualKey;
using platform::virtualKeyForKey;

constexpr unsigned long kNoSymbol = 0; // X's NoSymbol

TEST(KeysymToVirtualKeyTest, KeysymsGiveTheCodesTheMacroFilesStore) {
    struct Case {
        unsigned long keysym;
        std::uint8_t code;
    };
    const Case cases[] = {
        {XK_a, 'A'},
        {XK_z, 'Z'},
        {XK_Q, 'Q'},
        {XK_0, '0'},
        {XK_9, '9'},
        {XK_F1, vk::F1},
        {XK_F12, 123},
        {XK_F24, vk::F24},
        {XK_Shift_L, 160},
        {XK_Shift_R, 161},
        {XK_Control_L, 162},
        {XK_Control_R, 163},
        {XK_Alt_L, 164},
        {XK_Alt_R, 165},
        {XK_ISO_Level3_Shift, 165},
        {XK_semicolon, 186},
        {XK_equal, 187},
        {XK_comma, 188},
        {XK_minus, 189},
        {XK_period, 190},
        {XK_slash, 191},
        {XK_grave, 192},
        {XK_bracketleft, 219},
        {XK_backslash, 220},
        {XK_bracketright, 221},
        {XK_apostrophe, 222},
        {XK_Return, 13},
        {XK_KP_Enter, 13},
        {XK_Escape, 27},
        {XK_space, 32},
        {XK_BackSpace, 8},
        {XK_Tab, 9},
        {XK_Print, 44},
        {XK_Pause, 19},
        {XK_Super_L, 91},
        {XK_Super_R, 92},
        {XK_Menu, 93},
        {XK_KP_0, 96},
        {XK_KP_9, 105},
        {XK_KP_Divide, 111},
        {XK_KP_End, vk::End}, // the keypad with NumLock off
        {XK_KP_Begin, vk::Clear},
        {XK_KP_Delete, vk::Delete},
        {XK_Num_Lock, 144},
        {XF86XK_AudioMute, 0xAD},
        {XK_adiaeresis, 0},
        {XK_Cyrillic_ef, 0},
        {kNoSymbol, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keysymToVirtualKey(c.keysym), c.code) << "keysym 0x" << std::hex << c.keysym;
}

TEST(KeysymToVirtualKeyTest, EveryKeyTheBackendPlaysIsRecordedAsItself) {
    // A recorded macro plays back the keys that were pressed: the two mappings agree on every code the
    // player knows (the generic modifiers are recorded as their left-hand keys).
    for (int code = 1; code < 256; ++code) {
        const auto v = static_cast<std::uint8_t>(code);
        const unsigned long keysym = platform::virtualKeyToKeysym(v, false);
        if (keysym == kNoSymbol)
            continue;
        const std::uint8_t recorded = keysymToVirtualKey(keysym);
        std::uint8_t expected = v;
        if (v == vk::Shift)
            expected = vk::LShift;
        else if (v == vk::Control)
            expected = vk::LControl;
        else if (v == vk::Menu)
            expected = vk::LMenu;
        EXPECT_EQ(recorded, expected) << "virtual key " << code;
    }
}

TEST(KeysymToVirtualKeyTest, KeysWithoutACodeAreNamedByTheirPlace) {
    struct Case {
        unsigned long keysym;
        unsigned keycode; // evdev: kernel key number + 8
        std::uint8_t code;
    };
    const Case cases[] = {
        {XK_Cyrillic_ef, 38, 'A'},          // KEY_A
        {XK_Cyrillic_ya, 52, 'Z'},          // KEY_Z
        {XK_adiaeresis, 48, vk::Oem7},      // KEY_APOSTROPHE
        {XK_ssharp, 20, vk::OemMinus},      // KEY_MINUS
        {XK_dead_circumflex, 49, vk::Oem3}, // KEY_GRAVE
        {XK_ampersand, 10, '1'},            // KEY_1 of a French layout
        {XK_a, 24, 'A'},                    // a keysym with a code wins over the place (AZERTY's A is on KEY_Q)
        {kNoSymbol, 94, vk::Oem102},        // KEY_102ND
        {kNoSymbol, 9, 0},                  // Escape's place: not a layout key
        {kNoSymbol, 200, 0},                // beyond the main block
        {kNoSymbol, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(virtualKeyForKey(c.keysym, c.keycode), c.code) << "keycode " << c.keycode;
}

TEST(KeysymToVirtualKeyTest, GrabbedKeysBecomeTheHookMessages) {
    struct Case {
        platform::GrabbedKey key;
        KeyMessage message;
    };
    const Case cases[] = {
        {{'A', true, false}, {kKeyDownMessage, 'A'}},
        {{'A', false, false}, {kKeyUpMessage, 'A'}},
        {{164, true, true}, {kSysKeyDownMessage, 164}}, // Alt's own press
        {{115, true, true}, {kSysKeyDownMessage, 115}}, // F4 with Alt held
        {{115, false, true}, {kSysKeyUpMessage, 115}},
        {{164, false, false}, {kKeyUpMessage, 164}},   // the last Alt released
        {{165, false, true}, {kSysKeyUpMessage, 165}}, // right Alt released, left still held
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyMessageFor(c.key), c.message) << int(c.key.virtualKey) << " down " << c.key.down;
}

} // namespace
} // namespace zeb
