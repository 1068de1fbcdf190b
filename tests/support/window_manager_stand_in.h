#pragma once

// What an EWMH window manager tells its clients about windows, played by a test on an X display: windows
// with a chosen WM_CLASS and _NET_WM_PID, the active one in _NET_ACTIVE_WINDOW and the managed ones in
// _NET_CLIENT_LIST on the root window. The windows are never mapped; a focus watcher reads only the
// properties. One thread.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace zeb::test {

class WindowManagerStandIn {
public:
    using Window = std::uint32_t;
    static constexpr Window kNoWindow = XCB_WINDOW_NONE; // the desktop's own background has the focus

    explicit WindowManagerStandIn(const std::string& displayName) {
        int screenNumber = 0;
        c_ = xcb_connect(displayName.c_str(), &screenNumber);
        if (xcb_connection_has_error(c_))
            return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c_));
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&screens);
        root_ = screens.data->root;
        activeWindow_ = atom("_NET_ACTIVE_WINDOW");
        wmPid_ = atom("_NET_WM_PID");
        clientList_ = atom("_NET_CLIENT_LIST");
    }
    ~WindowManagerStandIn() { xcb_disconnect(c_); }
    WindowManagerStandIn(const WindowManagerStandIn&) = delete;
    WindowManagerStandIn& operator=(const WindowManagerStandIn&) = delete;

    bool connected() const { return !xcb_connection_has_error(c_) && root_ != 0; }

    // A window of process `pid` (0: no _NET_WM_PID) whose WM_CLASS holds `wmClass` as it is, NULs included
    // ("instance\0class\0"; empty: no WM_CLASS). It joins _NET_CLIENT_LIST.
    Window window(std::int64_t pid, const std::string& wmClass) {
        const Window w = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root_, 0, 0, 64, 64, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        if (!wmClass.empty())
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                                static_cast<std::uint32_t>(wmClass.size()), wmClass.data());
        if (pid != 0) {
            const auto value = static_cast<std::uint32_t>(pid);
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, wmPid_, XCB_ATOM_CARDINAL, 32, 1, &value);
        }
        clients_.push_back(w);
        setClientList(clients_);
        return w;
    }
    // The host `w` says its client runs on (WM_CLIENT_MACHINE), bytes as they are; STRING as Xlib sets it
    // unless another type and format are given.
    void setClientMachine(Window w, const std::string& machine, xcb_atom_t type = XCB_ATOM_STRING,
                          std::uint8_t format = 8) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLIENT_MACHINE, type, format,
                            static_cast<std::uint32_t>(machine.size() / (format / 8)), machine.data());
        sync();
    }
    // The window goes, left in _NET_CLIENT_LIST as a window manager that has not caught up yet leaves it.
    void destroy(Window w) {
        xcb_destroy_window(c_, w);
        sync();
    }
    void setClientList(const std::vector<Window>& windows) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, clientList_, XCB_ATOM_WINDOW, 32,
                            static_cast<std::uint32_t>(windows.size()), windows.data());
        sync();
    }
    // `w` becomes the active window; sent to the server at once.
    void activate(Window w) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, activeWindow_, XCB_ATOM_WINDOW, 32, 1, &w);
        xcb_flush(c_);
    }
    // Waits until the server has taken every request so far.
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }

    xcb_connection_t* c_ = nullptr;
    Window root_ = 0;
    xcb_atom_t activeWindow_ = 0;
    xcb_atom_t wmPid_ = 0;
    xcb_atom_t clientList_ = 0;
    std::vector<Window> clients_;
};

} // namespace zeb::test
