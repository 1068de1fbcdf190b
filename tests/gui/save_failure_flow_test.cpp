// Saves the user asks for that cannot reach their file, walked as the user does on the whole driver:
// Apply, factory reset, profile export, macro export and the macro panel's Apply into a read-only file, a
// full disk (a file size limit here) or a read-only folder. Each tells the user, naming the file and the
// reason, leaves the file's bytes as they were, and a failed full write never claims "configuration
// done". Also the full write that cannot reach the mouse: told, and Config6 keeps what the mouse holds.

#include "core/app/save_failure.h"
#include "core/text/utf8.h"
#include "core/ui/cell_ids.h"
#include "support/driver_fixture.h"
#include "support/file_size_limit.h"

#include <algorithm>
#include <optional>
#include <unistd.h>

namespace zeb::test {
namespace {

namespace fs = std::filesystem;
using fs::perms;

enum class Fault { ReadOnlyFile, FullDisk, ReadOnlyFolder };

struct Flow {
    const char* name;
    const char* file;       // the file the save goes to, in the program folder
    const char* secondFile; // a second file it saves, told too when the fault hits every file; or null
    bool fullWrite;         // ends in the full settings write, which then must not claim success
    bool advancedPage;      // the click is on the advanced page
    std::int32_t cell;      // the cell clicked (header cell, or advanced cell on the advanced page)
};

const Flow kFlows[] = {
    {"Apply", "config.ini", nullptr, true, false, main_cells::kApplySettingsCell},
    {"factory reset", "config.ini", "Macro_EN.dat", true, false, main_cells::kFactoryResetCell},
    {"profile export", "exported.ini", nullptr, false, false, main_cells::kExportProfileCell},
    {"macro export", "exported.dat", nullptr, false, true, advanced_cells::kExportCell},
    {"macro Apply", "Macro_EN.dat", nullptr, false, true, advanced_cells::kApplyCell},
};

class SaveFailureFlowTest : public DriverFixture {
protected:
    SaveFailureFlowTest() {
        // Export targets exist already: the user chose to replace them.
        makeStale("exported.ini");
        makeStale("exported.dat");
    }

    // Makes `file` differ from what the next save writes into it (a save that changes nothing writes
    // nothing, and so cannot fail).
    void makeStale(const std::string& file) {
        if (file == "config.ini") {
            for (std::u16string_view section : {u"Config1", u"Config2"})
                ini.writeString(section, u"FIRE_TIME", u"-1", dir / file);
        } else if (file.ends_with(".dat")) {
            writeBytes(dir / file, "[Macros]\r\nmacroNum=0\r\n");
        } else {
            writeBytes(dir / file, "[Config7]\r\nK1=1\r\n");
        }
    }
    ~SaveFailureFlowTest() override {
        std::error_code ec;
        fs::permissions(dir.path(), perms::owner_all, fs::perm_options::add, ec);
    }

