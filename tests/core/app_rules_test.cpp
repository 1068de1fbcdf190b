// The application rules and their file: changes and what a later reader sees of them, names and numbers
// refused with the file untouched, damaged or foreign files read as no rules and never written over, a
// failed write, and a factory reset of config.ini beside them.

#include "core/settings/app_rules.h"
#include "core/settings/config_ini.h"
#include "platform/api/private_profile.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace zeb {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::writeBytes;

// readBack uses a second PrivateProfile, so it sees only what reached the file, and it fails the
// test on any read problem.
class AppRulesTest : public ::testing::Test {
protected:
    AppRules readBack() {
        // A reader of its own, as another process (the shell tool) would be.
        platform::PrivateProfile other;
        AppRulesRead read = AppRulesFile(other, file.path()).read();
        EXPECT_EQ(read.problem, "");
        return read.rules;
    }

    test::TempDir dir;
    platform::PrivateProfile ini;
    AppRulesFile file{ini, appRulesPathFor(dir.path())};
};

TEST_F(AppRulesTest, ChangesReachTheFileAndAReaderOfItsOwn) {
    // The rules live in their own file, app-profiles.ini in the given folder.
    EXPECT_EQ(file.path(), dir / "app-profiles.ini") << "beside config.ini, never in it";
    AppRulesRead none = file.read();
    EXPECT_EQ(none.problem, "");
    EXPECT_EQ(none.rules, AppRules{}) << "no file: no rules, the feature on";

    EXPECT_TRUE(file.add("Foo.exe", 3).ok());
    EXPECT_TRUE(file.add("Éditeur de texte", 2).ok());
    EXPECT_TRUE(file.add("blender", 5).ok());
    // Names match without regard to case. The rule keeps its place in the list but takes the new
    // spelling and profile.
    const AppRulesChange replaced = file.add("FOO.EXE", 4);
    ASSERT_TRUE(replaced.ok()) << replaced.text;
    const AppRules three{true, {{"FOO.EXE", 4}, {"Éditeur de texte", 2}, {"blender", 5}}};
    EXPECT_EQ(replaced.rules, three) << "the same name in other case replaces the rule in its place";
    EXPECT_EQ(readBack(), three);
    // Lookup by name also ignores case.
    ASSERT_NE(readBack().find("foo.exe"), nullptr);
    EXPECT_EQ(readBack().find("foo.exe")->profile, 4);

    EXPECT_TRUE(file.remove("foo.exe").ok());
    EXPECT_TRUE(file.setEnabled(false).ok());
    const AppRules after{false, {{"Éditeur de texte", 2}, {"blender", 5}}};
    // Removing a rule and disabling the feature leaves stale keys of the former last rule in the
    // file, but the read does not return them.
    EXPECT_EQ(readBack(), after) << "the last rule's keys left behind are not read back";
    EXPECT_TRUE(file.remove("blender").ok());
    EXPECT_TRUE(file.remove("Éditeur de texte").ok());
    EXPECT_TRUE(file.setEnabled(true).ok());
    EXPECT_EQ(readBack(), AppRules{});

    // Removing a name with no rule is refused as InvalidArgument, with the name in the text.
    const AppRulesChange missing = file.remove("blender");
    EXPECT_EQ(missing.refusal, AppRulesChange::Refusal::InvalidArgument);
    EXPECT_EQ(missing.text, "there is no rule for the application blender");
}

TEST_F(AppRulesTest, BadNamesAndProfileNumbersAreRefusedAndNothingIsWritten) {
    struct Case {
        std::string name;
        std::int32_t profile;
        std::string refusal;
    };
    // Each bad input must be refused with exactly this text and must never create the file. For
    // example, 256 bytes is one past the 255-byte limit, and "caf\xe9" is a lone Latin-1 byte that
    // is not UTF-8.
    const Case cases[] = {
        {"", 1, "an application name must not be empty"},
        {" foo", 1, "an application name must not begin or end with a blank"},
        {"foo ", 1, "an application name must not begin or end with a blank"},
        {"foo\t", 1, "an application name must not hold control characters"},
        {"a\nb", 1, "an application name must not hold control characters"},
        {std::string("a\0b", 3), 1, "an application name must not hold control characters"},
        {"a\x7f", 1, "an application name must not hold control characters"},
        {std::string(256, 'x'), 1, "an application name must be at most 255 bytes long"},
        {"caf\xe9", 1, "an application name must be valid UTF-8"},
        {"\"game.exe\"", 1, "an application name must not be wrapped in quotes"},
        {"game.exe", 0, "profile number must be 1..5, not 0"},
        {"game.exe", 6, "profile number must be 1..5, not 6"},
    };
    for (const Case& c : cases) {
        const AppRulesChange change = file.add(c.name, c.profile);
        EXPECT_EQ(change.refusal, AppRulesChange::Refusal::InvalidArgument) << c.refusal;
        EXPECT_EQ(change.text, c.refusal);
    }
    EXPECT_FALSE(fs::exists(file.path()));
    EXPECT_EQ(checkAppName(std::string(255, 'x')), std::nullopt) << "the longest name";
    EXPECT_EQ(checkAppName("My Game (64-bit) [v2].exe"), std::nullopt);

    // Fill the list to kMaxAppRules. A new name is then refused, but "APP7" matches app7 without
    // regard to case, so it replaces that rule and the file bytes change.
    for (int i = 0; i < static_cast<int>(kMaxAppRules); ++i)
        ASSERT_TRUE(file.add("app" + std::to_string(i), 1).ok());
    const std::string full = readBytes(file.path());
    EXPECT_EQ(file.add("one more", 1).refusal, AppRulesChange::Refusal::InvalidArgument);
    EXPECT_TRUE(file.add("APP7", 2).ok()) << "a full list still takes a replacement";
    EXPECT_EQ(readBack().rules.size(), kMaxAppRules);
    EXPECT_NE(readBytes(file.path()), full);
}

