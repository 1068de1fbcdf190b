#include "platform/linux/x11_display_loss.h"

#include <X11/Xlib.h>

#include <cstdio>

namespace zeb::platform {

namespace {

int reportDisplayLoss(Display* display) {
    std::fprintf(stderr, "ZEB_GMouse: the connection to the X server %s broke\n",
                 display ? DisplayString(display) : "");
    return 0;
}

} // namespace

Display* openSurvivingDisplay(const char* name, DisplayLostHandler onLost, void* data) {
    Display* display = XOpenDisplay(name && *name ? name : nullptr);
    if (!display)
        return nullptr;
    XSetIOErrorExitHandler(display, onLost, data);
    // After the toolkit's own connection was made (it sets its handler then), before any error can come.
    XSetIOErrorHandler(&reportDisplayLoss);
    return display;
}

} // namespace zeb::platform
