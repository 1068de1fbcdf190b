#pragma once

// The characters of an X display's keyboard layout as the keyboard extension (XKB) has them now: its
// keymap in the group in effect, read from the keymap itself (a server mirroring a compositor's keymap
// names its layout wrongly), and followed through the extension's news of a new keymap, a changed map or
// a switched group.
//
// Used on the thread that owns the display connection, with that connection's event queue.

#include "platform/linux/keyboard_layout.h"

union _XEvent;
struct _XDisplay;

namespace zeb::platform {

class X11KeymapWatch {
public:
    // Asks the server to tell this connection of keymap and group changes; false when it has no XKB.
    bool watch(_XDisplay* display);
    // True for an event that tells of a change of the characters: read them again.
    bool isChange(const _XEvent& event) const;

    // The characters of the layout keys in the current group; empty when the server has no XKB.
    static KeymapSnapshot read(_XDisplay* display);

private:
    int eventBase_ = -1;
};

} // namespace zeb::platform