TEST_F(AppRulesTest, ADamagedOrForeignFileIsNoRulesAndIsNeverWrittenOver) {
    const std::string head = "[AppProfiles]\r\nVersion=1\r\nEnabled=1\r\n";
    struct Case {
        const char* what;
        std::string bytes;
    };
    // For each case: the read returns no rules and a problem prefixed with the path and ": ". Both
    // add and setEnabled are refused as Failed, and the file keeps its bytes.
    const Case cases[] = {
        {"another program's INI file", "[Settings]\r\nCount=1\r\nName1=foo\r\nProfile1=2\r\n"},
        {"a newer version's", "[AppProfiles]\r\nVersion=2\r\nEnabled=1\r\nCount=0\r\n"},
        {"not text at all", std::string("\x7f"
                                        "ELF\x02\x01\x01\0\0\0=\n[\n",
                                        15)},
        {"Enabled neither 0 nor 1", "[AppProfiles]\r\nVersion=1\r\nEnabled=yes\r\nCount=0\r\n"},
        {"no Count", head},
        {"Count not a number", head + "Count=two\r\n"},
        {"Count negative", head + "Count=-1\r\n"},
        {"Count past the most rules", head + "Count=101\r\n"},
        {"fewer rules than Count", head + "Count=2\r\nName1=foo\r\nProfile1=2\r\n"},
        {"a profile out of range", head + "Count=2\r\nName1=foo\r\nProfile1=2\r\nName2=bar\r\nProfile2=6\r\n"},
        {"a profile not a number", head + "Count=1\r\nName1=foo\r\nProfile1=two\r\n"},
        {"an empty name", head + "Count=1\r\nName1=\r\nProfile1=2\r\n"},
        {"a name too long", head + "Count=1\r\nName1=" + std::string(300, 'x') + "\r\nProfile1=2\r\n"},
        {"one application twice", head + "Count=2\r\nName1=Foo\r\nProfile1=2\r\nName2=foo\r\nProfile2=3\r\n"},
    };
    for (const Case& c : cases) {
        writeBytes(file.path(), c.bytes);
        const AppRulesRead read = file.read();
        EXPECT_EQ(read.rules, AppRules{}) << c.what << ": none of it is used";
        EXPECT_NE(read.problem.find(file.path().string() + ": "), std::string::npos) << c.what << ": " << read.problem;
        const AppRulesChange change = file.add("game.exe", 2);
        EXPECT_EQ(change.refusal, AppRulesChange::Refusal::Failed) << c.what;
        EXPECT_NE(change.text.find("fix or remove the file"), std::string::npos) << change.text;
        EXPECT_EQ(file.setEnabled(false).refusal, AppRulesChange::Refusal::Failed) << c.what;
        EXPECT_EQ(readBytes(file.path()), c.bytes) << c.what << ": the file is left as it was";
    }

    fs::remove(file.path());
    // A folder in the file's place is a read problem, and writes to it fail.
    fs::create_directory(file.path());
    EXPECT_NE(file.read().problem, "") << "a folder in the file's place";
    EXPECT_EQ(file.add("game.exe", 2).refusal, AppRulesChange::Refusal::Failed);
    fs::remove(file.path());

    // An empty file counts as no rules rather than damage, so a later add succeeds.
    writeBytes(file.path(), "");
    EXPECT_EQ(file.read().problem, "") << "an empty file is no rules yet";
    EXPECT_TRUE(file.add("game.exe", 2).ok());
    EXPECT_EQ(readBack(), (AppRules{true, {{"game.exe", 2}}}));
}

TEST_F(AppRulesTest, AFailedWriteSaysWhyAndKeepsTheRules) {
    ASSERT_TRUE(file.add("game.exe", 2).ok());
    const std::string before = readBytes(file.path());
    // Making the file read-only (0444) makes the add fail. The text starts with "cannot write
    // <path>", and the result still carries the rules on disk.
    fs::permissions(file.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const AppRulesChange change = file.add("other.exe", 3);
    EXPECT_EQ(change.refusal, AppRulesChange::Refusal::Failed);
    EXPECT_EQ(change.text.rfind("cannot write " + file.path().string(), 0), 0u) << change.text;
    EXPECT_EQ(change.rules, (AppRules{true, {{"game.exe", 2}}})) << "the rules still in the file";
    EXPECT_EQ(readBytes(file.path()), before);
}

TEST_F(AppRulesTest, AFactoryResetOfConfigIniLeavesTheRulesAlone) {
    // A copy of the sample config.ini sits beside the rules. Its factory reset must leave
    // app-profiles.ini byte for byte the same, and must write no AppProfiles section into
    // config.ini.
    fs::copy_file(ZEB_SAMPLE_CONFIG, dir / "config.ini");
    ASSERT_TRUE(file.add("game.exe", 4).ok());
    ASSERT_TRUE(file.setEnabled(false).ok());
    const std::string rules = readBytes(file.path());
    AppState state;
    state.exeDir = dir.path();
    state.configPath = dir / "config.ini";
    ConfigIni config(ini, state);
    ASSERT_TRUE(config.FactoryReset().ok());
    EXPECT_EQ(readBytes(file.path()), rules);
    EXPECT_EQ(readBytes(dir / "config.ini").find("AppProfiles"), std::string::npos);
}

} // namespace
} // namespace zeb
