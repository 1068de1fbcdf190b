// Where the program keeps its files (portable copy or installed with a per-user folder), seeding the
// per-user folder, and the message for a mouse the user may not open.

#include "core/app/access_denied_message.h"
#include "core/app/app_paths.h"
#include "platform/linux/hidapi_bus.h"
#include "platform/linux/user_folder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace zeb {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::TempDir;
using test::writeBytes;

// Returns the permission bits: the 07777 mask drops the file-type bits and keeps setuid, setgid,
// sticky and rwx. A failed stat records a test failure and yields 0, because st starts zeroed.
mode_t modeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// One row of the table below. Each string is handed to the resolver as it stands, except that a
// leading "@/" becomes the temporary root, so a value such as "rel/xdg" stays relative.
struct PathCase {
    const char* name;
    bool configBesideExe;
    const char* xdgConfigHome;
    const char* home;
    const char* passwordHome; // "@/home-of-account" exists; "@/gone" does not
    // Expected exeDir relative to the temp folder; empty: the executable's folder; null: refused.
    const char* userFolder;
};

class AppPathsTest : public ::testing::TestWithParam<PathCase> {};

// Builds prefix/bin and prefix/share/ZEB_GMouse under a fresh temporary root. A config.ini beside
// the executable is what makes a row a portable copy.
TEST_P(AppPathsTest, FoldersFollowTheCopyAndTheEnvironment) {
    const PathCase& c = GetParam();
    TempDir root;
    const fs::path bin = root / "prefix/bin";
    const fs::path data = root / "prefix/share/ZEB_GMouse";
    fs::create_directories(bin);
    // Made for every row, so "@/home-of-account" always names a real folder, while "@/gone" never
    // does.
    fs::create_directories(root / "home-of-account");
    if (c.configBesideExe)
        writeBytes(bin / "config.ini", "[Init]\r\n");
    const auto expand = [&](const char* value) {
        std::string s(value);
        // rfind with start 0 only matches at the front, so it is a prefix test: "@/xdg" becomes
        // root/xdg, and "relative-home" passes through unchanged.
        if (s.rfind("@/", 0) == 0)
            s = (root.path() / s.substr(2)).string();
        return s;
    };
    // The three strings go in the order of the PathCase fields: xdgConfigHome, home, passwordHome.
    const AppPaths paths =
        resolveAppPaths(bin, data, {expand(c.xdgConfigHome), expand(c.home), expand(c.passwordHome)});
    // Refused: the one-line problem mentions HOME, and every folder is left empty, so nothing
    // later reads or writes anywhere.
    if (c.userFolder == nullptr) {
        ASSERT_TRUE(paths.problem.has_value());
        EXPECT_NE(paths.problem->find("HOME"), std::string::npos) << *paths.problem;
        EXPECT_EQ(paths.problem->find('\n'), std::string::npos) << "one line";
        EXPECT_TRUE(paths.exeDir.empty()) << "nothing to read or write: " << paths.exeDir;
        EXPECT_TRUE(paths.dataDir.empty());
        EXPECT_FALSE(paths.perUser);
    } else if (std::string(c.userFolder).empty()) {
        EXPECT_EQ(paths.problem, std::nullopt);
        EXPECT_FALSE(paths.perUser);
        EXPECT_EQ(paths.exeDir, bin);
        EXPECT_EQ(paths.skinsDir, bin / "skins");
        EXPECT_EQ(paths.udevRule, bin / "70-zeb-gmouse.rules");
    } else {
        EXPECT_EQ(paths.problem, std::nullopt);
        EXPECT_TRUE(paths.perUser);
        EXPECT_EQ(paths.exeDir, root / c.userFolder);
        EXPECT_EQ(paths.skinsDir, data / "skins");
        EXPECT_EQ(paths.dataDir, data);
        EXPECT_EQ(paths.udevRule, data / "70-zeb-gmouse.rules");
    }
    // Nothing is made by deciding.
    EXPECT_EQ(std::distance(fs::directory_iterator(bin), fs::directory_iterator()), c.configBesideExe ? 1 : 0);
}

