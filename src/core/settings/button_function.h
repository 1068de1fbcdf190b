#pragma once

// The numbers of button functions (ButtonFunctionCode), shared by config.ini, the function pop-ups, the
// button-assignment command and the executor, and the small fixed tables that go with buttons.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace zeb {

using ButtonFunctionCode = std::int32_t;

// The byte the mouse receives for a button: its own function (0..17), or 31 for "report presses to the
// host", which the executor then performs.
inline constexpr std::uint8_t kHostExecutedDeviceCode = 31;

// Codes 41..52 play macros 0..11.
inline constexpr ButtonFunctionCode kFirstMacroCode = 41;

std::optional<std::uint8_t> deviceCodeFor(ButtonFunctionCode code);

// DPI step a press performs: +2 cycle (code 6), +1 up (17), -1 down (18), otherwise 0.
int dpiStepFor(ButtonFunctionCode code);

// Macro number of codes 41 and above (code - 41); none below.
std::optional<int> macroIndexFor(ButtonFunctionCode code);

// Where display names come from: function names from the main skin layout, macro names from the macro
// table. Both answer an empty text for what they do not have.
class FunctionNameSource {
public:
    virtual ~FunctionNameSource() = default;
    virtual std::u16string functionName(ButtonFunctionCode code) const = 0;
    virtual std::u16string macroName(int macroIndex) const = 0;
};

// FunctionNames[code] for codes 1..40, the macro's name for codes 41 and above, empty below 1.
std::u16string displayNameFor(ButtonFunctionCode code, const FunctionNameSource& names);

// The mouse's own number of window buttons 1..7 (element 0 unused).
inline constexpr std::array<std::uint8_t, 8> DeviceButtonId{0, 1, 2, 3, 5, 4, 6, 9};

// Desktop pointer speed (1..20 scale) for ProfileSettings::pointerSpeed; 9 and anything above give 18.
int pointerSpeedFor(std::uint8_t pointerSpeedIndex);

} // namespace zeb
