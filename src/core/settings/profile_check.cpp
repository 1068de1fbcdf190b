/*
 * Reads a profile section through the platform's private-profile reader, turns each of the 22 key
 * texts into a number and checks each one against its key, then builds a ProfileValues with
 * valuesFrom and applies the rules between keys. checkProfileValue and checkProfileRules are also
 * called by the script field code, so a script and an import refuse the same things. Each check
 * stops at the first problem and returns it as a ProfileCheck, which profileProblemText and
 * profileImportRefusedText put into English or Chinese words.
 */
#include "core/settings/profile_check.h"

#include "core/settings/profile_keys.h"
#include "core/text/decimal.h"
#include "core/text/file_message.h"
#include "core/ui/cell_ids.h"
#include "platform/api/private_profile.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace zeb {

namespace {

// Values are read whole here, not cut to the program's read lengths, so "3000" is not taken for "300" and
// a number is judged by all of its digits.
constexpr std::size_t kCheckReadChars = 64;
// More digits than this cannot be within any key's range; the number is not converted at all.
constexpr std::size_t kMaxDigits = 9;
// K1..K7 sit at positions 0..6 of kProfileKeys; inRange and profileProblemText treat every
// position below this as a button.
constexpr std::size_t kButtonKeys = 7;

char16_t upper(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// Compares with ASCII letter case ignored, so "dpi_level" matches "DPI_LEVEL"; letters outside
// a..z must match exactly, and the lengths must be equal first.
bool sameKey(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return upper(x) == upper(y); });
}

// A "%d" number: an optional '-' and decimal digits, nothing else. None for any other text; a number too
// long to be in range gives a value beyond every range.
std::optional<std::int64_t> plainDecimal(std::u16string_view text) {
    const bool negative = !text.empty() && text.front() == u'-';
    const std::u16string_view digits = negative ? text.substr(1) : text;
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    // Leading zeros are dropped before the digits are counted, so "-0007" gives -7, and "0000"
    // leaves an empty view that gives 0. At most nine digits keep value * 10 within 64 bits.
    const std::u16string_view significant = digits.substr(std::min(digits.find_first_not_of(u'0'), digits.size()));
    if (significant.size() > kMaxDigits)
        return negative ? INT64_MIN : INT64_MAX;
    std::int64_t value = 0;
    for (const char16_t c : significant)
        value = value * 10 + (c - u'0');
    return negative ? -value : value;
}

// Button keys accept 0 or an assignable code rather than the table's min..max; every other key
// uses its table range.
bool inRange(std::size_t key, std::int64_t value) {
    if (key < kButtonKeys)
        return isProfileFunctionCode(value);
    return value >= kProfileKeys[key].min && value <= kProfileKeys[key].max;
}

ProfileCheck problem(ProfileProblem kind, std::u16string_view key = {}, std::u16string_view value = {}) {
    return {kind, std::u16string(key), std::u16string(value)};
}

// Spreads the checked numbers, in kProfileKeys order, into the 1-based arrays: position i of a
// button goes to button i + 1, and DPI level k takes its step from kFirstDpiKey + 2(k - 1) and its
// enable flag from the position after it, so level 3 uses positions 14 and 15. The byte casts lose
// nothing here because every number has already passed its range.
ProfileValues valuesFrom(const std::array<std::int32_t, kProfileKeys.size()>& n) {
    ProfileValues v;
    for (std::size_t i = 0; i < kButtonKeys; ++i)
        v.buttonFunction[i + 1] = n[i];
    v.dpiLevel = n[kDpiLevelKey];
    v.wheelStatus = n[kWheelStatusKey];
    v.macroMode2 = n[kMacroMode2Key];
    for (int k = 1; k <= kDpiLevelCount; ++k) {
        const std::size_t key = kFirstDpiKey + 2 * static_cast<std::size_t>(k - 1);
        const auto step = static_cast<std::size_t>(k);
        v.dpiValue[step] = static_cast<std::uint8_t>(n[key]);
        v.dpiEnabled[step] = static_cast<std::uint8_t>(n[key + 1]);
        v.dpiValueCell[step] = main_cells::dpiValueCell(k, n[key]);
    }
    v.ledMode = static_cast<std::uint8_t>(n[kLedKey]);
    v.pointerSpeed = static_cast<std::uint8_t>(n[kPointerSpeedKey]);
    v.wheelSpeed = static_cast<std::uint8_t>(n[kWheelSpeedKey]);
    v.fireTime = n[kFireTimeKey];
    return v;
}

} // namespace

bool isAssignableFunctionCode(std::int64_t code) {
    return (code >= 1 && code <= 6) || (code >= 11 && code <= 19) || (code >= 21 && code <= 26) ||
           (code >= 31 && code <= 52);
}

bool isProfileFunctionCode(std::int64_t code) {
    return code == 0 || isAssignableFunctionCode(code);
}

