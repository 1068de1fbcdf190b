#pragma once

// Profiles in config.ini and in profile exchange files. Sections "Config"n hold the user profiles
// (1..5), Config6 the settings of the last full settings write, Config7 the single profile of an
// exchange file; "CfgReset"n and CfgReset_EN5 are factory data the program only reads. Section "Init"
// holds CurConfig (current profile) and VER_SEL (language).
//
// Every value is a decimal "%d" number read back with wtoi, each key with its own read length; bytes keep
// the low 8 bits of what is read. A missing file, section or key reads as 0; a write that did not reach its
// file says so in its SaveResult (the file is then unchanged), for the caller to tell the user. Once the
// driver has ended (AppState::closed) no write is tried: each says so with driverEndedError().
// Called from the window thread and from the executor thread (next profile, DPI change by a button).

#include "core/app/save_failure.h"
#include "core/settings/app_state.h"
#include "core/settings/profile_check.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace zeb::platform {
class PrivateProfile;
}

namespace zeb {

inline constexpr std::size_t kWebAddressChars = 2048;

class ConfigIni {
public:
    ConfigIni(platform::PrivateProfile& ini, AppState& state) : ini_(ini), state_(state) {}

    // Fills AppState::settings (and appliedDpiValue) from "Config"n, or from the factory section of n
    // ("CfgReset"n, CfgReset_EN5 for profile 5 when the language is exactly 1).
    void LoadProfile(const std::filesystem::path& path, std::int32_t n, bool fromFactory);
    // Writes all 22 profile keys of AppState::settings to "Config"n, in the file's key order.
    SaveResult SaveProfile(const std::filesystem::path& path, std::int32_t n);
    // LoadProfile of "Config"n for a file from outside (an import): the section is read once and replaces
    // the settings only when it passes the checks of readCheckedProfile; otherwise nothing changes.
    ProfileCheck LoadCheckedProfile(const std::filesystem::path& path, std::int32_t n);
    SaveResult SaveDpiLevel(const std::filesystem::path& path, std::int32_t n);
    // Whether "Config"n holds exactly the profile of AppState::settings, as a load would read it.
    bool StoredProfileMatches(const std::filesystem::path& path, std::int32_t n) const;

    std::int32_t ReadCurrentProfile(const std::filesystem::path& path) const;
    Language ReadLanguage(const std::filesystem::path& path) const;
    // The maker's web page (Init, WEB_URL), up to kWebAddressChars characters; empty when not set. The
    // Windows tool does not know this key and leaves it alone.
    std::u16string ReadWebAddress(const std::filesystem::path& path) const;
    SaveResult WriteLanguage(const std::filesystem::path& path, int flag);
    SaveResult WriteCurrentProfile(const std::filesystem::path& path, std::int32_t n);

    // What the factory reset does after it has rebuilt the profiles: restore the default macros, then the
    // full settings write. Each runs when set.
    struct FactoryResetFollowUps {
        std::function<void()> restoreDefaultMacros;
        std::function<void()> writeAllSettings;
    };
    // Profile 1 from built-in values, profiles 5..2 from their factory sections, then the current profile
    // loaded again, then the follow-ups. Works on AppState::configPath. The result is that of the first
    // profile that could not be saved (the follow-ups report their own).
    SaveResult FactoryReset(const FactoryResetFollowUps& followUps = {});

private:
    platform::PrivateProfile& ini_;
    AppState& state_;
};

} // namespace zeb