// Worked rows: "RelativeXdgConfigHomeIsIgnored" falls back to HOME, giving
// home/.config/ZEB_GMouse. "RelativeHomeTakesThePasswordHome" also skips a relative HOME. With
// neither usable, a missing or relative password home is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppPathsTest,
    ::testing::Values(
        PathCase{"PortableCopyKeepsEverythingBesideTheExe", true, "@/xdg", "@/home", "", ""},
        PathCase{"PortableCopyNeedsNoHome", true, "", "", "", ""},
        PathCase{"InstalledUsesXdgConfigHome", false, "@/xdg", "@/home", "@/home-of-account", "xdg/ZEB_GMouse"},
        PathCase{"InstalledWithOnlyHome", false, "", "@/home", "", "home/.config/ZEB_GMouse"},
        PathCase{"RelativeXdgConfigHomeIsIgnored", false, "rel/xdg", "@/home", "", "home/.config/ZEB_GMouse"},
        PathCase{"EmptiedEnvironmentTakesThePasswordHome", false, "", "", "@/home-of-account",
                 "home-of-account/.config/ZEB_GMouse"},
        PathCase{"RelativeHomeTakesThePasswordHome", false, "rel/xdg", "relative-home", "@/home-of-account",
                 "home-of-account/.config/ZEB_GMouse"},
        PathCase{"NoUsableHomeAnywhereIsRefused", false, "", "relative-home", "", nullptr},
        PathCase{"APasswordHomeThatDoesNotExistIsRefused", false, "", "", "@/gone", nullptr},
        PathCase{"ARelativePasswordHomeIsRefused", false, "", "", "home-of-account", nullptr}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// The prefix is the parent of bin: /opt/zeb/bin maps to /opt/zeb/share/ZEB_GMouse.
TEST(AppPathsLayoutTest, InstalledDataFolderIsTheShareFolderOfTheSamePrefix) {
    EXPECT_EQ(installedDataDirFor("/opt/zeb/bin"), fs::path("/opt/zeb/share/ZEB_GMouse"));
}

// Each installed file holds "installed <name>", so a copy's content shows which file it came from.
// The target's parent, config-home, does not exist until a test or the seeder makes it.
class UserFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(source);
        for (const std::string_view name : kSeededFileNames)
            writeBytes(source / name, "installed " + std::string(name));
    }
    platform::SeedReport seed() { return platform::seedUserFolder(target, source, kSeededFileNames); }

    TempDir root;
    fs::path source = root / "share/ZEB_GMouse";
    fs::path target = root / "config-home/ZEB_GMouse";
};

TEST_F(UserFolderTest, FirstStartCreatesAPrivateFolderWithPrivateCopies) {
    // A zero umask lets the modes checked below be the ones the seeder asks for, not ones narrowed
    // by the process mask. The mask is restored right after the call.
    const mode_t oldMask = ::umask(0);
    const platform::SeedReport report = seed();
    ::umask(oldMask);
    ASSERT_TRUE(report.ok()) << report.describe();
    EXPECT_TRUE(report.createdFolder);
    EXPECT_EQ(report.copied, (std::vector<std::string>{"config.ini", "Macro_EN.dat", "Macro_CN.dat"}));
    EXPECT_EQ(modeOf(target), 0700u);
    // Checks that the seeder also made the missing parent folder 0700, not just the target.
    EXPECT_EQ(modeOf(target.parent_path()), 0700u) << "a missing configuration home is made private too";
    for (const std::string_view name : kSeededFileNames) {
        EXPECT_EQ(readBytes(target / name), "installed " + std::string(name));
        EXPECT_EQ(modeOf(target / name), 0600u) << name;
    }
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(target), fs::directory_iterator()), 3);
}

