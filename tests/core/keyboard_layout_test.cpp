// Virtual keys through real keyboard layouts, both ways: the keymaps are compiled by xkbcommon from
// xkeyboard-config's own files, as a desktop compiles them, so the tables are checked against the places
// the layouts really give their characters. Expected characters are what Windows types for the code on
// the same layout.

#include "platform/api/virtual_keys.h"
#include "platform/linux/keyboard_layout.h"
#include "platform/linux/xkb_names_keymap.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace zeb {
namespace {

namespace vk = platform::vk;
using platform::KeyboardLayout;
using platform::Keysym;

struct Compiled {
    platform::KeymapSnapshot keymap;
    KeyboardLayout layout;
};

// Compiled once per layout name ("de", "us(dvorak)").
const Compiled& compiled(const std::string& name) {
    static std::map<std::string, Compiled> cache;
    if (auto it = cache.find(name); it != cache.end())
        return it->second;
    const auto open = name.find('(');
    const std::string base = name.substr(0, open);
    const std::string variant = open == std::string::npos ? "" : name.substr(open + 1, name.size() - open - 2);
    std::string why;
    const auto keymap = platform::keymapFromNames(base, variant, &why);
    EXPECT_TRUE(keymap.has_value()) << why;
    const platform::KeymapSnapshot snapshot = keymap.value_or(platform::KeymapSnapshot{});
    return cache.emplace(name, Compiled{snapshot, KeyboardLayout(snapshot)}).first->second;
}
const KeyboardLayout& layout(const std::string& name) {
    return compiled(name).layout;
}

// What pressing the key of a virtual key types, alone: the key's plain character; 0 when no key is pressed.
Keysym typed(const std::string& name, std::uint8_t code) {
    const auto target = layout(name).keyFor(code);
    if (!target || target->evdevCode == 0)
        return 0;
    return compiled(name).keymap.keysym(target->evdevCode, 0);
}

struct TypedCase {
    const char* layout;
    std::uint8_t code;
    Keysym expected; // 0: nothing is typed, the layout has no such key
};

TEST(KeyboardLayoutTest, AVirtualKeyTypesWhatWindowsTypesOnTheSameLayout) {
    const TypedCase cases[] = {
        // The table: letters by their labels, punctuation by Windows' assignment.
        {"de", 'A', XK_a},
        {"de", 'Q', XK_q},
        {"de", 'W', XK_w},
        {"de", 'Y', XK_y},
        {"de", 'Z', XK_z},
        {"de", 'M', XK_m},
        {"de", '1', XK_1},
        {"de", vk::Oem1, XK_udiaeresis},
        {"de", vk::Oem2, XK_numbersign},
        {"de", vk::OemPeriod, XK_period},
        {"de", vk::OemPlus, XK_plus},
        {"de", vk::Oem7, XK_adiaeresis},
        {"de", vk::Oem3, XK_odiaeresis},
        {"de", vk::Oem4, XK_ssharp},
        {"de", vk::Oem5, XK_dead_circumflex},
        {"de", vk::Oem6, XK_dead_acute},
        {"de", vk::OemMinus, XK_minus},
        {"de", vk::OemComma, XK_comma},
        {"de", vk::Oem102, XK_less},
        {"fr", 'A', XK_a},
        {"fr", 'Q', XK_q},
        {"fr", 'W', XK_w},
        {"fr", 'Y', XK_y},
        {"fr", 'Z', XK_z},
        {"fr", 'M', XK_m},
        {"fr", '1', XK_ampersand},
        {"fr", '0', XK_agrave},
        {"fr", vk::Oem1, XK_dollar},
        {"fr", vk::Oem2, XK_colon},
        {"fr", vk::OemPeriod, XK_semicolon},
        {"fr", vk::OemPlus, XK_equal},
        {"fr", vk::Oem7, XK_twosuperior},
        {"fr", vk::Oem8, XK_exclam},
        {"fr", vk::Oem3, XK_ugrave},
        {"fr", vk::Oem4, XK_parenright},
        {"fr", vk::Oem5, XK_asterisk},
        {"fr", vk::Oem6, XK_dead_circumflex},
        {"fr", vk::OemComma, XK_comma},
        {"fr", vk::OemMinus, 0}, // no key of AZERTY has the code: Windows types nothing either
        {"us", vk::Oem1, XK_semicolon},
        {"us", vk::Oem2, XK_slash},
        {"us", vk::Oem3, XK_grave},
        {"us", vk::Oem7, XK_apostrophe},
        {"us", vk::OemPlus, XK_equal},
        {"us", vk::Oem8, 0},
        {"us", 'Z', XK_z},
        {"gb", vk::Oem3, XK_apostrophe},
        {"gb", vk::Oem7, XK_numbersign},
        {"gb", vk::Oem8, XK_grave},
        {"gb", vk::Oem5, XK_backslash},
        {"es", vk::Oem1, XK_dead_grave},
        {"es", vk::Oem2, XK_ccedilla},
        {"es", vk::Oem3, XK_ntilde},
        {"es", vk::Oem4, XK_apostrophe},
        {"es", vk::Oem5, XK_masculine},
        {"es", vk::Oem6, XK_exclamdown},
        {"es", vk::Oem7, XK_dead_acute},
        {"it", vk::Oem1, XK_egrave},
        {"it", vk::Oem2, XK_ugrave},
        {"it", vk::Oem3, XK_ograve},
        {"it", vk::Oem5, XK_backslash},
        {"it", vk::Oem6, XK_igrave},
        {"it", vk::Oem7, XK_agrave},
        {"se", vk::Oem1, XK_dead_diaeresis},
        {"se", vk::Oem2, XK_apostrophe},
        {"se", vk::Oem3, XK_odiaeresis},
        {"se", vk::Oem4, XK_dead_acute},
        {"se", vk::Oem5, XK_section},
        {"se", vk::Oem6, XK_aring},
        {"se", vk::OemPlus, XK_plus},
        // A variant without dead keys keeps its layout's table.
        {"de(nodeadkeys)", vk::Oem5, XK_asciicircum},
        {"de(nodeadkeys)", vk::Oem1, XK_udiaeresis},
        // Without a table: letters where their labels are, punctuation at the US places.
        {"us(dvorak)", 'A', XK_a},
        {"us(dvorak)", 'S', XK_s},
        {"us(dvorak)", 'Z', XK_z},
        {"ch", 'Z', XK_z},
        {"ch", vk::Oem1, XK_odiaeresis},
        {"ru", 'A', XK_Cyrillic_ef}, // a layout without Latin letters: by place, as Windows does
        {"ru", vk::Oem1, XK_Cyrillic_zhe},
    };
    for (const TypedCase& c : cases)
        EXPECT_EQ(typed(c.layout, c.code), c.expected) << c.layout << " code " << int{c.code};
}

TEST(KeyboardLayoutTest, TheTableIsChosenByTheKeymapsCharacters) {
    const std::pair<const char*, const char*> cases[] = {
        {"us", "us"},     {"gb", "gb"}, {"de", "de"}, {"de(nodeadkeys)", "de"},
        {"fr", "fr"},     {"es", "es"}, {"it", "it"}, {"se", "se"},
        {"fi", "se"},     {"ch", ""},   {"ru", ""},   {"us(dvorak)", ""},
        {"fr(bepo)", ""},
    };
    for (const auto& [name, table] : cases) {
        const platform::LayoutTable* chosen = layout(name).table();
        EXPECT_EQ(chosen ? std::string(chosen->name) : std::string(), table) << name;
    }
    EXPECT_EQ(layout("de").describe(), "German");
    EXPECT_NE(layout("ru").describe().find("US"), std::string::npos);
}

// evdev codes of the keys the cases below type on.
constexpr std::uint16_t kKeyY = 21, kKeyZ = 44, kKeyQ = 16, kKeyA = 30, kKeyW = 17, kKeySemicolon = 39;
constexpr std::uint16_t kKeyLeftBrace = 26, kKeyRightBrace = 27, kKeyMinus = 12, kKeyEqual = 13;
constexpr std::uint16_t kKeyApostrophe = 40, kKeyBackslash = 43, kKeyComma = 51, kKeyDot = 52, kKeySlash = 53;
constexpr std::uint16_t kKey102nd = 86, kKeyM = 50, kKey1 = 2, kKeyGrave = 41, kKeySpace = 57;

struct RecordedCase {
    const char* layout;
    std::uint16_t evdevCode;
    std::uint8_t expected;
};

TEST(KeyboardLayoutTest, AKeyIsRecordedAsTheCodeWindowsGivesIt) {
    const RecordedCase cases[] = {
        // The German user of the issue types z y ü ö ä ß + # - , . <
        {"de", kKeyY, 'Z'},
        {"de", kKeyZ, 'Y'},
        {"de", kKeyLeftBrace, vk::Oem1},
        {"de", kKeySemicolon, vk::Oem3},
        {"de", kKeyApostrophe, vk::Oem7},
        {"de", kKeyMinus, vk::Oem4},
        {"de", kKeyRightBrace, vk::OemPlus},
        {"de", kKeyBackslash, vk::Oem2},
        {"de", kKeySlash, vk::OemMinus},
        {"de", kKeyComma, vk::OemComma},
        {"de", kKeyDot, vk::OemPeriod},
        {"de", kKey102nd, vk::Oem102},
        {"de", kKeyGrave, vk::Oem5},
        {"de", kKeyEqual, vk::Oem6},
        {"fr", kKeyQ, 'A'},
        {"fr", kKeyA, 'Q'},
        {"fr", kKeyW, 'Z'},
        {"fr", kKeyZ, 'W'},
        {"fr", kKeySemicolon, 'M'},
        {"fr", kKeyM, vk::OemComma},
        {"fr", kKeyComma, vk::OemPeriod},
        {"fr", kKeyDot, vk::Oem2},
        {"fr", kKeySlash, vk::Oem8},
        {"fr", kKey1, '1'},
        {"fr", kKeyGrave, vk::Oem7},
        {"us", kKeySemicolon, vk::Oem1},
        {"us", kKeyGrave, vk::Oem3},
        {"gb", kKeyBackslash, vk::Oem7},
        {"gb", kKey102nd, vk::Oem5},
        {"ru", kKeyA, 'A'},
        {"ru", kKeySemicolon, vk::Oem1},
        // Keys outside the 48 are not this translation's.
        {"de", kKeySpace, 0},
    };
    for (const RecordedCase& c : cases)
        EXPECT_EQ(int{layout(c.layout).virtualKeyFor(c.evdevCode)}, int{c.expected})
            << c.layout << " key " << c.evdevCode;
}

TEST(KeyboardLayoutTest, EveryKeyRecordedPlaysBackOnTheSameKey) {
    for (const char* name : {"us", "gb", "de", "de(nodeadkeys)", "fr", "es", "it", "se", "fi", "ch", "ru", "us(dvorak)",
                             "fr(bepo)", "pl", "pt", "no", "dk", "be", "cz"}) {
        const KeyboardLayout& l = layout(name);
        int recorded = 0;
        for (const std::uint16_t key : platform::kLayoutKeyCodes) {
            const std::uint8_t code = l.virtualKeyFor(key);
            if (code == 0)
                continue;
            ++recorded;
            const auto target = l.keyFor(code);
            ASSERT_TRUE(target.has_value()) << name << " key " << key;
            EXPECT_EQ(target->evdevCode, key) << name << ": key " << key << " is recorded as " << int{code}
                                              << ", which plays key " << target->evdevCode;
        }
        // A layout with a table names all of its keys.
        if (l.table()) {
            EXPECT_EQ(recorded, 48) << name;
        }
    }
}

TEST(KeyboardLayoutTest, ACharacterTheKeymapLacksIsNamedForASpareKeyNeverAnotherKey) {
    // German with the ü key giving another character plainly (and ü only with Shift elsewhere): the table
    // still fits, ü has no plain key, and Shift must not be assumed.
    auto keymap = platform::keymapFromNames("de");
    ASSERT_TRUE(keymap.has_value());
    keymap->setKey(kKeyLeftBrace, XK_bracketleft, XK_udiaeresis);
    const KeyboardLayout l(*keymap);
    ASSERT_NE(l.table(), nullptr);
    EXPECT_EQ(l.keyFor(vk::Oem1), (platform::KeyTarget{0, XK_udiaeresis}));
    EXPECT_EQ(l.virtualKeyFor(kKeyLeftBrace), 0) << "a key no code leads to is recorded as nothing";
    // Codes outside the layout keys are not translated.
    for (const std::uint8_t code : {vk::Space, vk::LShift, vk::F1, vk::Numpad0, vk::Return})
        EXPECT_FALSE(l.keyFor(code).has_value()) << int{code};
}

} // namespace
} // namespace zeb
