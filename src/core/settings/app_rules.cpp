/*
 * Reads and rewrites the application rules INI file through PrivateProfile. `read` asks for every
 * possible key in one call, with a control-character default that marks absent keys. It then
 * checks Version, Enabled and Count, and each numbered Name/Profile pair up to Count; any fault
 * turns the whole result into no rules plus a one-line problem. `add`, `remove` and `setEnabled`
 * all go through `change`, which takes the write lock, reads again, refuses a damaged file,
 * applies its lambda to a copy and writes every key back. The name checks and the ASCII-case-blind
 * comparisons serve both reading and changing.
 */
#include "core/settings/app_rules.h"

#include "core/settings/profile_numbers.h"
#include "core/text/utf8.h"
#include "platform/api/private_profile.h"

#include <algorithm>
#include <array>
#include <system_error>

namespace zeb {

namespace {

// Every key is read from and written to this one section, and the file must carry exactly this
// Version text.
constexpr std::u16string_view kSection = u"AppProfiles";
constexpr std::u16string_view kVersion = u"1";
// What a read gives for a key the file does not have: no valid value starts with a control character.
constexpr std::u16string_view kMissing = u"\x01";
// One more than a name may have (in UTF-16 code units, at most one per UTF-8 byte), so that a longer value
// reads too long instead of cut to a valid name.
constexpr std::size_t kNameBufferChars = kMaxAppNameBytes + 2;
constexpr std::size_t kNumberBufferChars = 16;

// Only A..Z are lowered; bytes of multibyte UTF-8 (0x80 and up) pass unchanged, so case is ignored
// for ASCII letters alone.
char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A small decimal number without sign or blanks; nothing for anything else.
std::optional<std::size_t> smallNumber(std::u16string_view text) {
    // At most four digits keeps the value below 10000, so it cannot overflow; "0100" gives 100,
    // while "+5", " 5" or "" give nothing.
    if (text.empty() || text.size() > 4)
        return std::nullopt;
    std::size_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + static_cast<std::size_t>(c - u'0');
    }
    return value;
}

// For example, indexed(u"Name", 12) gives u"Name12"; the numbered keys count from 1.
std::u16string indexed(std::u16string_view key, std::size_t i) {
    return std::u16string(key) + utf16FromUtf8(std::to_string(i));
}

std::string profileRangeText(std::int32_t profile) {
    return "profile number must be " + std::to_string(kFirstProfile) + ".." + std::to_string(kLastProfile) + ", not " +
           std::to_string(profile);
}

} // namespace

// A linear search that returns the first rule matching without regard to ASCII case.
const AppRule* AppRules::find(std::string_view name) const {
    auto it = std::find_if(rules.begin(), rules.end(), [name](const AppRule& r) { return sameAppName(r.name, name); });
    return it == rules.end() ? nullptr : &*it;
}

// The lengths must match first, since lowering maps one byte to one byte.
bool sameAppName(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

// Bytes compare as unsigned, so UTF-8 lead bytes sort after every ASCII byte; "Blender" comes
// before "chrome" because b < c once lowered.
bool appNameLess(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(lowerAscii(x)) < static_cast<unsigned char>(lowerAscii(y));
    });
}

std::optional<std::string> checkAppName(std::string_view name) {
    if (name.empty())
        return "an application name must not be empty";
    if (name.size() > kMaxAppNameBytes)
        return "an application name must be at most " + std::to_string(kMaxAppNameBytes) + " bytes long";
    // A name that does not come back unchanged from the round trip through UTF-16 is taken as not
    // valid UTF-8.
    if (utf8FromUtf16(utf16FromUtf8(name)) != name)
        return "an application name must be valid UTF-8";
    // Bytes below 0x20 and DEL are refused; bytes of 0x80 and up are left to the UTF-8 check
    // above.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F)
            return "an application name must not hold control characters";
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    if (blank(name.front()) || blank(name.back()))
        return "an application name must not begin or end with a blank";
    // The size test keeps a name made of a single quote character from counting as wrapped.
    if (name.size() >= 2 &&
        ((name.front() == '"' && name.back() == '"') || (name.front() == '\'' && name.back() == '\'')))
        return "an application name must not be wrapped in quotes";
    return std::nullopt;
}

