// libFuzzer target for the field splitting of layout values: any UTF-16 text splits without a crash, and
// the fields are exactly the comma-terminated pieces of the value.

#include "core/skin/layout_value.h"
#include "core/text/decimal.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string value(size / 2, u'\0');
    for (std::size_t i = 0; i < value.size(); ++i)
        value[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));

    const zeb::SplitLayoutValue split = zeb::splitLayoutValue(value);
    const auto commas = static_cast<std::size_t>(std::count(value.begin(), value.end(), u','));
    if (split.tooManyCommas != (commas > zeb::kLayoutFieldCount))
        std::abort();
    if (commas == 0) {
        if (split.fields[0] != value)
            std::abort();
        for (std::size_t k = 1; k < zeb::kLayoutFieldCount; ++k)
            if (!split.fields[k].empty())
                std::abort();
        return 0;
    }
    // Rejoining the comma-terminated fields gives the start of the value; the fields past them are empty.
    const std::size_t terminated = std::min(commas, zeb::kLayoutFieldCount);
    std::u16string joined;
    for (std::size_t k = 0; k < zeb::kLayoutFieldCount; ++k) {
        if (k >= terminated) {
            if (!split.fields[k].empty())
                std::abort();
            continue;
        }
        if (split.fields[k].find(u',') != std::u16string::npos)
            std::abort();
        joined += split.fields[k] + u',';
        (void)zeb::wtoi(split.fields[k]);
    }
    if (value.compare(0, joined.size(), joined) != 0)
        std::abort();
    return 0;
}
