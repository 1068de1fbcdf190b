// The Linux host shell with stand-in programs on a search path of the test's own: which program each
// action starts with which arguments, that arguments are never parsed by a shell, that the program is
// detached (not our child, no zombie, no inherited descriptors, normal priority) and that failures are
// answered.

#include "platform/linux/linux_host_shell.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

namespace zeb::platform {
namespace {

using namespace std::chrono_literals;

class LinuxHostShellTest : public ::testing::Test {
protected:
    LinuxHostShellTest() {
        std::filesystem::create_directory(bin);
        std::filesystem::create_directory(out);
    }

    // A program `name` that writes its arguments, one per line, its parent and its process id to
    // out/<name>. It writes to a temporary name first, so a reader never sees half a file. A lingering
    // one then becomes `sleep` (exec, no fork), so the test can look at the started process from outside
    // (its descriptors, its scheduling) without the stand-in's own pipes and files getting in the way.
    void addProgram(const std::string& name, bool lingering = false) {
        const std::filesystem::path file = bin / name;
        std::ofstream script(file);
        script << "#!/bin/sh\n"
               << "f='" << (out / name).string() << "'\n"
               << "{ for a in \"$@\"; do printf 'arg:%s\\n' \"$a\"; done\n"
               << "  printf 'ppid:%s\\n' \"$PPID\"\n"
               << "  printf 'pid:%s\\n' \"$$\"; } > \"$f.tmp\"\n"
               << "mv \"$f.tmp\" \"$f\"\n";
        if (lingering)
            script << "exec sleep 60\n";
        script.close();
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    }

    // The process of the lingering program `name` once it is `sleep`; 0 when it did not get there in time.
    // The test ends it (lingering below).
    pid_t lingeringProcess(const std::string& name) {
        const std::vector<std::string> pid = with(ran(name), "pid:");
        if (pid.size() != 1)
            return 0;
        const pid_t p = static_cast<pid_t>(std::stoi(pid.front()));
        const std::filesystem::path exe = "/proc/" + pid.front() + "/exe";
        const auto limit = std::chrono::steady_clock::now() + 10s;
        std::error_code ec;
        while (std::filesystem::read_symlink(exe, ec).filename() != "sleep") {
            if (std::chrono::steady_clock::now() >= limit)
                return 0;
            std::this_thread::sleep_for(5ms);
        }
        lingering.push_back(p);
        return p;
    }
    ~LinuxHostShellTest() override {
        for (const pid_t p : lingering)
            ::kill(p, SIGKILL);
    }
    static std::vector<int> openDescriptors(pid_t p) {
        std::vector<int> fds;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(p) + "/fd"))
            fds.push_back(std::stoi(entry.path().filename().string()));
        std::sort(fds.begin(), fds.end());
        return fds;
    }

    LinuxHostShell shell(bool inLoginSession = false) {
        return LinuxHostShell({bin.string(), home.string(), inLoginSession});
    }

    // The lines the program `name` wrote; empty when it did not run within the limit.
    std::vector<std::string> ran(const std::string& name) {
        const std::filesystem::path file = out / name;
        const auto limit = std::chrono::steady_clock::now() + 10s;
        while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(5ms);
        std::vector<std::string> lines;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    static std::vector<std::string> with(const std::vector<std::string>& lines, const std::string& prefix) {
        std::vector<std::string> picked;
        for (const std::string& l : lines)
            if (l.rfind(prefix, 0) == 0)
                picked.push_back(l.substr(prefix.size()));
        return picked;
    }

    test::TempDir dir;
    std::filesystem::path bin = dir / "bin";
    std::filesystem::path out = dir / "out";
    std::filesystem::path home = dir / "home $(touch pwned); x";
    std::vector<pid_t> lingering;
};

TEST_F(LinuxHostShellTest, ActionsStartTheirProgramsWithFixedArguments) {
    std::filesystem::create_directory(home);
    for (const char* name : {"xdg-open", "loginctl", "xdg-screensaver", "x-terminal-emulator", "xcalc", "mate-calc"})
        addProgram(name);
    EXPECT_TRUE(shell().openComputerFolder());
    EXPECT_EQ(with(ran("xdg-open"), "arg:"), std::vector<std::string>{home.string()});
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "pwned")) << "a shell parsed the path";

    EXPECT_TRUE(shell().startCalculator()); // the first of the list that is installed
    EXPECT_EQ(with(ran("mate-calc"), "arg:"), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(out / "xcalc"));

    EXPECT_TRUE(shell().startTerminal());
    EXPECT_FALSE(ran("x-terminal-emulator").empty());

    EXPECT_TRUE(shell(true).lockSession());
    EXPECT_EQ(with(ran("loginctl"), "arg:"), std::vector<std::string>{"lock-session"});
    EXPECT_TRUE(shell(false).lockSession()); // outside a login session
    EXPECT_EQ(with(ran("xdg-screensaver"), "arg:"), std::vector<std::string>{"lock"});
}

