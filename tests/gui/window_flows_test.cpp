// Flows a user takes through the driver's window on the virtual mouse, with config.ini, the macro files
// and the reports the mouse received checked afterwards: Cancel after choosing another profile, a profile
// import of a file that is not an export, and a language switch while a recording runs.

#include "core/macros/macro_file.h"
#include "core/macros/macro_panel.h"
#include "core/ui/cell_ids.h"
#include "support/driver_fixture.h"
#include "support/macro_records.h"

#include <QListWidget>
#include <QTest>

#include <algorithm>

namespace zeb::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

class WindowFlowTest : public DriverFixture {
protected:
    void click(const LayoutCell& cell) {
        const QPoint at(cell.x + cell.width / 2, cell.y + cell.height / 2);
        QTest::mouseMove(dialog.get(), at);
        QTest::mousePress(dialog.get(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(dialog.get(), Qt::LeftButton, Qt::NoModifier, at);
    }
    const LayoutCell& mainCell(int i) const { return driver->layout().mainCells[static_cast<std::size_t>(i)]; }
    const LayoutCell& advancedCell(int i) const { return driver->layout().advancedCells[static_cast<std::size_t>(i)]; }
    // The reports of one Apply, from a cleared record.
    std::vector<Bytes> apply() {
        mouse.clearFeatureReports();
        click(mainCell(main_cells::kApplySettingsCell));
        return reports();
    }
    // The device code the mouse was given for device button `id` (command 0x10), or -1.
    static int assignedCode(const std::vector<Bytes>& sent, std::uint8_t id) {
        const auto it =
            std::find_if(sent.begin(), sent.end(), [id](const Bytes& r) { return r[1] == 0x10 && r[2] == id; });
        return it == sent.end() ? -1 : (*it)[3];
    }
    std::vector<MacroRecordBytes> macrosInMemory() { return recordsOf(driver->macros().macros); }
    std::vector<MacroRecordBytes> macrosIn(const std::filesystem::path& file) { return recordsInFile(ini, file); }
};

// Applied profile 2, chose profile 3, Cancel, back, Apply: config.ini and the mouse get profile 2 exactly as
// the first Apply gave them, and profile 3 is untouched.
TEST_F(WindowFlowTest, CancelAfterChoosingAnotherProfileAndApplyAgainChangeNothing) {
    ASSERT_TRUE(startWithMouse());
    click(mainCell(main_cells::profileCell(2)));
    const std::vector<Bytes> first = apply();
    const std::string config = test::readBytes(dir / "config.ini");
    const ProfileValues profile2 = state.settings.values();

    click(mainCell(main_cells::profileCell(3)));
    ASSERT_NE(state.settings.values(), profile2) << "the sample's profiles 2 and 3 differ";
    click(mainCell(main_cells::kRevertAndHideCell)); // Cancel: back to what the mouse holds, window hidden
    EXPECT_EQ(state.currentProfile.load(), 2);
    EXPECT_EQ(state.settings.values(), profile2);
    EXPECT_EQ(test::readBytes(dir / "config.ini"), config);

    dialog->restoreFromOtherStart();
    EXPECT_EQ(apply(), first);
    EXPECT_EQ(test::readBytes(dir / "config.ini"), config);
}

// Switch language, import a config.ini by mistake, Apply: the import is refused in that language and the
// mouse keeps its left click.
TEST_F(WindowFlowTest, ProfileImportOfAConfigIniIsRefusedAndApplyStillGivesTheLeftClick) {
    const struct {
        Language language;
        std::u16string message;
    } cases[] = {
        {1, u"Cannot import \"copy.ini\": it is not a profile export (it has no [Config7] section). The settings "
            u"are unchanged."},
        {0, u"无法导入“copy.ini”：它不是导出的配置文件（没有 [Config7] 节）。设置未改变。"},
    };
    setLanguage(1);
    ASSERT_TRUE(startWithMouse());
    std::filesystem::copy_file(dir / "config.ini", dir / "copy.ini");
    chosenFile = dir / "copy.ini";
    for (const auto& c : cases) {
        click(mainCell(c.language == 0 ? main_cells::kChineseCell : main_cells::kEnglishCell));
        const ProfileValues before = state.settings.values();
        const std::string config = test::readBytes(dir / "config.ini");

        click(mainCell(main_cells::kImportProfileCell));
        ASSERT_FALSE(messages.messages().empty());
        EXPECT_EQ(messages.messages().back(), c.message);
        EXPECT_EQ(state.settings.values(), before);
        EXPECT_EQ(test::readBytes(dir / "config.ini"), config);

        const std::vector<Bytes> sent = apply();
        EXPECT_EQ(assignedCode(sent, DeviceButtonId[1]), 1) << "button 1 keeps the left click";
    }
    EXPECT_EQ(messages.messages().size(), 2u);
}

// A language switch replaces the macros by the other language's file: the recording ends first, and no key
// typed before or after it reaches the other language's macros or either file.
TEST_F(WindowFlowTest, ALanguageSwitchEndsARecordingAndNoKeyReachesTheOtherLanguagesMacros) {
    ASSERT_TRUE(startWithMouse());
    const std::string english = test::readBytes(dir / "Macro_EN.dat");
    const std::string chinese = test::readBytes(dir / "Macro_CN.dat");
    click(mainCell(main_cells::kAdvancedTab));
    QListWidget& list = *dialog->macroControls().macroList();
    ASSERT_GT(list.count(), 1);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, list.visualItemRect(list.item(0)).center());
    click(advancedCell(advanced_cells::kRecordCell));
    ASSERT_TRUE(driver->macros().recorderState.recording);
    dialog->recordKey({kKeyDownMessage, 65});
    dialog->recordKey({kKeyUpMessage, 65});
    dialog->recordKey({kKeyDownMessage, 66});

    click(mainCell(main_cells::kChineseCell));
    EXPECT_FALSE(driver->macros().recorderState.recording);
    EXPECT_EQ(keyCapture.stops, 1);
    EXPECT_FALSE(keyCapture.capturing);
    EXPECT_EQ(macrosInMemory(), macrosIn(dir / "Macro_CN.dat"));
    dialog->recordKey({kKeyUpMessage, 66});
    dialog->recordKey({kKeyDownMessage, 67});
    EXPECT_EQ(macrosInMemory(), macrosIn(dir / "Macro_CN.dat"));

    click(mainCell(main_cells::kEnglishCell)); // and back: the English file as it was, nothing of the recording saved
    EXPECT_EQ(macrosInMemory(), macrosIn(dir / "Macro_EN.dat"));
    EXPECT_EQ(test::readBytes(dir / "Macro_EN.dat"), english);
    EXPECT_EQ(test::readBytes(dir / "Macro_CN.dat"), chinese);
    EXPECT_TRUE(messages.messages().empty());
}

} // namespace
} // namespace zeb::test
