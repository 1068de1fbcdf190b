#pragma once

// Text of the system (paths, error descriptions) is UTF-8; the core's texts are UTF-16.

#include <string>
#include <string_view>

namespace zeb {

// Bytes that are not valid UTF-8 show as U+FFFD, one per byte.
std::u16string fromUtf8(std::string_view bytes);

} // namespace zeb
