#pragma once

// The core's UTF-16 texts as Qt strings.

#include <QString>

#include <string_view>

namespace zeb::gui {

inline QString toQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace zeb::gui
