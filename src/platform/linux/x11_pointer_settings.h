#pragma once

// PointerSettings on an X11 desktop.
//
// Pointer speed: the core pointer acceleration (XChangePointerControl). Speed s of the 1..20 scale is
// the acceleration s/5, so the normal speed 10 is X's default acceleration 2/1, and speed 1..4 slow
// fast movements down; the threshold is left as the user set it. Reading answers the speed of the
// current acceleration, rounded to the scale.
//
// Wheel scroll lines: X11 has no such setting (each wheel click is a button event the applications
// interpret), so it is reported unsupported.
//
// The display connection is opened at first use and is this object's own; calls are serialised. A lost
// connection (the X server ended) does not end the program: the speed then reads as unknown and every
// change is refused.

#include "platform/api/pointer_settings.h"

#include <mutex>

struct _XDisplay;

namespace zeb::platform {

class X11PointerSettings : public PointerSettings {
public:
    X11PointerSettings() = default;
    ~X11PointerSettings() override;
    X11PointerSettings(const X11PointerSettings&) = delete;
    X11PointerSettings& operator=(const X11PointerSettings&) = delete;

    std::optional<int> pointerSpeed() override;
    bool setPointerSpeed(int speed) override;
    std::optional<int> wheelScrollLines() override { return std::nullopt; }
    bool setWheelScrollLines(int) override { return false; }

private:
    _XDisplay* display(); // under mutex_; null when not usable
    static void onConnectionLost(_XDisplay* d, void* self);

    std::mutex mutex_;
    _XDisplay* display_ = nullptr;
    bool tried_ = false;
    bool lost_ = false; // written by the I/O error callback, which runs inside our own calls under mutex_
};

} // namespace zeb::platform
