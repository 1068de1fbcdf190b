#pragma once

// Keystrokes typed into the driver's own windows, as the recorder hears them where the desktop's keyboard
// cannot be taken (a Wayland session): each Qt key event becomes the keystroke the X keyboard grab would
// have delivered for the same key, with the same virtual-key code (160..165 for the sided Shift, Ctrl and
// Alt keys) and the same Alt state.
//
// The code comes from the event's native key: its keysym and its keycode, which are an XKB keysym and an
// evdev keycode + 8 on both the X11 and the Wayland platforms of Qt. Qt's keysym already has Shift and
// AltGr applied, where the grab looks at the key's first level: a shifted or AltGr symbol without a code
// of its own ("!", "@") is named by the key's place as the grab names it, and a shifted punctuation key is
// too, so that Shift+"," stays the comma key and does not become the ISO key of "<". Events without native
// data (synthesised ones) are named from Qt's key code, the unsided modifiers as the left ones.
//
// The 48 keys whose characters depend on the layout are named as the session's layout names them
// (keyboard_layout.h), the same translation the uinput backend plays them back with, when one is followed
// (followLayout); the rest as above.
//
// Window thread only.

#include "platform/api/keyboard_grab.h"
#include "platform/linux/keyboard_layout.h"

#include <bitset>
#include <functional>
#include <optional>

class QKeyEvent;

namespace zeb::gui {

class WindowKeyEvents {
public:
    // The keystroke of a key press or release; nothing for keys without a code and for the releases of
    // auto-repeat (its presses come through, as the grab delivers them).
    std::optional<platform::GrabbedKey> keystrokeFor(const QKeyEvent& event);
    // Forgets the Alt keys held (at the start of a capture: their releases may have gone elsewhere).
    void reset() { altDown_.reset(); }
    // Names the layout keys through the layout `layout` answers, asked at each such key.
    void followLayout(std::function<platform::KeyboardLayout()> layout) { layout_ = std::move(layout); }

private:
    std::bitset<2> altDown_; // left, right
    std::function<platform::KeyboardLayout()> layout_;
};

// The virtual-key code of a key event's native keysym and keycode with the given Shift state; 0 when none.
std::uint8_t virtualKeyForNativeKey(unsigned long keysym, unsigned keycode, bool shift);
// The virtual-key code of a Qt key code (Qt::Key); 0 when none.
std::uint8_t virtualKeyForQtKey(int key);

} // namespace zeb::gui
