#pragma once

// Display connections of our own that survive the X server's end (an X11 session ending, a compositor taking
// XWayland with it). On an I/O error Xlib first calls the process-wide I/O error handler and, when that
// returns, the connection's own exit handler; both default to ending the process (exit), and the toolkit's
// handler ends it too. A driver that is ending — in its close routine, or in an exit hook that runs it —
// would then end the process a second time from inside exit(), which is undefined.
//
// openSurvivingDisplay() opens a connection whose exit handler is the caller's (which marks the connection
// lost), and makes the process-wide handler one that only reports the loss on stderr and returns: every
// connection then ends the process only if its own exit handler says so, as the toolkit's (Xlib's default)
// still does. Any thread.

struct _XDisplay;

namespace zeb::platform {

using DisplayLostHandler = void (*)(_XDisplay* display, void* data);

// XOpenDisplay(name; null or empty: DISPLAY) with `onLost(display, data)` as its exit handler; null when
// the display cannot be opened. The handler runs inside the Xlib call that met the error, on its thread.
_XDisplay* openSurvivingDisplay(const char* name, DisplayLostHandler onLost, void* data);

} // namespace zeb::platform
