#pragma once

// ExitGoodbye: the close routine on an exit() of the process. When the X server goes first (a Wayland
// logout or a compositor crash takes XWayland with it; an X11 session ending), the toolkit's X connection
// breaks and the toolkit calls exit(1) from its event processing, so the driver never reaches its close
// routine through the window. While an ExitGoodbye lives, such an exit first runs
// Driver::closeAsProcessEnds(): a playing macro ends with its keys released, Alt is released, the mouse
// hears that the host has gone and the desktop's pointer speed is put back where its service still answers.
// The exit status stays the one exit() was given.
//
// The hook is a process exit handler (on_exit, which hands it the status), registered once per process at the
// first ExitGoodbye; handlers registered earlier (the toolkit's, the C++ run time's statics made before it)
// run after it. It runs on the thread that called exit(). On the driver's thread the close routine runs there
// and exit() goes on. On any other thread (a library's exit() on a thread of its own) the driver's thread is
// still running, and the handlers registered after the hook (every static first used later) would already
// have run beside it: so a program that links ExitGoodbye has an exit() of its own in front of the C
// library's, which on such a thread runs the goodbye before anything else of the exit. The driver's thread
// is halted first (Driver::closeAsProcessEndsOffItsThread), the close routine runs on the exiting thread
// (each thread the routine stops lets go of the one it runs on instead of waiting for itself), and then the
// process ends at once with exit()'s status (stdio flushed, _Exit): no exit handler and no static's
// destructor runs under threads that still use them. An ExitGoodbye that ends before the process (the
// driver's normal end) disarms it. One at a time per process; make and destroy it on the driver's thread.

#include "core/app/driver.h"

namespace zeb {

class ExitGoodbye {
public:
    // `driver` must outlive this object; it has started.
    explicit ExitGoodbye(Driver& driver);
    ~ExitGoodbye();
    ExitGoodbye(const ExitGoodbye&) = delete;
    ExitGoodbye& operator=(const ExitGoodbye&) = delete;

    // False when the hook could not be registered (the process has no room for another exit handler).
    bool armed() const { return armed_; }

private:
    bool armed_ = false;
};

} // namespace zeb
