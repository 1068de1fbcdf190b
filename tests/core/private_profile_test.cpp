// The private-profile services on real files: the results the Windows services are known to give, read
// buffers, defaults, files that are not what they should be, atomic replacement and concurrent writers.

#include "platform/api/private_profile.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sys/stat.h>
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
    EXPECT_FALSE(ini.writeString(u"S", u"k", u"2", file));
    EXPECT_EQ(get(u"S", u"k"), u"1");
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
