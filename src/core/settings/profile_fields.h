#pragma once

// A profile as named values, for scripts: the 22 keys of a config.ini profile section (K1..K7, DPI_LEVEL,
// ..., FIRE_TIME) with the numbers the file stores, the names scripts may give button functions and DPI
// steps, and the checks a changed profile must pass before it is stored. Used by the driver's D-Bus
// service and by zeb-gmouse-ctl, so both accept and refuse exactly the same things. Pure functions.

#include "core/settings/button_function.h"
#include "core/settings/profile_settings.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zeb {

inline constexpr std::size_t kProfileFieldCount = 22;

// Ranges the window's editors keep, beyond the per-key limits of kProfileKeys.
inline constexpr int kDpiStepCount = 5;
inline constexpr int kMacroCodeCount = 12; // codes 41..52, one per macro slot

// A key as a script writes it, and its number as the file stores it.
using ProfileField = std::pair<std::string, std::int32_t>;
// The 22 values in file order (the order of kProfileKeys), as the file stores them.
std::vector<ProfileField> profileFields(const ProfileValues& values);

// The inverse of profileFields: every one of the 22 keys must be there (case ignored); values are taken as
// the file's load takes them (bytes keep their low 8 bits, enable flags are 0 or 1). None when a key is
// missing.
std::optional<ProfileValues> profileFromFields(std::span<const ProfileField> fields);

// The name scripts use for a button function ("left-click", "dpi-up", "macro3"); empty for codes no
// function list offers. Macro codes 41..52 are "macro1".."macro12".
std::string functionScriptName(ButtonFunctionCode code);
// A function given by script name (case ignored) or by code; none for anything else.
std::optional<ButtonFunctionCode> parseFunction(std::string_view text);

// Sets field `key` (a profile key, case ignored) of `values` from `text`: a decimal number for every key;
// a function name for K1..K7; a DPI figure for DPI_SET1..4; "on"/"off" for the switches. Returns the
// reason when the key is unknown or the text is not a value of that key; `values` is unchanged then.
std::optional<std::string> setProfileField(ProfileValues& values, std::string_view key, std::string_view text);

// Whether a whole profile is one the window takes: checkProfileValue of each key and checkProfileRules, the
// same check as an import's. What a script imports or sends to the mouse must pass it. The first problem
// in English words, or none.
std::optional<std::string> checkProfileValues(const ProfileValues& values);

// The check of a stored profile before a script's apply sends it to the mouse: checkProfileValues, worded
// as the reason the apply is refused.
std::optional<std::string> checkProfileToSend(const ProfileValues& values);

// Whether a script's change of a stored profile, `before` into `after`, is one to take. Only what changes
// is judged, so a profile carried over in a state the window would refuse can still be changed:
// - a changed key must hold a value of its key (checkProfileValue);
// - a button changed to a macro function names one of the `macroCount` macros the user has, as the
//   function pop-up offers them;
// - a change may not take the left click away from the last button that had it.
// The first problem in English words, or none.
std::optional<std::string> checkProfileChange(const ProfileValues& before, const ProfileValues& after, int macroCount);

// setProfileField for each KEY=VALUE pair, then checkProfileChange of the result. `values` changes only
// when everything passes.
std::optional<std::string>
applyProfileFields(ProfileValues& values, std::span<const std::pair<std::string, std::string>> fields, int macroCount);

} // namespace zeb
