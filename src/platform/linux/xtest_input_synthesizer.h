#pragma once

// InputSynthesizer on an X11 desktop through the XTEST extension.
//
// Letters, digits and punctuation follow the user's layout (keyboard_layout.h): the virtual key picks a
// key of the current XKB keymap and group by the character Windows types for it there. A character the
// keymap has on no key is given a spare keycode (one without symbols). The keycode keeps the character
// until the object goes, which empties it again: a client reads the keymap when it handles the key,
// perhaps well after the release, and must still find it there. When no keycode is spare, the least
// recently used spare one is taken over; when there is none, the key is skipped and the user told once on
// stderr. Never another key. The other keys become an X keysym (virtualKeyToKeysym) and the keysym the
// keycode that carries it; keys the keymap lacks are refused. The mouse buttons are X buttons
// 1 (left), 2 (middle) and 3 (right).
//
// The display connection is this object's own, opened at the first event (or by open()), and used by one
// thread at a time (calls are serialised). A lost connection does not end the program: the backend marks
// itself broken and refuses every later event. Keymap and group changes (a layout switched while the
// driver runs) are picked up before each key event.

#include "platform/api/input_synthesizer.h"
#include "platform/linux/keyboard_layout.h"
#include "platform/linux/x11_keymap.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct _XDisplay;

namespace zeb::platform {

// The X keysym of a virtual key, 0 for codes the desktop has no key for. `extended` turns the generic
// Ctrl and Alt into their right-hand keys and Return into the keypad's Enter.
unsigned long virtualKeyToKeysym(std::uint8_t virtualKey, bool extended);

class XTestInputSynthesizer : public InputSynthesizer {
public:
    // `displayName` empty: the display in DISPLAY.
    explicit XTestInputSynthesizer(std::string displayName = {}) : displayName_(std::move(displayName)) {}
    ~XTestInputSynthesizer() override;
    XTestInputSynthesizer(const XTestInputSynthesizer&) = delete;
    XTestInputSynthesizer& operator=(const XTestInputSynthesizer&) = delete;

    // Connects and checks for the XTEST extension; false when either fails (then every event is refused).
    bool open();

    bool key(const KeyStroke& stroke, bool down) override;
    bool mouseButton(MouseButton button, bool down) override;

    // The keycode a virtual key is sent as under the current keymap; none when it cannot be sent or needs a
    // spare keycode.
    std::optional<unsigned> keycodeFor(std::uint8_t virtualKey, bool extended);
    // The layout keys are translated with, as of the last key event (or open()).
    KeyboardLayout layout();

private:
    // How a key is sent: its keycode, or a spare keycode given `spareKeysym` while it is held.
    struct KeyPlan {
        unsigned keycode = 0;
        unsigned long spareKeysym = 0;
    };
    _XDisplay* display(); // under mutex_; null when not usable
    void refreshKeymap(_XDisplay* d);
    std::optional<KeyPlan> planFor(_XDisplay* d, std::uint8_t virtualKey, bool extended); // under mutex_
    unsigned freeKeycode(_XDisplay* d);                                                   // under mutex_
    bool pressWithSpareKey(_XDisplay* d, std::uint8_t virtualKey, unsigned long keysym);  // under mutex_
    static void onConnectionLost(_XDisplay* d, void* self);

    std::string displayName_;
    std::mutex mutex_;
    _XDisplay* display_ = nullptr;
    bool tried_ = false;
    bool lost_ = false; // written by the I/O error callback, which runs inside our own calls under mutex_
    X11KeymapWatch keymapWatch_;
    bool keymapStale_ = true;
    KeyboardLayout layout_;
    struct Spare {
        unsigned keycode = 0;
        unsigned long keysym = 0;
        std::uint64_t lastUse = 0;
    };
    std::vector<Spare> spares_;               // keycodes given a character, under mutex_
    std::uint64_t uses_ = 0;                  // orders the spares' uses
    std::array<unsigned, 256> spareHeld_{};   // per virtual key: the spare keycode it is held on, 0 for none
    std::set<unsigned long> reportedMissing_; // keysyms the user was told about
};

} // namespace zeb::platform
