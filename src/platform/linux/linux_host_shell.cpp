#include "platform/linux/linux_host_shell.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#if __has_include(<linux/close_range.h>)
#include <linux/close_range.h>
#endif

extern char** environ;

namespace zeb::platform {

namespace {

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Only async-signal-safe calls from here on: the driver has other threads, so the forked children may
// not take locks or allocate.
[[noreturn]] void execGrandchild(const char* path, char* const* argv, int errorPipe) {
    ::setsid();
    // The program runs as an ordinary desktop program even when the calling thread was raised (real-time
    // policy or negative nice, e.g. the executor) without the reset-on-fork flag.
    const int policy = ::sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
    if (policy == SCHED_FIFO || policy == SCHED_RR) {
        sched_param normal{};
        ::sched_setscheduler(0, SCHED_OTHER, &normal);
    }
    errno = 0;
    if (const int nice = ::getpriority(PRIO_PROCESS, 0); nice < 0 && errno == 0)
        ::setpriority(PRIO_PROCESS, 0, 0);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0) {
        ::dup2(devNull, STDIN_FILENO);
        if (devNull != STDIN_FILENO)
            ::close(devNull);
    }
#ifdef CLOSE_RANGE_CLOEXEC
    // Every descriptor past stderr closes at exec (the error pipe already does).
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
#endif
    ::execve(path, argv, environ);
    const int error = errno;
    [[maybe_unused]] auto written = ::write(errorPipe, &error, sizeof error);
    ::_exit(127);
}

} // namespace

HostEnvironment HostEnvironment::current() {
    HostEnvironment env;
    if (const char* p = std::getenv("PATH"))
        env.searchPath = p;
    else
        env.searchPath = "/usr/local/bin:/usr/bin:/bin";
    if (const char* h = std::getenv("HOME"))
        env.home = h;
    env.inLoginSession = std::getenv("XDG_SESSION_ID") != nullptr;
    return env;
}

const std::vector<std::string>& LinuxHostShell::calculators() {
    static const std::vector<std::string> names{"gnome-calculator", "kcalc",         "mate-calc",
                                                "galculator",       "qalculate-gtk", "xcalc"};
    return names;
}

std::string LinuxHostShell::findProgram(const std::string& name) const {
    if (name.empty() || name.find('/') != std::string::npos)
        return {};
    std::size_t start = 0;
    while (start <= env_.searchPath.size()) {
        const std::size_t end = std::min(env_.searchPath.find(':', start), env_.searchPath.size());
        const std::string dir = env_.searchPath.substr(start, end - start);
        // An empty entry means the working folder; a driver never wants that.
        if (!dir.empty() && dir.front() == '/') {
            const std::string candidate = dir + "/" + name;
            if (isExecutableFile(candidate))
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

bool LinuxHostShell::startDetached(const std::vector<std::string>& args) const {
    if (args.empty())
        return false;
    const std::string path = findProgram(args.front());
    if (path.empty())
        return false;
    // Everything the children need is built before forking.
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return false;
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        const pid_t grandchild = ::fork();
        if (grandchild == 0)
            execGrandchild(path.c_str(), argv.data(), pipeFds[1]);
        if (grandchild < 0) {
            const int error = errno;
            [[maybe_unused]] auto written = ::write(pipeFds[1], &error, sizeof error);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // End of file without data: the program was executed. The grandchild keeps the write end until its
    // exec, so this waits for the exec, not for the program.
    int error = 0;
    ssize_t got;
    do {
        got = ::read(pipeFds[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(pipeFds[0]);
    return got == 0;
}

bool LinuxHostShell::openComputerFolder() {
    std::error_code ec;
    const bool homeUsable =
        !env_.home.empty() && env_.home.front() == '/' && std::filesystem::is_directory(env_.home, ec);
    return startDetached({"xdg-open", homeUsable ? env_.home : std::string("/")});
}

bool LinuxHostShell::lockSession() {
    if (env_.inLoginSession && !findProgram("loginctl").empty())
        return startDetached({"loginctl", "lock-session"});
    return startDetached({"xdg-screensaver", "lock"});
}

bool LinuxHostShell::startCalculator() {
    for (const std::string& name : calculators())
        if (!findProgram(name).empty())
            return startDetached({name});
    return false;
}

bool LinuxHostShell::startTerminal() {
    return startDetached({"x-terminal-emulator"});
}

} // namespace zeb::platform
