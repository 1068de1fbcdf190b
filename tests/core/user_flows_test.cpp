// Flows a user takes across the main window's features, walked through its click handling, with the files
// checked byte for byte afterwards: a profile import of a file that is not an export, a macro import of a
// damaged file followed by Apply, and every action that replaces the macros or shows another macro while a
// recording runs.

#include "core/macros/macro_file.h"
#include "core/macros/macro_recorder.h"
#include "core/settings/profile_numbers.h"
#include "core/ui/cell_ids.h"
#include "support/controller_fixture.h"
#include "support/macro_records.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zeb {
namespace {

using test::completeProfileSection;
using test::makeRecord;
using test::profileSection;
using test::readBytes;
using test::writeBytes;

// Replaces only the first occurrence of `line`, so a search string that starts with a section
// header such as "[Config6]" changes that section alone even when an earlier section holds the
// same key and value; a missing `line` is recorded as a failure with the searched text as its
// message.
std::string withValue(std::string text, const std::string& line, const std::string& replacement) {
    const std::size_t at = text.find(line);
    EXPECT_NE(at, std::string::npos) << line;
    return text.replace(at, line.size(), replacement);
}

// Each test starts from a config.ini whose current profile is 1, holding a complete [Config1], and
// from macro files bound to the user macro path of profile 1, so Apply, import and factory reset
// all write to `userFile`.
class UserFlowTest : public test::ControllerTest {
protected:
    UserFlowTest() {
        writeBytes(state.configPath, "[Init]\r\nCurConfig=1\r\nVER_SEL=1\r\n" + completeProfileSection(1, 1, 0, 50));
        userFile = userMacroPathFor(state.exeDir, 1);
        // Without this the macro files would write elsewhere, and the byte checks on `userFile`
        // after Apply or factory reset would read a file nobody wrote.
        m.files.setUserMacroPath(userFile);
    }

    // The user's macros, saved, on the advanced page with row `row` chosen.
    void userMacros(std::initializer_list<MacroRecord> records, int row) {
        // The order matters: the records go into memory, are saved so `userFile` matches them, the
        // Advanced page is shown, and the list is refreshed so that the row click finds rows to
        // select.
        setMacros(records);
        ASSERT_TRUE(m.files.writeMacroFile(userFile));
        onPage(SkinPage::Advanced);
        m.panel.refreshMacroList();
        m.panel.onMacroListRowClicked(row);
    }
    // Writes a macro file of `records` at `path` with a MacroFiles of its own.
    void macroFile(const std::filesystem::path& path, std::initializer_list<MacroRecord> records) {
        // A separate MacroSet and MacroFiles leave the fixture's in-memory macros untouched, so
        // writing an import source or a factory file does not change what the test starts from.
        MacroSet set;
        int i = 0;
        for (const MacroRecord& r : records)
            set.slots[static_cast<std::size_t>(i++)] = r;
        set.macroCount = static_cast<std::int16_t>(i);
        MacroFiles files(ini, messages, set);
        // The factory macro path lies under the skins folder, which may not exist yet in the
        // temporary directory.
        std::filesystem::create_directories(path.parent_path());
        ASSERT_TRUE(files.writeMacroFile(path));
    }
    void key(std::uint32_t id, std::uint32_t virtualKey) {
        // Every key message comes 100 after the previous one on the test clock, so the recorded
        // pause between events is 100, as the expected {65, Down, 100} and {65, Up, 100} show.
        clock.now += 100;
        m.recorder.recordKeyMessage({id, virtualKey});
    }
    std::vector<MacroRecordBytes> recordsIn(const std::filesystem::path& path) {
        return test::recordsInFile(ini, path);
    }
    std::vector<MacroRecordBytes> recordsInMemory() const { return test::recordsOf(m.macros); }

