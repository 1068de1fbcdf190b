// What the user reads when a save fails: the file and the reason in the current language, and the core's
// saves that report it (macro files, config.ini profiles) leaving the file as it was.

#include "core/app/save_failure.h"
#include "core/settings/config_ini.h"
#include "support/macro_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

namespace zeb {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::writeBytes;

TEST(SaveFailureMessageTest, NamesTheFileAndTheReasonInTheLanguage) {
    const fs::path file = "/home/user/.config/ZEB_GMouse/config.ini";
    const std::error_code full(ENOSPC, std::generic_category());
    EXPECT_EQ(saveFailureMessage(1, {file, full}),
              u"Could not save\n/home/user/.config/ZEB_GMouse/config.ini\nbecause the disk is full.\n"
              u"The file was left as it was.");
    EXPECT_EQ(saveFailureMessage(0, {file, full}),
              u"无法保存文件\n/home/user/.config/ZEB_GMouse/config.ini\n原因：磁盘已满。\n该文件保持原样未被修改。");
    EXPECT_EQ(saveFailureMessage(2, {file, full}), saveFailureMessage(1, {file, full})) << "non-zero is English";

    // A reason without words of its own: the system's description, in Chinese with its number.
    const std::error_code odd(ENAMETOOLONG, std::generic_category());
    EXPECT_EQ(saveFailureReason(1, odd), u"File name too long");
    EXPECT_EQ(saveFailureReason(0, odd), u"系统错误 36（File name too long）");
    // A path that is not UTF-8 is still shown, its stray byte replaced.
    EXPECT_NE(saveFailureMessage(1, {fs::path("/tmp/\xff.ini"), full}).find(u"/tmp/\uFFFD.ini"), std::u16string::npos);
}

class SaveFailureTest : public test::MacroFixture {};

// As an ordinary user (scripts/test runs it as nobody): the macro panel's save and a profile save into a
// folder the user may not write are told and leave both files.
TEST_F(SaveFailureTest, ReadOnlyFolderIsToldAndKeepsTheFilesAsUser) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const fs::path macroFile = dir / "Macro_EN.dat";
    writeBytes(macroFile, "[Macros]\r\nmacroNum=0\r\n");
    writeBytes(state.configPath, "[Init]\r\nCurConfig=1\r\n");
    setMacros({test::makeRecord(u"ab", {{65, 0, 10}})});
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);

    EXPECT_FALSE(m.files.saveMacroFile(macroFile, 1));
    const SaveResult profile = ConfigIni(ini, state).SaveProfile(state.configPath, 1);

    fs::permissions(dir.path(), fs::perms::owner_all);
    const std::error_code denied = std::make_error_code(std::errc::permission_denied);
    EXPECT_EQ(messages.messages(), std::vector<std::u16string>{saveFailureMessage(1, {macroFile, denied})});
    EXPECT_EQ(profile.error, denied);
    EXPECT_EQ(readBytes(macroFile), "[Macros]\r\nmacroNum=0\r\n");
    EXPECT_EQ(readBytes(state.configPath), "[Init]\r\nCurConfig=1\r\n");
}

} // namespace
} // namespace zeb
