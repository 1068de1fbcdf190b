#pragma once

// How the window thread's X connection (an X11 session, or XWayland) is set up so that the window's
// idle animation costs one wake-up per frame.
//
// The prompt's blink repaints the same strip twice a second. Through shared memory the toolkit must make
// a round trip to the server before it may draw into the strip it last handed over, which wakes the
// window thread and the toolkit's event thread once more per frame. Sent through the socket instead, the
// strip (about 60 KB) needs no reply; but a Unix socket counts as writable only while less than a
// quarter of its send buffer is in flight, so with the default buffer the next request waits for the
// server to read the strip: one more wake-up. A send buffer of a few hundred KB takes the strip whole.

namespace zeb::gui {

// The variable that keeps the toolkit's repaints off shared memory, and its value. Set it before the
// application object is made; a value the user set stands.
inline constexpr const char* kSocketRepaintsVariable = "QT_XCB_NO_MITSHM";
inline constexpr const char* kSocketRepaintsValue = "1";

// Once the application object exists: widens the X connection's send buffer. Nothing on other window
// systems.
void widenWindowSystemSendBuffer();

} // namespace zeb::gui
