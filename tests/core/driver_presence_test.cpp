// The mark a running driver keeps on its files' folder, as the shell tool sees it: a tool that finds it
// held refuses to write, several tools write side by side, and a driver starting while a tool writes
// waits for it. Locks of separate opens of one file exclude each other within a process too, so each
// object here stands for a process. The mark lives in the user's runtime folder, where no other user can
// open it; a mark an older version left beside the files is not one any more, whoever holds it.

#include "platform/linux/driver_presence.h"
#include "platform/linux/private_folders.h"
#include "support/other_user.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace zeb::platform {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(DriverPresenceTest, ToolsWriteOnlyWhileNoDriverHoldsTheFolder) {
    test::TempDir dir;
    test::TempDir runtime;
    {
        DriverPresence driver(runtime.path());
        ASSERT_TRUE(driver.claimForDriver(dir.path(), 0ms));
        DriverPresence tool(runtime.path());
        EXPECT_EQ(tool.claimForTool(dir.path()), ToolClaim::DriverRuns) << "a tool did not see the running driver";
        EXPECT_FALSE(tool.held());
        std::error_code why;
        DriverPresence second(runtime.path());
        EXPECT_FALSE(second.claimForDriver(dir.path(), 0ms, &why)) << "two drivers held one folder";
        EXPECT_EQ(why, std::errc::device_or_resource_busy);
        // Another folder is another driver's.
        test::TempDir other;
        DriverPresence elsewhere(runtime.path());
        EXPECT_TRUE(elsewhere.claimForDriver(other.path(), 0ms));
    }
    // The driver ended: tools write, several at once, and a driver that starts meanwhile does not get in.
    DriverPresence first(runtime.path()), second(runtime.path());
    EXPECT_EQ(first.claimForTool(dir.path()), ToolClaim::Claimed);
    EXPECT_EQ(second.claimForTool(dir.path()), ToolClaim::Claimed);
    DriverPresence driver(runtime.path());
    EXPECT_FALSE(driver.claimForDriver(dir.path(), 50ms));
    first.release();
    second.release();
    EXPECT_TRUE(driver.claimForDriver(dir.path(), 0ms));
    struct stat st {};
    const fs::path mark = driver.markFileOf(dir.path());
    EXPECT_EQ(mark.parent_path(), runtime.path());
    ASSERT_EQ(::stat(mark.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "no one else may open the mark and hold it";
    EXPECT_TRUE(fs::is_empty(dir.path())) << "nothing is left beside the files";
    driver.release();
    EXPECT_TRUE(fs::is_empty(runtime.path())) << "the last holder left its mark behind";
}

TEST(DriverPresenceTest, AFolderThatCannotHoldTheMarkHasNoDriverOnIt) {
    test::TempDir dir;
    test::TempDir runtime;
    DriverPresence tool(runtime.path());
    EXPECT_EQ(tool.claimForTool(dir / "missing-folder"), ToolClaim::Claimed);
    std::error_code why;
    DriverPresence driver(runtime.path());
    EXPECT_FALSE(driver.claimForDriver(dir / "missing-folder", 0ms, &why));
    EXPECT_EQ(why, std::errc::no_such_file_or_directory);
}

// The runtime folder is the user's own or none: XDG_RUNTIME_DIR, else the login manager's /run/user/<uid>
// (a cron job's environment lacks the variable), else a folder of ours under /tmp that no one else made.
TEST(RuntimeFolderTest, OnlyAFolderOfTheUsersOwnThatNoOneElseMayWriteIsUsed) {
    const uid_t me = ::geteuid();
    struct Case {
        const char* what;
        const char* xdg;          // "<given>" for the prepared folder, or a literal value
        mode_t givenMode;         // of the prepared folder
        bool loginManagerHasOne;  // /run/user/<uid> is there (a private folder)
        const char* fallbackMade; // what is in the fallback's place before: "", "folder 0700", "folder 0777",
                                  // "link", "other user's"
        const char* expected;     // "given", "login", "fallback", or "" for none
    };
    const Case cases[] = {
        {"the session's own folder", "<given>", 0700, true, "", "given"},
        {"a folder others may enter but not write", "<given>", 0755, true, "", "given"},
        {"a folder others may write", "<given>", 0777, true, "", "login"},
        {"a relative value", "run", 0700, true, "", "login"},
        {"unset, as under cron", "", 0700, true, "", "login"},
        {"no login manager", "", 0700, false, "", "fallback"},
        {"no login manager, our fallback from before", "", 0700, false, "folder 0700", "fallback"},
        {"a fallback others may write", "", 0700, false, "folder 0777", ""},
        {"a link in the fallback's place", "", 0700, false, "link", ""},
        {"a fallback another user made", "", 0700, false, "other user's", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string made = c.fallbackMade;
        if (made == "other user's" && !test::canBeAnotherUser())
            continue; // only root can give a folder to another user
        test::TempDir given, logins, tmp, elsewhere;
        ASSERT_EQ(::chmod(given.path().c_str(), c.givenMode), 0);
        const fs::path login = logins / std::to_string(me);
        if (c.loginManagerHasOne) {
            ASSERT_EQ(::mkdir(login.c_str(), 0700), 0);
        }
        const fs::path fallback = tmp / ("ZEB_GMouse-runtime-" + std::to_string(me));
        if (made == "folder 0700" || made == "folder 0777" || made == "other user's") {
            ASSERT_EQ(::mkdir(fallback.c_str(), 0700), 0);
            ASSERT_EQ(::chmod(fallback.c_str(), made == "folder 0777" ? 0777 : 0700), 0);
            if (made == "other user's") {
                ASSERT_EQ(::chown(fallback.c_str(), test::kNobody, test::kNoGroup), 0);
            }
        } else if (made == "link") {
            fs::create_directory_symlink(elsewhere.path(), fallback);
        }
        const std::string xdg = std::string(c.xdg) == "<given>" ? given.path().string() : c.xdg;

        const PrivateFolder folder = runtimeFolderFor(xdg, me, tmp.path(), logins.path());
        const std::string expected = c.expected;
        if (expected.empty()) {
            EXPECT_FALSE(folder.usable()) << folder.path;
            EXPECT_NE(folder.problem.find(fallback.string()), std::string::npos) << folder.problem;
            continue;
        }
        EXPECT_EQ(folder.path, expected == "given" ? given.path() : expected == "login" ? login : fallback);
        if (expected == "fallback") {
            struct stat st {};
            ASSERT_EQ(::lstat(fallback.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0700u);
        }
    }
}

// A portable copy in a folder others may read (0755) still holds the mark an older
// version left there (0644). A user in none of the owner's groups opens it read-only and holds an exclusive
// lock on it. The owner's command and driver pay no attention to it: the command writes, the driver takes
// its mark at once, and the old file goes. The other user cannot open the new mark.
TEST(DriverPresenceTest, AnotherUserHoldingTheOldMarkKeepsNeitherToolNorDriverOut) {
    test::TempDir copy;
    test::TempDir runtime;
    ASSERT_EQ(::chmod(copy.path().c_str(), 0755), 0);
    const fs::path old = copy / kOldDriverMarkName;
    {
        const int fd = ::open(old.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ::fchmod(fd, 0644);
        ::close(fd);
    }
    // Another user: holds the old mark, then tries the new one when told where it is.
    test::OtherUser other([&](int fromTest, int toTest) {
        const int held = ::open(old.c_str(), O_RDONLY);
        test::writeLine(toTest, held >= 0 && ::flock(held, LOCK_EX | LOCK_NB) == 0 ? "holding" : "cannot");
        const std::string mark = test::readLine(fromTest);
        const int opened = ::open(mark.c_str(), O_RDONLY);
        test::writeLine(toTest, opened >= 0 ? "opened" : errno == EACCES ? "denied" : "error");
        test::writeLine(toTest, opened >= 0 && ::flock(opened, LOCK_EX | LOCK_NB) == 0 ? "locked" : "not locked");
        test::readLine(fromTest); // until the test is done
        return 0;
    });
    ASSERT_TRUE(other.started());
    ASSERT_EQ(other.answer(), "holding");

    DriverPresence tool(runtime.path());
    EXPECT_EQ(tool.claimForTool(copy.path()), ToolClaim::Claimed) << "the old mark still kept the owner's command out";
    EXPECT_FALSE(fs::exists(fs::symlink_status(old))) << "the owner's old mark stayed";
    tool.release();

    const auto started = std::chrono::steady_clock::now();
    DriverPresence driver(runtime.path());
    ASSERT_TRUE(driver.claimForDriver(copy.path(), 5000ms));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    std::printf("the driver took its mark in %lld ms\n", static_cast<long long>(took.count()));
    EXPECT_LT(took, 2000ms) << "the driver waited on the old mark";

    other.send(driver.markFileOf(copy.path()).string());
    const std::string tried = other.answer();
    if (test::canBeAnotherUser()) {
        EXPECT_EQ(tried, "denied") << "another user opened the driver's mark";
    }
    // Even when it can be opened (the same user here), the driver's exclusive lock keeps it held.
    EXPECT_EQ(other.answer(), "not locked");
    other.send("done");
    EXPECT_EQ(other.finish(), 0);
}

// An old mark that is not the owner's own (another user put it there, or it is a link) is not removed,
// and not used either.
TEST(DriverPresenceTest, AnOldMarkOfAnotherUserOrALinkIsLeftAloneAndIgnored) {
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link" : "another user's file");
        if (!link && !test::canBeAnotherUser())
            continue; // only root can give a file to another user
        test::TempDir copy, runtime, elsewhere;
        const fs::path old = copy / kOldDriverMarkName;
        const fs::path target = elsewhere / "target";
        test::writeBytes(target, "kept");
        if (link) {
            fs::create_symlink(target, old);
        } else {
            test::writeBytes(old, "");
            ASSERT_EQ(::chown(old.c_str(), test::kNobody, test::kNoGroup), 0);
        }
        const int held = ::open(old.c_str(), O_RDONLY);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX), 0); // the other user's lock, from this process: separate opens exclude

        DriverPresence tool(runtime.path());
        EXPECT_EQ(tool.claimForTool(copy.path()), ToolClaim::Claimed);
        tool.release();
        DriverPresence driver(runtime.path());
        EXPECT_TRUE(driver.claimForDriver(copy.path(), 0ms));
        EXPECT_TRUE(fs::exists(fs::symlink_status(old))) << "removed what was not the user's";
        EXPECT_EQ(test::readBytes(target), "kept");
        ::close(held);
    }
}

} // namespace
} // namespace zeb::platform
