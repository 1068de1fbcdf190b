#include "platform/linux/x11_focus_watcher.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace zeb::platform {

namespace {

// The most windows openWindows() reads of _NET_CLIENT_LIST, and the longest WM_CLASS it reads (bytes).
constexpr std::uint32_t kMaxClientWindows = 4096;
constexpr std::uint32_t kMaxClassBytes = 1024;
// The longest WM_CLIENT_MACHINE read (bytes): a fully qualified host name has at most 255.
constexpr std::uint32_t kMaxMachineBytes = 256;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

struct ConnectionCloser {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

// A connection to `displayName` (DISPLAY when empty) and its screen's root window; null with the reason
// when the display cannot be reached.
Connection connectTo(const std::string& displayName, std::uint32_t* root, std::string* why) {
    int screenNumber = 0;
    Connection c(xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), &screenNumber));
    if (xcb_connection_has_error(c.get())) {
        if (why) {
            const char* shown = displayName.empty() ? std::getenv("DISPLAY") : displayName.c_str();
            *why = std::string("no focus changes: cannot open the X display ") + (shown ? shown : "(none)");
        }
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem <= 0) {
        if (why)
            *why = "no focus changes: the X display has no such screen";
        return nullptr;
    }
    *root = screens.data->root;
    return c;
}

// The atoms, asked for together; 0 for one the server did not answer.
X11FocusWatcher::Atoms internAtoms(xcb_connection_t* c) {
    const auto ask = [c](const char* name) {
        return xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    };
    const xcb_intern_atom_cookie_t cookies[] = {ask("_NET_ACTIVE_WINDOW"), ask("_NET_WM_PID"), ask("_NET_CLIENT_LIST")};
    std::uint32_t atoms[3] = {};
    for (int i = 0; i < 3; ++i)
        if (XcbReply<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(c, cookies[i], nullptr)})
            atoms[i] = reply->atom;
    return {atoms[0], atoms[1], atoms[2]};
}

xcb_get_property_cookie_t askProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                      std::uint32_t longs) {
    return xcb_get_property(c, 0, window, property, type, 0, longs);
}

// The property's reply; null when the window is gone (BadWindow) or the connection broke.
XcbReply<xcb_get_property_reply_t> propertyReply(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    xcb_generic_error_t* error = nullptr;
    XcbReply<xcb_get_property_reply_t> reply{xcb_get_property_reply(c, cookie, &error)};
    if (error) {
        std::free(error);
        return nullptr;
    }
    return reply;
}

// The 32-bit values of a property of `type` (empty when it is missing or of another type or format).
std::vector<std::uint32_t> longsOf(const xcb_get_property_reply_t& reply, xcb_atom_t type) {
    if (reply.type != type || reply.format != 32)
        return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(&reply));
    const int count = xcb_get_property_value_length(&reply) / 4;
    return {values, values + (count > 0 ? count : 0)};
}

// The two NUL-ended strings of WM_CLASS, instance and class; a missing end closes the last one.
void classOf(const xcb_get_property_reply_t& reply, FocusedWindow& window) {
    if (reply.type != XCB_ATOM_STRING || reply.format != 8)
        return;
    const char* bytes = static_cast<const char*>(xcb_get_property_value(&reply));
    const std::string value(bytes, static_cast<std::size_t>(std::max(0, xcb_get_property_value_length(&reply))));
    const std::size_t end = value.find('\0');
    window.windowInstance = value.substr(0, end);
    if (end != std::string::npos)
        window.windowClass = value.substr(end + 1, value.find('\0', end + 1) - (end + 1));
}

// The host name of this machine as X clients name theirs in WM_CLIENT_MACHINE (Xlib, GTK and Qt take it from
// the same source, gethostname()); empty when it cannot be read.
std::string thisHostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

