// The private-profile services on real files: the results the Windows services are known to give, read
// buffers, defaults, files that are not what they should be, atomic replacement and concurrent writers.

#include "core/app/save_failure.h"
#include "platform/api/private_profile.h"
#include "platform/linux/unique_fd.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <optional>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace zeb::platform {
namespace {

using test::readBytes;
using test::writeBytes;

class PrivateProfileTest : public ::testing::Test {
protected:
    std::u16string get(std::u16string_view section, std::u16string_view key, std::u16string_view def = u"",
                       std::size_t chars = 256) const {
        return ini.getString(section, key, def, chars, file);
    }

    test::TempDir dir;
    std::filesystem::path file = dir / "test.ini";
    PrivateProfile ini;
};

TEST_F(PrivateProfileTest, KnownReadResults) {
    writeBytes(file, "[section1]\r\nname1=val1\r\nname2=\"val2\"\r\nname3\r\n");
    EXPECT_EQ(get(u"section1", u"NaMe1", u"def"), u"val1");
    EXPECT_EQ(get(u"section1", u"name2", u"def"), u"val2");
    EXPECT_EQ(get(u"section1", u"name3", u"def"), u"def");
    EXPECT_EQ(get(u"section1", u"name1", u"", 4), u"val"); // 3 characters + terminator
    writeBytes(file, "[sec]whoops]\r\nk=v");
    EXPECT_EQ(get(u"sec", u"k"), u"v");
}

TEST_F(PrivateProfileTest, ReadBufferAndDefault) {
    writeBytes(file, "[S]\r\nk=\"123456\"\r\n");
    EXPECT_EQ(get(u"S", u"k", u"", 0), u"");
    EXPECT_EQ(get(u"S", u"k", u"", 1), u"");
    EXPECT_EQ(get(u"S", u"k", u"", 5), u"1234"); // quotes go before the cut
    EXPECT_EQ(get(u"S", u"k", u"", 7), u"123456");
    EXPECT_EQ(get(u"S", u"none", u"dflt \t "), u"dflt");
    EXPECT_EQ(get(u"S", u"none", u"default", 4), u"def");
    EXPECT_EQ(ini.getString(u"S", u"k", u"x", 10, dir / "missing.ini"), u"x");
}

TEST_F(PrivateProfileTest, BatchReadAnswersLikeSingleReads) {
    writeBytes(file, "[S]\r\na=alpha\r\nb='quoted'\r\n[T]\r\na=other\r\n");
    const PrivateProfile::ReadRequest requests[] = {
        {u"a", u"", 256}, {u"B", u"", 4}, {u"missing", u"dflt  ", 256}, {u"a", u"", 3}, {u"c", u"", 0}};
    const auto batch = ini.getStrings(u"S", requests, file);
    ASSERT_EQ(batch.size(), std::size(requests));
    for (std::size_t i = 0; i < batch.size(); ++i)
        EXPECT_EQ(batch[i], get(u"S", requests[i].key, requests[i].defaultValue, requests[i].bufferChars)) << i;
    EXPECT_EQ(batch, (std::vector<std::u16string>{u"alpha", u"quo", u"dflt", u"al", u""}));
}

TEST_F(PrivateProfileTest, KnownWriteResults) {
    ASSERT_TRUE(ini.writeString(u"App1", u"key1", u"string1", file));
    ASSERT_TRUE(ini.writeString(u"App1", u"key2", u"string2", file));
    ASSERT_TRUE(ini.writeString(u"App1", u"key3", u"string3", file));
    ASSERT_TRUE(ini.writeString(u"App2", u"key4", u"string4", file));
    EXPECT_EQ(readBytes(file), "[App1]\r\nkey1=string1\r\nkey2=string2\r\nkey3=string3\r\n[App2]\r\nkey4=string4\r\n");

    writeBytes(file, "[S]\r\nb=value\r\na=value\r\n");
    for (std::u16string_view key : {u"z", u"b", u"y", u"a"})
        ASSERT_TRUE(ini.writeString(u"S", key, u"", file));
    EXPECT_EQ(readBytes(file), "[S]\r\nb=\r\na=\r\nz=\r\ny=\r\n");
}

TEST_F(PrivateProfileTest, BatchWriteGivesTheFileOfSingleWrites) {
    const std::string start = "[Init]\r\nCurConfig=1\r\n[Config1]\r\nK2=9\r\n";
    const PrivateProfile::Entry entries[] = {{u"K1", u"1"}, {u"K2", u"2"}, {u"K3", u"3"}};
    writeBytes(file, start);
    ASSERT_TRUE(ini.writeStrings(u"Config1", entries, file));
    const std::string batch = readBytes(file);
    writeBytes(file, start);
    for (const auto& e : entries)
        ASSERT_TRUE(ini.writeString(u"Config1", e.key, e.value, file));
    EXPECT_EQ(readBytes(file), batch);
    EXPECT_EQ(batch, "[Init]\r\nCurConfig=1\r\n[Config1]\r\nK2=2\r\nK1=1\r\nK3=3\r\n");
}

TEST_F(PrivateProfileTest, ChineseTextRoundTripsInUtf16AndUtf8Files) {
    writeBytes(file, std::string("\xFF\xFE[\0S\0]\0\r\0\n\0", 12));
    ASSERT_TRUE(ini.writeString(u"S", u"name", u"\u5B8F\u7F16\u7A0B", file));
    EXPECT_EQ(get(u"S", u"name"), u"\u5B8F\u7F16\u7A0B");
    EXPECT_EQ(readBytes(file).substr(0, 2), "\xFF\xFE");

    const auto fresh = dir / "fresh.ini";
    ASSERT_TRUE(ini.writeString(u"S", u"name", u"\u5B8F", fresh));
    EXPECT_EQ(readBytes(fresh), "[S]\r\nname=\xE5\xAE\x8F\r\n");
    EXPECT_EQ(ini.getString(u"S", u"name", u"", 10, fresh), u"\u5B8F");
}

TEST_F(PrivateProfileTest, FilesThatAreNotFilesReadAsDefaultAndRefuseWrites) {
    const auto folder = dir / "folder.ini";
    std::filesystem::create_directory(folder);
    EXPECT_EQ(ini.getString(u"S", u"k", u"d", 10, folder), u"d");
    EXPECT_FALSE(ini.writeString(u"S", u"k", u"v", folder));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_FALSE(ini.canOpenForReading(folder));

    const auto fifo = dir / "fifo.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ini.getString(u"S", u"k", u"d", 10, fifo), u"d"); // does not block waiting for a writer
    EXPECT_FALSE(ini.writeString(u"S", u"k", u"v", fifo));

    EXPECT_FALSE(ini.writeString(u"S", u"k", u"v", dir / "no-such-folder" / "x.ini"));
    EXPECT_FALSE(ini.canOpenForReading(dir / "missing.ini"));
}

TEST_F(PrivateProfileTest, FileOverTheSizeCapIsUnreadableAndKeptWhole) {
    // A valid entry followed by padding: at the cap it is read, one byte past it the whole file is refused
    // (defaults, and a write leaves it untouched rather than rewriting it from a partial read).
    const auto file = dir / "big.ini";
    for (const std::int64_t size : {kMaxProfileFileBytes, kMaxProfileFileBytes + 1}) {
        SCOPED_TRACE(size);
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            const std::string head = "[S]\r\nk=v\r\n;";
            out << head << std::string(static_cast<std::size_t>(size) - head.size(), 'x');
        }
        const bool fits = size <= kMaxProfileFileBytes;
        EXPECT_EQ(ini.canOpenForReading(file), fits);
        EXPECT_EQ(ini.getString(u"S", u"k", u"d", 10, file), fits ? u"v" : u"d");
        if (!fits) {
            EXPECT_FALSE(ini.writeString(u"S", u"k", u"w", file));
            EXPECT_EQ(static_cast<std::int64_t>(std::filesystem::file_size(file)), size);
        }
    }
}

