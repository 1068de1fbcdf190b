#pragma once

// Texts about the feature reports the mouse receives, for the demo mode's report list and its log file.

#include <cstdint>
#include <span>
#include <string>

namespace zeb {

// The bytes as two-digit lowercase hex separated by single blanks, report ID first: "07 10 05 1f 00".
std::string hexBytes(std::span<const std::uint8_t> report);

// What a command report tells the mouse, e.g. "button 5 -> device code 31 (host-executed)" or
// "DPI level 2, step 2 (1600 DPI), light mode 0"; reports that are no command say so.
std::string describeFeatureReport(std::span<const std::uint8_t> report);

} // namespace zeb
