/*
 * Moves profiles between the keys of a config.ini section (the order of kProfileKeys) and
 * AppState::settings, through a PrivateProfile. A load asks for every key of a section in one
 * request and parses each text with wtoi. A save formats every key as a decimal number and writes
 * them all in one call. Every write first checks AppState::closed. FactoryReset chains
 * setFactoryValues, SaveProfile and LoadProfile over all the profiles, then reloads the current
 * profile.
 */
#include "core/settings/config_ini.h"

#include "core/settings/profile_keys.h"
#include "core/settings/profile_numbers.h"
#include "core/settings/profile_store.h"
#include "core/text/decimal.h"
#include "core/ui/cell_ids.h"
#include "platform/api/private_profile.h"

#include <array>
#include <string>
#include <vector>

namespace zeb {

namespace {

const std::u16string kInit = u"Init";
const std::u16string kCurConfig = u"CurConfig";
const std::u16string kVerSel = u"VER_SEL";
const std::u16string kWebUrl = u"WEB_URL";
const std::u16string kDpiLevel = u"DPI_LEVEL";

// For example, section(u"Config", 3) gives "Config3".
std::u16string section(std::u16string_view prefix, std::int32_t n) {
    return std::u16string(prefix) + formatDecimal(n);
}

} // namespace

void ConfigIni::LoadProfile(const std::filesystem::path& path, std::int32_t n, bool fromFactory) {
    // The test is for exactly 1: language 2 counts as English for isEnglish, yet profile 5 still
    // reads CfgReset5.
    const std::u16string name = !fromFactory                       ? section(u"Config", n)
                                : (n == 5 && state_.language == 1) ? std::u16string(u"CfgReset_EN5")
                                                                   : section(u"CfgReset", n);
    std::array<platform::PrivateProfile::ReadRequest, kProfileKeys.size()> requests;
    for (std::size_t i = 0; i < kProfileKeys.size(); ++i)
        requests[i] = {kProfileKeys[i].name, u"", kProfileKeys[i].readChars + 1};
    const std::vector<std::u16string> texts = ini_.getStrings(name, requests, path);
    // A missing key reads as an empty text, which wtoi turns into 0.
    auto number = [&](std::size_t key) { return wtoi(texts[key]); };
    // Only the low 8 bits are kept, so a stored "300" becomes 44.
    auto byte = [&](std::size_t key) { return static_cast<std::uint8_t>(wtoi(texts[key])); };

    ProfileSettings& s = state_.settings;
    // Keys 0..kButtonCount-1 hold the buttons, with key i-1 for button i.
    for (int i = 1; i <= kButtonCount; ++i)
        s.buttonFunction[i] = number(static_cast<std::size_t>(i - 1));
    s.wheelStatus = number(kWheelStatusKey);
    s.macroMode2 = number(kMacroMode2Key);
    s.dpiLevel = number(kDpiLevelKey);
    for (int k = 1; k <= kDpiLevelCount; ++k) {
        // DPI keys come in pairs from kFirstDpiKey: the value, then the enabled flag. Level 2, for
        // example, uses kFirstDpiKey+2 and kFirstDpiKey+3.
        const std::size_t key = kFirstDpiKey + 2 * static_cast<std::size_t>(k - 1);
        const std::uint8_t value = byte(key);
        s.dpiValue[k] = value;
        state_.appliedDpiValue[k] = value;
        s.dpiValueCell[k] = main_cells::dpiValueCell(k, value);
        // Any non-zero flag becomes 1.
        s.dpiEnabled[k] = byte(key + 1) != 0 ? 1 : 0;
    }
    s.ledMode = byte(kLedKey);
    s.pointerSpeed = byte(kPointerSpeedKey);
    s.wheelSpeed = byte(kWheelSpeedKey);
    s.fireTime = number(kFireTimeKey);
}

ProfileCheck ConfigIni::LoadCheckedProfile(const std::filesystem::path& path, std::int32_t n) {
    // The section is read a single time. The settings change only when every check passes;
    // otherwise they are left as they were.
    const CheckedProfile read = readCheckedProfile(ini_, path, n);
    if (read.check.ok())
        useProfile(state_, read.values);
    return read.check;
}

SaveResult ConfigIni::SaveProfile(const std::filesystem::path& path, std::int32_t n) {
    // Once the driver has ended, nothing is written and the caller gets driverEndedError().
    if (state_.closed)
        return {path, driverEndedError()};
    const ProfileValues v = state_.settings.values();
    // The numbers are indexed by key position, the same layout LoadProfile reads.
    std::array<std::int32_t, kProfileKeys.size()> numbers{};
    for (int i = 1; i <= kButtonCount; ++i)
        numbers[static_cast<std::size_t>(i - 1)] = v.buttonFunction[i];
    numbers[kDpiLevelKey] = v.dpiLevel;
    numbers[kWheelStatusKey] = v.wheelStatus;
    numbers[kMacroMode2Key] = v.macroMode2;
    for (int k = 1; k <= kDpiLevelCount; ++k) {
        const std::size_t key = kFirstDpiKey + 2 * static_cast<std::size_t>(k - 1);
        numbers[key] = v.dpiValue[k];
        numbers[key + 1] = v.dpiEnabled[k] != 0 ? 1 : 0;
    }
    numbers[kLedKey] = v.ledMode;
    numbers[kPointerSpeedKey] = v.pointerSpeed;
    numbers[kWheelSpeedKey] = v.wheelSpeed;
    numbers[kFireTimeKey] = v.fireTime;

    // One file replacement for the whole profile: the same file as 22 single writes, never half saved.
    std::array<std::u16string, kProfileKeys.size()> texts;
    std::array<platform::PrivateProfile::Entry, kProfileKeys.size()> entries;
    for (std::size_t i = 0; i < kProfileKeys.size(); ++i) {
        // texts owns the strings that the entries refer to, so it must outlive the writeStrings
        // call.
        texts[i] = formatDecimal(numbers[i]);
        entries[i] = {kProfileKeys[i].name, texts[i]};
    }
    std::error_code error;
    // error stays empty when the write lands.
    ini_.writeStrings(section(u"Config", n), entries, path, &error);
    return {path, error};
}

bool ConfigIni::StoredProfileMatches(const std::filesystem::path& path, std::int32_t n) const {
    // The stored section is compared as a fresh load would read it, so wtoi parsing and byte
    // truncation both count.
    return ProfileStore(ini_).load(path, n) == state_.settings.values();
}

SaveResult ConfigIni::SaveDpiLevel(const std::filesystem::path& path, std::int32_t n) {
    if (state_.closed)
        return {path, driverEndedError()};
    std::error_code error;
    // Only DPI_LEVEL is rewritten, without the other 21 keys.
    ini_.writeString(section(u"Config", n), kDpiLevel, formatDecimal(state_.settings.dpiLevel), path, &error);
    return {path, error};
}

std::int32_t ConfigIni::ReadCurrentProfile(const std::filesystem::path& path) const {
    // Returns 0 when the file, section or key is missing.
    return wtoi(ini_.getString(kInit, kCurConfig, u"", kShortRead + 1, path));
}

Language ConfigIni::ReadLanguage(const std::filesystem::path& path) const {
    return static_cast<Language>(wtoi(ini_.getString(kInit, kVerSel, u"", kShortRead + 1, path)));
}

std::u16string ConfigIni::ReadWebAddress(const std::filesystem::path& path) const {
    return ini_.getString(kInit, kWebUrl, u"", kWebAddressChars + 1, path);
}

SaveResult ConfigIni::WriteLanguage(const std::filesystem::path& path, int flag) {
    if (state_.closed)
        return {path, driverEndedError()};
    std::error_code error;
    // flag is written exactly as given, with no mapping to 0 or 1.
    ini_.writeString(kInit, kVerSel, formatDecimal(flag), path, &error);
    return {path, error};
}

SaveResult ConfigIni::WriteCurrentProfile(const std::filesystem::path& path, std::int32_t n) {
    if (state_.closed)
        return {path, driverEndedError()};
    std::error_code error;
    ini_.writeString(kInit, kCurConfig, formatDecimal(n), path, &error);
    return {path, error};
}

SaveResult ConfigIni::FactoryReset(const FactoryResetFollowUps& followUps) {
    const std::filesystem::path& path = state_.configPath;
    // This overwrites the in-memory settings with the factory values and saves them as profile 1.
    setFactoryValues(state_);
    SaveResult result = SaveProfile(path, kFirstProfile);
    // Profiles 5 down to 2 each load their factory section into the settings and save it to their
    // own Config section.
    for (std::int32_t n = kLastProfile; n > kFirstProfile; --n) {
        LoadProfile(path, n, true);
        // result is replaced only while it is still ok, so the first failure is kept. If profiles
        // 4 and 3 both fail, profile 4's error is returned.
        if (SaveResult r = SaveProfile(path, n); result.ok())
            result = std::move(r);
    }
    // The loop left profile 2's factory values in memory, so the current profile is read back from
    // its own section.
    LoadProfile(path, state_.currentProfile, false);
    // The follow-ups run in this order; an empty one is skipped.
    if (followUps.restoreDefaultMacros)
        followUps.restoreDefaultMacros();
    if (followUps.writeAllSettings)
        followUps.writeAllSettings();
    return result;
}

} // namespace zeb
