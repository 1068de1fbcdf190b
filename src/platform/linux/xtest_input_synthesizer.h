#pragma once

// InputSynthesizer on an X11 desktop through the XTEST extension.
//
// A virtual key becomes an X keysym (virtualKeyToKeysym) and the keysym the keycode of the current
// keymap that carries it, so a key reaches applications as the key the macro names under the user's own
// layout. Keys the keymap lacks (no keycode carries the keysym) are refused. The mouse buttons are X
// buttons 1 (left), 2 (middle) and 3 (right).
//
// The display connection is this object's own, opened at the first event (or by open()), and used by one
// thread at a time (calls are serialised). A lost connection does not end the program: the backend marks
// itself broken and refuses every later event. Keymap changes (MappingNotify) are picked up before each
// key event.

#include "platform/api/input_synthesizer.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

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

    // The keycode a virtual key is sent as under the current keymap; none when it cannot be sent.
    std::optional<unsigned> keycodeFor(std::uint8_t virtualKey, bool extended);

private:
    _XDisplay* display(); // under mutex_; null when not usable
    void refreshKeymap(_XDisplay* d);
    static void onConnectionLost(_XDisplay* d, void* self);

    std::string displayName_;
    std::mutex mutex_;
    _XDisplay* display_ = nullptr;
    bool tried_ = false;
    bool lost_ = false; // written by the I/O error callback, which runs inside our own calls under mutex_
};

} // namespace zeb::platform
