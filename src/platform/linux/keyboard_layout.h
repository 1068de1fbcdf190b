#pragma once

// Virtual keys and the user's keyboard layout: which key a Windows virtual-key code presses under a given
// keymap, and which code a key of that keymap is recorded as, by one rule, so that a recorded macro plays
// back what was typed.
//
// Only the 48 keys of the main block whose characters depend on the layout (the digit row, the three
// letter rows, the key left of 1, the one above Return and the ISO key left of Z) are translated here;
// Shift, Ctrl, the function keys, the cursor block and the keypad mean the same on every layout. The rule,
// as Windows has it for the Latin layouts:
//   - letters and digits by the character on the key (on AZERTY, 'A' is the key labelled A; '1' the key
//     whose shifted character is 1), else by their place on a US keyboard (a Cyrillic layout);
//   - the punctuation codes (VK_OEM_*) as Windows assigns them for the layout, from a table per layout
//     (US, UK, German, French, Spanish, Italian, Swedish). The table is chosen by what the keymap's keys
//     carry, not by the layout's name, which some servers report wrongly. A layout without a table uses
//     the places of the US keyboard for these codes.
// Shifted characters are not part of a virtual key: Shift is a key of its own in a macro.
//
// Keys are named by evdev codes (KEY_* of linux/input-event-codes.h; an X keycode of an evdev keymap is
// this + 8) and characters by X keysyms (Latin-1 keysyms equal their code points). No X or xkbcommon
// header is needed here: the backends fill a KeymapSnapshot from their own keymaps.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zeb::platform {

using Keysym = std::uint32_t;

// The evdev codes of the 48 keys whose characters depend on the layout, in the order of the rows.
extern const std::array<std::uint16_t, 48> kLayoutKeyCodes;

// True for the codes translated here: letters, digits, the VK_OEM_* punctuation codes and VK_OEM_102.
bool followsLayout(std::uint8_t virtualKey);

// The characters of a keymap's keys in its active group: the keysyms of levels 1 (plain) and 2 (Shift).
class KeymapSnapshot {
public:
    void setKey(std::uint16_t evdevCode, Keysym plain, Keysym shifted);
    // 0 (NoSymbol) for keys and levels the keymap leaves empty; level 0 is plain, 1 shifted.
    Keysym keysym(std::uint16_t evdevCode, int level) const;
    bool operator==(const KeymapSnapshot&) const = default;

private:
    std::array<std::array<Keysym, 2>, 256> keys_{};
};

// One entry of a layout's table: a punctuation code, the plain character of its key in that layout and
// the key's place (its evdev code).
struct LayoutKey {
    std::uint8_t virtualKey;
    Keysym keysym;
    std::uint16_t evdevCode;
};

struct LayoutTable {
    std::string_view name;        // the XKB layout name: "us", "gb", "de", "fr", "es", "it", "se"
    std::string_view description; // for the user: "German"
    std::span<const LayoutKey> keys;
};

std::span<const LayoutTable> layoutTables();

// The table whose characters the keymap carries at their places (dead and plain accents alike, two keys
// may differ, as a layout's variants do), the best one when several fit; null when none does.
const LayoutTable* detectLayoutTable(const KeymapSnapshot& keymap);

// Where a virtual key goes under a keymap.
struct KeyTarget {
    // The key to press; 0 when the keymap has no key for `keysym` (a spare key may be given it).
    std::uint16_t evdevCode = 0;
    // The character wanted; 0 when the key is chosen by its place.
    Keysym keysym = 0;
    bool operator==(const KeyTarget&) const = default;
};

class KeyboardLayout {
public:
    KeyboardLayout() : KeyboardLayout(KeymapSnapshot{}) {}
    explicit KeyboardLayout(const KeymapSnapshot& keymap);

    // The key of a virtual key that follows the layout; none when the layout has no key for it (a
    // punctuation code its table does not assign, as VK_OEM_MINUS on French) or the code is not one of
    // these (followsLayout false).
    std::optional<KeyTarget> keyFor(std::uint8_t virtualKey) const { return forward_[virtualKey]; }
    // The virtual key a key of the 48 is recorded as; 0 for other keys and for a key no code leads to.
    std::uint8_t virtualKeyFor(std::uint16_t evdevCode) const {
        return evdevCode < reverse_.size() ? reverse_[evdevCode] : 0;
    }

    const LayoutTable* table() const { return table_; }
    // "German", or a sentence saying the US places are used.
    std::string describe() const;
    bool operator==(const KeyboardLayout& other) const { return keymap_ == other.keymap_; }

private:
    KeymapSnapshot keymap_;
    const LayoutTable* table_ = nullptr;
    std::array<std::optional<KeyTarget>, 256> forward_{};
    std::array<std::uint8_t, 256> reverse_{};
};

} // namespace zeb::platform
