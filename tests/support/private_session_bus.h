#pragma once

// A D-Bus session bus of the test's own (dbus-daemon --session), ended with the object.

#include <csignal>
#include <cstdio>
#include <string>

#include <sys/types.h>
#include <sys/wait.h>

namespace zeb::test {

class PrivateSessionBus {
public:
    PrivateSessionBus() {
        // --fork: the command returns once the bus listens, having printed its address and its pid.
        FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        if (!out)
            return;
        char line[512];
        if (std::fgets(line, sizeof line, out))
            address_ = trimmed(line);
        if (std::fgets(line, sizeof line, out))
            pid_ = static_cast<pid_t>(std::atol(line));
        ::pclose(out);
        if (pid_ <= 0)
            address_.clear();
    }
    ~PrivateSessionBus() {
        if (pid_ > 0)
            ::kill(pid_, SIGTERM);
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Empty when the bus could not be started.
    const std::string& address() const { return address_; }

private:
    static std::string trimmed(std::string s) {
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        return s;
    }

    std::string address_;
    pid_t pid_ = 0;
};

} // namespace zeb::test