// Simulates a user who edited config.ini, deleted a macro file and widened the folder mode. A
// second seed must copy only the deleted file, and a third seed must copy nothing.
TEST_F(UserFolderTest, LaterStartsKeepTheUsersFilesAndFillOnlyWhatIsMissing) {
    ASSERT_TRUE(seed().ok());
    writeBytes(target / "config.ini", "[Init]\r\nCurConfig=3\r\n");
    fs::remove(target / "Macro_CN.dat");
    // owner_all | group_read | group_exec is 0750, the mode asserted after reseeding.
    fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);

    const platform::SeedReport again = seed();
    ASSERT_TRUE(again.ok()) << again.describe();
    EXPECT_FALSE(again.createdFolder);
    EXPECT_EQ(again.copied, (std::vector<std::string>{"Macro_CN.dat"}));
    EXPECT_EQ(readBytes(target / "config.ini"), "[Init]\r\nCurConfig=3\r\n");
    EXPECT_EQ(readBytes(target / "Macro_CN.dat"), "installed Macro_CN.dat");
    EXPECT_EQ(modeOf(target), 0750u) << "the mode of an existing folder is the user's choice";

    const platform::SeedReport third = seed();
    EXPECT_TRUE(third.ok());
    EXPECT_TRUE(third.copied.empty());
}

TEST_F(UserFolderTest, AnEntryOfTheUsersOwnIsNeverReplaced) {
    // Even a dangling link or a folder in the place of a file stays as the user made it.
    fs::create_directories(target / "Macro_EN.dat");
    // A dangling link: copying through it would create elsewhere.ini, which the check below rules
    // out.
    fs::create_symlink(root / "elsewhere.ini", target / "config.ini");
    const platform::SeedReport report = seed();
    EXPECT_TRUE(report.ok()) << report.describe();
    EXPECT_EQ(report.copied, (std::vector<std::string>{"Macro_CN.dat"}));
    EXPECT_TRUE(fs::is_symlink(target / "config.ini"));
    EXPECT_FALSE(fs::exists(root / "elsewhere.ini"));
    EXPECT_TRUE(fs::is_directory(target / "Macro_EN.dat"));
}

TEST_F(UserFolderTest, AFolderThatCannotBeMadeIsReportedAndNothingIsWritten) {
    // A file where the configuration home should be: no user, root included, can make the folder.
    writeBytes(root / "config-home", "not a folder");
    const platform::SeedReport report = seed();
    ASSERT_FALSE(report.ok());
    EXPECT_FALSE(report.createdFolder);
    EXPECT_TRUE(report.copied.empty());
    EXPECT_NE(report.describe().find("config-home"), std::string::npos) << report.describe();
    EXPECT_EQ(readBytes(root / "config-home"), "not a folder");
}

TEST_F(UserFolderTest, AMissingInstalledFileIsReportedAndTheOthersAreStillCopied) {
    // Only Macro_EN.dat is missing from the source, so the single problem names that source path.
    // The other two files are still copied.
    fs::remove(source / "Macro_EN.dat");
    const platform::SeedReport report = seed();
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_EQ(report.problems[0].path, source / "Macro_EN.dat");
    EXPECT_EQ(report.copied, (std::vector<std::string>{"config.ini", "Macro_CN.dat"}));
    EXPECT_FALSE(fs::exists(target / "Macro_EN.dat"));
}

// Runs as an ordinary user only: root writes into any folder. scripts/test runs it as user nobody.
TEST_F(UserFolderTest, UnwritableConfigurationHomeIsReportedAsUser) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes everywhere";
    fs::create_directories(root / "config-home");
    // Owner read and execute only: listing works, but creating target fails with
    // permission_denied. The report names target, and target must not exist afterwards.
    fs::permissions(root / "config-home", fs::perms::owner_read | fs::perms::owner_exec);
    const platform::SeedReport report = seed();
    ASSERT_FALSE(report.ok());
    EXPECT_EQ(report.problems[0].path, target);
    EXPECT_EQ(report.problems[0].error, std::errc::permission_denied);
    EXPECT_FALSE(fs::exists(target));
}

