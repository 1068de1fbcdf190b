#pragma once

// Conversions between the byte encodings INI files come in and the UTF-16 text the program works with.
// Invalid input never fails: undecodable bytes become U+FFFD, unencodable code units (lone surrogates,
// characters GB18030 lacks) become '?'. Used by the INI layer only; any thread.

#include <string>
#include <string_view>

namespace zeb::platform {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

std::u16string decodeUtf8(std::string_view bytes);
std::string encodeUtf8(std::u16string_view text);

// GB18030 is the superset of the code page Chinese Windows writes its "ANSI" files in.
std::u16string decodeGb18030(std::string_view bytes);
std::string encodeGb18030(std::u16string_view text);

} // namespace zeb::platform