// The WM_CLIENT_MACHINE text (STRING, COMPOUND_TEXT or UTF8_STRING alike: host names are ASCII); empty when
// it is missing or of another format.
std::string machineOf(const xcb_get_property_reply_t& reply) {
    if (reply.type == XCB_ATOM_NONE || reply.format != 8)
        return {};
    const char* bytes = static_cast<const char*>(xcb_get_property_value(&reply));
    const std::string value(bytes, static_cast<std::size_t>(std::max(0, xcb_get_property_value_length(&reply))));
    return value.substr(0, value.find('\0'));
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
    const auto lower = [](unsigned char ch) { return ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Host names are compared as DNS compares them (ASCII case ignored), and a short name stands for the fully
// qualified name that begins with it: "box" and "Box.lan" are one host, "box.lan" and "box.example.org" two.
bool sameHost(std::string_view a, std::string_view b) {
    if (equalIgnoringAsciiCase(a, b))
        return true;
    const std::string_view shorter = a.size() < b.size() ? a : b;
    const std::string_view longer = a.size() < b.size() ? b : a;
    return longer.size() > shorter.size() && shorter.find('.') == std::string_view::npos &&
           longer[shorter.size()] == '.' && equalIgnoringAsciiCase(shorter, longer.substr(0, shorter.size()));
}

// What the window says of itself: pid and WM_CLASS, asked for together. Nothing when it is gone. The pid of
// a window whose WM_CLIENT_MACHINE names another host (a client started over `ssh -X`) is a process of that
// host, not of this one: it is left out (0), and the window goes by its class alone. A window that names no
// machine, and every window when this host's name is unknown, keeps its pid.
std::optional<FocusedWindow> describe(xcb_connection_t* c, xcb_atom_t wmPid, const std::string& thisHost,
                                      xcb_window_t window) {
    const xcb_get_property_cookie_t pidCookie = askProperty(c, window, wmPid, XCB_ATOM_CARDINAL, 1);
    const xcb_get_property_cookie_t classCookie =
        askProperty(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, kMaxClassBytes / 4);
    const xcb_get_property_cookie_t machineCookie =
        askProperty(c, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_GET_PROPERTY_TYPE_ANY, kMaxMachineBytes / 4);
    const auto pid = propertyReply(c, pidCookie);
    const auto windowClass = propertyReply(c, classCookie);
    const auto machine = propertyReply(c, machineCookie);
    if (!pid || !windowClass || !machine)
        return std::nullopt;
    FocusedWindow found;
    if (const auto values = longsOf(*pid, XCB_ATOM_CARDINAL); !values.empty())
        found.pid = values.front();
    if (const std::string client = machineOf(*machine);
        !client.empty() && !thisHost.empty() && !sameHost(client, thisHost))
        found.pid = 0;
    classOf(*windowClass, found);
    return found;
}

} // namespace

X11FocusWatcher::~X11FocusWatcher() {
    stop();
}

bool X11FocusWatcher::start(Listener listener, std::string* why) {
    stop();
    std::string reason;
    Connection c = connectTo(displayName_, &root_, &reason);
    if (!c) {
        if (why)
            *why = reason;
        return false;
    }
    atoms_ = internAtoms(c.get());
    if (atoms_.activeWindow == 0 || atoms_.wmPid == 0) {
        if (why)
            *why = "no focus changes: the X display answers no atoms";
        return false;
    }
    // Selected before the thread's first read, so that no change between the two is missed. Other
    // clients' selections on the root stay as they are: each client has its own.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    if (xcb_generic_error_t* error = xcb_request_check(
            c.get(), xcb_change_window_attributes_checked(c.get(), root_, XCB_CW_EVENT_MASK, &mask))) {
        std::free(error);
        if (why)
            *why = "no focus changes: the X display refused to report the root window's changes";
        return false;
    }
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        if (why)
            *why = std::string("no focus changes: eventfd: ") + std::strerror(errno);
        return false;
    }
    wakeFd_ = wake;
    connection_ = c.release();
    listener_ = std::move(listener);
    lastWindow_.reset();
    hostName_ = thisHostName();
    thread_ = std::thread([this] { run(); });
    return true;
}

void X11FocusWatcher::stop() {
    if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) {
        // The process is ending from inside a report (exit() ran in the listener, and its exit hook stops the
        // driver's watchers): the thread cannot wait for itself, and its connection is in use further up its
        // stack. Both go with the process.
        thread_.detach();
        return;
    }
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        while (::write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
    wakeFd_ = -1;
    if (connection_)
        xcb_disconnect(connection_);
    connection_ = nullptr;
    listener_ = {};
}

void X11FocusWatcher::run() {
    // Named for the tools that list a process's threads (top -H, bench/idle_wakeups.sh).
    pthread_setname_np(pthread_self(), "zeb-focus-x11");
    xcb_connection_t* c = connection_;
    readActiveWindow();
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    for (;;) {
        // Events read with earlier replies wait in xcb's queue: the socket no longer shows them.
        bool activeChanged = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                activeChanged |= change->window == root_ && change->atom == atoms_.activeWindow;
            }
            std::free(event);
        }
        // Several changes read at once: only where the focus is now counts.
        if (activeChanged)
            readActiveWindow();
        if (xcb_connection_has_error(c))
            return; // the display has gone: nothing more will come
        if (activeChanged)
            continue; // the reads may have queued further events
        fds[0].revents = fds[1].revents = 0;
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents != 0)
            return;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL) && !(fds[0].revents & POLLIN))
            return;
    }
}

void X11FocusWatcher::readActiveWindow() {
    xcb_connection_t* c = connection_;
    const auto reply = propertyReply(c, askProperty(c, root_, atoms_.activeWindow, XCB_ATOM_WINDOW, 1));
    if (!reply)
        return;
    const std::vector<std::uint32_t> values = longsOf(*reply, XCB_ATOM_WINDOW);
    if (values.empty()) {
        // No window manager names the active window (none runs, or it left): the next one it names is
        // news again.
        lastWindow_.reset();
        return;
    }
    const std::uint32_t window = values.front();
    if (lastWindow_ == window)
        return;
    lastWindow_ = window;
    if (window == XCB_WINDOW_NONE && none_ == NoActiveWindow::LeaveToOtherWatchers)
        return;
    FocusedWindow focused; // None: the desktop itself has the focus, no application's window
    if (window != XCB_WINDOW_NONE)
        focused = describe(c, atoms_.wmPid, hostName_, window).value_or(FocusedWindow{});
    if (xcb_connection_has_error(c))
        return;
    listener_(focused);
}

std::vector<FocusedWindow> X11FocusWatcher::openWindows() const {
    std::uint32_t root = 0;
    const Connection c = connectTo(displayName_, &root, nullptr);
    if (!c)
        return {};
    const Atoms atoms = internAtoms(c.get());
    if (atoms.clientList == 0 || atoms.wmPid == 0)
        return {};
    const auto list =
        propertyReply(c.get(), askProperty(c.get(), root, atoms.clientList, XCB_ATOM_WINDOW, kMaxClientWindows));
    if (!list)
        return {};
    std::vector<FocusedWindow> found;
    const std::string thisHost = thisHostName();
    for (const std::uint32_t window : longsOf(*list, XCB_ATOM_WINDOW))
        if (auto described = describe(c.get(), atoms.wmPid, thisHost, window))
            found.push_back(std::move(*described));
    return found;
}

} // namespace zeb::platform
