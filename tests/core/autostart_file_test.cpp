// The autostart entry: its exact text and Exec= quoting, what a file found there is, and that the user's
// own file (edited, turned off by the desktop, a link put in its place) is never replaced or removed
// unless the caller says so; a write through a planted link leaves the link's target alone.

#include "platform/linux/autostart_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace zeb::test {
namespace {

using platform::AutostartFile;
using platform::AutostartResult;
using platform::AutostartState;

// Reads the file byte for byte in binary mode, so the comparisons below see its exact line endings
// and UTF-8 bytes.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream is destroyed at the end of this statement, which flushes and closes it, so
// the text is already on disk when the next line reads the state.
void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The whole text is compared at once, so any change to the order of the keys, the translated names
// or the `--hidden` argument after the program fails this test.
TEST(AutostartEntryTest, TheEntryStartsTheProgramHidden) {
    const auto text = platform::autostartEntryText("/usr/bin/ZEB_GMouse");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "[Desktop Entry]\n"
                     "Type=Application\n"
                     "Name=KT7 Gaming Mouse\n"
                     "Name[zh_CN]=KT7宏编程电竞鼠标\n"
                     "Comment=Keep the KT7 gaming mouse driver running in the notification area\n"
                     "Comment[zh_CN]=在通知区域中保持KT7电竞鼠标驱动运行\n"
                     "Exec=/usr/bin/ZEB_GMouse --hidden\n"
                     "Icon=zeb-gmouse\n"
                     "Terminal=false\n"
                     "StartupWMClass=ZEB_GMouse\n"
                     "X-GNOME-Autostart-enabled=true\n");
}

// A path with no special characters stays bare. A space forces quotes. For `/home/a"b/Z`, the
// quote first takes a backslash under the Exec rules, giving `\"`. That backslash is then escaped
// again as a string value, giving `\\"` in the file.
TEST(AutostartEntryTest, ExecQuotesAPathAsTheDesktopEntryRulesAsk) {
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/opt/zeb/ZEB_GMouse", "/opt/zeb/ZEB_GMouse --hidden"},
        {"/home/a b/ZEB_GMouse", "\"/home/a b/ZEB_GMouse\" --hidden"},
        // Inside quotes ", `, $ and \ take a backslash, which the string value escapes once more.
        {"/home/a\"b/Z", "\"/home/a\\\\\"b/Z\" --hidden"},
        {"/home/$x/Z", "\"/home/\\\\$x/Z\" --hidden"},
        {"/home/a\\b/Z", "\"/home/a\\\\\\\\b/Z\" --hidden"},
        // A per cent sign would start a field code.
        {"/home/100%/Z", "/home/100%%/Z --hidden"},
        {"/home/日本/Z", "/home/日本/Z --hidden"},
    };
    // Each case names its path on failure, since several expected values differ only in how many
    // backslashes they have.
    for (const auto& c : cases)
        EXPECT_EQ(platform::autostartExecValue(c.path), c.exec) << c.path;
}

// Refused here: a relative path, a newline that would end the entry line early, a lone 0xff byte
// that is not UTF-8, and the overlong two-byte form `c0 af`.
TEST(AutostartEntryTest, APathThatCannotStandInAnEntryIsRefused) {
    for (const char* path : {"relative/ZEB_GMouse", "/home/a\nb/Z", "/home/\xff/Z", "/home/\xc0\xaf/Z"})
        EXPECT_FALSE(platform::autostartEntryText(path)) << path;
}

// The first argument is used when it is absolute. A relative or empty one falls back to the second
// argument plus `.config`, and an empty second falls back to the third. A relative fallback gives
// no folder at all.
TEST(AutostartEntryTest, TheFolderFollowsTheXdgRules) {
    EXPECT_EQ(platform::autostartFolder("/x/config", "/home/u", ""), std::filesystem::path("/x/config/autostart"));
    EXPECT_EQ(platform::autostartFolder("relative", "/home/u", ""), std::filesystem::path("/home/u/.config/autostart"));
    EXPECT_EQ(platform::autostartFolder("", "", "/home/p"), std::filesystem::path("/home/p/.config/autostart"));
    EXPECT_FALSE(platform::autostartFolder("", "relative", ""));
}

TEST(AutostartEntryTest, WhatAFileIsByItsText) {
    const std::string ours = *platform::autostartEntryText("/usr/bin/ZEB_GMouse");
    const std::string moved = *platform::autostartEntryText("/home/a b/ZEB_GMouse");
    std::string withoutHidden = ours;
    // 9 is the length of " --hidden", so this removes just the argument.
    withoutHidden.replace(withoutHidden.find(" --hidden"), 9, "");
    std::string turnedOff = ours;
    // 30 is the length of "X-GNOME-Autostart-enabled=true", so only the value changes.
    turnedOff.replace(turnedOff.find("X-GNOME-Autostart-enabled=true"), 30, "X-GNOME-Autostart-enabled=false");
    const struct {
        std::string text;
        AutostartState state;
    } cases[] = {
        {ours, AutostartState::On},
        {moved, AutostartState::On}, // written by a copy elsewhere: still ours
        {withoutHidden, AutostartState::EditedOn},
        {ours + "Hidden=true\n", AutostartState::EditedOff},
        {turnedOff, AutostartState::EditedOff},
        {"[Desktop Entry]\nExec=ZEB_GMouse\n[Other]\nHidden=true\n", AutostartState::EditedOn},
        {"", AutostartState::EditedOn},
    };
    // The last two cases show what does not make a file off. `Hidden=true` in a section other than
    // `[Desktop Entry]` leaves it on, and so does an empty file.
    for (const auto& c : cases)
        EXPECT_EQ(platform::classifyAutostartText(c.text), c.state) << c.text;
}

