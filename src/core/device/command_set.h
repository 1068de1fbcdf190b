#pragma once

// The commands the program sends to the mouse. Each is one feature report of report ID 7 on the feature
// collection, exactly writeCaps.featureReportByteLength bytes, built in a zero-filled buffer of its own:
//
//   byte 0   report ID 7
//   byte 1   command
//   byte 2   first parameter
//   byte 3   second parameter
//   4..end   0
//
// Nothing is retried. With the feature collection closed, or reported too short to hold bytes 0..3,
// nothing is sent. Any thread.

#include <cstdint>
#include <span>

namespace zeb {

class DeviceLink;

inline constexpr std::uint8_t kCommandReportId = 7;
inline constexpr std::size_t kCommandHeaderBytes = 4; // report ID, command, two parameters

enum class DeviceCommand : std::uint8_t {
    ButtonAssignment = 0x10, // device button id, device code (0..17, 31 host-executed)
    WheelSwitch = 0x11,      // wheelStatus, 0
    DpiAndLight = 0x09,      // level index 0..3, dpiAndLightByte
    FireTime = 0x12,         // fireTimeByte, 0
    HostExit = 0x20,         // 0, 0
};

// (step + 8) x 16 + light nibble, modulo 256: for steps 0..4 and modes 0..3, 0x80 | step << 4 | mode.
constexpr std::uint8_t dpiAndLightByte(int step, int lightNibble) {
    return static_cast<std::uint8_t>((step + 8) * 16 + lightNibble);
}
static_assert(dpiAndLightByte(2, 0) == 0xA0 && dpiAndLightByte(4, 3) == 0xC3);

// fireTime in milliseconds to the mouse's units of 8 ms: division truncating toward zero, low 8 bits.
constexpr std::uint8_t fireTimeByte(std::int32_t fireTime) {
    return static_cast<std::uint8_t>(fireTime / 8);
}
static_assert(fireTimeByte(7) == 0 && fireTimeByte(50) == 6 && fireTimeByte(300) == 37);

// Fills `report` with one command; false (and nothing written) when it cannot hold bytes 0..3.
bool encodeCommandReport(std::span<std::uint8_t> report, DeviceCommand command, std::uint8_t p1, std::uint8_t p2);

// True when the mouse accepted the report; false when it was refused or could not be sent.
bool SendCommand(DeviceLink& link, DeviceCommand command, std::uint8_t p1, std::uint8_t p2);

} // namespace zeb
