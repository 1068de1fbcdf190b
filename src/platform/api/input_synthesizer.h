#pragma once

// Synthesised keyboard and mouse input on the desktop, as macros and the key-combination functions need
// it: keys named by the Windows virtual-key codes the macro files store, and the three mouse buttons.
//
// A key event carries, besides its virtual-key code, the set-1 scan code (0 when the caller has none) and
// the "extended" mark of keys that the keyboard sends with an E0 prefix (right Ctrl and Alt, the cursor
// block, ...). A backend uses them where its desktop tells keys apart by them: the generic Ctrl (0x11) and
// Alt (0x12) become the right-hand key when extended, Return (0x0D) the keypad's Enter.
//
// Calls come from one thread at a time (the executor). A call that cannot be carried out (a key the
// desktop's keymap lacks, a lost display connection) answers false and produces nothing; it never ends
// the program.

#include <cstdint>

namespace zeb::platform {

enum class MouseButton : std::uint8_t { Left, Right, Middle };

struct KeyStroke {
    std::uint8_t virtualKey = 0;
    std::uint16_t scanCode = 0;
    bool extended = false;

    bool operator==(const KeyStroke&) const = default;
};

class InputSynthesizer {
public:
    virtual ~InputSynthesizer() = default;

    virtual bool key(const KeyStroke& stroke, bool down) = 0;
    virtual bool mouseButton(MouseButton button, bool down) = 0;
};

} // namespace zeb::platform
