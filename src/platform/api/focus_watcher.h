#pragma once

// Which window has the keyboard focus on the desktop, as it changes: the way the driver learns that
// another application came to the front. Each desktop tells it its own way (the X server's
// _NET_ACTIVE_WINDOW, a compositor's scripting interface); a watcher speaks one of them. Watchers only
// wait for the desktop's news: nothing runs while the focus stays where it is.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zeb::platform {

// What a watcher knows of a window. Empty strings and pid 0 are unknown.
struct FocusedWindow {
    std::int64_t pid = 0;       // the process of this machine that owns the window (0 for another machine's)
    std::string windowInstance; // WM_CLASS instance on X11; the resource name on KDE Wayland
    std::string windowClass;    // WM_CLASS class on X11; the resource class (desktop file name) on KDE Wayland
    friend bool operator==(const FocusedWindow&, const FocusedWindow&) = default;
};

class FocusWatcher {
public:
    using Listener = std::function<void(const FocusedWindow&)>;
    virtual ~FocusWatcher() = default;

    // Starts reporting each window that gets the focus to `listener`, the one that has it now first when
    // the desktop tells. The listener may run on a thread of the watcher's own. False, with the reason
    // (English, one line), when this desktop offers the watcher nothing to watch.
    virtual bool start(Listener listener, std::string* why) = 0;
    // Stops reporting; no call of the listener is running or will run after it returns. Safe to call more
    // than once, before start, and while the process ends after the desktop has gone.
    virtual void stop() = 0;
    // The windows of applications open now, as far as the watcher can see them (for choosing a rule's
    // application); empty when it cannot list them.
    virtual std::vector<FocusedWindow> openWindows() const = 0;
};

} // namespace zeb::platform
