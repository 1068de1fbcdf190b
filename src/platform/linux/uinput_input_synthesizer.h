#pragma once

// InputSynthesizer through the kernel's uinput device: one virtual keyboard-and-mouse whose evdev events
// reach every client of the session, Wayland compositors included (XTEST reaches only X clients).
//
// A virtual key becomes an evdev key code, which the session's keymap then turns into a character, as it
// does for a real keyboard. Letters, digits and punctuation go through the session's layout when one is
// followed (followLayout; keyboard_layout.h): the key whose character Windows types for the code there; a
// character the layout has on no key is skipped, with one message on stderr, since the compositor's keymap
// cannot be given a spare key from here. Other keys, and all keys without a layout, by virtualKeyToEvdevKey,
// the code of the key at that place on a US keyboard. Keys without a Linux key code are refused. The mouse buttons are
// BTN_LEFT, BTN_RIGHT and BTN_MIDDLE; the device also declares relative X/Y motion and a wheel, which compositors want
// before they treat it as a pointer, but never moves.
//
// Each event is written as the key event and its SYN_REPORT in one write(). Calls come from one thread at a
// time (the executor) but are serialised anyway; the device goes away (and the kernel releases any key
// still held) when the object is destroyed.

#include "platform/api/input_synthesizer.h"
#include "platform/linux/keyboard_layout.h"
#include "platform/linux/unique_fd.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace zeb::platform {

// The evdev key code (KEY_*) of a virtual key, 0 for codes with no Linux key. `extended` turns the generic
// Ctrl and Alt into their right-hand keys and Return into the keypad's Enter; the sided codes 160..165
// name their side themselves.
std::uint16_t virtualKeyToEvdevKey(std::uint8_t virtualKey, bool extended);

// The evdev key code a virtual key is sent as, with the session's layout when one is given (null: none is
// followed); 0 for no key. `missing` is set to the character wanted when the layout has it on no key.
std::uint16_t evdevKeyFor(std::uint8_t virtualKey, bool extended, const KeyboardLayout* layout,
                          Keysym* missing = nullptr);

// BTN_LEFT, BTN_RIGHT or BTN_MIDDLE.
std::uint16_t mouseButtonToEvdev(MouseButton button);

class UinputInputSynthesizer final : public InputSynthesizer {
public:
    // The device's name, as /sys/class/input/inputN/name and EVIOCGNAME show it.
    static constexpr const char* kDeviceName = "ZEB_GMouse virtual input";

    // nullptr when the device cannot be opened or created; the reason (path and strerror text) in *why.
    static std::unique_ptr<UinputInputSynthesizer> create(const std::string& devicePath = "/dev/uinput",
                                                          std::string* why = nullptr);
    ~UinputInputSynthesizer() override;
    UinputInputSynthesizer(const UinputInputSynthesizer&) = delete;
    UinputInputSynthesizer& operator=(const UinputInputSynthesizer&) = delete;

    bool key(const KeyStroke& stroke, bool down) override;
    bool mouseButton(MouseButton button, bool down) override;

    // Types letters, digits and punctuation for the layout `layout` answers, asked before each such key (on
    // the caller's thread). Set before the first key.
    void followLayout(std::function<KeyboardLayout()> layout) { layout_ = std::move(layout); }

    // The created input device's folder name under /sys/class/input ("input12"); empty when the kernel
    // does not say (before Linux 3.15).
    const std::string& sysName() const { return sysName_; }

private:
    UinputInputSynthesizer(int fd, std::string sysName) : fd_(fd), sysName_(std::move(sysName)) {}
    bool emit(std::uint16_t code, bool down);

    std::mutex mutex_;
    std::function<KeyboardLayout()> layout_;
    std::set<Keysym> reportedMissing_; // under mutex_: characters the user was told about
    UniqueFd fd_;
    std::string sysName_;
};

} // namespace zeb::platform