TEST_F(PrivateProfileTest, UnreadableFileIsNotOverwrittenAsUser) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    writeBytes(file, "[S]\r\nk=secret\r\n");
    std::filesystem::permissions(file, std::filesystem::perms::none);
    EXPECT_EQ(get(u"S", u"k", u"d"), u"d");
    EXPECT_FALSE(ini.writeString(u"S", u"k", u"v", file));
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    EXPECT_EQ(get(u"S", u"k"), u"secret");
}

TEST_F(PrivateProfileTest, RewriteKeepsModeAndLinksAndLeavesNoTemporaryFiles) {
    writeBytes(file, "[S]\r\nk=1\r\n");
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const auto link = dir / "link.ini";
    std::filesystem::create_symlink(file, link);

    ASSERT_TRUE(ini.writeString(u"S", u"k", u"2", link));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readBytes(file), "[S]\r\nk=2\r\n");
    EXPECT_EQ(std::filesystem::status(file).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 2); // the file and the link, no leftovers
}

TEST_F(PrivateProfileTest, ReadOnlyFolderRefusesWritesAndKeepsTheFileAsUser) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    writeBytes(file, "[S]\r\nk=1\r\n");
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    std::error_code why;
    EXPECT_FALSE(ini.writeString(u"S", u"k", u"2", file, &why));
    EXPECT_EQ(why, std::errc::permission_denied);
    EXPECT_EQ(get(u"S", u"k"), u"1");
}

