/*
 * Splits a value on commas, keeping only comma-terminated fields: "a,b,c" gives fields a and b and
 * drops c, and seven or more commas set tooManyCommas.
 */
#include "core/skin/layout_value.h"

namespace zeb {

SplitLayoutValue splitLayoutValue(std::u16string_view value) {
    SplitLayoutValue out;
    const std::size_t firstComma = value.find(u',');
    if (firstComma == std::u16string_view::npos) {
        out.fields[0] = value;
        return out;
    }
    std::size_t start = 0;
    std::size_t field = 0;
    for (std::size_t comma = firstComma; comma != std::u16string_view::npos; comma = value.find(u',', start)) {
        // Reached only when a seventh comma exists.
        if (field == kLayoutFieldCount) {
            out.tooManyCommas = true;
            break;
        }
        out.fields[field++] = value.substr(start, comma - start);
        start = comma + 1;
    }
    return out;
}

} // namespace zeb
