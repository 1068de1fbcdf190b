// The private-profile services on real files: the results the Windows services are known to give, read
// buffers, defaults, files that are not what they should be, atomic replacement and concurrent writers.

#include "platform/api/private_profile.h"
#include "platform/linux/unique_fd.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sys/file.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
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

TEST_F(PrivateProfileTest, UnreadableFileIsNotOverwritten) {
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

TEST_F(PrivateProfileTest, ReadOnlyFolderRefusesWritesAndKeepsTheFile) {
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
        {".config.ini.Ab12Cd", true},   {".config.ini.aaaaaa", true},   {".config.ini.Ab12C", false},
        {".config.ini.Ab12Cde", false}, {".config.ini.Ab12C!", false},  {".config.ini.Ab-2Cd", false},
        {"config.ini.Ab12Cd", false},   {".config.iniXAb12Cd", false},  {".Macro_EN.dat.Ab12Cd", false},
        {".config.ini", false},         {"..config.ini.Ab12Cd", false}, {".Config.ini.Ab12Cd", false},
    };
    for (const auto& [name, matches] : cases)
        EXPECT_EQ(isTemporaryFileNameOf(name, "config.ini"), matches) << name;
    EXPECT_FALSE(isTemporaryFileNameOf(".x.Ab12Cd", ""));
}

// The start-up sweep: a temporary file whose writer died goes; one a live write holds stays, and so does
// everything that is not exactly such a file.
TEST_F(PrivateProfileTest, SweepRemovesOnlyStaleTemporaryFilesOfTheFile) {
    const auto config = dir / "config.ini";
    writeBytes(config, "[Init]\r\nCurConfig=1\r\n");
    writeBytes(dir / ".config.ini.Stale1", "[Init]\r\nCurCon");
    writeBytes(dir / ".config.ini.Stale2", "");
    const std::vector<std::string> kept = {".config.ini.tmp", "config.ini.Ab12Cd", ".Macro_EN.dat.Ab12Cd",
                                           ".config.ini.Ab12C!", "notes.txt"};
    for (const std::string& name : kept)
        writeBytes(dir / name, "x");
    std::filesystem::create_directory(dir / ".config.ini.Folder");
    writeBytes(dir / "outside.txt", "keep me");
    std::filesystem::create_symlink(dir / "outside.txt", dir / ".config.ini.Linked");
    // A write in progress in another process holds its file locked.
    writeBytes(dir / ".config.ini.InUse1", "[Init]");
    UniqueFd live(::open((dir / ".config.ini.InUse1").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(live.get(), LOCK_EX), 0);

    EXPECT_EQ(ini.sweepStaleTemporaryFiles(config), 2u);

    EXPECT_FALSE(std::filesystem::exists(dir / ".config.ini.Stale1"));
    EXPECT_FALSE(std::filesystem::exists(dir / ".config.ini.Stale2"));
    for (const std::string& name : kept)
        EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
    EXPECT_TRUE(std::filesystem::is_directory(dir / ".config.ini.Folder"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / ".config.ini.Linked"));
    EXPECT_EQ(readBytes(dir / "outside.txt"), "keep me");
    EXPECT_TRUE(std::filesystem::exists(dir / ".config.ini.InUse1"));
    EXPECT_EQ(readBytes(config), "[Init]\r\nCurConfig=1\r\n");

    // Once its writer is gone, it is stale too.
    live.close();
    EXPECT_EQ(ini.sweepStaleTemporaryFiles(config), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir / ".config.ini.InUse1"));
}

TEST_F(PrivateProfileTest, SweepLeavesTheTemporaryFilesOfOtherUsers) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a file of another user";
    writeBytes(dir / ".config.ini.Theirs", "x");
    ASSERT_EQ(::chown((dir / ".config.ini.Theirs").c_str(), 65534, 65534), 0);
    EXPECT_EQ(ini.sweepStaleTemporaryFiles(dir / "config.ini"), 0u);
    EXPECT_TRUE(std::filesystem::exists(dir / ".config.ini.Theirs"));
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

} // namespace
} // namespace zeb::platform
