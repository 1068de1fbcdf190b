#pragma once

// Checks of a profile that comes from outside the window: a profile exchange file the user imports, or
// values a script sets. A profile passes when all 22 keys hold plain decimal numbers the window can leave
// in a profile (button keys: 0 for no function, or a function code the function pop-ups assign) and at
// least one button keeps the left click. Every profile the window or the Windows tool exports passes, also
// one whose current DPI level is disabled (an unsaved level edit, then Cancel) or whose macro function
// names a macro the user no longer has (it then does nothing on the computer).
//
// The answer is a value naming the first problem found, so callers without a window (scripts) report it
// their own way; profileImportRefusedText words it for the user in either language. Any thread.

#include "core/settings/app_state.h"
#include "core/settings/profile_numbers.h"
#include "core/settings/profile_settings.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zeb {

namespace platform {
class PrivateProfile;
}

enum class ProfileProblem {
    None,
    CannotOpen,   // the file does not exist or cannot be read
    NotAnExport,  // no Config7 section (none of the profile keys)
    MissingValue, // a profile key is absent or empty
    NotANumber,   // a value that is not a plain decimal number
    OutOfRange,   // a number the window cannot set for its key
    NoLeftClick,  // no button has the left click (function 1)
    UnknownKey,   // checkProfileValue: a key that is not one of the 22 profile keys
};

struct ProfileCheck {
    ProfileProblem problem = ProfileProblem::None;
    std::u16string key;   // MissingValue, NotANumber, OutOfRange, UnknownKey: the key at fault
    std::u16string value; // NotANumber, OutOfRange: its text

    bool ok() const { return problem == ProfileProblem::None; }
    friend bool operator==(const ProfileCheck&, const ProfileCheck&) = default;
};

// A section read and checked as a whole; `values` holds the profile only when the check passed.
struct CheckedProfile {
    ProfileCheck check;
    ProfileValues values;
};

// Reads section "Config"n of `file` once and checks it.
CheckedProfile readCheckedProfile(const platform::PrivateProfile& ini, const std::filesystem::path& file,
                                  std::int32_t n);
// The check of a profile exchange file (its Config7), as the profile import applies it.
ProfileCheck checkProfileExport(const platform::PrivateProfile& ini, const std::filesystem::path& file);

// One value for a profile key (K1..K7, DPI_LEVEL, ..., FIRE_TIME, letter case ignored).
ProfileCheck checkProfileValue(std::u16string_view key, std::int64_t value);
// The rules between keys: a button with the left click, a current DPI level among the four.
ProfileCheck checkProfileRules(const ProfileValues& values);

// True for the codes the function pop-ups assign: 1..6, 11..19, 21..26, 31..52.
bool isAssignableFunctionCode(std::int64_t code);
// True for the codes a profile may hold: those, and 0 (no function), which a profile of a config.ini
// without it keeps for every button the user has not chosen a function for.
bool isProfileFunctionCode(std::int64_t code);

// What is wrong, as a clause ("K3 is missing"), and the whole message of a refused import naming the file.
std::u16string profileProblemText(const ProfileCheck& check, Language language);
std::u16string profileImportRefusedText(const ProfileCheck& check, Language language,
                                        const std::filesystem::path& file);

} // namespace zeb