CheckedProfile readCheckedProfile(const platform::PrivateProfile& ini, const std::filesystem::path& file,
                                  std::int32_t n) {
    // Keeps a file that cannot be opened apart from one that opens but lacks the section.
    if (!ini.canOpenForReading(file))
        return {problem(ProfileProblem::CannotOpen), {}};
    std::array<platform::PrivateProfile::ReadRequest, kProfileKeys.size()> requests;
    for (std::size_t i = 0; i < kProfileKeys.size(); ++i)
        requests[i] = {kProfileKeys[i].name, u"", kCheckReadChars + 1};
    const std::vector<std::u16string> texts = ini.getStrings(u"Config" + formatDecimal(n), requests, file);
    // Only when every key is empty is the section treated as missing; if some keys are empty, the
    // first one in table order is reported below as MissingValue.
    if (std::all_of(texts.begin(), texts.end(), [](const std::u16string& t) { return t.empty(); }))
        return {problem(ProfileProblem::NotAnExport), {}};

    std::array<std::int32_t, kProfileKeys.size()> numbers{};
    for (std::size_t i = 0; i < kProfileKeys.size(); ++i) {
        const std::u16string_view name = kProfileKeys[i].name;
        if (texts[i].empty())
            return {problem(ProfileProblem::MissingValue, name), {}};
        const std::optional<std::int64_t> number = plainDecimal(texts[i]);
        if (!number)
            return {problem(ProfileProblem::NotANumber, name, texts[i]), {}};
        if (!inRange(i, *number))
            return {problem(ProfileProblem::OutOfRange, name, texts[i]), {}};
        // Nothing is lost in the narrowing, since every accepted range lies within 0..300.
        numbers[i] = static_cast<std::int32_t>(*number);
    }
    CheckedProfile read{{}, valuesFrom(numbers)};
    // The rules run only after every key has passed on its own, so a rule problem is reported only
    // for a file whose keys are all valid.
    read.check = checkProfileRules(read.values);
    if (!read.check.ok())
        read.values = {};
    return read;
}

ProfileCheck checkProfileExport(const platform::PrivateProfile& ini, const std::filesystem::path& file) {
    return readCheckedProfile(ini, file, kExchangeProfileSection).check;
}

ProfileCheck checkProfileValue(std::u16string_view key, std::int64_t value) {
    // A refused value is reported with the table's spelling of the key and as decimal text. A key
    // that matches no entry gives UnknownKey with the caller's own text.
    for (std::size_t i = 0; i < kProfileKeys.size(); ++i) {
        if (!sameKey(key, kProfileKeys[i].name))
            continue;
        if (inRange(i, value))
            return {};
        return problem(ProfileProblem::OutOfRange, kProfileKeys[i].name, formatDecimal(value));
    }
    return problem(ProfileProblem::UnknownKey, key);
}

ProfileCheck checkProfileRules(const ProfileValues& values) {
    // Element 0 is unused, so the search for function code 1 starts at button 1.
    const auto first = values.buttonFunction.begin() + 1;
    if (std::find(first, values.buttonFunction.end(), 1) == values.buttonFunction.end())
        return problem(ProfileProblem::NoLeftClick);
    const std::int32_t level = values.dpiLevel;
    // dpiLevel is 0-based, so with four levels 0..3 pass and 4 is refused.
    if (level < 0 || level >= kDpiLevelCount)
        return problem(ProfileProblem::OutOfRange, kProfileKeys[kDpiLevelKey].name, formatDecimal(level));
    return {};
}

std::u16string profileProblemText(const ProfileCheck& check, Language language) {
    const bool en = isEnglish(language);
    const std::u16string pair = check.key + u"=" + check.value;
    switch (check.problem) {
    case ProfileProblem::None:
        return {};
    case ProfileProblem::CannotOpen:
        return en ? u"the file cannot be read" : u"无法读取该文件";
    case ProfileProblem::NotAnExport:
        return en ? u"it is not a profile export (it has no [Config7] section)"
                  : u"它不是导出的配置文件（没有 [Config7] 节）";
    case ProfileProblem::MissingValue:
        return en ? check.key + u" is missing" : u"缺少 " + check.key;
    case ProfileProblem::NotANumber:
        return en ? pair + u" is not a number" : pair + u" 不是数字";
    case ProfileProblem::OutOfRange:
        // The key is matched exactly, which works because checks made here carry the table's
        // spelling. No range is named for a button, because the table's 1..52 is not the set it
        // accepts. For FIRE_TIME=400 the clause reads "FIRE_TIME=400 is out of range (0 to 300)".
        for (std::size_t i = 0; i < kProfileKeys.size(); ++i) {
            if (check.key != kProfileKeys[i].name)
                continue;
            if (i < kButtonKeys)
                return en ? pair + u" is not a button function" : pair + u" 不是按键功能";
            const std::u16string range =
                formatDecimal(kProfileKeys[i].min) + (en ? u" to " : u" 到 ") + formatDecimal(kProfileKeys[i].max);
            return en ? pair + u" is out of range (" + range + u")" : pair + u" 超出范围（" + range + u"）";
        }
        return en ? pair + u" is out of range" : pair + u" 超出范围";
    case ProfileProblem::NoLeftClick:
        return en ? u"no button has the left click" : u"没有按键设为左键";
    case ProfileProblem::UnknownKey:
        return en ? check.key + u" is not a profile key" : check.key + u" 不是配置项";
    }
    // Reached only for a problem value outside the named enumerators.
    return {};
}

std::u16string profileImportRefusedText(const ProfileCheck& check, Language language,
                                        const std::filesystem::path& file) {
    const bool en = isEnglish(language);
    // Hands the clause from profileProblemText to fileMessage, together with the file and the
    // words of a refused import, in the chosen language.
    return fileMessage(en,
                       en ? FileMessageWords{u"Cannot import ", u"", u"The settings are unchanged."}
                          : FileMessageWords{u"无法导入", u"", u"设置未改变。"},
                       file, profileProblemText(check, language));
}

} // namespace zeb
