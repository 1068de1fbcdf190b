#include "core/settings/profile_store.h"

#include "core/settings/config_ini.h"
#include "core/settings/profile_check.h"
#include "core/text/utf8.h"
#include "platform/api/private_profile.h"

namespace zeb {

// ConfigIni works on an AppState's profile; a scratch one keeps the driver's own state out of it.
ProfileValues ProfileStore::load(const std::filesystem::path& file, std::int32_t n) const {
    AppState scratch;
    ConfigIni(ini_, scratch).LoadProfile(file, n, false);
    return scratch.settings.values();
}

SaveResult ProfileStore::save(const std::filesystem::path& file, std::int32_t n, const ProfileValues& values) {
    AppState scratch;
    scratch.settings.assign(values);
    return ConfigIni(ini_, scratch).SaveProfile(file, n);
}

std::int32_t ProfileStore::currentProfile(const std::filesystem::path& configFile) const {
    AppState scratch;
    return ConfigIni(ini_, scratch).ReadCurrentProfile(configFile);
}

std::uint8_t ProfileStore::language(const std::filesystem::path& configFile) const {
    AppState scratch;
    return ConfigIni(ini_, scratch).ReadLanguage(configFile);
}

std::optional<std::u16string> ProfileStore::readExport(const std::filesystem::path& file, ProfileValues& values) const {
    // A name that is not UTF-8 still names the file: its odd bytes show as U+FFFD.
    const std::u16string name = utf16FromUtf8(file.string()) + u": ";
    const CheckedProfile read = readCheckedProfile(ini_, file, kExchangeProfileSection);
    if (!read.check.ok())
        return name + profileProblemText(read.check, kScriptLanguage);
    values = read.values;
    return std::nullopt;
}

} // namespace zeb
