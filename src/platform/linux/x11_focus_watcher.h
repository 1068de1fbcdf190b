#pragma once

// FocusWatcher on an X display (an X11 session, or XWayland's X clients on a Wayland desktop): the window
// manager names the active window in _NET_ACTIVE_WINDOW on the root window; the watcher hears each change
// of it as a property-change event and reads that window's _NET_WM_PID and WM_CLASS (instance, class).
//
// What is reported: the window active at start (when the window manager names one), then each change to
// another window; the same window named again reports nothing. No active window (None: the user clicked
// the desktop's background, the last window closed) and a window that is gone before its names are read
// are both reported as an unknown window, FocusedWindow{} (pid 0, no names), so that the driver takes them
// as an application without a rule (but see NoActiveWindow). A window without _NET_WM_PID (some toolkits never set it)
// has pid 0 and its class only, and so does a window of another machine: an X client started on another host
// (`ssh -X`) names that host in WM_CLIENT_MACHINE, and its _NET_WM_PID is a process there. This host is the
// name gethostname() gives, read at start(), compared with ASCII case ignored and a short name taken for the
// fully qualified one it begins; a window without WM_CLIENT_MACHINE counts as this host's. Without a window
// manager that sets _NET_ACTIVE_WINDOW nothing is reported.
//
// Threads: the watcher talks to the X server through an xcb connection of its own (never the toolkit's),
// from a thread of its own that sleeps in poll() on that connection and on an eventfd that stop() writes:
// nothing wakes it while no root property changes. The listener runs on that thread. xcb reports errors
// per request and never ends the process: a display that goes away (a logout, a compositor that takes
// XWayland with it) only ends the thread. start() and stop() come from one thread (the driver's);
// openWindows() from any thread, on a short connection of its own.

#include "platform/api/focus_watcher.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct xcb_connection_t;

namespace zeb::platform {

// What the window manager's None stands for. On an X11 session no application has the focus (the desktop's
// background): an unknown window, reported. Through XWayland it may also be a native Wayland window, which
// XWayland does not know: where another watcher reports those (KWin's script on KDE Plasma), None is left
// to it, and the next X window is news again all the same.
enum class NoActiveWindow { ReportUnknown, LeaveToOtherWatchers };

class X11FocusWatcher : public FocusWatcher {
public:
    // `displayName` empty: the display in DISPLAY.
    explicit X11FocusWatcher(std::string displayName = {}, NoActiveWindow none = NoActiveWindow::ReportUnknown)
        : displayName_(std::move(displayName)), none_(none) {}
    ~X11FocusWatcher() override;
    X11FocusWatcher(const X11FocusWatcher&) = delete;
    X11FocusWatcher& operator=(const X11FocusWatcher&) = delete;

    // False, with the reason, when the display cannot be reached. A running watcher is stopped first.
    bool start(Listener listener, std::string* why) override;
    void stop() override;
    // The windows of _NET_CLIENT_LIST (the managed application windows), in its order; a window gone
    // meanwhile is left out.
    std::vector<FocusedWindow> openWindows() const override;

    // The atoms the watcher reads, interned once per connection.
    struct Atoms {
        std::uint32_t activeWindow = 0;
        std::uint32_t wmPid = 0;
        std::uint32_t clientList = 0;
    };

private:
    void run();
    // Reads _NET_ACTIVE_WINDOW and reports its window when it is another than the last one reported.
    void readActiveWindow();

    std::string displayName_;
    NoActiveWindow none_;
    Listener listener_;
    xcb_connection_t* connection_ = nullptr; // the watcher thread's while it runs
    std::uint32_t root_ = 0;
    Atoms atoms_;
    std::optional<std::uint32_t> lastWindow_; // the window last reported; 0 for None
    std::string hostName_;                    // this machine's, as start() read it; the watcher thread's
    int wakeFd_ = -1;
    std::thread thread_;
};

} // namespace zeb::platform
