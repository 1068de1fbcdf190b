/*
 * Maps a Windows virtual-key code to its scan code through a 256-entry table that
 * makeScanCodeTable builds at compile time. scanCodeForVirtualKey indexes the table directly, so
 * every uint8_t code is in range. The vk constants name the codes that both the table and the rest
 * of the program use.
 */
#pragma once

// Windows virtual-key codes the program itself names, and the scan code of each virtual key: the set-1
// make code (without its E0 prefix) of the key on a US keyboard, as the system's virtual-key to scan-code
// map gives it; 0 for codes without a key. The macro files and the key-combination functions speak in
// these codes on every platform.

#include <array>
#include <cstdint>

namespace zeb::platform {

namespace vk {
inline constexpr std::uint8_t Back = 0x08, Tab = 0x09, Clear = 0x0C, Return = 0x0D;
inline constexpr std::uint8_t Shift = 0x10, Control = 0x11, Menu = 0x12, Pause = 0x13, Capital = 0x14;
inline constexpr std::uint8_t Escape = 0x1B, Space = 0x20, Prior = 0x21, Next = 0x22, End = 0x23, Home = 0x24;
inline constexpr std::uint8_t Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28;
inline constexpr std::uint8_t Snapshot = 0x2C, Insert = 0x2D, Delete = 0x2E;
inline constexpr std::uint8_t LWin = 0x5B, RWin = 0x5C, Apps = 0x5D, Sleep = 0x5F;
inline constexpr std::uint8_t Numpad0 = 0x60, Multiply = 0x6A, Add = 0x6B, Separator = 0x6C, Subtract = 0x6D;
inline constexpr std::uint8_t Decimal = 0x6E, Divide = 0x6F, F1 = 0x70, F4 = 0x73, F24 = 0x87;
inline constexpr std::uint8_t NumLock = 0x90, Scroll = 0x91;
inline constexpr std::uint8_t LShift = 0xA0, RShift = 0xA1, LControl = 0xA2, RControl = 0xA3, LMenu = 0xA4,
                              RMenu = 0xA5;
inline constexpr std::uint8_t VolumeMute = 0xAD, VolumeDown = 0xAE, VolumeUp = 0xAF;
inline constexpr std::uint8_t MediaNext = 0xB0, MediaPrev = 0xB1, MediaStop = 0xB2, MediaPlayPause = 0xB3;
inline constexpr std::uint8_t Oem1 = 0xBA, OemPlus = 0xBB, OemComma = 0xBC, OemMinus = 0xBD, OemPeriod = 0xBE;
inline constexpr std::uint8_t Oem2 = 0xBF, Oem3 = 0xC0, Oem4 = 0xDB, Oem5 = 0xDC, Oem6 = 0xDD, Oem7 = 0xDE;
inline constexpr std::uint8_t Oem8 = 0xDF, Oem102 = 0xE2;
} // namespace vk

namespace detail {
constexpr std::array<std::uint8_t, 256> makeScanCodeTable() {
    // Zero-initialised, so every virtual key not assigned below keeps scan code 0.
    std::array<std::uint8_t, 256> t{};
    // Letters A..Z in keyboard order of their make codes.
    constexpr std::uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                          0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    // Letter virtual keys equal the ASCII capitals, so 'A' + i indexes each letter's entry: 'C' (i
    // = 2) gets letters[2], 0x2E.
    for (int i = 0; i < 26; ++i)
        t['A' + i] = letters[i];
    t['0'] = 0x0B;
    // Digits 1..9 take 0x02..0x0A, so '5' gives 0x01 + 5 = 0x06; '0' follows 9 with 0x0B, hence
    // its own line above.
    for (int i = 1; i <= 9; ++i)
        t['0' + i] = static_cast<std::uint8_t>(0x01 + i);
    t[vk::Back] = 0x0E;
    t[vk::Tab] = 0x0F;
    t[vk::Clear] = 0x4C;
    t[vk::Return] = 0x1C;
    t[vk::Shift] = 0x2A;
    t[vk::Control] = 0x1D;
    t[vk::Menu] = 0x38;
    t[vk::Pause] = 0x45;
    t[vk::Capital] = 0x3A;
    t[vk::Escape] = 0x01;
    t[vk::Space] = 0x39;
    t[vk::Prior] = 0x49;
    t[vk::Next] = 0x51;
    t[vk::End] = 0x4F;
    t[vk::Home] = 0x47;
    t[vk::Left] = 0x4B;
    t[vk::Up] = 0x48;
    t[vk::Right] = 0x4D;
    t[vk::Down] = 0x50;
    t[vk::Snapshot] = 0x54;
    t[vk::Insert] = 0x52;
    t[vk::Delete] = 0x53;
    t[vk::LWin] = 0x5B;
    t[vk::RWin] = 0x5C;
    t[vk::Apps] = 0x5D;
    t[vk::Sleep] = 0x5F;
    // Numpad 0..9 share codes with the cursor block (Numpad0 and Insert are both 0x52, Decimal and
    // Delete both 0x53), so the table alone cannot tell them apart.
    constexpr std::uint8_t numpad[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    for (int i = 0; i < 10; ++i)
        t[vk::Numpad0 + i] = numpad[i];
    t[vk::Multiply] = 0x37;
    t[vk::Add] = 0x4E;
    t[vk::Subtract] = 0x4A;
    t[vk::Decimal] = 0x53;
    t[vk::Divide] = 0x35;
    // F1 is 0x70, so F5 (i = 4) lands at index 0x74 with 0x3B + 4 = 0x3F.
    for (int i = 0; i < 10; ++i) // F1..F10
        t[vk::F1 + i] = static_cast<std::uint8_t>(0x3B + i);
    // F11 and F12 break the F1..F10 run and take codes of their own.
    t[vk::F1 + 10] = 0x57;
    t[vk::F1 + 11] = 0x58;
    // F13 (i = 12) gets 0x64 and F23 (i = 22) gets 0x6E; F24 at 0x87 is set apart with 0x76.
    for (int i = 12; i < 23; ++i) // F13..F23
        t[vk::F1 + i] = static_cast<std::uint8_t>(0x64 + (i - 12));
    t[vk::F24] = 0x76;
    t[vk::NumLock] = 0x45;
    t[vk::Scroll] = 0x46;
    // Left and right Control share one code, as do left and right Alt, because the E0 prefix is
    // left out; the right Shift has a make code of its own.
    t[vk::LShift] = 0x2A;
    t[vk::RShift] = 0x36;
    t[vk::LControl] = 0x1D;
    t[vk::RControl] = 0x1D;
    t[vk::LMenu] = 0x38;
    t[vk::RMenu] = 0x38;
    // The volume and media keys reuse letter codes (VolumeMute 0x20 is D's, VolumeUp 0x30 is B's),
    // since their E0 prefix is dropped too.
    t[vk::VolumeMute] = 0x20;
    t[vk::VolumeDown] = 0x2E;
    t[vk::VolumeUp] = 0x30;
    t[vk::MediaNext] = 0x19;
    t[vk::MediaPrev] = 0x10;
    t[vk::MediaStop] = 0x24;
    t[vk::MediaPlayPause] = 0x22;
    t[vk::Oem1] = 0x27;
    t[vk::OemPlus] = 0x0D;
    t[vk::OemComma] = 0x33;
    t[vk::OemMinus] = 0x0C;
    t[vk::OemPeriod] = 0x34;
    t[vk::Oem2] = 0x35;
    t[vk::Oem3] = 0x29;
    t[vk::Oem4] = 0x1A;
    t[vk::Oem5] = 0x2B;
    t[vk::Oem6] = 0x1B;
    t[vk::Oem7] = 0x28;
    t[vk::Oem102] = 0x56;
    return t;
}
inline constexpr std::array<std::uint8_t, 256> kScanCodes = makeScanCodeTable();
} // namespace detail

constexpr std::uint8_t scanCodeForVirtualKey(std::uint8_t virtualKey) {
    return detail::kScanCodes[virtualKey];
}

} // namespace zeb::platform
