/*
 * Maps a profile between ProfileValues and the 22 named fields that scripts see, and parses and
 * checks what a script sets. Script text goes through keyIndex to find the key, then
 * parseFunction, an on/off word, or parseNumber with DPI figures to get a number.
 * checkProfileValue judges that number before setField stores it. applyProfileFields works on a
 * copy and then runs checkProfileChange on the whole change, so a refused set of fields leaves the
 * caller's profile as it was.
 */
#include "core/settings/profile_fields.h"

#include "core/settings/profile_check.h"
#include "core/settings/profile_keys.h"
#include "core/settings/profile_store.h"
#include "core/ui/cell_ids.h"
#include "core/ui/paint_steps.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace zeb {

// profileFields lists its numbers in kProfileKeys order by hand; this ties its count to the
// table's size.
static_assert(kProfileKeys.size() == kProfileFieldCount);

namespace {

struct FunctionName {
    ButtonFunctionCode code;
    std::string_view name;
};

// Every function a pop-up list offers, except the macros (codes 41..52, named "macro1".."macro12").
constexpr FunctionName kFunctionNames[] = {
    {1, "left-click"},    {2, "right-click"}, {3, "middle-click"},    {4, "forward"},     {5, "back"},
    {6, "dpi-cycle"},     {11, "scroll-up"},  {12, "scroll-down"},    {13, "fire-key"},   {14, "double-click"},
    {15, "triple-click"}, {16, "disabled"},   {17, "dpi-up"},         {18, "dpi-down"},   {19, "light-toggle"},
    {21, "play-pause"},   {22, "next-track"}, {23, "previous-track"}, {24, "volume-up"},  {25, "volume-down"},
    {26, "mute"},         {31, "copy"},       {32, "paste"},          {33, "select-all"}, {34, "undo"},
    {35, "close-window"}, {36, "computer"},   {37, "lock"},           {38, "calculator"}, {39, "terminal"},
    {40, "next-profile"},
};

constexpr std::string_view kMacroPrefix = "macro";

// The cast through unsigned char keeps std::tolower defined for bytes above 127.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// The key names are ASCII.
std::string keyName(std::size_t i) {
    const std::u16string_view name = kProfileKeys[i].name;
    return std::string(name.begin(), name.end());
}

std::u16string widen(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// The checks' English texts hold key names and decimal numbers only.
std::string narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

// A linear search by lower-cased name: the first match wins, and none means the key is unknown.
std::optional<std::size_t> keyIndex(std::string_view key) {
    const std::string wanted = lower(key);
    for (std::size_t i = 0; i < kProfileKeys.size(); ++i)
        if (lower(keyName(i)) == wanted)
            return i;
    return std::nullopt;
}

// Among the DPI keys, odd offsets from kFirstDpiKey are the enable flags and even offsets the
// steps. The enable flags, WHEEL_STATUS and MACRO_MODE2 are the keys that take "on"/"off".
bool isSwitchKey(std::size_t i) {
    return i == kWheelStatusKey || i == kMacroMode2Key || (i >= kFirstDpiKey && i < kLedKey && (i - kFirstDpiKey) % 2);
}

bool isDpiStepKey(std::size_t i) {
    return i >= kFirstDpiKey && i < kLedKey && (i - kFirstDpiKey) % 2 == 0;
}

// A whole decimal number, optional '-', within 32 bits.
std::optional<std::int32_t> parseNumber(std::string_view text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars accepts no leading '+' or spaces. A trailing character leaves ptr short of end,
    // and a number beyond 32 bits sets ec, so "12x" and "3000000000" both give none.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// Stores field i as the file's load does: bytes keep their low 8 bits, enable flags are 0 or 1.
void setField(ProfileValues& v, std::size_t i, std::int32_t n) {
    const auto byte = static_cast<std::uint8_t>(n);
    if (i < kButtonCount) {
        v.buttonFunction[i + 1] = n;
    } else if (i == kDpiLevelKey) {
        v.dpiLevel = n;
    } else if (i == kWheelStatusKey) {
        v.wheelStatus = n;
    } else if (i == kMacroMode2Key) {
        v.macroMode2 = n;
    } else if (i < kLedKey) {
        // The DPI level comes from the position: position 14 gives (14 - 10) / 2 + 1 = 3 and,
        // being at an even offset, is level 3's step; position 15 is level 3's enable flag.
        const int k = static_cast<int>(i - kFirstDpiKey) / 2 + 1;
        if (isDpiStepKey(i)) {
            v.dpiValue[k] = byte;
            // The cell is recomputed from the stored byte so that it follows the new step.
            v.dpiValueCell[k] = main_cells::dpiValueCell(k, byte);
        } else {
            v.dpiEnabled[k] = n != 0 ? 1 : 0;
        }
    } else if (i == kLedKey) {
        v.ledMode = byte;
    } else if (i == kPointerSpeedKey) {
        v.pointerSpeed = byte;
    } else if (i == kWheelSpeedKey) {
        v.wheelSpeed = byte;
    } else {
        v.fireTime = n;
    }
}

std::string problemText(const ProfileCheck& check) {
    return narrow(profileProblemText(check, kScriptLanguage));
}

} // namespace

std::vector<ProfileField> profileFields(const ProfileValues& v) {
    // The values must stay in kProfileKeys order, since each is paired with keyName(i) below.
    const std::int32_t numbers[kProfileFieldCount] = {
        v.buttonFunction[1], v.buttonFunction[2], v.buttonFunction[3], v.buttonFunction[4], v.buttonFunction[5],
        v.buttonFunction[6], v.buttonFunction[7], v.dpiLevel,          v.wheelStatus,       v.macroMode2,
        v.dpiValue[1],       v.dpiEnabled[1],     v.dpiValue[2],       v.dpiEnabled[2],     v.dpiValue[3],
        v.dpiEnabled[3],     v.dpiValue[4],       v.dpiEnabled[4],     v.ledMode,           v.pointerSpeed,
        v.wheelSpeed,        v.fireTime,
    };
    std::vector<ProfileField> fields;
    for (std::size_t i = 0; i < kProfileFieldCount; ++i)
        fields.emplace_back(keyName(i), numbers[i]);
    return fields;
}

std::optional<ProfileValues> profileFromFields(std::span<const ProfileField> fields) {
    ProfileValues v;
    for (std::size_t i = 0; i < kProfileFieldCount; ++i) {
        // Takes the first field that names key i, case ignored; later duplicates and names of no
        // key are ignored.
        const auto field =
            std::find_if(fields.begin(), fields.end(), [&](const ProfileField& f) { return keyIndex(f.first) == i; });
        if (field == fields.end())
            return std::nullopt;
        setField(v, i, field->second);
    }
    return v;
}

std::string functionScriptName(ButtonFunctionCode code) {
    // Macro codes are handled first: kFirstMacroCode + 2 gives "macro3".
    if (code >= kFirstMacroCode && code < kFirstMacroCode + kMacroCodeCount)
        return std::string(kMacroPrefix) + std::to_string(code - kFirstMacroCode + 1);
    for (const FunctionName& f : kFunctionNames)
        if (f.code == code)
            return std::string(f.name);
    return {};
}

std::optional<ButtonFunctionCode> parseFunction(std::string_view text) {
    // A number is taken as a code without a range check; setProfileField's checkProfileValue
    // judges it later.
    if (const auto code = parseNumber(text))
        return code;
    const std::string name = lower(text);
    for (const FunctionName& f : kFunctionNames)
        if (f.name == name)
            return f.code;
    // Only "macro" followed by 1..kMacroCodeCount is a macro, so "macro0" and "macro13" give none.
    if (name.starts_with(kMacroPrefix))
        if (const auto n = parseNumber(std::string_view(name).substr(kMacroPrefix.size()));
            n && *n >= 1 && *n <= kMacroCodeCount)
            return kFirstMacroCode + *n - 1;
    return std::nullopt;
}

std::optional<std::string> setProfileField(ProfileValues& v, std::string_view key, std::string_view text) {
    const std::optional<std::size_t> index = keyIndex(key);
    if (!index)
        return "unknown key \"" + std::string(key) + "\"";
    const std::size_t i = *index;
    const std::u16string name(kProfileKeys[i].name);

    std::optional<std::int32_t> number;
    if (i < kButtonCount) {
        number = parseFunction(text);
        if (!number)
            return keyName(i) + ": unknown button function \"" + std::string(text) + "\"";
    } else if (isSwitchKey(i) && (lower(text) == "on" || lower(text) == "off")) {
        number = lower(text) == "on" ? 1 : 0;
    } else {
        number = parseNumber(text);
        // A DPI figure names its step.
        for (int step = 0; number && isDpiStepKey(i) && step < kDpiStepCount; ++step)
            if (*number == dpiFigureOfStep(step))
                number = step;
    }
    // Reached only from the two branches above, because a button's unknown text has already
    // returned its own message.
    if (!number)
        return keyName(i) + "=" + std::string(text) + " is not a number";
    // Checked before it is stored, so that a byte field never keeps only the low 8 bits of a number.
    if (const ProfileCheck check = checkProfileValue(name, *number); !check.ok())
        return problemText(check);
    setField(v, i, *number);
    return std::nullopt;
}

std::optional<std::string> checkProfileValues(const ProfileValues& values) {
    // Each key is checked on its own first, then the rules between keys, so the problem reported
    // is the first one in file order.
    for (const auto& [key, value] : profileFields(values))
        if (const ProfileCheck check = checkProfileValue(widen(key), value); !check.ok())
            return problemText(check);
    if (const ProfileCheck check = checkProfileRules(values); !check.ok())
        return problemText(check);
    return std::nullopt;
}

std::optional<std::string> checkProfileToSend(const ProfileValues& values) {
    if (auto problem = checkProfileValues(values))
        return "the stored profile is not sent to the mouse: " + *problem;
    return std::nullopt;
}

std::optional<std::string> checkProfileChange(const ProfileValues& before, const ProfileValues& after, int macroCount) {
    const std::vector<ProfileField> was = profileFields(before);
    const std::vector<ProfileField> now = profileFields(after);
    for (std::size_t i = 0; i < now.size(); ++i) {
        // Unchanged fields are skipped, so a value carried over out of range does not block a
        // change to another key.
        if (now[i].second == was[i].second)
            continue;
        if (const ProfileCheck check = checkProfileValue(widen(now[i].first), now[i].second); !check.ok())
            return problemText(check);
        const ButtonFunctionCode code = now[i].second;
        // Applies to buttons only: with macroCount 3, macro1..macro3 pass and macro4 or later is
        // refused.
        if (i < static_cast<std::size_t>(kButtonCount) && code >= kFirstMacroCode &&
            code >= kFirstMacroCode + macroCount)
            return now[i].first + ": there is no " + functionScriptName(code) + " (" + std::to_string(macroCount) +
                   " macros)";
    }
    const auto hasLeftClick = [](const ProfileValues& v) {
        return std::find(v.buttonFunction.begin() + 1, v.buttonFunction.end(), 1) != v.buttonFunction.end();
    };
    // Losing the left click is refused only when before had it, so a profile that already lacks it
    // can still be changed.
    if (hasLeftClick(before) && !hasLeftClick(after))
        return problemText({ProfileProblem::NoLeftClick, {}, {}});
    return std::nullopt;
}

std::optional<std::string>
applyProfileFields(ProfileValues& values, std::span<const std::pair<std::string, std::string>> fields, int macroCount) {
    // Fields are set in order on a copy, so a later pair for the same key overrides an earlier
    // one, and the first error leaves values untouched.
    ProfileValues changed = values;
    for (const auto& [key, text] : fields)
        if (auto error = setProfileField(changed, key, text))
            return error;
    if (auto error = checkProfileChange(values, changed, macroCount))
        return error;
    values = changed;
    return std::nullopt;
}

} // namespace zeb
