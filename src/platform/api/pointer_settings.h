#pragma once

// The desktop's pointer speed and wheel scroll lines, which the full settings write sets from the
// profile and the close routine puts back to the middle speed.
//
// Speeds use the 1..20 scale of the profile's pointer-speed table (10 is the desktop's normal speed).
// A getter that answers nothing means the setting cannot be read or is not supported on this desktop;
// callers then leave that setting alone. Safe to call from any thread.

#include <optional>

namespace zeb::platform {

class PointerSettings {
public:
    virtual ~PointerSettings() = default;

    virtual std::optional<int> pointerSpeed() = 0;
    virtual bool setPointerSpeed(int speed) = 0;

    virtual std::optional<int> wheelScrollLines() = 0;
    virtual bool setWheelScrollLines(int lines) = 0;
};

} // namespace zeb::platform