TEST_F(LinuxHostShellTest, ComputerFolderFallsBackToTheRootFolder) {
    addProgram("xdg-open"); // the home folder does not exist
    EXPECT_TRUE(shell().openComputerFolder());
    EXPECT_EQ(with(ran("xdg-open"), "arg:"), std::vector<std::string>{"/"});
}

TEST_F(LinuxHostShellTest, ProgramIsDetachedAndInheritsNoDescriptor) {
    addProgram("x-terminal-emulator", true);
    const int leaky = ::open("/dev/null", O_RDONLY); // no close-on-exec, as a careless library might open
    ASSERT_GE(leaky, 3);
    EXPECT_TRUE(shell().startTerminal());
    const pid_t program = lingeringProcess("x-terminal-emulator");
    ::close(leaky);
    ASSERT_NE(program, 0) << "the program did not start";
    EXPECT_NE(with(ran("x-terminal-emulator"), "ppid:"), std::vector<std::string>{std::to_string(::getpid())});
    // `sleep` may hold a locale file open for a moment while it starts; an inherited descriptor stays.
    const std::vector<int> standard{0, 1, 2};
    std::vector<int> open = openDescriptors(program);
    for (const auto limit = std::chrono::steady_clock::now() + 2s;
         open != standard && std::chrono::steady_clock::now() < limit; open = openDescriptors(program))
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(open, standard) << "descriptor leaked";
    // Nothing is left for the driver to collect.
    int status = 0;
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(LinuxHostShellTest, ProgramStartedFromARaisedThreadRunsAtTheNormalPriority) {
    // A thread raised the blunt way, without the reset-on-fork flag: a real-time policy where the process
    // may use one (root, as in CI), else a negative nice value.
    addProgram("x-terminal-emulator", true);
    bool raised = false;
    bool started = false;
    std::thread raisedThread([&] {
        sched_param fifo{};
        fifo.sched_priority = 1;
        raised = ::sched_setscheduler(0, SCHED_FIFO, &fifo) == 0 ||
                 ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), -5) == 0;
        if (raised)
            started = shell().startTerminal();
    });
    raisedThread.join();
    if (!raised)
        GTEST_SKIP() << "this process may not raise a thread";
    ASSERT_TRUE(started);
    const pid_t program = lingeringProcess("x-terminal-emulator");
    ASSERT_NE(program, 0) << "the program did not start";
    EXPECT_EQ(::sched_getscheduler(program), SCHED_OTHER);
    errno = 0;
    EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(program)), 0);
    EXPECT_EQ(errno, 0);
}

TEST_F(LinuxHostShellTest, MissingOrUnusableProgramsAreReportedNotStarted) {
    EXPECT_FALSE(shell().startCalculator());
    EXPECT_FALSE(shell().startTerminal());
    EXPECT_FALSE(shell().openComputerFolder());
    EXPECT_FALSE(shell().lockSession());
    // Not executable, or a folder of that name: skipped.
    std::ofstream(bin / "x-terminal-emulator") << "#!/bin/sh\n";
    std::filesystem::create_directory(bin / "xcalc");
    EXPECT_FALSE(shell().startTerminal());
    EXPECT_FALSE(shell().startCalculator());
    // Found, but it cannot be executed (no interpreter): the exec failure comes back.
    const std::filesystem::path broken = bin / "xdg-open";
    std::ofstream(broken) << "#!/nonexistent/interpreter\n";
    std::filesystem::permissions(broken, std::filesystem::perms::owner_all);
    EXPECT_FALSE(shell().openComputerFolder());
    int status = 0;
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
}

TEST_F(LinuxHostShellTest, SearchPathTakesOnlyAbsoluteFoldersInOrder) {
    std::filesystem::create_directory(dir / "second");
    addProgram("xcalc");
    std::filesystem::copy_file(bin / "xcalc", dir / "second" / "xcalc");
    const LinuxHostShell s({":relative:" + (dir / "second").string() + ":" + bin.string(), "", false});
    EXPECT_EQ(s.findProgram("xcalc"), (dir / "second" / "xcalc").string());
    EXPECT_EQ(s.findProgram("../bin/xcalc"), "");
    EXPECT_EQ(s.findProgram(""), "");
}

} // namespace
} // namespace zeb::platform