std::filesystem::path appRulesPathFor(const std::filesystem::path& userFolder) {
    return userFolder / "app-profiles.ini";
}

AppRulesRead AppRulesFile::read() const {
    AppRulesRead result;
    std::error_code ec;
    // The error_code form does not throw; a failed status has no file type, so `exists` is false
    // and the result is no rules.
    const auto status = std::filesystem::status(file_, ec);
    if (!std::filesystem::exists(status))
        return result; // no rules yet
    // Resets the rules to the defaults, discarding any rules already pushed, so a bad file is
    // never partly used.
    const auto problem = [&](std::string why) {
        result.rules = AppRules{};
        result.problem = file_.string() + ": " + why + "; no application rule is used";
        return result;
    };
    // An empty regular file reads like a missing one: no rules, feature on. When `file_size`
    // fails, `ec` is set and the full read goes ahead.
    if (std::filesystem::is_regular_file(status) && std::filesystem::file_size(file_, ec) == 0 && !ec)
        return result;
    if (!ini_.canOpenForReading(file_))
        return problem("cannot be read");

    // The keys come in a fixed order (Version, Enabled, Count, then Name i and Profile i for i =
    // 1..100), 203 in all; index k >= 3 with k - 3 even is a Name and gets the name buffer.
    std::vector<std::u16string> keys{u"Version", u"Enabled", u"Count"};
    for (std::size_t i = 1; i <= kMaxAppRules; ++i) {
        keys.push_back(indexed(u"Name", i));
        keys.push_back(indexed(u"Profile", i));
    }
    std::vector<platform::PrivateProfile::ReadRequest> requests;
    for (std::size_t k = 0; k < keys.size(); ++k)
        requests.push_back({keys[k], kMissing, k >= 3 && (k - 3) % 2 == 0 ? kNameBufferChars : kNumberBufferChars});
    const std::vector<std::u16string> values = ini_.getStrings(kSection, requests, file_);
    // A reply that does not answer every request counts as unreadable.
    if (values.size() != requests.size())
        return problem("cannot be read");

    // A Version that reads as kMissing means the key is absent, so the file is not a rules file.
    if (values[0] == kMissing)
        return problem("is not a rules file of this driver");
    if (values[0] != kVersion)
        return problem("is of another version of the rules file (Version=" + utf8FromUtf16(values[0]) + ")");
    if (values[1] != u"0" && values[1] != u"1")
        return problem("Enabled must be 0 or 1");
    // Only rules up to Count are read. With Count=2, values[3] and values[4] are Name1 and
    // Profile1, and values[5] and values[6] are Name2 and Profile2.
    const std::optional<std::size_t> count = smallNumber(values[2]);
    if (!count || *count > kMaxAppRules)
        return problem("Count must be 0.." + std::to_string(kMaxAppRules));
    result.rules.enabled = values[1] == u"1";
    for (std::size_t i = 1; i <= *count; ++i) {
        const std::u16string& name16 = values[3 + 2 * (i - 1)];
        const std::u16string& profile16 = values[4 + 2 * (i - 1)];
        const std::string name = utf8FromUtf16(name16);
        // Tested before checkAppName, which would otherwise refuse the control-character default
        // with a less telling message.
        if (name16 == kMissing)
            return problem("Name" + std::to_string(i) + " is missing");
        if (auto bad = checkAppName(name))
            return problem("Name" + std::to_string(i) + ": " + *bad);
        const std::optional<std::size_t> profile = smallNumber(profile16);
        if (!profile || *profile < static_cast<std::size_t>(kFirstProfile) ||
            *profile > static_cast<std::size_t>(kLastProfile))
            return problem("Profile" + std::to_string(i) + " must be " + std::to_string(kFirstProfile) + ".." +
                           std::to_string(kLastProfile));
        // Duplicates are found without regard to ASCII case, so "Game.exe" followed by "game.exe"
        // refuses the whole file.
        if (result.rules.find(name))
            return problem("Name" + std::to_string(i) + " repeats the application " + name);
        result.rules.rules.push_back({name, static_cast<std::int32_t>(*profile)});
    }
    return result;
}

