#pragma once

// The key message a keystroke of the grabbed keyboard becomes for the recorder: the message a Windows
// keyboard hook posts for it. Keystrokes while an Alt key is down (the Alt key's own press included) are
// system-key messages; the release of the last Alt key is a plain release.

#include "core/macros/macro_recorder.h"
#include "platform/api/keyboard_grab.h"

namespace zeb {

constexpr KeyMessage keyMessageFor(const platform::GrabbedKey& key) {
    const std::uint32_t id = key.down ? (key.altHeld ? kSysKeyDownMessage : kKeyDownMessage)
                                      : (key.altHeld ? kSysKeyUpMessage : kKeyUpMessage);
    return {id, key.virtualKey};
}

} // namespace zeb
