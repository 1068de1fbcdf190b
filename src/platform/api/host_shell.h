#pragma once

// The desktop actions that button functions start: the file manager on the user's folders (the
// "Computer" function), the session lock, a calculator and a terminal. Each starts a program of the
// desktop from a fixed argument list, never through a shell, and returns without waiting for it; the
// program outlives the driver if it must and leaves nothing behind to be collected.
//
// Each call answers whether the program was started; false when no suitable program is installed or it
// could not be started. It never ends the driver. Any thread (the executor calls them).

namespace zeb::platform {

class HostShell {
public:
    virtual ~HostShell() = default;

    virtual bool openComputerFolder() = 0;
    virtual bool lockSession() = 0;
    virtual bool startCalculator() = 0;
    virtual bool startTerminal() = 0;
};

} // namespace zeb::platform