template <typename Change> AppRulesChange AppRulesFile::change(Change&& change) {
    AppRulesChange result;
    // The lock is held until return, and the file is read again under it, so the change applies to
    // the rules in the file now.
    const platform::PrivateProfile::WriteLock lock = ini_.lockForWriting(file_);
    AppRulesRead before = read();
    result.rules = before.rules;
    // A damaged or foreign file is never written over; result.rules then holds the defaults that
    // `read` gave.
    if (!before.problem.empty()) {
        result.refusal = AppRulesChange::Refusal::Failed;
        result.text = before.problem + ": fix or remove the file first";
        return result;
    }
    AppRules after = before.rules;
    // The lambda changes a copy and returns text to refuse, so a refusal leaves both the file and
    // result.rules as they were before.
    if (auto refused = change(after)) {
        result.refusal = AppRulesChange::Refusal::InvalidArgument;
        result.text = std::move(*refused);
        return result;
    }

    // The numbered keys of rules that are gone are emptied: the file stays readable by Count alone.
    std::vector<std::u16string> texts{std::u16string(kVersion), after.enabled ? u"1" : u"0",
                                      utf16FromUtf8(std::to_string(after.rules.size()))};
    std::vector<std::u16string> keys{u"Version", u"Enabled", u"Count"};
    // For example, removing one of three rules writes Count=2 and empty Name3 and Profile3.
    for (std::size_t i = 1; i <= std::max(after.rules.size(), before.rules.rules.size()); ++i) {
        const bool kept = i <= after.rules.size();
        keys.push_back(indexed(u"Name", i));
        texts.push_back(kept ? utf16FromUtf8(after.rules[i - 1].name) : u"");
        keys.push_back(indexed(u"Profile", i));
        texts.push_back(kept ? utf16FromUtf8(std::to_string(after.rules[i - 1].profile)) : u"");
    }
    std::vector<platform::PrivateProfile::Entry> entries;
    for (std::size_t k = 0; k < keys.size(); ++k)
        entries.push_back({keys[k], texts[k]});
    std::error_code why;
    // When the write fails, result.rules still holds the rules from before the change.
    if (!ini_.writeStrings(kSection, entries, file_, &why)) {
        result.refusal = AppRulesChange::Refusal::Failed;
        result.text = cannotWriteText({file_, why});
        return result;
    }
    result.rules = std::move(after);
    return result;
}

// The same name is replaced before the limit is checked, so an existing rule can still be updated
// when 100 rules are kept.
AppRulesChange AppRulesFile::add(std::string_view name, std::int32_t profile) {
    return change([&](AppRules& rules) -> std::optional<std::string> {
        if (auto bad = checkAppName(name))
            return bad;
        if (profile < kFirstProfile || profile > kLastProfile)
            return profileRangeText(profile);
        auto same = std::find_if(rules.rules.begin(), rules.rules.end(),
                                 [name](const AppRule& r) { return sameAppName(r.name, name); });
        if (same != rules.rules.end()) {
            *same = {std::string(name), profile};
            return std::nullopt;
        }
        if (rules.rules.size() >= kMaxAppRules)
            return "at most " + std::to_string(kMaxAppRules) + " application rules can be kept";
        rules.rules.push_back({std::string(name), profile});
        return std::nullopt;
    });
}

AppRulesChange AppRulesFile::remove(std::string_view name) {
    return change([&](AppRules& rules) -> std::optional<std::string> {
        if (auto bad = checkAppName(name))
            return bad;
        // Every case-blind match is erased; since `read` refuses duplicates, there is at most one.
        if (std::erase_if(rules.rules, [name](const AppRule& r) { return sameAppName(r.name, name); }) == 0)
            return "there is no rule for the application " + std::string(name);
        return std::nullopt;
    });
}

// Takes no argument checks, yet it is still refused on a damaged file and rewrites every key.
AppRulesChange AppRulesFile::setEnabled(bool enabled) {
    return change([&](AppRules& rules) -> std::optional<std::string> {
        rules.enabled = enabled;
        return std::nullopt;
    });
}

} // namespace zeb