    // Clicks the cell of `flow` (on its page, then back to the main page); the messages it showed.
    std::vector<std::u16string> clickFlow(const Flow& flow, Fault fault = Fault::ReadOnlyFile, bool faulty = false) {
        chosenFile = dir / flow.file;
        if (flow.advancedPage)
            click(mainCell(main_cells::kAdvancedTab));
        const std::size_t shownBefore = messages.messages().size();
        {
            std::optional<FileSizeLimit> fullDisk;
            if (faulty && fault == Fault::ReadOnlyFile)
                fs::permissions(dir / flow.file, perms::owner_read | perms::group_read | perms::others_read);
            if (faulty && fault == Fault::FullDisk)
                fullDisk.emplace(64); // smaller than any of the files
            if (faulty && fault == Fault::ReadOnlyFolder)
                fs::permissions(dir.path(), perms::owner_read | perms::owner_exec);
            click(flow.advancedPage ? advancedCell(flow.cell) : mainCell(flow.cell));
        }
        fs::permissions(dir.path(), perms::owner_all, fs::perm_options::add);
        fs::permissions(dir / flow.file, perms::owner_read | perms::owner_write, fs::perm_options::add);
        if (flow.advancedPage)
            click(mainCell(main_cells::kMainTab));
        const auto all = messages.messages();
        return {all.begin() + static_cast<std::ptrdiff_t>(shownBefore), all.end()};
    }
};

// Every flow with every fault: a message naming each file and the reason, the files unchanged, and no
// claim of a done configuration; once the fault is gone the same click saves without a word.
TEST_F(SaveFailureFlowTest, EverySaveThatFailsIsToldAndLeavesItsFile) {
    const std::pair<Fault, std::errc> faults[] = {
        {Fault::ReadOnlyFile, std::errc::permission_denied},
        {Fault::FullDisk, std::errc::file_too_large},
        {Fault::ReadOnlyFolder, std::errc::permission_denied},
    };
    ASSERT_TRUE(startWithMouse());
    ASSERT_FALSE(state.settingsWriteFailed);
    for (const auto& [fault, reason] : faults) {
        if (fault == Fault::ReadOnlyFolder && ::geteuid() == 0)
            continue; // root writes into read-only folders (the core's permission tests run as nobody)
        for (const Flow& flow : kFlows) {
            SCOPED_TRACE(std::string(flow.name) + ", fault " + std::to_string(static_cast<int>(fault)));
            const fs::path target = dir / flow.file;
            makeStale(flow.file);
            if (flow.secondFile)
                makeStale(flow.secondFile);
            const std::string before = readBytes(target);
            const std::string configBefore = readBytes(dir / "config.ini");
            const std::string macrosBefore = readBytes(dir / "Macro_EN.dat");

            const std::vector<std::u16string> shown = clickFlow(flow, fault, true);

            std::vector<std::u16string> expected{saveFailureMessage(1, {target, std::make_error_code(reason)})};
            if (flow.secondFile && fault != Fault::ReadOnlyFile)
                expected.push_back(saveFailureMessage(1, {dir / flow.secondFile, std::make_error_code(reason)}));
            std::vector<std::u16string> told = shown; // in the order the saves ran
            std::sort(told.begin(), told.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(told, expected);
            const std::u16string first = saveFailureMessage(1, {target, std::make_error_code(reason)});
            EXPECT_NE(first.find(utf16FromUtf8(target.string())), std::u16string::npos);
            EXPECT_NE(first.find(saveFailureReason(1, std::make_error_code(reason))), std::u16string::npos);
            EXPECT_EQ(readBytes(target), before);
            if (fault != Fault::ReadOnlyFile) {
                EXPECT_EQ(readBytes(dir / "config.ini"), configBefore);
                EXPECT_EQ(readBytes(dir / "Macro_EN.dat"), macrosBefore);
            }
            if (flow.fullWrite) {
                EXPECT_TRUE(state.settingsWriteFailed) << "the status line must not say configuration done";
            }

            EXPECT_TRUE(clickFlow(flow).empty()) << "the fault is gone";
            EXPECT_FALSE(state.settingsWriteFailed);
        }
    }
}

// The texts of the message in Chinese, for a user on the Chinese side of the skin.
TEST_F(SaveFailureFlowTest, TheMessageIsInTheCurrentLanguage) {
    setLanguage(0);
    ASSERT_TRUE(startWithMouse());
    const fs::path config = dir / "config.ini";
    makeStale("config.ini");
    const std::string before = readBytes(config);
    const std::vector<std::u16string> shown = clickFlow(kFlows[0], Fault::ReadOnlyFile, true);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], u"无法保存文件\n" + utf16FromUtf8(config.string()) +
                            u"\n原因：文件或其所在文件夹对当前用户只读。\n"
                            u"该文件保持原样未被修改。");
    EXPECT_EQ(readBytes(config), before);
    EXPECT_TRUE(state.settingsWriteFailed);
}

// Apply while the mouse stops taking reports: the user is told, the profile is saved as the current one,
// but Config6, the record of what the mouse holds, keeps the settings of the last write that reached it.
TEST_F(SaveFailureFlowTest, ApplyThatCannotReachTheMouseIsToldAndNotRecordedInConfig6) {
    ASSERT_TRUE(startWithMouse());
    const fs::path config = dir / "config.ini";
    const std::u16string applied = ini.getString(u"Config6", u"FIRE_TIME", u"", 8, config);
    state.settings.fireTime = 123;
    mouse.unplugAfterFeatureReports(2);
    click(mainCell(main_cells::kApplySettingsCell));
    EXPECT_EQ(messages.messages(), std::vector<std::u16string>{mouseNotReachedMessage(1)});
    EXPECT_EQ(ini.getString(u"Config6", u"FIRE_TIME", u"", 8, config), applied);
    EXPECT_EQ(ini.getString(u"Config1", u"FIRE_TIME", u"", 8, config), u"123");
    EXPECT_TRUE(state.settingsWriteFailed);
}

} // namespace
} // namespace zeb::test
