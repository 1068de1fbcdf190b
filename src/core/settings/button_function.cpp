/*
 * Small fixed mappings from a ButtonFunctionCode: the byte the mouse receives, the DPI step a
 * press makes, the macro number and the display name. It also maps the pointer speed index to the
 * desktop's pointer speed.
 */
#include "core/settings/button_function.h"

namespace zeb {

std::optional<std::uint8_t> deviceCodeFor(ButtonFunctionCode code) {
    // Host-executed codes are tested first, so the DPI codes 6, 17 and 18 and codes 26..52 all go
    // to the executor.
    if (code == 19 || code == 6 || code == 17 || code == 18 || (code >= 26 && code <= 52))
        return kHostExecutedDeviceCode;
    if (code >= 0 && code <= 5)
        return static_cast<std::uint8_t>(code);
    // Codes are shifted onto the device's own numbers, for example 11 becomes 7, 16 becomes 12, 21
    // becomes 13 and 25 becomes 17. Codes 7..10 and 20, negative codes and codes above 52 give no
    // byte.
    if (code >= 11 && code <= 16)
        return static_cast<std::uint8_t>(code - 4);
    if (code >= 21 && code <= 25)
        return static_cast<std::uint8_t>(code - 8);
    return std::nullopt;
}

int dpiStepFor(ButtonFunctionCode code) {
    switch (code) {
    case 6:
        return 2;
    case 17:
        return 1;
    case 18:
        return -1;
    default:
        return 0;
    }
}

std::optional<int> macroIndexFor(ButtonFunctionCode code) {
    if (code < kFirstMacroCode)
        return std::nullopt;
    return code - kFirstMacroCode;
}

std::u16string displayNameFor(ButtonFunctionCode code, const FunctionNameSource& names) {
    if (const auto macro = macroIndexFor(code))
        return names.macroName(*macro);
    // Code 0 and negative codes have no name.
    if (code < 1)
        return {};
    return names.functionName(code);
}

int pointerSpeedFor(std::uint8_t pointerSpeedIndex) {
    static constexpr std::array<int, 9> table{1, 2, 4, 6, 8, 10, 12, 14, 16};
    // For example, index 3 gives 6, and any index of 9 or more gives 18.
    return pointerSpeedIndex < table.size() ? table[pointerSpeedIndex] : 18;
}

} // namespace zeb