int entriesIn(const std::filesystem::path& folder) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

// Files a write must not replace, for root too, and files it cannot: each write fails with its reason,
// the file keeps its bytes and mode, and no temporary file stays behind.
TEST_F(PrivateProfileTest, RefusedWritesKeepTheFileAndSayWhy) {
    using std::filesystem::perms;
    const std::string before = "[S]\r\nk=1\r\n";
    struct Case {
        const char* name;
        perms mode;
        std::size_t sizeLimit; // 0: none
        std::errc why;
    };
    const Case cases[] = {
        {"read-only file 0444", perms::owner_read | perms::group_read | perms::others_read, 0,
         std::errc::permission_denied},
        {"read-only file 0400", perms::owner_read, 0, std::errc::permission_denied},
        {"read-only file 0555",
         perms::owner_read | perms::owner_exec | perms::group_read | perms::group_exec | perms::others_read |
             perms::others_exec,
         0, std::errc::permission_denied},
        {"no room for the new file", perms::owner_read | perms::owner_write, 8, std::errc::file_too_large},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(file, before);
        std::filesystem::permissions(file, c.mode);
        std::error_code why;
        {
            std::optional<test::FileSizeLimit> limit;
            if (c.sizeLimit != 0)
                limit.emplace(c.sizeLimit);
            EXPECT_FALSE(ini.writeString(u"S", u"k", u"2", file, &why));
            const PrivateProfile::Entry entries[] = {{u"k", u"3"}, {u"other", u"4"}};
            EXPECT_FALSE(ini.writeStrings(u"S", entries, file));
        }
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(readBytes(file), before);
        EXPECT_EQ(std::filesystem::status(file).permissions(), c.mode);
        EXPECT_EQ(entriesIn(dir.path()), 1) << "a temporary file was left";
        std::filesystem::permissions(file, perms::owner_read | perms::owner_write);
    }

    std::error_code why;
    EXPECT_FALSE(ini.writeString(u"S", u"k", u"v", dir / "no-such-folder" / "x.ini", &why));
    EXPECT_EQ(why, std::errc::no_such_file_or_directory);
    std::filesystem::create_directory(dir / "folder.ini");
    EXPECT_FALSE(ini.writeString(u"S", u"k", u"v", dir / "folder.ini", &why));
    EXPECT_EQ(why, std::errc::is_a_directory);
}

// A rewrite by root (a driver started with sudo) leaves the user's file the user's: owner and group stay.
TEST_F(PrivateProfileTest, RewriteKeepsOwnerAndGroup) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can hand a file to another user";
    constexpr uid_t kNobody = 65534;
    constexpr gid_t kNoGroup = 65534;
    writeBytes(file, "[S]\r\nk=1\r\n");
    ASSERT_EQ(::chown(file.c_str(), kNobody, kNoGroup), 0);
    ASSERT_TRUE(ini.writeString(u"S", u"k", u"2", file));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, kNoGroup);
    EXPECT_EQ(readBytes(file), "[S]\r\nk=2\r\n");
}

// A shared file of another user, writable by this one (0666): a replacement could not be handed back to
// its owner, so the file is rewritten in place. It keeps its inode and owner, and a write that does not
// fit changes nothing.
TEST_F(PrivateProfileTest, ASharedFileOfAnotherUserIsRewrittenInPlaceWholeOrNotAtAll) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a file of another user";
    constexpr uid_t kNobody = 65534;
    constexpr gid_t kNoGroup = 65534;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const std::string before = "[S]\r\nk=1\r\n";
    writeBytes(file, before);
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    struct stat original {};
    ASSERT_EQ(::stat(file.c_str(), &original), 0);

    // Writes `value` as user nobody in a child process, under a file size limit when `limit` is not 0;
    // the child's exit status is 0 or the errno of the failed write.
    const auto writeAsNobody = [&](const std::u16string& value, rlim_t limit) {
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0)
                ::_exit(100);
            std::optional<test::FileSizeLimit> size;
            if (limit != 0)
                size.emplace(limit);
            std::error_code why;
            const bool written = PrivateProfile().writeString(u"S", u"k", value, file, &why);
            ::_exit(written ? 0 : why.value() != 0 ? why.value() : 101);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    const auto stillTheSameFile = [&] {
        struct stat now {};
        ASSERT_EQ(::stat(file.c_str(), &now), 0);
        EXPECT_EQ(now.st_ino, original.st_ino);
        EXPECT_EQ(now.st_uid, 0u);
        EXPECT_EQ(now.st_gid, 0u);
        EXPECT_EQ(now.st_mode & 07777, 0666u);
        EXPECT_EQ(entriesIn(dir.path()), 1) << "a temporary file was left";
    };

    // A longer content than the limit allows: refused before the old content is touched.
    EXPECT_EQ(writeAsNobody(std::u16string(40, u'x'), before.size() + 4), EFBIG);
    EXPECT_EQ(readBytes(file), before);
    stillTheSameFile();

    EXPECT_EQ(writeAsNobody(u"2", 0), 0);
    EXPECT_EQ(readBytes(file), "[S]\r\nk=2\r\n");
    stillTheSameFile();
}

