#include "platform/linux/keyboard_layout.h"

#include "platform/api/virtual_keys.h"

#include <algorithm>

namespace zeb::platform {

namespace {

// The keysyms that differ from their code points: the dead accents of the European layouts.
constexpr Keysym kDeadGrave = 0xfe50, kDeadAcute = 0xfe51, kDeadCircumflex = 0xfe52, kDeadTilde = 0xfe53;
constexpr Keysym kDeadDiaeresis = 0xfe57, kDeadCedilla = 0xfe5b;

// evdev codes of the layout keys by their XKB names (TLDE, AE01.., AD01.., AC01.., BKSL, AB01.., LSGT).
constexpr std::uint16_t kTlde = 41, kAe11 = 12, kAe12 = 13, kAd11 = 26, kAd12 = 27, kAc10 = 39, kAc11 = 40;
constexpr std::uint16_t kBksl = 43, kAb07 = 50, kAb08 = 51, kAb09 = 52, kAb10 = 53, kLsgt = 86;

// The tables follow the Windows layouts' assignments of the punctuation codes to keys (KBDUS, KBDUK,
// KBDGR, KBDFR, KBDSP, KBDIT, KBDSW), with each key's plain character as xkeyboard-config gives it.
constexpr LayoutKey kUs[] = {
    {vk::Oem3, '`', kTlde},     {vk::OemMinus, '-', kAe11},  {vk::OemPlus, '=', kAe12}, {vk::Oem4, '[', kAd11},
    {vk::Oem6, ']', kAd12},     {vk::Oem1, ';', kAc10},      {vk::Oem7, '\'', kAc11},   {vk::Oem5, '\\', kBksl},
    {vk::OemComma, ',', kAb08}, {vk::OemPeriod, '.', kAb09}, {vk::Oem2, '/', kAb10},    {vk::Oem102, '<', kLsgt},
};
constexpr LayoutKey kGb[] = {
    {vk::Oem8, '`', kTlde},     {vk::OemMinus, '-', kAe11},  {vk::OemPlus, '=', kAe12}, {vk::Oem4, '[', kAd11},
    {vk::Oem6, ']', kAd12},     {vk::Oem1, ';', kAc10},      {vk::Oem3, '\'', kAc11},   {vk::Oem7, '#', kBksl},
    {vk::OemComma, ',', kAb08}, {vk::OemPeriod, '.', kAb09}, {vk::Oem2, '/', kAb10},    {vk::Oem5, '\\', kLsgt},
};
constexpr LayoutKey kDe[] = {
    {vk::Oem5, kDeadCircumflex, kTlde}, {vk::Oem4, 0xdf /* ß */, kAe11}, {vk::Oem6, kDeadAcute, kAe12},
    {vk::Oem1, 0xfc /* ü */, kAd11},    {vk::OemPlus, '+', kAd12},       {vk::Oem3, 0xf6 /* ö */, kAc10},
    {vk::Oem7, 0xe4 /* ä */, kAc11},    {vk::Oem2, '#', kBksl},          {vk::OemComma, ',', kAb08},
    {vk::OemPeriod, '.', kAb09},        {vk::OemMinus, '-', kAb10},      {vk::Oem102, '<', kLsgt},
};
constexpr LayoutKey kFr[] = {
    {vk::Oem7, 0xb2 /* ² */, kTlde}, {vk::Oem4, ')', kAe11},
    {vk::OemPlus, '=', kAe12},       {vk::Oem6, kDeadCircumflex, kAd11},
    {vk::Oem1, '$', kAd12},          {vk::Oem3, 0xf9 /* ù */, kAc11},
    {vk::Oem5, '*', kBksl},          {vk::OemComma, ',', kAb07},
    {vk::OemPeriod, ';', kAb08},     {vk::Oem2, ':', kAb09},
    {vk::Oem8, '!', kAb10},          {vk::Oem102, '<', kLsgt},
};
constexpr LayoutKey kEs[] = {
    {vk::Oem5, 0xba /* º */, kTlde}, {vk::Oem4, '\'', kAe11},         {vk::Oem6, 0xa1 /* ¡ */, kAe12},
    {vk::Oem1, kDeadGrave, kAd11},   {vk::OemPlus, '+', kAd12},       {vk::Oem3, 0xf1 /* ñ */, kAc10},
    {vk::Oem7, kDeadAcute, kAc11},   {vk::Oem2, 0xe7 /* ç */, kBksl}, {vk::OemComma, ',', kAb08},
    {vk::OemPeriod, '.', kAb09},     {vk::OemMinus, '-', kAb10},      {vk::Oem102, '<', kLsgt},
};
constexpr LayoutKey kIt[] = {
    {vk::Oem5, '\\', kTlde},         {vk::Oem4, '\'', kAe11},         {vk::Oem6, 0xec /* ì */, kAe12},
    {vk::Oem1, 0xe8 /* è */, kAd11}, {vk::OemPlus, '+', kAd12},       {vk::Oem3, 0xf2 /* ò */, kAc10},
    {vk::Oem7, 0xe0 /* à */, kAc11}, {vk::Oem2, 0xf9 /* ù */, kBksl}, {vk::OemComma, ',', kAb08},
    {vk::OemPeriod, '.', kAb09},     {vk::OemMinus, '-', kAb10},      {vk::Oem102, '<', kLsgt},
};
constexpr LayoutKey kSe[] = {
    {vk::Oem5, 0xa7 /* § */, kTlde}, {vk::OemPlus, '+', kAe11},         {vk::Oem4, kDeadAcute, kAe12},
    {vk::Oem6, 0xe5 /* å */, kAd11}, {vk::Oem1, kDeadDiaeresis, kAd12}, {vk::Oem3, 0xf6 /* ö */, kAc10},
    {vk::Oem7, 0xe4 /* ä */, kAc11}, {vk::Oem2, '\'', kBksl},           {vk::OemComma, ',', kAb08},
    {vk::OemPeriod, '.', kAb09},     {vk::OemMinus, '-', kAb10},        {vk::Oem102, '<', kLsgt},
};

constexpr LayoutTable kTables[] = {
    {"us", "English (US)", kUs}, {"gb", "English (UK)", kGb}, {"de", "German", kDe},  {"fr", "French", kFr},
    {"es", "Spanish", kEs},      {"it", "Italian", kIt},      {"se", "Swedish", kSe},
};

// A table fits a keymap that carries all of its characters at their places but this many.
constexpr int kAllowedDifferences = 2;

constexpr std::uint8_t kPunctuationCodes[] = {vk::Oem1, vk::OemPlus, vk::OemComma, vk::OemMinus, vk::OemPeriod,
                                              vk::Oem2, vk::Oem3,    vk::Oem4,     vk::Oem5,     vk::Oem6,
                                              vk::Oem7, vk::Oem8,    vk::Oem102};

// A dead accent and its spacing character are the same key label (variants without dead keys differ so).
Keysym plainCharacter(Keysym keysym) {
    switch (keysym) {
    case kDeadGrave:
        return '`';
    case kDeadAcute:
        return 0xb4;
    case kDeadCircumflex:
        return '^';
    case kDeadTilde:
        return '~';
    case kDeadDiaeresis:
        return 0xa8;
    case kDeadCedilla:
        return 0xb8;
    default:
        return keysym;
    }
}

bool isLetter(std::uint8_t v) {
    return v >= 'A' && v <= 'Z';
}
bool isDigit(std::uint8_t v) {
    return v >= '0' && v <= '9';
}

} // namespace

const std::array<std::uint16_t, 48> kLayoutKeyCodes = {
    kTlde, 2,  3,  4,  5,  6,  7,  8,     9,     10,    11,    kAe11, kAe12, // digit row
    16,    17, 18, 19, 20, 21, 22, 23,    24,    25,    kAd11, kAd12,        // Q row
    30,    31, 32, 33, 34, 35, 36, 37,    38,    kAc10, kAc11, kBksl,        // A row and the key above Return
    kLsgt, 44, 45, 46, 47, 48, 49, kAb07, kAb08, kAb09, kAb10,               // Z row
};

bool followsLayout(std::uint8_t v) {
    return isLetter(v) || isDigit(v) || std::ranges::find(kPunctuationCodes, v) != std::end(kPunctuationCodes);
}

void KeymapSnapshot::setKey(std::uint16_t evdevCode, Keysym plain, Keysym shifted) {
    if (evdevCode < keys_.size())
        keys_[evdevCode] = {plain, shifted};
}

Keysym KeymapSnapshot::keysym(std::uint16_t evdevCode, int level) const {
    if (evdevCode >= keys_.size() || level < 0 || level > 1)
        return 0;
    return keys_[evdevCode][static_cast<std::size_t>(level)];
}

std::span<const LayoutTable> layoutTables() {
    return kTables;
}

const LayoutTable* detectLayoutTable(const KeymapSnapshot& keymap) {
    const LayoutTable* best = nullptr;
    int bestScore = -1;
    for (const LayoutTable& table : kTables) {
        int score = 0;
        for (const LayoutKey& key : table.keys)
            score += plainCharacter(keymap.keysym(key.evdevCode, 0)) == plainCharacter(key.keysym) ? 1 : 0;
        if (score > bestScore) {
            best = &table;
            bestScore = score;
        }
    }
    if (!best || bestScore < static_cast<int>(best->keys.size()) - kAllowedDifferences)
        return nullptr;
    return best;
}

KeyboardLayout::KeyboardLayout(const KeymapSnapshot& keymap) : keymap_(keymap), table_(detectLayoutTable(keymap)) {
    // The layout key carrying a character, plain level first; 0 when none does.
    const auto find = [&](Keysym a, Keysym b, int lastLevel) -> std::uint16_t {
        for (int level = 0; level <= lastLevel; ++level)
            for (const std::uint16_t code : kLayoutKeyCodes) {
                const Keysym s = plainCharacter(keymap_.keysym(code, level));
                if (s != 0 && (s == a || s == b))
                    return code;
            }
        return 0;
    };
    for (int v = 'A'; v <= 'Z'; ++v) {
        const auto code = static_cast<std::uint8_t>(v);
        const std::uint16_t key = find(static_cast<Keysym>('a' + (v - 'A')), static_cast<Keysym>(v), 1);
        forward_[code] =
            key ? KeyTarget{key, static_cast<Keysym>('a' + (v - 'A'))} : KeyTarget{scanCodeForVirtualKey(code), 0};
    }
    for (int v = '0'; v <= '9'; ++v) {
        const auto code = static_cast<std::uint8_t>(v);
        const std::uint16_t key = find(static_cast<Keysym>(v), static_cast<Keysym>(v), 1);
        forward_[code] = key ? KeyTarget{key, static_cast<Keysym>(v)} : KeyTarget{scanCodeForVirtualKey(code), 0};
    }
    for (const std::uint8_t code : kPunctuationCodes) {
        if (table_) {
            // The table's character wherever this keymap has it plainly: a key that gives it only with
            // Shift would type another character when pressed alone.
            for (const LayoutKey& key : table_->keys)
                if (key.virtualKey == code) {
                    const Keysym wanted = plainCharacter(key.keysym);
                    forward_[code] = KeyTarget{find(wanted, wanted, 0), key.keysym};
                }
        } else if (const std::uint8_t usPlace = scanCodeForVirtualKey(code)) {
            forward_[code] = KeyTarget{usPlace, 0};
        }
    }
    // Each key is recorded as the code that leads to it; letters before digits before punctuation, should
    // two codes lead to one key.
    for (int v = 0; v < 256; ++v)
        if (const auto& target = forward_[static_cast<std::size_t>(v)]; target && target->evdevCode != 0 &&
                                                                        reverse_[target->evdevCode] == 0 &&
                                                                        isLetter(static_cast<std::uint8_t>(v)))
            reverse_[target->evdevCode] = static_cast<std::uint8_t>(v);
    for (int v = 0; v < 256; ++v)
        if (const auto& target = forward_[static_cast<std::size_t>(v)];
            target && target->evdevCode != 0 && reverse_[target->evdevCode] == 0)
            reverse_[target->evdevCode] = static_cast<std::uint8_t>(v);
}

std::string KeyboardLayout::describe() const {
    if (table_)
        return std::string(table_->description);
    return "a layout without a table of its own (punctuation keys by their places on a US keyboard)";
}

} // namespace zeb::platform
