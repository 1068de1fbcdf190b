#include "core/settings/profile_fields.h"

#include "core/ui/paint_steps.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

namespace zeb {

const std::array<std::string_view, kProfileFieldCount> kProfileFieldKeys{
    "K1",           "K2",          "K3",         "K4",          "K5",          "K6",          "K7",       "DPI_LEVEL",
    "WHEEL_STATUS", "MACRO_MODE2", "DPI_SET1",   "DPI_SET_EN1", "DPI_SET2",    "DPI_SET_EN2", "DPI_SET3", "DPI_SET_EN3",
    "DPI_SET4",     "DPI_SET_EN4", "LED_STATUS", "DPI_SPEED",   "WHEEL_SPEED", "FIRE_TIME",
};

namespace {

constexpr int kLedModes = 4;
// Positions in kProfileFieldKeys.
constexpr std::size_t kDpiLevelField = 7, kWheelStatusField = 8, kFirstDpiField = 10, kLedField = 18,
                      kPointerSpeedField = 19, kFireTimeField = 21;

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

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool sameKey(std::string_view a, std::string_view b) {
    return lower(a) == lower(b);
}

// A whole decimal number, optional '-', within 32 bits.
std::optional<std::int32_t> parseNumber(std::string_view text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

std::optional<std::int32_t> parseSwitch(std::string_view text) {
    const std::string t = lower(text);
    if (t == "on")
        return 1;
    if (t == "off")
        return 0;
    return parseNumber(text);
}

bool offeredFunction(ButtonFunctionCode code, int macroCount) {
    if (code >= kFirstMacroCode)
        return code < kFirstMacroCode + std::min(macroCount, kMacroCodeCount);
    return std::any_of(std::begin(kFunctionNames), std::end(kFunctionNames),
                       [code](const FunctionName& f) { return f.code == code; });
}

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

std::string outOfRange(std::string_view key, std::int64_t value, std::string_view range) {
    return std::string(key) + ": " + std::to_string(value) + " is out of range (" + std::string(range) + ")";
}

} // namespace

std::vector<ProfileField> profileFields(const ProfileValues& v) {
    std::vector<ProfileField> fields;
    fields.reserve(kProfileFieldCount);
    std::size_t i = 0;
    auto add = [&](std::int32_t value) { fields.emplace_back(kProfileFieldKeys[i++], value); };
    for (int b = 1; b <= kButtonCount; ++b)
        add(v.buttonFunction[b]);
    add(v.dpiLevel);
    add(v.wheelStatus);
    add(v.macroMode2);
    for (int k = 1; k <= kDpiLevelCount; ++k) {
        add(v.dpiValue[k]);
        add(v.dpiEnabled[k]);
    }
    add(v.ledMode);
    add(v.pointerSpeed);
    add(v.wheelSpeed);
    add(v.fireTime);
    return fields;
}

std::optional<ProfileValues> profileFromFields(std::span<const ProfileField> fields) {
    ProfileValues v;
    for (std::size_t i = 0; i < kProfileFieldCount; ++i) {
        const auto field = std::find_if(fields.begin(), fields.end(),
                                        [&](const ProfileField& f) { return sameKey(f.first, kProfileFieldKeys[i]); });
        if (field == fields.end())
            return std::nullopt;
        const std::int32_t n = field->second;
        const auto byte = static_cast<std::uint8_t>(n);
        if (i < kButtonCount) {
            v.buttonFunction[i + 1] = n;
        } else if (i < kFirstDpiField) {
            (i == kDpiLevelField ? v.dpiLevel : i == kWheelStatusField ? v.wheelStatus : v.macroMode2) = n;
        } else if (i < kLedField) {
            const int k = static_cast<int>(i - kFirstDpiField) / 2 + 1;
            if ((i - kFirstDpiField) % 2 == 0) {
                v.dpiValue[k] = byte;
                v.dpiValueCell[k] = dpiValueCell(k, byte);
            } else {
                v.dpiEnabled[k] = n != 0 ? 1 : 0;
            }
        } else if (i == kFireTimeField) {
            v.fireTime = n;
        } else {
            (i == kLedField ? v.ledMode : i == kPointerSpeedField ? v.pointerSpeed : v.wheelSpeed) = byte;
        }
    }
    return v;
}

std::string functionScriptName(ButtonFunctionCode code) {
    if (code >= kFirstMacroCode && code < kFirstMacroCode + kMacroCodeCount)
        return std::string(kMacroPrefix) + std::to_string(code - kFirstMacroCode + 1);
    for (const FunctionName& f : kFunctionNames)
        if (f.code == code)
            return std::string(f.name);
    return {};
}

std::optional<ButtonFunctionCode> parseFunction(std::string_view text) {
    if (const auto code = parseNumber(text))
        return code;
    const std::string name = lower(text);
    for (const FunctionName& f : kFunctionNames)
        if (f.name == name)
            return f.code;
    if (name.starts_with(kMacroPrefix))
        if (const auto n = parseNumber(std::string_view(name).substr(kMacroPrefix.size()));
            n && *n >= 1 && *n <= kMacroCodeCount)
            return kFirstMacroCode + *n - 1;
    return std::nullopt;
}

std::optional<std::string> setProfileField(ProfileValues& v, std::string_view key, std::string_view text) {
    const auto index = std::find_if(kProfileFieldKeys.begin(), kProfileFieldKeys.end(),
                                    [key](std::string_view k) { return sameKey(k, key); });
    if (index == kProfileFieldKeys.end())
        return "unknown key " + quoted(key);
    const auto position = static_cast<std::size_t>(index - kProfileFieldKeys.begin());
    const std::string_view name = *index;

    if (position < kButtonCount) {
        const auto code = parseFunction(text);
        if (!code)
            return std::string(name) + ": unknown button function " + quoted(text);
        v.buttonFunction[position + 1] = *code;
        return std::nullopt;
    }
    const bool isSwitch = name == "WHEEL_STATUS" || name == "MACRO_MODE2" || name.starts_with("DPI_SET_EN");
    const bool isDpiStep = name.starts_with("DPI_SET") && !isSwitch;
    std::optional<std::int32_t> number = isSwitch ? parseSwitch(text) : parseNumber(text);
    if (isDpiStep && number && (*number < 0 || *number >= kDpiStepCount)) {
        // A DPI figure names its step.
        for (int step = 0; step < kDpiStepCount; ++step)
            if (dpiFigureOfStep(step) == *number)
                number = step;
    }
    if (!number)
        return std::string(name) + ": " + quoted(text) + " is not a number";

    // Each range is checked here too, so that a byte field never keeps only the low 8 bits of a number.
    auto within = [&](std::int32_t low, std::int32_t high, std::string_view range) -> std::optional<std::string> {
        if (*number < low || *number > high)
            return outOfRange(name, *number, range);
        return std::nullopt;
    };
    const std::int32_t n = *number;
    if (isDpiStep) {
        const int k = name.back() - '0';
        if (auto error = within(0, kDpiStepCount - 1, "0..4, or 3200, 1200, 1600, 2000, 2400 DPI"))
            return error;
        v.dpiValue[k] = static_cast<std::uint8_t>(n);
        v.dpiValueCell[k] = dpiValueCell(k, n);
    } else if (isSwitch) {
        if (auto error = within(0, 1, "0 or 1, off or on"))
            return error;
        if (name == "WHEEL_STATUS")
            v.wheelStatus = n;
        else if (name == "MACRO_MODE2")
            v.macroMode2 = n;
        else
            v.dpiEnabled[name.back() - '0'] = static_cast<std::uint8_t>(n);
    } else if (name == "DPI_LEVEL") {
        if (auto error = within(0, kDpiLevelCount - 1, "0..3"))
            return error;
        v.dpiLevel = n;
    } else if (name == "LED_STATUS") {
        if (auto error = within(0, kLedModes - 1, "0..3"))
            return error;
        v.ledMode = static_cast<std::uint8_t>(n);
    } else if (name == "FIRE_TIME") {
        if (auto error = within(0, kProfileFireTimeMax, "0..300 ms"))
            return error;
        v.fireTime = n;
    } else {
        if (auto error = within(0, kSpeedSteps - 1, "0..9"))
            return error;
        (name == "DPI_SPEED" ? v.pointerSpeed : v.wheelSpeed) = static_cast<std::uint8_t>(n);
    }
    return std::nullopt;
}

std::optional<std::string> checkProfileValues(const ProfileValues& v, int macroCount) {
    for (int b = 1; b <= kButtonCount; ++b) {
        const ButtonFunctionCode code = v.buttonFunction[b];
        if (!offeredFunction(code, macroCount)) {
            const std::string key = "K" + std::to_string(b);
            if (code >= kFirstMacroCode && code < kFirstMacroCode + kMacroCodeCount)
                return key + ": there is no " + functionScriptName(code) + " (" + std::to_string(macroCount) +
                       " macros)";
            return key + ": " + std::to_string(code) + " is not a button function";
        }
    }
    if (std::none_of(v.buttonFunction.begin() + 1, v.buttonFunction.end(), [](ButtonFunctionCode c) { return c == 1; }))
        return std::string("no button would keep left-click");
    auto range = [](std::string_view key, std::int64_t value, std::int64_t low, std::int64_t high,
                    std::string_view text) -> std::optional<std::string> {
        if (value < low || value > high)
            return outOfRange(key, value, text);
        return std::nullopt;
    };
    if (auto e = range("DPI_LEVEL", v.dpiLevel, 0, kDpiLevelCount - 1, "0..3"))
        return e;
    if (auto e = range("WHEEL_STATUS", v.wheelStatus, 0, 1, "0 or 1"))
        return e;
    if (auto e = range("MACRO_MODE2", v.macroMode2, 0, 1, "0 or 1"))
        return e;
    for (int k = 1; k <= kDpiLevelCount; ++k) {
        const std::string n = std::to_string(k);
        if (auto e = range("DPI_SET" + n, v.dpiValue[k], 0, kDpiStepCount - 1, "0..4"))
            return e;
        if (auto e = range("DPI_SET_EN" + n, v.dpiEnabled[k], 0, 1, "0 or 1"))
            return e;
    }
    if (auto e = range("LED_STATUS", v.ledMode, 0, kLedModes - 1, "0..3"))
        return e;
    if (auto e = range("DPI_SPEED", v.pointerSpeed, 0, kSpeedSteps - 1, "0..9"))
        return e;
    if (auto e = range("WHEEL_SPEED", v.wheelSpeed, 0, kSpeedSteps - 1, "0..9"))
        return e;
    if (auto e = range("FIRE_TIME", v.fireTime, 0, kProfileFireTimeMax, "0..300 ms"))
        return e;
    if (v.dpiEnabled[v.dpiLevel + 1] == 0)
        return "DPI_LEVEL: level " + std::to_string(v.dpiLevel) + " is disabled (DPI_SET_EN" +
               std::to_string(v.dpiLevel + 1) + "=0)";
    return std::nullopt;
}

std::optional<std::string>
applyProfileFields(ProfileValues& values, std::span<const std::pair<std::string, std::string>> fields, int macroCount) {
    ProfileValues changed = values;
    for (const auto& [key, text] : fields)
        if (auto error = setProfileField(changed, key, text))
            return error;
    if (auto error = checkProfileValues(changed, macroCount))
        return error;
    values = changed;
    return std::nullopt;
}

} // namespace zeb
