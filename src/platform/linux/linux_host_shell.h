#pragma once

// HostShell on a Linux desktop. Every action runs a program found on the search path with a fixed
// argument list through execve, never through a shell, so no outside text is ever parsed:
//
//   Computer folder   xdg-open <home folder>   (the root folder when the home folder is unknown)
//   session lock      loginctl lock-session    when the driver runs inside a logind session,
//                     else xdg-screensaver lock
//   calculator        the first installed of gnome-calculator, kcalc, mate-calc, galculator,
//                     qalculate-gtk, xcalc
//   terminal          x-terminal-emulator
//
// The program is started detached by a double fork: the intermediate child exits at once and is
// collected here, the program itself is adopted by init, gets a session of its own, stdin from /dev/null
// and no descriptor of the driver beyond stdout and stderr. So nothing is left to collect and a
// hidraw handle never leaks into it. A program that cannot be executed (vanished since the search) is
// reported through a close-on-exec pipe.

#include "platform/api/host_shell.h"

#include <string>
#include <vector>

namespace zeb::platform {

struct HostEnvironment {
    std::string searchPath; // PATH
    std::string home;       // HOME
    bool inLoginSession = false;

    // The driver's own environment.
    static HostEnvironment current();
};

class LinuxHostShell : public HostShell {
public:
    explicit LinuxHostShell(HostEnvironment env = HostEnvironment::current()) : env_(std::move(env)) {}

    bool openComputerFolder() override;
    bool lockSession() override;
    bool startCalculator() override;
    bool startTerminal() override;

    // The full path of an executable `name` on the search path; empty when there is none.
    std::string findProgram(const std::string& name) const;
    // Starts `argv` (argv[0] a name looked up on the search path) detached; false when it was not started.
    bool startDetached(const std::vector<std::string>& argv) const;

    static const std::vector<std::string>& calculators();

private:
    HostEnvironment env_;
};

} // namespace zeb::platform
