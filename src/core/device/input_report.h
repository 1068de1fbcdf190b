#pragma once

// What the program makes of one input report from the mouse's input collection:
//
//   byte 0   report ID; 6 with byte 1 = 0 is the confirmation that ends the start handshake
//   byte 1   0xF1..0xFF press of device button (value - 0xF0); 0 release
//   2..      not used
//
// While the link is not armed only the confirmation counts: it arms the link, stops the prompt blinking
// and repaints the window. While armed, a press hands its code to the executor when it is idle
// (stopRequest cleared, pressedCode, then executorBusy, then a wake-up of a waiting executor: a stop
// request left by a release while the executor was idle must not stop the new press), or asks it to stop
// when it is
// busy and macroMode2 is 0; a release asks it to stop when macroMode2 is 1. A confirmation while armed
// is just a release. Reports shorter than 2 bytes are ignored; bytes past 1 are never looked at.
//
// Reader thread only: it is the only writer of pressedCode and sets executorBusy only while it is false.

#include "core/app/sinks.h"
#include "core/settings/app_state.h"

#include <cstdint>
#include <span>

namespace zeb {

inline constexpr std::uint8_t kConfirmationReportId = 6;
inline constexpr std::uint8_t kPressEventBase = 0xF0; // press of device button n is 0xF0 + n
inline constexpr std::uint8_t kReleaseEvent = 0x00;

void handleInputReport(AppState& state, WindowSink& window, std::span<const std::uint8_t> report);

} // namespace zeb
