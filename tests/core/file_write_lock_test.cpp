// The lock files that keep the writers of a folder's files apart, as another user of the machine meets
// them: open to the folder's writers only (the owner, and the group of a folder shared with a group), so
// that a user who may only read the folder cannot hold one; an old lock file anyone could open is replaced
// rather than waited for; and a lock a writer keeps is waited for a bounded time, with its holder named.

#include "platform/api/private_profile.h"
#include "platform/linux/file_write_lock.h"
#include "support/other_user.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>

namespace zeb::platform {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// What another user gets when opening `file` to lock it: "opened", "denied", or "error".
std::string openAsOtherUser(const fs::path& file) {
    test::OtherUser other([&](int, int toTest) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW);
        test::writeLine(toTest, fd >= 0 ? "opened" : errno == EACCES ? "denied" : "error");
        return 0;
    });
    return other.answer();
}

TEST(FileWriteLockTest, ALockFileOpensToTheFoldersWritersOnly) {
    struct Case {
        const char* what;
        mode_t folderMode;
        bool groupOfOtherUser; // the folder's group is the other user's (root only)
        mode_t lockMode;
        const char* otherUserGets; // root only
    };
    const Case cases[] = {
        {"a portable copy others may read", 0755, false, 0600, "denied"},
        {"a private folder", 0700, false, 0600, "denied"},
        {"a folder whose group may read it only", 0750, true, 0600, "denied"},
        {"a group folder (setgid)", 02775, true, 0660, "opened"},
        {"a group-writable folder", 0770, true, 0660, "opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.groupOfOtherUser && !test::canBeAnotherUser())
            continue; // only root can give a folder to another user's group
        test::TempDir dir;
        if (c.groupOfOtherUser) {
            ASSERT_EQ(::chown(dir.path().c_str(), ::geteuid(), test::kNoGroup), 0);
        }
        ASSERT_EQ(::chmod(dir.path().c_str(), c.folderMode), 0);
        const std::string lockFile = (dir / ".config.ini.zeb-lock").string();

        ASSERT_EQ(acquireFileLock(lockFile), FileLock::Shared);
        struct stat st {};
        ASSERT_EQ(::lstat(lockFile.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.lockMode);
        if (c.groupOfOtherUser && c.lockMode == 0660) {
            EXPECT_EQ(st.st_gid, test::kNoGroup) << "the group's members could not open it";
        }
        if (test::canBeAnotherUser()) {
            EXPECT_EQ(openAsOtherUser(lockFile), c.otherUserGets);
        }
        releaseFileLock(lockFile);
        EXPECT_FALSE(fs::exists(fs::symlink_status(lockFile))) << "the lock file outlived the write";
    }
}

// A shared copy: an older version left `.config.ini.zeb-lock` readable by all in a portable copy others
// may read (0755); a user in none of the owner's groups opens it and holds an exclusive lock on it. The
// owner's saves go through at once, and the other user holds a lock on a file nobody looks at any more. In a
// folder only its owner may enter, a file of the same mode is a lock like any other (and a holder of it a
// writer): it is waited for.
TEST(FileWriteLockTest, AnOldLockFileAnyoneCouldOpenIsReplacedNotWaitedFor) {
    test::TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const fs::path config = dir / "config.ini";
    const fs::path lockFile = dir / ".config.ini.zeb-lock";
    PrivateProfile ini;
    ASSERT_TRUE(ini.writeString(u"Init", u"CurConfig", u"1", config));
    {
        const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ::fchmod(fd, 0644);
        ::close(fd);
    }
    test::OtherUser other([&](int fromTest, int toTest) {
        const int fd = ::open(lockFile.c_str(), O_RDONLY);
        test::writeLine(toTest, fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? "holding" : "cannot");
        test::readLine(fromTest);
        return 0;
    });
    ASSERT_EQ(other.answer(), "holding");

    const auto started = std::chrono::steady_clock::now();
    std::error_code why;
    EXPECT_TRUE(ini.writeString(u"Config1", u"FireTime", u"72", config, &why)) << why.message();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    std::printf("the save took %lld ms\n", static_cast<long long>(took.count()));
    EXPECT_LT(took, 2000ms);
    EXPECT_EQ(ini.getString(u"Config1", u"FireTime", u"", 8, config), u"72");
    EXPECT_FALSE(fs::exists(fs::symlink_status(lockFile)));
    other.send("done");
    EXPECT_EQ(other.finish(), 0);
}

// Something else in the lock file's place (put there by a user who may write the folder): it is neither
// followed, nor opened as a FIFO (no wait for a writer), nor changed; the save goes through, kept apart from
// this process's other threads only.
TEST(FileWriteLockTest, ALinkFifoOrFolderInTheLockFilesPlaceIsLeftAsItIs) {
    for (const char* planted : {"link", "fifo", "folder"}) {
        SCOPED_TRACE(planted);
        test::TempDir dir, elsewhere;
        const fs::path config = dir / "config.ini";
        const fs::path lockFile = dir / ".config.ini.zeb-lock";
        const fs::path victim = elsewhere / "victim";
        test::writeBytes(victim, "kept");
        const std::string kind = planted;
        if (kind == "link")
            fs::create_symlink(victim, lockFile);
        else if (kind == "fifo")
            ASSERT_EQ(::mkfifo(lockFile.c_str(), 0666), 0);
        else
            fs::create_directory(lockFile);
        PrivateProfile ini;
        EXPECT_TRUE(ini.writeString(u"Config1", u"FireTime", u"72", config));
        EXPECT_EQ(ini.getString(u"Config1", u"FireTime", u"", 8, config), u"72");
        const auto st = fs::symlink_status(lockFile);
        EXPECT_EQ(st.type(), kind == "link"   ? fs::file_type::symlink
                             : kind == "fifo" ? fs::file_type::fifo
                                              : fs::file_type::directory);
        EXPECT_EQ(test::readBytes(victim), "kept");
    }
}

// A writer that keeps the lock (stopped, or a group member holding it on purpose) is waited for up to the
// wait given, and then named on stderr; a try without a wait says nothing, since its caller decides. Once
// the holder lets go, the lock is had again: nothing refuses for good.
TEST(FileWriteLockTest, AHeldLockIsWaitedForAndItsHolderNamed) {
    test::TempDir dir;
    if (test::canBeAnotherUser()) {
        // A group folder the other user may write: its lock files are the other user's to hold too.
        ASSERT_EQ(::chown(dir.path().c_str(), ::geteuid(), test::kNoGroup), 0);
        ASSERT_EQ(::chmod(dir.path().c_str(), 02775), 0);
    }
    const std::string lockFile = (dir / ".config.ini.zeb-lock").string();
    test::OtherUser holder([&](int fromTest, int toTest) {
        const FileLock lock = acquireFileLock(lockFile, 1000ms);
        test::writeLine(toTest, lock == FileLock::Shared ? "holding" : "cannot");
        test::readLine(fromTest);
        releaseFileLock(lockFile);
        test::writeLine(toTest, "released");
        test::readLine(fromTest);
        return 0;
    });
    ASSERT_EQ(holder.answer(), "holding");

    testing::internal::CaptureStderr();
    EXPECT_EQ(acquireFileLock(lockFile, 0ms), FileLock::Busy);
    releaseFileLock(lockFile);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a try without waiting is its caller's to tell";

    testing::internal::CaptureStderr();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(acquireFileLock(lockFile, 300ms), FileLock::Busy);
    const auto waited = std::chrono::steady_clock::now() - started;
    releaseFileLock(lockFile);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_GE(waited, 300ms);
    const std::string holderText = "process " + std::to_string(holder.pid());
    EXPECT_NE(told.find(lockFile + ", held by " + holderText), std::string::npos) << told;
    EXPECT_NE(describeFileLockHolder(lockFile).find(holderText), std::string::npos);
    if (test::canBeAnotherUser()) {
        EXPECT_NE(told.find("of user nobody (65534)"), std::string::npos) << told;
    }

    holder.send("let go");
    ASSERT_EQ(holder.answer(), "released");
    EXPECT_EQ(acquireFileLock(lockFile, 1000ms), FileLock::Shared);
    releaseFileLock(lockFile);
    EXPECT_EQ(describeFileLockHolder(lockFile), "") << "no lock file, no holder";
    holder.send("done");
    EXPECT_EQ(holder.finish(), 0);
}

} // namespace
} // namespace zeb::platform