// The autostart folder does not exist when each test begins, so the first `enable` must create it
// along with its `config` parent.
class AutostartFileTest : public ::testing::Test {
protected:
    TempDir home;
    std::filesystem::path folder = home.path() / "config" / "autostart";
    AutostartFile file{folder};
    std::filesystem::path program = "/usr/bin/ZEB_GMouse";
};

TEST_F(AutostartFileTest, OnWritesTheEntryAndOffRemovesIt) {
    EXPECT_EQ(file.state(), AutostartState::Off);
    ASSERT_TRUE(file.enable(program).ok()); // the folder is made
    EXPECT_EQ(file.state(), AutostartState::On);
    EXPECT_EQ(readFile(file.path()), *platform::autostartEntryText(program));
    struct stat info {};
    ASSERT_EQ(::stat(file.path().c_str(), &info), 0);
    // The mask 07777 keeps the setuid, setgid and sticky bits, so the check also fails if any of
    // those is set.
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    // No temporary file stays beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

    // A file that is still ours is rewritten for the new program path without needing the force
    // flag.
    ASSERT_TRUE(file.enable("/opt/other/ZEB_GMouse").ok()); // our own file follows the program
    EXPECT_EQ(readFile(file.path()), *platform::autostartEntryText("/opt/other/ZEB_GMouse"));

    ASSERT_TRUE(file.disable().ok());
    EXPECT_EQ(file.state(), AutostartState::Off);
    // A second `disable` finds nothing to remove and still reports success.
    EXPECT_TRUE(file.disable().ok()); // nothing there: done already
}

TEST_F(AutostartFileTest, TheUsersFileIsKeptUnlessTheCallerSaysSo) {
    std::filesystem::create_directories(folder);
    const std::string edited = "[Desktop Entry]\nType=Application\nName=Mine\nExec=ZEB_GMouse --virtual-mouse\n";
    writeFile(file.path(), edited);
    EXPECT_EQ(file.state(), AutostartState::EditedOn);

    // Without the force flag, both calls refuse the edited file and leave its bytes unchanged.
    EXPECT_EQ(file.disable().kind, AutostartResult::Kind::UserFile);
    EXPECT_EQ(file.enable(program).kind, AutostartResult::Kind::UserFile);
    EXPECT_EQ(readFile(file.path()), edited);

    writeFile(file.path(), edited + "Hidden=true\n"); // the desktop's settings turned it off
    EXPECT_EQ(file.state(), AutostartState::EditedOff);
    // A file that the desktop's own settings turned off does not count as starting with the
    // desktop.
    EXPECT_FALSE(platform::startsWithDesktop(file.state()));
    EXPECT_EQ(file.enable(program).kind, AutostartResult::Kind::UserFile);

    // With the second argument true, the user's file is replaced by the entry, and the file reads
    // as On again.
    ASSERT_TRUE(file.enable(program, true).ok());
    EXPECT_EQ(file.state(), AutostartState::On);
    writeFile(file.path(), edited);
    // A forced `disable` removes even an edited file.
    ASSERT_TRUE(file.disable(true).ok());
    EXPECT_EQ(file.state(), AutostartState::Off);
}

TEST_F(AutostartFileTest, APlantedLinkIsNeverWrittenThrough) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path target = home.path() / "precious";
    writeFile(target, "keep me\n");
    std::filesystem::create_symlink(target, file.path());
    // A link in place of the entry is not read through, so its state is Unreadable rather than
    // whatever its target contains.
    EXPECT_EQ(file.state(), AutostartState::Unreadable);
    EXPECT_EQ(file.enable(program).kind, AutostartResult::Kind::UserFile);
    EXPECT_EQ(file.disable().kind, AutostartResult::Kind::UserFile);

    // Even when told to replace it, the link goes and its target stays as it was.
    ASSERT_TRUE(file.enable(program, true).ok());
    EXPECT_FALSE(std::filesystem::is_symlink(file.path()));
    EXPECT_EQ(file.state(), AutostartState::On);
    EXPECT_EQ(readFile(target), "keep me\n");
}

TEST_F(AutostartFileTest, DesktopFileValidateAcceptsWhatIsWritten) {
    // `command -v` fails when the tool is absent, so the test is skipped rather than failed.
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "desktop-file-validate is not installed";
    // The second path combines every character that needs quoting or escaping, so the validator
    // checks the escaping rules above.
    for (const char* path : {"/usr/bin/ZEB_GMouse", "/home/a b/$x \"y\"/100%/ZEB_GMouse"}) {
        ASSERT_TRUE(file.enable(path).ok()) << path;
        const std::string command = "desktop-file-validate '" + file.path().string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << path;
    }
}

TEST_F(AutostartFileTest, AFolderThatCannotBeMadeIsAFailureWithItsReason) {
    // A regular file where the `config` folder should go makes creating the autostart folder fail.
    // The reason given must name that folder.
    writeFile(home.path() / "config", "a file where the folder goes\n");
    const AutostartResult result = file.enable(program);
    EXPECT_EQ(result.kind, AutostartResult::Kind::Failed);
    EXPECT_NE(result.why.find(folder.string()), std::string::npos) << result.why;
}

} // namespace
} // namespace zeb::test
