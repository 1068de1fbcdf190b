#pragma once

// The whole keyboard of the desktop, taken away from every other program while the macro recorder
// listens. Each press and release arrives here instead, named by the Windows virtual-key code the macro
// files store (160..165 for the left and right Shift, Ctrl and Alt keys). A held key's auto-repeat arrives
// as further presses without releases, as the recorder expects.
//
// The grab has a connection of its own, so it never depends on the window toolkit's. The owner watches
// fd() for readability (e.g. with the toolkit's socket notifier) and calls drain(), on one thread: the
// window thread. When the process ends in any way, the connection closes and the desktop gets the
// keyboard back.

#include <cstdint>
#include <functional>

namespace zeb::platform {

// One keystroke of the grabbed keyboard.
struct GrabbedKey {
    std::uint8_t virtualKey = 0; // never 0: keys without a code are not delivered
    bool down = false;           // a press (or the auto-repeat of a held key); false for a release
    bool altHeld = false;        // a left or right Alt key is down once this keystroke is applied

    bool operator==(const GrabbedKey&) const = default;
};

enum class GrabResult {
    Grabbed,   // the keyboard is ours (also when it already was)
    Busy,      // another program held the keyboard for the whole retry time
    NoDisplay, // no connection to the desktop
    Failed,    // refused for another reason (e.g. the screen is not viewable)
};

class KeyboardGrab {
public:
    virtual ~KeyboardGrab() = default;

    // Takes the keyboard. While another program holds it (a menu, a screen locker), tries again for a
    // short while before answering Busy. Blocks the caller at most for that retry time.
    virtual GrabResult start() = 0;
    // Gives the keyboard back before returning; nothing when it is not held.
    virtual void stop() = 0;
    virtual bool active() const = 0;

    // A descriptor that becomes readable when keystrokes may be waiting; -1 before the first start and
    // after the connection was lost. Keystrokes may also wait without it being readable right after
    // start(): drain once after starting.
    virtual int fd() const = 0;
    // Hands every keystroke waiting to `deliver`, in order of arrival; keystrokes that arrive while the
    // keyboard is not held are dropped. False when the connection is lost (the keyboard is then free).
    virtual bool drain(const std::function<void(const GrabbedKey&)>& deliver) = 0;
};

} // namespace zeb::platform