// A node with owner_read alone is reported as denied. The node left at its default mode after
// writeBytes is not.
TEST(HidapiAccessTest, ANodeThisUserMayNotOpenIsAccessDeniedAsUser) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root opens every node";
    TempDir dir;
    writeBytes(dir / "hidraw-root-only", "");
    fs::permissions(dir / "hidraw-root-only", fs::perms::owner_read);
    writeBytes(dir / "hidraw-open", "");
    platform::HidapiBus bus;
    EXPECT_TRUE(bus.accessDenied({(dir / "hidraw-root-only").string(), 0x18F8, 0x0F99, 0, {}}));
    EXPECT_FALSE(bus.accessDenied({(dir / "hidraw-open").string(), 0x18F8, 0x0F99, 0, {}}));
}

// A path that does not exist must not be reported as a permission problem.
TEST(HidapiAccessTest, AVanishedNodeIsNotAPermissionProblem) {
    platform::HidapiBus bus;
    EXPECT_FALSE(bus.accessDenied({"/dev/hidraw-none-such", 0x18F8, 0x0F99, 0, {}}));
}

// Language 0 gives Chinese and any non-zero value gives English. The rule path is pasted into a cp
// command line; a path with non-ASCII bytes such as /opt/鼠标 gets single quotes.
TEST(AccessDeniedMessageTest, NamesTheRuleInBothLanguages) {
    const std::u16string english = accessDeniedMessage(1, "/usr/share/ZEB_GMouse/70-zeb-gmouse.rules");
    EXPECT_EQ(english, u"The【KT7】USB mouse is plugged in, but this user may not open it.\n"
                       u"Install the udev rule that gives the logged-in user access to it, then plug the mouse in "
                       u"again:\n\n"
                       u"sudo cp /usr/share/ZEB_GMouse/70-zeb-gmouse.rules /etc/udev/rules.d/\n"
                       u"sudo udevadm control --reload\n"
                       u"sudo udevadm trigger\n\n"
                       u"The rule gives access to the user logged in at this computer's screen, not to remote "
                       u"logins.");
    const std::u16string chinese = accessDeniedMessage(0, "/opt/鼠标/70-zeb-gmouse.rules");
    EXPECT_EQ(chinese.rfind(u"【KT7】USB鼠标已插入，但当前用户无权打开它。\n", 0), 0u);
    EXPECT_NE(chinese.find(u"sudo cp '/opt/鼠标/70-zeb-gmouse.rules' /etc/udev/rules.d/\n"), std::u16string::npos);
    EXPECT_NE(chinese.find(u"该规则只授权在本机屏幕前登录的用户，远程登录无效。"), std::u16string::npos);
    EXPECT_EQ(accessDeniedMessage(2, "/x"), accessDeniedMessage(1, "/x")) << "any non-zero language is English";
}

// Worked cases: a path of plain characters is returned as it is. Anything else is wrapped in
// single quotes, and each quote inside becomes '\'' so "it's" becomes 'it'\''s'. An empty path
// gives '' and so still counts as one argument.
TEST(AccessDeniedMessageTest, PathsAreQuotedSoThatPastingRunsNothingElse) {
    EXPECT_EQ(shellQuoted("/usr/share/ZEB_GMouse/70-zeb-gmouse.rules"), "/usr/share/ZEB_GMouse/70-zeb-gmouse.rules");
    EXPECT_EQ(shellQuoted("/home/a b/x"), "'/home/a b/x'");
    EXPECT_EQ(shellQuoted("/tmp/x;rm -rf ~"), "'/tmp/x;rm -rf ~'");
    EXPECT_EQ(shellQuoted("/tmp/it's $(id)"), "'/tmp/it'\\''s $(id)'");
    EXPECT_EQ(shellQuoted(""), "''");
    // Bytes that are not UTF-8 still give a message.
    const std::u16string text = accessDeniedMessage(1, fs::path(std::string("/tmp/\xff\xfe.rules")));
    EXPECT_NE(text.find(u"'/tmp/\uFFFD\uFFFD.rules'"), std::u16string::npos);
}

} // namespace
} // namespace zeb
