/*
 * Builds and sends single-report commands: encodeCommandReport fills a buffer, and SendCommand
 * sizes that buffer from the write side's capabilities, then hands it to the handle.
 */
#include "core/device/command_set.h"

#include "core/device/device_link.h"

#include <algorithm>
#include <vector>

namespace zeb {

bool encodeCommandReport(std::span<std::uint8_t> report, DeviceCommand command, std::uint8_t p1, std::uint8_t p2) {
    if (report.size() < kCommandHeaderBytes)
        return false;
    // The whole buffer is zeroed first, so every byte past 3 is 0 however long the report is.
    std::fill(report.begin(), report.end(), std::uint8_t{0});
    report[0] = kCommandReportId;
    report[1] = static_cast<std::uint8_t>(command);
    report[2] = p1;
    report[3] = p2;
    return true;
}

bool SendCommand(DeviceLink& link, DeviceCommand command, std::uint8_t p1, std::uint8_t p2) {
    // writeSide returns a copy of the side, so this send keeps the handle alive even if discovery
    // replaces it meanwhile.
    const DeviceLink::Side side = link.writeSide();
    if (!side.handle)
        return false;
    // A reported length below 4, including 0, makes encodeCommandReport refuse, and nothing is
    // sent.
    std::vector<std::uint8_t> report(side.caps.featureReportByteLength);
    if (!encodeCommandReport(report, command, p1, p2))
        return false;
    return side.handle->sendFeatureReport(report);
}

} // namespace zeb
