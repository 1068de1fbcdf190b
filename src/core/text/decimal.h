#pragma once

// The two number conversions every file of the program uses: numbers are written as "%d" and read back
// the way the C runtime's _wtoi reads them.

#include <cstdint>
#include <string>
#include <string_view>

namespace zeb {

// Leading blanks (space, tab, LF, VT, FF, CR), an optional '+' or '-', then ASCII digits up to the first
// other character; no digits give 0. Values beyond the 32-bit range give INT32_MAX or INT32_MIN.
std::int32_t wtoi(std::u16string_view text);

// "%d": decimal, '-' for negative values, no padding.
std::u16string formatDecimal(std::int64_t value);

} // namespace zeb
