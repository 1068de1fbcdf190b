#pragma once

// The numbers n of the profile sections "Config"n: the five profiles the user switches between, the copy
// of what the mouse was last given, and the one profile of an exchange file. config.ini, the exchange
// files and CurConfig use these numbers as they are, so they are the files' own and never change.

#include <cstdint>

namespace zeb {

// The user's profiles, kFirstProfile..kLastProfile: the header's profile cells, CurConfig, the
// next-profile function and the shell tool's profile numbers.
inline constexpr std::int32_t kFirstProfile = 1;
inline constexpr std::int32_t kLastProfile = 5;

// Config6 of config.ini: the settings of the last full settings write that reached the mouse.
inline constexpr std::int32_t kAppliedProfileSection = 6;

// Config7: the one profile of a profile exchange file (the window's export and import).
inline constexpr std::int32_t kExchangeProfileSection = 7;

} // namespace zeb
