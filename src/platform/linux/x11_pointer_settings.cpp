#include "platform/linux/x11_pointer_settings.h"

#include "platform/linux/x11_display_loss.h"

#include <X11/Xlib.h>

#include <algorithm>

namespace zeb::platform {

namespace {
constexpr int kSpeedMin = 1;
constexpr int kSpeedMax = 20;
constexpr int kAccelDenominator = 5; // speed 10 -> 2/1, X's default
} // namespace

X11PointerSettings::~X11PointerSettings() {
    // A connection that failed stays open: closing it would only raise the I/O error again.
    if (display_ && !lost_)
        XCloseDisplay(display_);
}

void X11PointerSettings::onConnectionLost(_XDisplay*, void* self) {
    // Called by Xlib instead of ending the process; the connection is unusable from here on.
    static_cast<X11PointerSettings*>(self)->lost_ = true;
}

_XDisplay* X11PointerSettings::display() {
    if (!tried_) {
        tried_ = true;
        display_ = openSurvivingDisplay(nullptr, &X11PointerSettings::onConnectionLost, this);
    }
    return display_ && !lost_ ? display_ : nullptr;
}

std::optional<int> X11PointerSettings::pointerSpeed() {
    std::scoped_lock lock(mutex_);
    Display* d = display();
    if (!d)
        return std::nullopt;
    int numerator = 0, denominator = 0, threshold = 0;
    XGetPointerControl(d, &numerator, &denominator, &threshold);
    if (lost_ || denominator <= 0)
        return std::nullopt;
    const int speed = (numerator * kAccelDenominator + denominator / 2) / denominator;
    return std::clamp(speed, kSpeedMin, kSpeedMax);
}

bool X11PointerSettings::setPointerSpeed(int speed) {
    std::scoped_lock lock(mutex_);
    Display* d = display();
    if (!d)
        return false;
    XChangePointerControl(d, True, False, std::clamp(speed, kSpeedMin, kSpeedMax), kAccelDenominator, 0);
    XSync(d, False);
    return !lost_;
}

} // namespace zeb::platform
