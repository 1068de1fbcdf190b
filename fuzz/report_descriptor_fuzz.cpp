// libFuzzer target for the report-descriptor reader: any bytes parse without a crash, and what comes
// out keeps its promises (IDs ascending and unique, the ID byte counted in every length present).

#include "platform/linux/report_descriptor.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto collections = zeb::platform::parseReportDescriptor(std::span<const std::uint8_t>(data, size));
    if (collections.size() > size)
        std::abort(); // every collection takes at least one byte
    for (const auto& c : collections) {
        if (!std::is_sorted(c.inputReportIds.begin(), c.inputReportIds.end()) ||
            std::adjacent_find(c.inputReportIds.begin(), c.inputReportIds.end()) != c.inputReportIds.end())
            std::abort();
        if (c.inputReportIds.empty() != (c.inputReportByteLength == 0))
            std::abort();
    }
    return 0;
}
