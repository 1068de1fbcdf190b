#include "core/settings/config_ini.h"

#include "core/text/decimal.h"
#include "platform/api/private_profile.h"

#include <array>
#include <string>
#include <vector>

namespace zeb {

namespace {

const std::u16string kInit = u"Init";
const std::u16string kCurConfig = u"CurConfig";
const std::u16string kVerSel = u"VER_SEL";
const std::u16string kDpiLevel = u"DPI_LEVEL";

// Longest value taken for each key; the read buffer holds one more for the terminator.
constexpr std::size_t kShortRead = 4;
constexpr std::size_t kDpiSetRead = 9;

std::u16string section(std::u16string_view prefix, std::int32_t n) {
    return std::u16string(prefix) + formatDecimal(n);
}

std::u16string indexed(std::u16string_view prefix, int k) {
    return std::u16string(prefix) + formatDecimal(k);
}

} // namespace

void ConfigIni::LoadProfile(const std::filesystem::path& path, std::int32_t n, bool fromFactory) {
    const std::u16string name = !fromFactory                       ? section(u"Config", n)
                                : (n == 5 && state_.language == 1) ? std::u16string(u"CfgReset_EN5")
                                                                   : section(u"CfgReset", n);
    auto read = [&](std::u16string_view key, std::size_t chars) {
        return wtoi(ini_.getString(name, key, u"", chars + 1, path));
    };
    ProfileSettings& s = state_.settings;
    for (int i = 1; i <= kButtonCount; ++i)
        s.buttonFunction[i] = read(indexed(u"K", i), kShortRead);
    s.wheelStatus = read(u"WHEEL_STATUS", kShortRead);
    s.macroMode2 = read(u"MACRO_MODE2", kShortRead);
    s.dpiLevel = read(kDpiLevel, kShortRead);
    for (int k = 1; k <= kDpiLevelCount; ++k) {
        const auto value = static_cast<std::uint8_t>(read(indexed(u"DPI_SET", k), kDpiSetRead));
        s.dpiValue[k] = value;
        state_.appliedDpiValue[k] = value;
        s.dpiValueCell[k] = dpiValueCell(k, value);
        s.dpiEnabled[k] = static_cast<std::uint8_t>(read(indexed(u"DPI_SET_EN", k), kDpiSetRead)) != 0 ? 1 : 0;
    }
    s.ledMode = static_cast<std::uint8_t>(read(u"LED_STATUS", kShortRead));
    s.pointerSpeed = static_cast<std::uint8_t>(read(u"DPI_SPEED", kShortRead));
    s.wheelSpeed = static_cast<std::uint8_t>(read(u"WHEEL_SPEED", kShortRead));
    s.fireTime = read(u"FIRE_TIME", kShortRead);
}

void ConfigIni::SaveProfile(const std::filesystem::path& path, std::int32_t n) {
    const ProfileValues v = state_.settings.values();
    std::vector<std::pair<std::u16string, std::u16string>> keys;
    keys.reserve(22);
    for (int i = 1; i <= kButtonCount; ++i)
        keys.emplace_back(indexed(u"K", i), formatDecimal(v.buttonFunction[i]));
    keys.emplace_back(kDpiLevel, formatDecimal(v.dpiLevel));
    keys.emplace_back(u"WHEEL_STATUS", formatDecimal(v.wheelStatus));
    keys.emplace_back(u"MACRO_MODE2", formatDecimal(v.macroMode2));
    for (int k = 1; k <= kDpiLevelCount; ++k) {
        keys.emplace_back(indexed(u"DPI_SET", k), formatDecimal(v.dpiValue[k]));
        keys.emplace_back(indexed(u"DPI_SET_EN", k), formatDecimal(v.dpiEnabled[k] != 0 ? 1 : 0));
    }
    keys.emplace_back(u"LED_STATUS", formatDecimal(v.ledMode));
    keys.emplace_back(u"DPI_SPEED", formatDecimal(v.pointerSpeed));
    keys.emplace_back(u"WHEEL_SPEED", formatDecimal(v.wheelSpeed));
    keys.emplace_back(u"FIRE_TIME", formatDecimal(v.fireTime));

    // One file replacement for the whole profile: the same file as 22 single writes, never half saved.
    std::vector<platform::PrivateProfile::Entry> entries;
    entries.reserve(keys.size());
    for (const auto& [key, value] : keys)
        entries.push_back({key, value});
    ini_.writeStrings(section(u"Config", n), entries, path);
}

void ConfigIni::SaveDpiLevel(const std::filesystem::path& path, std::int32_t n) {
    ini_.writeString(section(u"Config", n), kDpiLevel, formatDecimal(state_.settings.dpiLevel), path);
}

std::int32_t ConfigIni::ReadCurrentProfile(const std::filesystem::path& path) const {
    return wtoi(ini_.getString(kInit, kCurConfig, u"", kShortRead + 1, path));
}

Language ConfigIni::ReadLanguage(const std::filesystem::path& path) const {
    return static_cast<Language>(wtoi(ini_.getString(kInit, kVerSel, u"", kShortRead + 1, path)));
}

void ConfigIni::WriteLanguage(const std::filesystem::path& path, int flag) {
    ini_.writeString(kInit, kVerSel, formatDecimal(flag), path);
}

void ConfigIni::WriteCurrentProfile(const std::filesystem::path& path, std::int32_t n) {
    ini_.writeString(kInit, kCurConfig, formatDecimal(n), path);
}

void ConfigIni::FactoryReset(const FactoryResetFollowUps& followUps) {
    const std::filesystem::path& path = state_.configPath;
    setFactoryValues(state_);
    SaveProfile(path, 1);
    for (std::int32_t n = 5; n >= 2; --n) {
        LoadProfile(path, n, true);
        SaveProfile(path, n);
    }
    LoadProfile(path, state_.currentProfile, false);
    if (followUps.restoreDefaultMacros)
        followUps.restoreDefaultMacros();
    if (followUps.writeAllSettings)
        followUps.writeAllSettings();
}

} // namespace zeb
