/*
 * Converts between integers and their decimal UTF-16 text: wtoi parses the way _wtoi does and
 * saturates, and formatDecimal prints through std::to_string.
 */
#include "core/text/decimal.h"

#include <limits>

namespace zeb {

std::int32_t wtoi(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    // Accumulate as a negative number so INT32_MIN is reachable; saturate instead of overflowing.
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 - (text[i] - u'0');
        if (value < lowest)
            return negative ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
    }
    if (negative)
        return static_cast<std::int32_t>(value);
    // The negated sum for "2147483648" equals INT32_MIN, which has no positive 32-bit form, so it
    // saturates to INT32_MAX; "-2147483648" has already returned INT32_MIN above.
    return value == lowest ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(-value);
}

std::u16string formatDecimal(std::int64_t value) {
    const std::string digits = std::to_string(value);
    // to_string yields only ASCII digits and '-', so widening each byte is exact.
    return std::u16string(digits.begin(), digits.end());
}

} // namespace zeb
