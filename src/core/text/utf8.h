#pragma once

// Text from the system (paths, error texts) is UTF-8; the core's texts are UTF-16.

#include <string>
#include <string_view>

namespace zeb {

// Bytes that are not valid UTF-8 (overlong forms and surrogates included) show as U+FFFD, one per byte.
std::u16string utf16FromUtf8(std::string_view bytes);

// A lone surrogate shows as U+FFFD.
std::string utf8FromUtf16(std::u16string_view text);

} // namespace zeb
