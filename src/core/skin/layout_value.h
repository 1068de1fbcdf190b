#pragma once

// The field rules of a layout value: up to six fields, each terminated by a comma.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace zeb {

// Values are read into a 260-character buffer that counts its terminator, so 259 characters survive.
inline constexpr std::size_t kLayoutReadBufferChars = 260;
inline constexpr std::size_t kLayoutFieldCount = 6;

using LayoutFields = std::array<std::u16string, kLayoutFieldCount>;

struct SplitLayoutValue {
    LayoutFields fields;
    // More than six commas: the skin author's file is malformed; the first six fields are still used.
    bool tooManyCommas = false;
};

// Without a comma the whole value is field 0. Otherwise field 0 is the text before the first comma and
// field k the text between the k-th and (k+1)-th comma: a field counts only when a comma ends it, so the
// text after the last comma (and everything after the sixth) is dropped and fields past the last
// comma-terminated one stay empty. Nothing is trimmed.
SplitLayoutValue splitLayoutValue(std::u16string_view value);

} // namespace zeb
