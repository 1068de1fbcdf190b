#pragma once

// The 1..20 pointer-speed scale on the desktops whose speed is a number from -1 (slowest) through 0 (the
// desktop's default) to 1 (fastest), as libinput's acceleration speed is: GNOME and KDE Plasma.
//
// The scale's normal speed 10 is 0, and each end of the scale is an end of the range, so 1..10 spread over
// -1..0 in ninths and 10..20 over 0..1 in tenths.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace zeb::platform {

inline constexpr int kSlowestSpeed = 1;
inline constexpr int kNormalSpeed = 10;
inline constexpr int kFastestSpeed = 20;

constexpr double relativeSpeedFor(int speed) {
    const int s = std::clamp(speed, kSlowestSpeed, kFastestSpeed);
    return s <= kNormalSpeed ? double(s - kNormalSpeed) / (kNormalSpeed - kSlowestSpeed)
                             : double(s - kNormalSpeed) / (kFastestSpeed - kNormalSpeed);
}

// The nearest speed of the scale; values outside -1..1 count as the end they passed.
inline int speedForRelative(double relative) {
    const double r = std::isnan(relative) ? 0.0 : std::clamp(relative, -1.0, 1.0);
    const double steps = r < 0 ? r * (kNormalSpeed - kSlowestSpeed) : r * (kFastestSpeed - kNormalSpeed);
    return kNormalSpeed + static_cast<int>(std::lround(steps));
}

// A relative speed as text that reads back as exactly the same number, whatever the locale.
inline std::string relativeSpeedText(double relative) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, relative);
    return std::string(text, result.ptr);
}

// The relative speed `text` holds, all of it; none for anything else or a number outside -1..1.
inline std::optional<double> relativeSpeedFromText(std::string_view text) {
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !(value >= -1.0 && value <= 1.0))
        return std::nullopt;
    return value;
}

} // namespace zeb::platform