TEST(TemporaryFileNameTest, OnlyTheExactPatternOfTheFileMatches) {
    const std::pair<const char*, bool> cases[] = {
        {".config.ini.zeb-tmp-Ab12Cd", true},
        {".config.ini.zeb-tmp-aaaaaa", true},
        {".config.ini.zeb-tmp-Ab12C", false},
        {".config.ini.zeb-tmp-Ab12Cde", false},
        {".config.ini.zeb-tmp-Ab12C!", false},
        {".config.ini.zeb-tmp-Ab-2Cd", false},
        {"config.ini.zeb-tmp-Ab12Cd", false},
        {".config.iniXzeb-tmp-Ab12Cd", false},
        {".Macro_EN.dat.zeb-tmp-Ab12Cd", false},
        {".Config.ini.zeb-tmp-Ab12Cd", false},
        // Names a user may give a copy of the file: six letters or digits after ".config.ini.".
        {".config.ini.backup", false},
        {".config.ini.Notes1", false},
        {".config.ini.Ab12Cd", false},
        {".config.ini.zeb-lock", false},
        {".config.ini", false},
        {"..config.ini.zeb-tmp-Ab12Cd", false},
    };
    for (const auto& [name, matches] : cases)
        EXPECT_EQ(isTemporaryFileNameOf(name, "config.ini"), matches) << name;
    EXPECT_FALSE(isTemporaryFileNameOf(".x.zeb-tmp-Ab12Cd", ""));
}

// The start-up sweep: what a write whose process died left goes; the user's own files stay, whatever
// their names, and so does a temporary file a live write holds.
TEST_F(PrivateProfileTest, SweepRemovesOnlyStaleTemporaryFilesOfTheFile) {
    const auto config = dir / "config.ini";
    writeBytes(config, "[Init]\r\nCurConfig=1\r\n");
    struct Case {
        const char* name;
        bool removed;
    };
    const Case cases[] = {
        {".config.ini.zeb-tmp-Stale1", true},
        {".config.ini.zeb-tmp-aaaaaa", true},
        {".config.ini.zeb-recover-1", true}, // a recovery copy of a file that has been replaced since
        {".config.ini.backup", false},
        {".config.ini.Notes1", false},
        {".config.ini.before", false},
        {".config.ini.Ab12Cd", false},
        {".Macro_EN.dat.before", false},
        {".Macro_EN.dat.zeb-tmp-Ab12Cd", false}, // another file's: its own sweep decides
        {".config.ini.zeb-tmp-Ab12C", false},
        {".config.ini.zeb-tmp-Ab12C!", false},
        {".config.ini.zeb-recover-x1", false},
        {"config.ini.zeb-tmp-Ab12Cd", false},
        {"notes.txt", false},
    };
    for (const Case& c : cases)
        writeBytes(dir / c.name, "[Init]\r\nCurCon");
    std::filesystem::create_directory(dir / ".config.ini.zeb-tmp-Folder");
    writeBytes(dir / "outside.txt", "keep me");
    std::filesystem::create_symlink(dir / "outside.txt", dir / ".config.ini.zeb-tmp-Linked");
    // A write in progress in a process that could not take the write lock holds its file locked.
    writeBytes(dir / ".config.ini.zeb-tmp-InUse1", "[Init]");
    UniqueFd live(::open((dir / ".config.ini.zeb-tmp-InUse1").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(live.get(), LOCK_EX), 0);

    EXPECT_EQ(ini.sweepStaleTemporaryFiles(config), 3u);

    for (const Case& c : cases)
        EXPECT_EQ(std::filesystem::exists(dir / c.name), !c.removed) << c.name;
    EXPECT_TRUE(std::filesystem::is_directory(dir / ".config.ini.zeb-tmp-Folder"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / ".config.ini.zeb-tmp-Linked"));
    EXPECT_EQ(readBytes(dir / "outside.txt"), "keep me");
    EXPECT_TRUE(std::filesystem::exists(dir / ".config.ini.zeb-tmp-InUse1"));
    EXPECT_EQ(readBytes(config), "[Init]\r\nCurConfig=1\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir / ".config.ini.zeb-lock")) << "the sweep's lock file stayed";

    // Once its writer is gone, it is stale too.
    live.close();
    EXPECT_EQ(ini.sweepStaleTemporaryFiles(config), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir / ".config.ini.zeb-tmp-InUse1"));
}

TEST_F(PrivateProfileTest, SweepLeavesTheTemporaryFilesOfOtherUsers) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a file of another user";
    writeBytes(dir / ".config.ini.zeb-tmp-Theirs", "x");
    ASSERT_EQ(::chown((dir / ".config.ini.zeb-tmp-Theirs").c_str(), 65534, 65534), 0);
    EXPECT_EQ(ini.sweepStaleTemporaryFiles(dir / "config.ini"), 0u);
    EXPECT_TRUE(std::filesystem::exists(dir / ".config.ini.zeb-tmp-Theirs"));
}

