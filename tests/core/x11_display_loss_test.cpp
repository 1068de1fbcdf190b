// Our own X connections when the X server ends under them (a logout, a compositor taking XWayland with
// it): every later call answers "not done" and the process goes on, although a process-wide I/O error
// handler that ends the process (Xlib's default, the toolkit's) was installed before them. Each run has a
// virtual X server of its own, killed in the middle; the whole run is a child process, so that an exit
// from inside Xlib is seen as a failure and not as the end of the test program.

#include "platform/linux/x11_keyboard_grab.h"
#include "platform/linux/x11_pointer_settings.h"
#include "platform/linux/xtest_input_synthesizer.h"
#include "support/own_x_server.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace zeb::platform {
namespace {

using test::OwnXServer;

int endTheProcess(Display*) {
    std::_Exit(7);
}

// Uses the connections, kills the server, uses them again; says what it saw, and ends the process.
[[noreturn]] void useKillAndUseAgain() {
    OwnXServer server;
    if (server.name().empty())
        std::_Exit(3);
    ::setenv("DISPLAY", server.name().c_str(), 1);
    // The program's writes to a closed socket fail with EPIPE, as the driver arranges for itself.
    std::signal(SIGPIPE, SIG_IGN);
    XSetIOErrorHandler(&endTheProcess); // what the toolkit does at its start
    XTestInputSynthesizer input(server.name());
    X11PointerSettings pointer;
    X11KeyboardGrab keyboard(server.name());
    const KeyStroke a{'A', 0, false};
    const bool upBefore = input.key(a, true) && input.key(a, false) && pointer.setPointerSpeed(13) &&
                          pointer.pointerSpeed() == 13 && keyboard.start() == GrabResult::Grabbed;

    server.kill();
    bool anyDone = false;
    for (int i = 0; i < 3; ++i) { // the first call meets the broken connection, the others a lost one
        anyDone |= input.key(a, true);
        anyDone |= input.mouseButton(MouseButton::Left, false);
        anyDone |= pointer.setPointerSpeed(10);
        anyDone |= pointer.pointerSpeed().has_value();
        anyDone |= keyboard.drain([](const GrabbedKey&) {});
    }
    std::fprintf(stderr, "before: %s, after: %s, grab fd %d\n", upBefore ? "working" : "not working",
                 anyDone ? "something done" : "nothing done", keyboard.fd());
    std::_Exit(0);
}

TEST(X11DisplayLossTest, OurConnectionsAnswerNotDoneAndTheProcessGoesOn) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no Xvfb";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(useKillAndUseAgain(), ::testing::ExitedWithCode(0), "before: working, after: nothing done, grab fd -1");
}

} // namespace
} // namespace zeb::platform
