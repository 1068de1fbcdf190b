#pragma once

// An X client that watches what synthesised input reaches applications: a window of its own that covers
// the top-left of the screen, has the keyboard focus and the pointer, and records every key and button
// event it receives with the moment it read it. Used by the X11 tests and the macro timing benchmark.
// One thread uses it.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <chrono>
#include <string>
#include <vector>

namespace zeb::test {

struct ObservedEvent {
    int type = 0;             // KeyPress, KeyRelease, ButtonPress, ButtonRelease
    unsigned long keysym = 0; // key events: the keysym of the key's first column
    unsigned button = 0;      // button events: X button number
    std::chrono::steady_clock::time_point at;
    unsigned long serverTime = 0; // the X server's time stamp of the event, ms
    unsigned long typed = 0;      // key events: the keysym the key gives with the modifiers and group in effect

    bool operator==(const ObservedEvent& o) const { return type == o.type && keysym == o.keysym && button == o.button; }
};

inline std::string describe(const ObservedEvent& e) {
    const char* types[] = {"?", "?", "KeyPress", "KeyRelease", "ButtonPress", "ButtonRelease"};
    std::string s = e.type >= 2 && e.type <= 5 ? types[e.type] : "other";
    if (e.type == KeyPress || e.type == KeyRelease) {
        const char* name = XKeysymToString(e.keysym);
        s += std::string(" ") + (name ? name : "?");
    } else {
        s += " " + std::to_string(e.button);
    }
    return s;
}

inline std::string describe(const std::vector<ObservedEvent>& events) {
    std::string s;
    for (const ObservedEvent& e : events)
        s += describe(e) + "; ";
    return s;
}

class X11EventObserver {
public:
    X11EventObserver() = default;
    ~X11EventObserver() {
        if (xkb_)
            XkbFreeKeyboard(xkb_, 0, True);
        if (display_)
            XCloseDisplay(display_);
    }
    X11EventObserver(const X11EventObserver&) = delete;
    X11EventObserver& operator=(const X11EventObserver&) = delete;

    // Opens the display in DISPLAY, maps the window, gives it the focus and the pointer.
    bool open() {
        display_ = XOpenDisplay(nullptr);
        if (!display_)
            return false;
        const int screen = DefaultScreen(display_);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True; // no window manager in the way
        attributes.event_mask =
            KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask | ExposureMask;
        window_ = XCreateWindow(display_, RootWindow(display_, screen), 0, 0, 300, 300, 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
        XMapRaised(display_, window_);
        XEvent event;
        do
            XNextEvent(display_, &event);
        while (event.type != MapNotify);
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        XWarpPointer(display_, None, window_, 0, 0, 0, 0, 150, 150);
        XSync(display_, True); // drops what came before
        return true;
    }

    // Reads key and button events until `count` have come or `timeout` passes; answers those read.
    std::vector<ObservedEvent> take(std::size_t count, std::chrono::milliseconds timeout) {
        // The keymap as it is now: a layout set since the last call counts for the keys read here.
        readKeymap();
        std::vector<ObservedEvent> events;
        const auto limit = std::chrono::steady_clock::now() + timeout;
        while (events.size() < count) {
            while (events.size() < count && XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                const auto at = std::chrono::steady_clock::now();
                if (event.type == MappingNotify) {
                    XRefreshKeyboardMapping(&event.xmapping);
                    readKeymap();
                }
                if (event.type == KeyPress || event.type == KeyRelease)
                    events.push_back(
                        {event.type, XLookupKeysym(&event.xkey, 0), 0, at, event.xkey.time, typedKeysym(event.xkey)});
                else if (event.type == ButtonPress || event.type == ButtonRelease)
                    events.push_back({event.type, 0, event.xbutton.button, at, event.xbutton.time});
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now());
            if (events.size() >= count || left.count() <= 0)
                break;
            pollfd fd{ConnectionNumber(display_), POLLIN, 0};
            ::poll(&fd, 1, static_cast<int>(left.count()));
        }
        return events;
    }

    Display* display() const { return display_; }

private:
    // The keymap is read from the server itself: Xlib's own copy follows a new keymap only when the
    // client's event processing gets to the news, which a test may not wait for.
    void readKeymap() {
        if (xkb_)
            XkbFreeKeyboard(xkb_, 0, True);
        xkb_ = XkbGetMap(display_, XkbAllClientInfoMask, XkbUseCoreKbd);
    }
    // What the key types with the modifiers and the group of the event's state.
    unsigned long typedKeysym(const XKeyEvent& key) const {
        KeySym keysym = NoSymbol;
        unsigned consumed = 0;
        if (xkb_)
            XkbTranslateKeyCode(xkb_, static_cast<KeyCode>(key.keycode), key.state, &consumed, &keysym);
        return keysym;
    }

    XkbDescPtr xkb_ = nullptr;
    Display* display_ = nullptr;
    Window window_ = 0;
};

inline ObservedEvent keyPress(unsigned long keysym) {
    return {KeyPress, keysym, 0, {}};
}
inline ObservedEvent keyRelease(unsigned long keysym) {
    return {KeyRelease, keysym, 0, {}};
}
inline ObservedEvent buttonPress(unsigned button) {
    return {ButtonPress, 0, button, {}};
}
inline ObservedEvent buttonRelease(unsigned button) {
    return {ButtonRelease, 0, button, {}};
}

} // namespace zeb::test