// Two threads write their own keys over and over while a third reads: every read sees a whole file
// (the key written first is always there) and in the end no write is lost.
TEST(PrivateProfileThreads, ConcurrentWritersLoseNothingAndReadersNeverSeeHalfFiles) {
    test::TempDir dir;
    const auto file = dir / "config.ini";
    PrivateProfile ini;
    ASSERT_TRUE(ini.writeString(u"Init", u"CurConfig", u"1", file));

    constexpr int kRounds = 150;
    std::atomic<bool> done{false};
    std::atomic<int> tornReads{0};
    std::thread reader([&] {
        while (!done.load()) {
            if (ini.getString(u"Init", u"CurConfig", u"", 5, file) != u"1")
                ++tornReads;
        }
    });
    auto writer = [&](std::u16string section) {
        for (int i = 0; i < kRounds; ++i) {
            const std::u16string value(static_cast<std::size_t>(i % 7 + 1), u'x');
            ini.writeString(section, u"K" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)), value, file);
            ini.writeString(section, u"LAST", std::u16string(1, static_cast<char16_t>(u'A' + i % 26)), file);
        }
    };
    std::thread a(writer, u"Config1");
    std::thread b(writer, u"Config6");
    a.join();
    b.join();
    done = true;
    reader.join();

    EXPECT_EQ(tornReads.load(), 0);
    for (std::u16string_view section : {u"Config1", u"Config6"}) {
        EXPECT_EQ(ini.getString(section, u"LAST", u"", 5, file), std::u16string(1, u'A' + (kRounds - 1) % 26));
        for (int k = 0; k < 10; ++k) {
            const int lastRound = kRounds - 10 + ((k - kRounds % 10 + 10) % 10);
            EXPECT_EQ(ini.getString(section, u"K" + std::u16string(1, static_cast<char16_t>(u'0' + k)), u"", 20, file),
                      std::u16string(static_cast<std::size_t>(lastRound % 7 + 1), u'x'));
        }
    }
}

// Several processes (drivers, shell tools) change one config.ini at once: each its own profile key and a
// counter they all share, every change a read-modify-write held under the file's write lock, with the
// writes inside it taking the lock again. No change is lost and no lock file stays behind.
TEST(PrivateProfileProcesses, ReadModifyWritesOfSeveralProcessesLoseNothing) {
    test::TempDir dir;
    const auto file = dir / "config.ini";
    PrivateProfile ini;
    ASSERT_TRUE(ini.writeString(u"Init", u"Total", u"0", file));
    constexpr int kProcesses = 5;
    constexpr int kRounds = 20;
    const auto number = [&](std::u16string_view section, std::u16string_view key) {
        const std::u16string text = ini.getString(section, key, u"0", 16, file);
        return std::stoi(std::string(text.begin(), text.end()));
    };
    const auto text = [](int n) {
        const std::string digits = std::to_string(n);
        return std::u16string(digits.begin(), digits.end());
    };
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const std::u16string section = u"Config" + text(p + 1);
            bool written = true;
            for (int round = 0; round < kRounds; ++round) {
                const PrivateProfile::WriteLock lock = ini.lockForWriting(file);
                const int fireTime = number(section, u"FIRE_TIME");
                const int total = number(u"Init", u"Total");
                written = written && lock.sharedWithOtherProcesses() &&
                          ini.writeString(section, u"FIRE_TIME", text(fireTime + 1), file) &&
                          ini.writeString(u"Init", u"Total", text(total + 1), file);
            }
            ::_exit(written ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int p = 1; p <= kProcesses; ++p)
        EXPECT_EQ(number(u"Config" + text(p), u"FIRE_TIME"), kRounds) << "profile " << p;
    EXPECT_EQ(number(u"Init", u"Total"), kProcesses * kRounds);
    EXPECT_EQ(entriesIn(dir.path()), 1) << "a lock or temporary file was left";
}

