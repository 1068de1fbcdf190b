// The names of a process read from /proc: a folder laid out as /proc, this test process itself, and the
// command lines Wine and Proton processes show.

#include "platform/linux/proc_process_names.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace zeb::platform {
namespace {

namespace fs = std::filesystem;

// A row of the table for windowsExecutableOf: the executable name the process shows, its argv, and
// the Windows program name expected from them. `what` is streamed into the failure message so a
// failing row names itself.
struct WineCase {
    const char* what;
    std::string executable;
    std::vector<std::string> argv;
    // An empty expected name means the process is not taken as running a Windows program. This
    // covers plain Unix programs, wine without a program, a bare ".exe", and no command line at
    // all.
    std::string expected;
};

TEST(ProcProcessNames, TheWindowsExecutableOfWineAndProtonCommandLines) {
    // In the rows, the executable is what decides Wine: python3 naming setup.exe gives nothing,
    // while a wine64-preloader whose argv[0] is a Windows path gives that path's last part. The
    // steam.exe row shows that argv[0] wins over a later .exe argument.
    const WineCase cases[] = {
        {"a running Windows program: Wine put its path as argv[0]",
         "wine64-preloader",
         {"C:\\Games\\Foo\\Foo.exe"},
         "Foo.exe"},
        {"Proton's game: a Z: path and arguments",
         "wine64-preloader",
         {"Z:\\home\\me\\.steam\\steamapps\\common\\Bar\\BAR.EXE", "-windowed"},
         "BAR.EXE"},
        {"spaces in the path", "wine-preloader", {"C:\\Program Files\\Foo Bar\\Foo Bar.exe"}, "Foo Bar.exe"},
        {"Proton's steam.exe wrapper is a program of its own",
         "wine64-preloader",
         {"C:\\windows\\system32\\steam.exe", "Z:\\games\\game.exe"},
         "steam.exe"},
        {"wine started with a Unix path", "wine", {"wine", "/home/me/Games/baz.exe"}, "baz.exe"},
        {"wine start /unix", "wine64", {"/usr/bin/wine64", "start", "/unix", "/home/me/q.exe"}, "q.exe"},
        {"a Unix program naming an .exe is no Wine process", "python3", {"python3", "unpack.py", "setup.exe"}, ""},
        {"a Unix program", "firefox", {"/usr/lib/firefox/firefox", "-P", "default"}, ""},
        {"wine without a program", "wine", {"wine", "--version"}, ""},
        {"a bare .exe is no name", "wine", {"wine", "\\.exe"}, ""},
        {"no command line (a zombie, a kernel thread)", "", {}, ""},
    };
    // EXPECT_EQ carries on after a failure, so every row is judged even when an earlier one fails.
    for (const WineCase& c : cases)
        EXPECT_EQ(windowsExecutableOf(c.executable, c.argv), c.expected) << c.what;
}

TEST(ProcProcessNames, ReadsTheExecutableAndTheCommandLineOfAProcFolder) {
    test::TempDir root;
    // Lays out one process folder the way /proc does, under the temporary root: an "exe" symlink
    // and a "cmdline" file written byte for byte. An empty exe leaves the link out, which is how a
    // process whose exe cannot be read looks to the reader.
    const auto process = [&](int pid, const std::string& exe, const std::string& cmdline) {
        const fs::path dir = root / std::to_string(pid);
        fs::create_directories(dir);
        if (!exe.empty())
            fs::create_symlink(exe, dir / "exe");
        test::writeBytes(dir / "cmdline", cmdline);
    };
    using namespace std::string_literals;
    // The ""s literal makes a std::string that keeps the embedded NUL separators of a real
    // cmdline. A plain string literal would end at the first \0.
    process(100, "/usr/lib/firefox/firefox", "/usr/lib/firefox/firefox\0-P\0"s);
    process(200, "/opt/wine/bin/wine64-preloader", "C:\\Games\\Foo\\Foo.exe\0-dx11\0"s);
    // The kernel adds " (deleted)" to the exe link of a program whose file was replaced or
    // removed. The reader must drop it to give "game".
    process(300, "/home/me/bin/game (deleted)", "./game\0"s);
    // Only cmdline exists here, so the Windows name is still found from argv[0] while the
    // executable name stays empty.
    process(400, "", "C:\\Games\\Other.exe\0"s); // another user's: exe cannot be read

    // The reader is pointed at the temporary root instead of /proc, and 4242 is passed in as its
    // own pid, which ownPid gives back unchanged.
    ProcProcessNameReader reader(root.path(), 4242);
    EXPECT_EQ(reader.ownPid(), 4242);
    auto names = reader.namesOf(100);
    EXPECT_EQ(names.executable, "firefox");
    EXPECT_EQ(names.windowsExecutable, "");
    names = reader.namesOf(200);
    EXPECT_EQ(names.executable, "wine64-preloader");
    EXPECT_EQ(names.windowsExecutable, "Foo.exe");
    EXPECT_EQ(reader.namesOf(300).executable, "game") << "a replaced executable still names its program";
    names = reader.namesOf(400);
    EXPECT_EQ(names.executable, "");
    EXPECT_EQ(names.windowsExecutable, "Other.exe");
    // 0 and -1 are never process ids, and 999 has no folder. Each must give an empty executable
    // rather than fail.
    for (std::int64_t gone : {0, -1, 999})
        EXPECT_EQ(reader.namesOf(gone).executable, "") << gone;
}

TEST(ProcProcessNames, ReadsThisProcessFromTheRealProc) {
    // The default reader reads the real /proc and takes the calling process's pid as its own, as
    // the check against getpid shows.
    ProcProcessNameReader reader;
    EXPECT_EQ(reader.ownPid(), ::getpid());
    const ProcessNames names = reader.namesOf(::getpid());
    // This holds only while the test binary is named core_tests.
    EXPECT_EQ(names.executable, "core_tests");
    EXPECT_EQ(names.windowsExecutable, "");
}

} // namespace
} // namespace zeb::platform