    std::filesystem::path userFile;
};

// Cancel (header cell 2) after choosing another profile brings back the applied profile as a whole: its
// number from CurConfig and its values from Config6, which keeps its own DPI level.
TEST_F(UserFlowTest, CancelAfterChoosingAnotherProfileBringsBackTheAppliedProfile) {
    // Config6 is a copy of the applied Config2 under another header; it is the record Cancel
    // restores from, while Config3 is the profile the user only looks at.
    const std::string applied = completeProfileSection(2, 1, 1, 40);
    writeBytes(state.configPath, "[Init]\r\nCurConfig=2\r\nVER_SEL=1\r\n" + applied +
                                     completeProfileSection(3, 33, 2, 222) +
                                     withValue(applied, "[Config2]", "[Config6]"));
    const std::string saved = readBytes(state.configPath);
    state.currentProfile = 2;
    config.LoadProfile(state.configPath, 2, false);
    const ProfileValues appliedValues = state.settings.values();

    // Choosing profile 3 loads its values into memory, including its DPI level of 2, without
    // writing config.ini.
    click(mainCell(main_cells::profileCell(3)));
    ASSERT_EQ(state.currentProfile, 3);
    ASSERT_EQ(state.settings.dpiLevel, 2);
    click(mainCell(main_cells::kRevertAndHideCell)); // Cancel
    EXPECT_EQ(state.currentProfile, 2);
    EXPECT_EQ(state.settings.values(), appliedValues);
    // The byte comparison shows that Cancel did not write profile 3's DPI level back as if the
    // mouse had it.
    EXPECT_EQ(readBytes(state.configPath), saved) << "profile 3's DPI level is not the mouse's";
    EXPECT_EQ(actions.actions(), (std::vector<std::string>{"hideToTray"}));

    // With the applied profile shown, Cancel keeps the DPI level the mouse now has.
    state.settings.dpiLevel = 3;
    state.settings.fireTime = 99;
    click(mainCell(main_cells::kRevertAndHideCell));
    EXPECT_EQ(state.currentProfile, 2);
    EXPECT_EQ(state.settings.dpiLevel, 3);
    EXPECT_EQ(state.settings.fireTime, 40);
    // The search string starts at [Config6], so only that section's DPI_LEVEL=1 becomes 3, and the
    // same line in [Config2] stays as saved.
    EXPECT_EQ(readBytes(state.configPath),
              withValue(saved, "[Config6]\r\nK1=1\r\nK2=1\r\nDPI_LEVEL=1", "[Config6]\r\nK1=1\r\nK2=1\r\nDPI_LEVEL=3"));
}

TEST_F(UserFlowTest, ProfileImportOfAFileThatIsNotAnExportIsRefusedInTheUsersLanguage) {
    struct Case {
        std::string name;
        std::string text;
        Language language;
        std::u16string message;
    };
    const std::string config = readBytes(state.configPath);
    // Language 1 produces the English text and 0 the Chinese text; each case names a different
    // reason for refusal: no [Config7] section, a missing key, and a value outside 0 to 3.
    const std::vector<Case> cases{
        {"a config.ini", config, 1,
         u"Cannot import \"chosen.ini\": it is not a profile export (it has no [Config7] section). The settings "
         u"are unchanged."},
        {"a config.ini", config, 0, u"无法导入“chosen.ini”：它不是导出的配置文件（没有 [Config7] 节）。设置未改变。"},
        {"an export without K3", profileSection(kExchangeProfileSection, 1, 0, 50), 1,
         u"Cannot import \"chosen.ini\": K3 is missing. The settings are unchanged."},
        {"a light mode of 9", withValue(completeProfileSection(7, 1, 0, 50), "LED_STATUS=0", "LED_STATUS=9"), 0,
         u"无法导入“chosen.ini”：LED_STATUS=9 超出范围（0 到 3）。设置未改变。"},
    };
    // These values differ from the file, so any load of the refused file or of config.ini would
    // show up as a change to `before`.
    state.settings.fireTime = 77;
    state.settings.buttonFunction[3] = 31;
    const ProfileValues before = state.settings.values();
    const auto chosen = dir / "chosen.ini";
    // The file dialog answers with this path on every click, and each case overwrites the file's
    // content before the click.
    actions.fileAnswer = chosen;
    for (const Case& c : cases) {
        state.language = c.language;
        writeBytes(chosen, c.text);
        click(mainCell(main_cells::kImportProfileCell));
        ASSERT_FALSE(messages.messages().empty()) << c.name;
        EXPECT_EQ(messages.messages().back(), c.message) << c.name;
        EXPECT_EQ(state.settings.values(), before) << c.name;
        EXPECT_EQ(readBytes(state.configPath), config) << c.name << ": nothing saved";
        EXPECT_EQ(readBytes(chosen), c.text) << c.name;
    }
    // Exactly one message per refused import: none was shown twice, and none came from the sound
    // export below.
    EXPECT_EQ(messages.messages().size(), cases.size());
    EXPECT_EQ(actions.count("writeAllSettings"), 0);

    // A sound export of the same shape is taken.
    writeBytes(chosen, completeProfileSection(7, 1, 2, 150));
    click(mainCell(main_cells::kImportProfileCell));
    EXPECT_EQ(messages.messages().size(), cases.size());
    EXPECT_EQ(state.settings.fireTime, 150);
    EXPECT_EQ(state.settings.dpiLevel, 2);
}

TEST_F(UserFlowTest, MacroImportOfADamagedFileThenApplyKeepsTheUserMacroFile) {
    userMacros({makeRecord(u"burst", {{65, Down, 40}, {65, Up, 30}}), makeRecord(u"hold", {{66, Down, 30}})}, 0);
    const std::string saved = readBytes(userFile);
    const auto damaged = dir / "damaged.dat";
    // The two values are 6 characters long, and the refusal message compares that with the 3192
    // characters a macro record needs.
    writeBytes(damaged, "[Macros]\r\nmacroNum=2\r\n0=065000\r\n1=066000\r\n");
    actions.fileAnswer = damaged;

    click(advancedCell(advanced_cells::kImportCell));
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0],
              u"Cannot import \"damaged.dat\": macro 1 is damaged (6 characters instead of 3192). The macros are "
              u"unchanged.");
    EXPECT_EQ(m.view.macroList.rows, (std::vector<std::u16string>{u"burst", u"hold"}));
    EXPECT_EQ(m.view.macroList.selected, 0);

    // Apply writes the macros in memory, which the refused import left as they were, so the file
    // stays byte for byte equal to `saved`.
    click(advancedCell(advanced_cells::kApplyCell));
    EXPECT_EQ(readBytes(userFile), saved) << "Apply saves the user's own macros again";
}