// A process that takes a file's write lock and does not let go (stopped with Ctrl+Z, or someone sharing the
// folder holding it on purpose) keeps the other writers waiting for a few seconds, not for good: the write
// then fails as busy, with a reason the user can read, and the file keeps its bytes. The sweep leaves the
// folder alone meanwhile. Once the lock is given back, writes go through again.
TEST(PrivateProfileProcesses, ALockHeldForGoodMakesTheWriteFailInsteadOfHanging) {
    test::TempDir dir;
    const auto file = dir / "config.ini";
    PrivateProfile ini;
    ASSERT_TRUE(ini.writeString(u"Init", u"CurConfig", u"1", file));
    writeBytes(dir / ".config.ini.zeb-tmp-Ab12Cd", "left by a crash");
    const std::string before = readBytes(file);

    int ready[2];
    int letGo[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(letGo), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::close(ready[0]);
        ::close(letGo[1]);
        const int fd = ::open((dir / ".config.ini.zeb-lock").c_str(), O_RDWR | O_CREAT, 0644);
        const bool locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
        char c = locked ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(letGo[0], &c, 1); // until the test closes its end
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(letGo[0]);
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');

    {
        // Apply's save, a script's change: the lock they take is busy, and every write under it fails at once.
        const PrivateProfile::WriteLock lock = ini.lockForWriting(file);
        EXPECT_TRUE(lock.busy());
        std::error_code why;
        EXPECT_FALSE(ini.writeString(u"Init", u"CurConfig", u"3", file, &why));
        EXPECT_EQ(why, std::error_code(EBUSY, std::generic_category()));
        EXPECT_EQ(cannotWriteText({file, why}),
                  "cannot write " + file.string() + ": another program is writing it and has not finished");
        EXPECT_EQ(ini.sweepStaleTemporaryFiles(file), 0u);
    }
    EXPECT_EQ(readBytes(file), before);
    EXPECT_TRUE(std::filesystem::exists(dir / ".config.ini.zeb-tmp-Ab12Cd"));

    ::close(letGo[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    ::close(ready[0]);
    EXPECT_TRUE(ini.writeString(u"Init", u"CurConfig", u"3", file));
    EXPECT_EQ(ini.getString(u"Init", u"CurConfig", u"", 8, file), u"3");
    EXPECT_EQ(ini.sweepStaleTemporaryFiles(file), 1u);
}

// A link in the place of config.ini is followed only when no other user could have put it there: it is
// this user's (or root's) and its folder is writable by this user alone. Otherwise the write is refused
// with the save failure's reason, and the file the link points to keeps its bytes.
TEST(PrivateProfileLinks, ALinkIsFollowedOnlyWhereNoOtherUserCouldHavePutItAsUser) {
    struct Case {
        const char* name;
        mode_t folderMode;
        bool linkOfAnotherUser; // needs root to make
        bool followed;
    };
    const Case cases[] = {
        {"own link in a private folder", 0700, false, true},
        {"own link in a folder others may read", 0755, false, true},
        {"own link in a group-writable folder", 0770, false, false},
        {"own link in a folder writable by all", 0777, false, false},
        {"own link in a sticky folder writable by all", 01777, false, false},
        {"another user's link in a private folder", 0700, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.linkOfAnotherUser && ::geteuid() != 0)
            continue; // only root can give a link to another user
        test::TempDir dir;
        const auto victim = dir / "ssh-config";
        const std::string before = "Host example\n    User me\n";
        writeBytes(victim, before);
        const auto shared = dir / "shared";
        std::filesystem::create_directory(shared);
        const auto config = shared / "config.ini";
        std::filesystem::create_symlink(victim, config);
        if (c.linkOfAnotherUser) {
            ASSERT_EQ(::lchown(config.c_str(), 65534, 65534), 0);
        }
        ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);

        PrivateProfile ini;
        std::error_code why;
        const PrivateProfile::Entry entries[] = {{u"K1", u"1"}, {u"K2", u"2"}};
        EXPECT_EQ(ini.writeStrings(u"Config1", entries, config, &why), c.followed);
        EXPECT_TRUE(std::filesystem::is_symlink(config)) << "the link was replaced";
        if (c.followed) {
            EXPECT_EQ(readBytes(victim), before + "[Config1]\r\nK1=1\r\nK2=2\r\n");
        } else {
            EXPECT_EQ(why, std::errc::too_many_symbolic_link_levels);
            EXPECT_EQ(readBytes(victim), before);
            EXPECT_EQ(ini.sweepStaleTemporaryFiles(config), 0u);
            EXPECT_EQ(readBytes(victim), before);
        }
        ::chmod(shared.c_str(), 0700);
    }
}

// The bytes of a POSIX access ACL as the kernel stores it in "system.posix_acl_access": version 2, then
// (tag, permissions, id) entries in tag order.
std::string aclBytes(std::initializer_list<std::tuple<std::uint16_t, std::uint16_t, std::uint32_t>> entries) {
    std::string bytes;
    const auto put = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    put(2, 4);
    for (const auto& [tag, perm, id] : entries) {
        put(tag, 2);
        put(perm, 2);
        put(id, 4);
    }
    return bytes;
}

std::optional<std::string> accessAcl(const std::filesystem::path& file) {
    char buffer[256];
    const ssize_t n = ::getxattr(file.c_str(), "system.posix_acl_access", buffer, sizeof buffer);
    if (n < 0)
        return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(n));
}

// A file shared with one other user through an ACL (mode 0640, user nobody rw-): a rewrite keeps that ACL
// rather than leaving the group bits, which show the ACL's mask, as read-write for the whole group. A file
// without an ACL gets none from its folder's default ACL.
TEST_F(PrivateProfileTest, RewriteKeepsThePosixAclOfTheFile) {
    constexpr std::uint32_t kUndefined = 0xFFFFFFFF;
    constexpr std::uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;
    writeBytes(file, "[S]\r\nk=1\r\n");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    const std::string acl = aclBytes({{kUserObj, 6, kUndefined},
                                      {kUser, 6, 65534},
                                      {kGroupObj, 4, kUndefined},
                                      {kMask, 6, kUndefined},
                                      {kOther, 0, kUndefined}});
    if (::setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
        if (errno == EOPNOTSUPP)
            GTEST_SKIP() << "the file system of the temp folder has no POSIX ACLs";
        FAIL() << "setting the ACL: " << std::strerror(errno);
    }
    const std::optional<std::string> before = accessAcl(file);
    ASSERT_TRUE(before);
    struct stat original {};
    ASSERT_EQ(::stat(file.c_str(), &original), 0);

    ASSERT_TRUE(ini.writeString(u"S", u"k", u"2", file));
    EXPECT_EQ(readBytes(file), "[S]\r\nk=2\r\n");
    EXPECT_EQ(accessAcl(file), before);
    struct stat now {};
    ASSERT_EQ(::stat(file.c_str(), &now), 0);
    EXPECT_EQ(now.st_mode & 07777, original.st_mode & 07777);

    // A folder whose default ACL would give every new file an entry for nobody.
    const std::string defaults = aclBytes({{kUserObj, 6, kUndefined},
                                           {kUser, 6, 65534},
                                           {kGroupObj, 4, kUndefined},
                                           {kMask, 6, kUndefined},
                                           {kOther, 0, kUndefined}});
    const auto plain = dir / "plain.ini";
    writeBytes(plain, "[S]\r\nk=1\r\n");
    ASSERT_EQ(::chmod(plain.c_str(), 0600), 0);
    ASSERT_EQ(::setxattr(dir.path().c_str(), "system.posix_acl_default", defaults.data(), defaults.size(), 0), 0);
    ASSERT_TRUE(ini.writeString(u"S", u"k", u"2", plain));
    EXPECT_FALSE(accessAcl(plain)) << "the rewrite took an ACL the file did not have";
    ASSERT_EQ(::stat(plain.c_str(), &now), 0);
    EXPECT_EQ(now.st_mode & 07777, 0600u);
}

// What a crash in the middle of an in-place rewrite leaves: the file half overwritten with the new bytes,
// and the recovery copy of the old ones beside it. Whatever comes next (a read, a write, the start-up
// sweep) takes the old version as the file; a write or the sweep puts it back and removes the copy.
TEST_F(PrivateProfileTest, ACrashInAnInPlaceRewriteLeavesTheOldVersion) {
    const std::string old = "[S]\r\nk=old\r\nx=1\r\n";
    const std::string torn = "[S]\r\nk=ne";
    enum class Next { Read, Write, Sweep };
    for (const Next next : {Next::Read, Next::Write, Next::Sweep}) {
        SCOPED_TRACE(static_cast<int>(next));
        writeBytes(file, old);
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        const auto copy = dir / recoveryFileNameOf("test.ini", st.st_ino);
        writeBytes(copy, old);
        writeBytes(file, torn); // the same inode, cut short
        switch (next) {
        case Next::Read:
            EXPECT_EQ(get(u"S", u"k"), u"old");
            EXPECT_EQ(get(u"S", u"x"), u"1");
            EXPECT_EQ(readBytes(file), torn) << "a read changes nothing";
            break;
        case Next::Write:
            ASSERT_TRUE(ini.writeString(u"S", u"y", u"2", file));
            EXPECT_EQ(readBytes(file), old + "y=2\r\n");
            break;
        case Next::Sweep:
            EXPECT_EQ(ini.sweepStaleTemporaryFiles(file), 1u);
            EXPECT_EQ(readBytes(file), old);
            struct stat now {};
            ASSERT_EQ(::stat(file.c_str(), &now), 0);
            EXPECT_EQ(now.st_ino, st.st_ino) << "restored in place, for the file's owner";
            break;
        }
        EXPECT_EQ(std::filesystem::exists(copy), next == Next::Read);
        std::filesystem::remove(copy);
        std::filesystem::remove(file);
    }
}

// A recovery copy that is no version of the file is never used: one of another user (who may not be able
// to write the file) stays where it is; one of an earlier inode (the file was replaced since) is swept.
TEST_F(PrivateProfileTest, ARecoveryCopyOfAnotherUserOrAnotherFileIsNotUsed) {
    const std::string current = "[S]\r\nk=current\r\n";
    writeBytes(file, current);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    const auto earlier = dir / recoveryFileNameOf("test.ini", st.st_ino + 1);
    writeBytes(earlier, "[S]\r\nk=earlier\r\n");
    EXPECT_EQ(get(u"S", u"k"), u"current");
    EXPECT_EQ(ini.sweepStaleTemporaryFiles(file), 1u);
    EXPECT_FALSE(std::filesystem::exists(earlier));
    EXPECT_EQ(readBytes(file), current);

    if (::geteuid() != 0)
        return; // only root can make a file of another user
    const auto theirs = dir / recoveryFileNameOf("test.ini", st.st_ino);
    writeBytes(theirs, "[S]\r\nk=planted\r\n");
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    EXPECT_EQ(get(u"S", u"k"), u"current");
    EXPECT_EQ(ini.sweepStaleTemporaryFiles(file), 0u);
    ASSERT_TRUE(ini.writeString(u"S", u"y", u"2", file));
    EXPECT_EQ(readBytes(file), current + "y=2\r\n");
    EXPECT_TRUE(std::filesystem::exists(theirs));
}

// Runs `work` in a child process as user nobody; its result is the child's exit status (-1 when killed).
template <typename Work> int asNobody(Work work) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(100);
        ::_exit(work());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A user's in-place rewrite of another user's shared file, killed at a random moment again and again: once
// that user's next start has swept, the file is always one whole version, and nothing is left beside it.
TEST_F(PrivateProfileTest, AnInPlaceRewriteKilledAtAnyMomentLeavesAWholeVersion) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a file of another user";
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    // Large values, so that the overwrite itself takes long enough for kills to land in it.
    const std::u16string a(1 << 20, u'a'), b(1 << 20, u'b');
    const std::string wholeA = "[S]\r\nk=" + std::string(a.size(), 'a') + "\r\n";
    const std::string wholeB = "[S]\r\nk=" + std::string(b.size(), 'b') + "\r\n";
    writeBytes(file, wholeA);
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMicroseconds(0, 40000);
    for (int kill = 0; kill < 20; ++kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(100);
            PrivateProfile writer;
            for (;;) {
                writer.writeString(u"S", u"k", b, file);
                writer.writeString(u"S", u"k", a, file);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;
        ASSERT_EQ(asNobody([&] {
                      PrivateProfile().sweepStaleTemporaryFiles(file); // that user's next start
                      return 0;
                  }),
                  0);
        const std::string bytes = readBytes(file);
        ASSERT_TRUE(bytes == wholeA || bytes == wholeB) << "torn by kill " << kill << ": " << bytes.size() << " bytes";
        ASSERT_EQ(entriesIn(dir.path()), 1) << "left beside the file after kill " << kill;
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        ASSERT_EQ(st.st_uid, 0u) << "the file changed hands";
    }
}

} // namespace
} // namespace zeb::platform
