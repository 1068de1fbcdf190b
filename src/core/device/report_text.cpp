/*
 * Turns feature reports into text for display. hexBytes spells every byte, and
 * describeFeatureReport reads byte 1 as the command and bytes 2 and 3 as its parameters, using the
 * step table for the DPI figure.
 */
#include "core/device/report_text.h"

#include "core/device/command_set.h"

#include <array>
#include <cstdio>

namespace zeb {

namespace {

// DPI figure of each of the mouse's five steps.
constexpr std::array<int, 5> kStepDpi{3200, 1200, 1600, 2000, 2400};

// Every pattern is passed all four numbers, and snprintf ignores the ones it does not use; text
// beyond 127 characters is cut.
std::string format(const char* pattern, int a, int b = 0, int c = 0, int d = 0) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, a, b, c, d);
    return text;
}

} // namespace

std::string hexBytes(std::span<const std::uint8_t> report) {
    std::string out;
    out.reserve(report.size() * 3);
    for (std::size_t i = 0; i < report.size(); ++i) {
        char byte[4];
        // Only bytes after the first get a leading blank, so nothing trails: {7, 16} gives "07
        // 10". Three characters plus the terminator fit in four.
        std::snprintf(byte, sizeof byte, i == 0 ? "%02x" : " %02x", report[i]);
        out += byte;
    }
    return out;
}

std::string describeFeatureReport(std::span<const std::uint8_t> report) {
    if (report.size() < kCommandHeaderBytes || report[0] != kCommandReportId)
        return "not a command report";
    const std::uint8_t p1 = report[2], p2 = report[3];
    switch (static_cast<DeviceCommand>(report[1])) {
    case DeviceCommand::ButtonAssignment:
        if (p2 == 31)
            return format("button %d -> device code 31 (host-executed)", p1);
        return format("button %d -> device code %d", p1, p2);
    case DeviceCommand::WheelSwitch:
        return format("wheel switch %d", p1);
    case DeviceCommand::DpiAndLight: {
        // The high nibble holds step + 8 and the low nibble the light mode: p2 = 0xA3 gives step 2
        // (1600 DPI), light mode 3. High nibbles 8..12 are the only known steps.
        const int step = (p2 >> 4) - 8, light = p2 & 0x0F;
        if (step >= 0 && step < static_cast<int>(kStepDpi.size()))
            return format("DPI level %d, step %d (%d DPI), light mode %d", p1 + 1, step,
                          kStepDpi[static_cast<std::size_t>(step)], light);
        return format("DPI level %d, byte 0x%02x (no known step), light mode %d", p1 + 1, p2, light);
    }
    case DeviceCommand::FireTime:
        return format("fire time %d x 8 ms", p1);
    case DeviceCommand::HostExit:
        return "host exit";
    }
    return format("unknown command 0x%02x", report[1]);
}

} // namespace zeb
