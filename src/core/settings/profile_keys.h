#pragma once

// The 22 keys of a profile section ("Config"n, "CfgReset"n, the Config7 of an exchange file), in the order
// a profile is written, with the longest value the program reads for each and the values the window can
// give it. Button keys hold a function code, of which only those the function pop-ups assign are valid.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zeb {

struct ProfileKey {
    std::u16string_view name;
    std::size_t readChars; // the read buffer holds one more, for the terminator
    std::int32_t min;
    std::int32_t max;
};

inline constexpr std::size_t kShortRead = 4;
inline constexpr std::size_t kDpiSetRead = 9;

inline constexpr std::array<ProfileKey, 22> kProfileKeys{{
    {u"K1", kShortRead, 1, 52},          {u"K2", kShortRead, 1, 52},          {u"K3", kShortRead, 1, 52},
    {u"K4", kShortRead, 1, 52},          {u"K5", kShortRead, 1, 52},          {u"K6", kShortRead, 1, 52},
    {u"K7", kShortRead, 1, 52},          {u"DPI_LEVEL", kShortRead, 0, 3},    {u"WHEEL_STATUS", kShortRead, 0, 1},
    {u"MACRO_MODE2", kShortRead, 0, 1},  {u"DPI_SET1", kDpiSetRead, 0, 4},    {u"DPI_SET_EN1", kDpiSetRead, 0, 1},
    {u"DPI_SET2", kDpiSetRead, 0, 4},    {u"DPI_SET_EN2", kDpiSetRead, 0, 1}, {u"DPI_SET3", kDpiSetRead, 0, 4},
    {u"DPI_SET_EN3", kDpiSetRead, 0, 1}, {u"DPI_SET4", kDpiSetRead, 0, 4},    {u"DPI_SET_EN4", kDpiSetRead, 0, 1},
    {u"LED_STATUS", kShortRead, 0, 3},   {u"DPI_SPEED", kShortRead, 0, 9},    {u"WHEEL_SPEED", kShortRead, 0, 9},
    {u"FIRE_TIME", kShortRead, 0, 300},
}};

// Positions in kProfileKeys: buttons 1..7 at 0..6, then these; level k's step and enable at
// kFirstDpiKey + 2(k-1) and the one after.
inline constexpr std::size_t kDpiLevelKey = 7, kWheelStatusKey = 8, kMacroMode2Key = 9, kFirstDpiKey = 10;
inline constexpr std::size_t kLedKey = 18, kPointerSpeedKey = 19, kWheelSpeedKey = 20, kFireTimeKey = 21;

} // namespace zeb