// Each action that replaces, saves or shows other macros ends a running recording the way Stop does: the
// keys typed so far stay in the macro they were recorded for, and later keys reach no macro.
TEST_F(UserFlowTest, ARecordingEndsBeforeTheMacrosAreReplacedOrAnotherMacroIsShown) {
    const MacroRecord burst = makeRecord(u"burst", {{67, Down, 40}, {67, Up, 30}});
    const MacroRecord hold = makeRecord(u"hold", {{68, Down, 30}});
    const MacroRecord other = makeRecord(u"other", {{69, Down, 30}, {69, Up, 30}});
    const MacroRecord factory = makeRecord(u"factory", {{70, Down, 30}, {70, Up, 30}});
    const auto imported = dir / "imported.dat";
    const auto exported = dir / "exported.dat";
    // The imported file holds only `other`, and the factory file for profile 1 only `factory`, so
    // after those cases memory must match those files rather than burst and hold.
    macroFile(imported, {other});
    macroFile(defaultMacroPathFor(state.skinsDir, 1), {factory});

    enum class Keeps { RecordedMacro, ImportedSet, FactorySet };
    struct Case {
        std::string name;
        std::function<void()> act;
        Keeps keeps;
    };
    const std::vector<Case> cases{
        {"pick another macro", [&] { m.panel.onMacroListRowClicked(1); }, Keeps::RecordedMacro},
        {"new macro",
         [&] {
             m.view.nameText = u"fresh";
             click(advancedCell(advanced_cells::kNewMacroCell));
         },
         Keeps::RecordedMacro},
        {"macro export",
         [&] {
             actions.fileAnswer = exported;
             click(advancedCell(advanced_cells::kExportCell));
         },
         Keeps::RecordedMacro},
        {"macro import",
         [&] {
             actions.fileAnswer = imported;
             click(advancedCell(advanced_cells::kImportCell));
         },
         Keeps::ImportedSet},
        {"language switch", [&] { click(mainCell(main_cells::kChineseCell)); }, Keeps::RecordedMacro},
        {"profile import dialog", [&] { click(mainCell(main_cells::kImportProfileCell)); }, Keeps::RecordedMacro},
        {"factory reset", [&] { click(mainCell(main_cells::kFactoryResetCell)); }, Keeps::FactorySet},
        {"macro apply", [&] { click(advancedCell(advanced_cells::kApplyCell)); }, Keeps::RecordedMacro},
    };
    // Each case starts over from burst and hold saved, with row 0 shown, so no case depends on
    // what an earlier case left behind.
    for (const Case& c : cases) {
        userMacros({burst, hold}, 0);
        // Clears the path the previous case gave the file dialog, so the dialog opened by the
        // profile import case does not reuse an earlier file.
        actions.fileAnswer.reset();
        click(advancedCell(advanced_cells::kRecordCell));
        ASSERT_TRUE(m.recorderState.recording) << c.name;
        key(kKeyDownMessage, 65);
        key(kKeyUpMessage, 65);
        // Key 66 is still down when the action stops the recording; its key-up comes only
        // afterwards.
        key(kKeyDownMessage, 66); // held when the action comes

        c.act();
        EXPECT_FALSE(m.recorderState.recording) << c.name;
        EXPECT_FALSE(capture.capturing) << c.name << ": the keyboard is given back";
        EXPECT_EQ(m.panel.advancedCellCaption(advanced_cells::kRecordCell), u"Record") << c.name;

        // Snapshot taken right after the stop; key 66's release and key 71, typed later, must
        // leave memory exactly as it is here.
        const std::vector<MacroRecordBytes> afterAction = recordsInMemory();
        key(kKeyUpMessage, 66);
        key(kKeyDownMessage, 71);
        EXPECT_EQ(recordsInMemory(), afterAction) << c.name << ": later keys reach no macro";

        switch (c.keeps) {
        case Keeps::RecordedMacro: {
            const MacroRecord& recorded = slot(0);
            EXPECT_EQ(macroName(recorded), u"burst") << c.name;
            // Three events: 65 down and up with pauses of 100, then 66 down; as the last recorded
            // event it carries kDefaultEventPause rather than a measured pause.
            ASSERT_EQ(recorded.eventCount, 3) << c.name;
            EXPECT_EQ(recorded.event(0), (MacroEvent{65, Down, 100})) << c.name;
            EXPECT_EQ(recorded.event(1), (MacroEvent{65, Up, 100})) << c.name;
            EXPECT_EQ(recorded.event(2), (MacroEvent{66, Down, kDefaultEventPause})) << c.name;
            // The recording wrote only into the selected slot 0; slot 1 still encodes exactly as
            // `hold`.
            EXPECT_EQ(encodeMacroRecord(slot(1)), encodeMacroRecord(hold)) << c.name;
            break;
        }
        case Keeps::ImportedSet:
            EXPECT_EQ(recordsInMemory(), recordsIn(imported)) << c.name;
            break;
        case Keeps::FactorySet:
            EXPECT_EQ(recordsInMemory(), recordsIn(defaultMacroPathFor(state.skinsDir, 1))) << c.name;
            // The factory reset writes `userFile` before the Apply that follows.
            EXPECT_EQ(recordsIn(userFile), recordsInMemory()) << c.name << ": saved by the reset itself";
            break;
        }
        // In this case the action itself was Apply, so the file already holds the three recorded
        // events, not the empty macro a recording begins with.
        if (c.name == "macro apply") {
            // Saved as the recording left it, not as the empty macro a recording starts from.
            EXPECT_EQ(recordsIn(userFile), afterAction) << c.name;
        }
        // Apply saves what the user sees, nothing of the later keys.
        click(advancedCell(advanced_cells::kApplyCell));
        EXPECT_EQ(recordsIn(userFile), recordsInMemory()) << c.name;
        if (c.name == "macro export") {
            EXPECT_EQ(recordsIn(exported), recordsInMemory()) << c.name;
        }
    }
    // No action in any case raised a message, so stopping the recording never caused a warning or
    // a refusal.
    EXPECT_TRUE(messages.messages().empty());
}

} // namespace
} // namespace zeb
