#pragma once

// The keyboard layout of the session, for the backends that speak in key places (uinput's evdev codes, the
// keys typed into the driver's own Wayland windows): which place carries which character.
//
// Where the session has an X server (XWayland mirrors the compositor's keymap through XKB), the layout is
// read from that keymap on a connection of this object's own, and followed when it or its group changes;
// the server's layout name is not used (XWayland reports "us" whatever the compositor has). Without one,
// the layout the desktop is configured with is compiled with xkbcommon: GNOME's first input source
// (org.gnome.desktop.input-sources "sources"), else KDE's first layout (kxkbrc), else US.
//
// current() may be called from any thread (the executor plays keys, the window thread records them);
// calls are serialised. A lost X connection keeps the last layout read.

#include "platform/linux/keyboard_layout.h"
#include "platform/linux/x11_keymap.h"

#include <mutex>
#include <optional>
#include <string>

struct _XDisplay;

namespace zeb::platform {

// An XKB layout and variant, as a desktop configures them.
struct LayoutName {
    std::string layout;
    std::string variant;
    bool operator==(const LayoutName&) const = default;
};

// GNOME's input sources, as GVariant text ("[('xkb', 'de+nodeadkeys'), ('ibus', 'anthy')]"): the first
// XKB source.
std::optional<LayoutName> layoutFromGnomeSources(const std::string& sourcesText);
// KDE's kxkbrc: the first of [Layout] LayoutList with its variant, when Use is not false.
std::optional<LayoutName> layoutFromKxkbrc(const std::string& fileText);

class SessionKeyboardLayout {
public:
    // `displayName` empty: DISPLAY; `useDisplay` false: never an X server (tests of the fallbacks).
    explicit SessionKeyboardLayout(std::string displayName = {}, bool useDisplay = true)
        : displayName_(std::move(displayName)), useDisplay_(useDisplay) {}
    ~SessionKeyboardLayout();
    SessionKeyboardLayout(const SessionKeyboardLayout&) = delete;
    SessionKeyboardLayout& operator=(const SessionKeyboardLayout&) = delete;

    // Reads the layout for the first time; later calls answer the same. A sentence for the user saying
    // which layout keys are typed with and where it was read.
    std::string open();
    // The layout now.
    KeyboardLayout current();

private:
    void readDesktopLayout(); // under mutex_
    static void onConnectionLost(_XDisplay* display, void* self);

    std::string displayName_;
    bool useDisplay_;
    std::mutex mutex_;
    bool opened_ = false;
    std::string source_;
    _XDisplay* display_ = nullptr;
    bool lost_ = false; // set by the I/O error callback inside our own Xlib calls, under mutex_
    bool stale_ = true;
    KeyboardLayout layout_;
    X11KeymapWatch watch_;
};

} // namespace zeb::platform
