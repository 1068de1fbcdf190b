#pragma once

// The desktop's pointer speed and wheel scroll lines, which the full settings write sets from the
// profile and the close routine puts back at the end.
//
// Speeds use the 1..20 scale of the profile's pointer-speed table (10 is the desktop's normal speed).
// A getter that answers nothing means the setting cannot be read or is not supported on this desktop;
// callers then leave that setting alone. Safe to call from any thread.

#include <optional>
#include <string>
#include <string_view>

namespace zeb::platform {

class PointerSettings {
public:
    virtual ~PointerSettings() = default;

    virtual std::optional<int> pointerSpeed() = 0;
    virtual bool setPointerSpeed(int speed) = 0;

    virtual std::optional<int> wheelScrollLines() = 0;
    virtual bool setWheelScrollLines(int lines) = 0;

    // The close routine's: `speedAtExit` (the middle speed 10) where the setting lasts only as long as the
    // session. A desktop that keeps the setting across sessions gets back the exact value it had before
    // this object first changed it instead, and nothing when it never did. Nothing when the speed cannot
    // be read.
    virtual void restorePointerSpeed(int speedAtExit) {
        if (pointerSpeed())
            setPointerSpeed(speedAtExit);
    }

    // Desktops that keep the speed across sessions: the desktop's speed as it is now, exactly, as one line
    // of text that restoreSpeedRecord() takes back, in this process or a later one. Nothing where the speed
    // lasts only as long as the session, or when it cannot be read.
    virtual std::optional<std::string> speedRecord() { return std::nullopt; }
    // Puts back a speed that speedRecord() gave; the value this object would put back at the end is
    // forgotten, the desktop now has its own again. False when the desktop did not take it (its service does
    // not answer) or the record is not one of this desktop's.
    virtual bool restoreSpeedRecord(std::string_view /*record*/) { return false; }
};

} // namespace zeb::platform
