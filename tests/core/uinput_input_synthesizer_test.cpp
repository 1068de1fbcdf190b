// The uinput backend's key table and its refusals. The events on a real uinput device are checked in the
// virtual machine (tests/vm), as this machine's kernel has no uinput.

#include "core/actions/executor_thread.h"
#include "core/macros/key_names.h"
#include "platform/api/virtual_keys.h"
#include "platform/linux/uinput_input_synthesizer.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zeb::platform {
namespace {

// Every key a macro can hold: the letters, the digits and the named keys, without the mouse buttons.
std::vector<std::uint8_t> macroKeys() {
    std::vector<std::uint8_t> keys;
    for (int k = 'A'; k <= 'Z'; ++k)
        keys.push_back(static_cast<std::uint8_t>(k));
    for (int k = '0'; k <= '9'; ++k)
        keys.push_back(static_cast<std::uint8_t>(k));
    for (const KeyNameEntry& entry : KeyNameTable)
        if (entry.key < 240)
            keys.push_back(entry.key);
    return keys;
}

TEST(UinputKeyTableTest, EveryMacroKeyWithALinuxKeyIsSentAndNoTwoKeysCollide) {
    // Windows keys of East Asian input methods and the old Execute key have no evdev code.
    const std::set<std::uint8_t> withoutLinuxKey{0x17, 0x18, 0x1E, 0x1F, 0x2B};
    std::map<std::uint16_t, std::set<std::uint8_t>> keysOfCode;
    for (std::uint8_t key : macroKeys()) {
        // The executor sends a macro key as macroKeyStroke makes it: the extended mark included.
        const KeyStroke stroke = macroKeyStroke(key);
        const std::uint16_t code = virtualKeyToEvdevKey(stroke.virtualKey, stroke.extended);
        if (withoutLinuxKey.count(key)) {
            EXPECT_EQ(code, 0) << "key " << int(key);
            continue;
        }
        EXPECT_NE(code, 0) << "key " << int(key) << " has no evdev code";
        EXPECT_LE(code, KEY_MAX);
        keysOfCode[code].insert(key);
    }
    // Only the generic modifiers share their key with the left-hand one.
    const std::map<std::uint16_t, std::set<std::uint8_t>> shared{
        {KEY_LEFTSHIFT, {vk::Shift, vk::LShift}},
        {KEY_LEFTCTRL, {vk::Control, vk::LControl}},
        {KEY_LEFTALT, {vk::Menu, vk::LMenu}},
    };
    for (const auto& [code, keys] : keysOfCode)
        if (keys.size() > 1) {
            const auto it = shared.find(code);
            EXPECT_TRUE(it != shared.end() && it->second == keys)
                << "evdev code " << code << " is sent for " << keys.size() << " different keys";
        }
}

TEST(UinputKeyTableTest, SidesExtendedKeysAndKeyboardRows) {
    struct Case {
        std::uint8_t key;
        bool extended;
        std::uint16_t code;
    };
    const Case cases[] = {
        {vk::Control, false, KEY_LEFTCTRL},
        {vk::Control, true, KEY_RIGHTCTRL},
        {vk::Menu, false, KEY_LEFTALT},
        {vk::Menu, true, KEY_RIGHTALT},
        {vk::Return, false, KEY_ENTER},
        {vk::Return, true, KEY_KPENTER},
        {vk::RShift, true, KEY_RIGHTSHIFT},
        {vk::RControl, false, KEY_RIGHTCTRL},
        {vk::RMenu, false, KEY_RIGHTALT},
        {vk::LWin, true, KEY_LEFTMETA},
        {vk::RWin, false, KEY_RIGHTMETA},
        {vk::Apps, true, KEY_COMPOSE},
        {'A', false, KEY_A},
        {'Q', false, KEY_Q},
        {'M', false, KEY_M},
        {'0', false, KEY_0},
        {'1', false, KEY_1},
        {vk::F1 + 9, false, KEY_F10},
        {vk::F1 + 10, false, KEY_F11},
        {vk::F1 + 12, false, KEY_F13},
        {vk::F24, false, KEY_F24},
        {vk::Numpad0, false, KEY_KP0},
        {vk::Numpad0 + 7, false, KEY_KP7},
        {vk::Divide, true, KEY_KPSLASH},
        {vk::Snapshot, true, KEY_SYSRQ},
        {vk::Pause, false, KEY_PAUSE},
        {vk::Prior, true, KEY_PAGEUP},
        {vk::Oem1, false, KEY_SEMICOLON},
        {vk::Oem3, false, KEY_GRAVE},
        {vk::Oem7, false, KEY_APOSTROPHE},
        {vk::VolumeMute, false, KEY_MUTE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(virtualKeyToEvdevKey(c.key, c.extended), c.code) << "key " << int(c.key) << " ext " << c.extended;
    EXPECT_EQ(mouseButtonToEvdev(MouseButton::Left), BTN_LEFT);
    EXPECT_EQ(mouseButtonToEvdev(MouseButton::Right), BTN_RIGHT);
    EXPECT_EQ(mouseButtonToEvdev(MouseButton::Middle), BTN_MIDDLE);
}

TEST(UinputInputSynthesizerTest, CreationThatCannotHappenSaysWhereAndWhy) {
    test::TempDir dir;
    const std::string plainFile = (dir / "plain").string();
    test::writeBytes(plainFile, "");
    struct Case {
        std::string path;
        int error;
    };
    const Case cases[] = {
        {(dir / "missing").string(), ENOENT},
        {dir.path().string(), EISDIR},
        {plainFile, ENOTTY}, // opens, but is no uinput device
        {"/dev/null", ENOTTY},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(UinputInputSynthesizer::create(c.path, &why), nullptr) << c.path;
        EXPECT_NE(why.find(c.path), std::string::npos) << why;
        EXPECT_NE(why.find(std::strerror(c.error)), std::string::npos) << why;
    }
    // Without a place for the reason, the answer is the same.
    EXPECT_EQ(UinputInputSynthesizer::create(plainFile), nullptr);
}

} // namespace
} // namespace zeb::platform
