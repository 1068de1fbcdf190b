#pragma once

// Whole profiles of a config.ini (or of a profile exchange file) read and written apart from the
// driver's in-memory profile, for scripts: the D-Bus service reads and changes profiles other than the
// one the window shows, and zeb-gmouse-ctl works on the files while no driver runs. Same keys, order and
// number conversions as the window's loads and saves. Any thread; each call opens and closes the file.

#include "core/app/save_failure.h"
#include "core/settings/profile_settings.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace zeb {

// Messages to scripts are English, whatever the window's language.
inline constexpr std::uint8_t kScriptLanguage = 1;

namespace platform {
class PrivateProfile;
}

class ProfileStore {
public:
    explicit ProfileStore(platform::PrivateProfile& ini) : ini_(ini) {}

    // Section "Config"n of `file`; missing keys read as 0, as the window's load reads them.
    ProfileValues load(const std::filesystem::path& file, std::int32_t n) const;
    // Writes the 22 keys of "Config"n in one replacement of the file; a failure leaves the file as it was
    // and says why.
    SaveResult save(const std::filesystem::path& file, std::int32_t n, const ProfileValues& values);

    std::int32_t currentProfile(const std::filesystem::path& configFile) const;
    std::uint8_t language(const std::filesystem::path& configFile) const;

    // The profile of an exchange file (section Config7), when the file passes the import check the
    // window's import applies. Otherwise the reason in English, naming the file.
    std::optional<std::u16string> readExport(const std::filesystem::path& file, ProfileValues& values) const;

private:
    platform::PrivateProfile& ini_;
};

} // namespace zeb
