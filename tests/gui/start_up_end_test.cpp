// A start-up that ends: without a mouse, or with layout files missing from the skin, the user is told
// once, the close routine runs, and nothing of the start-up runs after it (no report to the mouse, no
// save, the pointer speed left at 10). Also what a start does first: it sweeps the temporary files of
// saves that a crash cut short. And a language switch whose layout files are missing is refused.

#include "core/app/access_denied_message.h"
#include "core/skin/layout_loader.h"
#include "core/ui/cell_ids.h"
#include "gui/program/main_window_texts.h"
#include "support/driver_fixture.h"

namespace zeb::test {
namespace {

namespace fs = std::filesystem;

class StartUpEndTest : public DriverFixture {
protected:
    // The sample skin as links in a folder of the test, without the `missing` files (below the skin folder).
    void useSkinWithout(const std::vector<const char*>& missing) {
        const fs::path sample = ZEB_SAMPLE_SKINS, skins = dir / "skins";
        fs::create_directory(skins);
        for (const auto& entry : fs::recursive_directory_iterator(sample)) {
            const fs::path copy = skins / fs::relative(entry.path(), sample);
            if (entry.is_directory())
                fs::create_directory(copy);
            else
                fs::create_symlink(entry.path(), copy);
        }
        for (const char* file : missing)
            ASSERT_TRUE(fs::remove(skins / file)) << file;
        state.skinsDir = skins;
    }

    std::string files() const {
        return readBytes(dir / "config.ini") + readBytes(dir / "Macro_EN.dat") + readBytes(dir / "Macro_CN.dat");
    }
};

TEST_F(StartUpEndTest, AStartThatRanTheCloseRoutineStopsThere) {
    struct Case {
        const char* name;
        std::vector<const char*> missing;
        bool mousePresent;
        std::u16string message;
    };
    const Case cases[] = {
        {"no mouse", {}, false, plugInMessage(1)},
        {"main layout missing", {"INI_EN/skin_main_en.ini"}, true, std::u16string(kLayoutFileMissingMessage)},
        {"two layout files missing",
         {"INI_EN/skin_main_en.ini", "INI_EN/skin_advance_en.ini"},
         true,
         std::u16string(kLayoutFileMissingMessage)},
        {"warning layout missing and no mouse",
         {"INI_EN/LBWarning_en.ini"},
         false,
         std::u16string(kLayoutFileMissingMessage)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "skins");
        useSkinWithout(c.missing);
        const std::string before = files();
        const std::size_t earlier = messages.messages().size();
        const std::size_t speedsEarlier = pointer.speedWrites().size();

        EXPECT_FALSE(start(c.mousePresent ? static_cast<platform::HidBus&>(mouse) : noMouse));

        const auto all = messages.messages();
        EXPECT_EQ(std::vector<std::u16string>(all.begin() + static_cast<std::ptrdiff_t>(earlier), all.end()),
                  std::vector<std::u16string>{c.message});
        EXPECT_TRUE(driver->ended());
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(files(), before) << "no Config6 or profile save after the close routine";
        EXPECT_TRUE(reports().empty()) << "no profile sent after the close routine";
        const auto speeds = pointer.speedWrites();
        EXPECT_EQ(std::vector<int>(speeds.begin() + static_cast<std::ptrdiff_t>(speedsEarlier), speeds.end()),
                  std::vector<int>{10})
            << "the close routine's speed stays";
        dialog.reset();
    }
}

// The start sweeps what crashed saves left beside config.ini and the macro files, and nothing else.
TEST_F(StartUpEndTest, AStartSweepsTheLeftoversOfCrashedSaves) {
    const std::vector<std::string> stale = {".config.ini.zeb-tmp-k1LL3d", ".Macro_EN.dat.zeb-tmp-Ab12Cd",
                                            ".Macro_CN.dat.zeb-tmp-zz00ZZ"};
    // The user's own copies, however much their names look like a temporary file's.
    const std::vector<std::string> kept = {".config.ini.bak",      "config.ini.Ab12Cd",       ".settings.ini.Ab12Cd",
                                           ".config.ini.backup",   ".Macro_EN.dat.before",    ".config.ini.Notes1",
                                           ".Macro_CN.dat.zz00ZZ", ".config.ini.zeb-tmp-k1LL"};
    for (const std::string& name : stale)
        writeBytes(dir / name, "[Init]\r\nCurCon");
    for (const std::string& name : kept)
        writeBytes(dir / name, "mine");
    ASSERT_TRUE(startWithMouse());
    for (const std::string& name : stale)
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    for (const std::string& name : kept)
        EXPECT_EQ(readBytes(dir / name), "mine") << name;
}

// Clicking the Chinese cell when the skin has no Chinese layouts: told, and VER_SEL, the language and
// the window stay; a later start is still English. The English cell still works.
TEST_F(StartUpEndTest, ALanguageWithoutItsLayoutFilesIsRefused) {
    useSkinWithout({"INI_CN/skin_color.ini"});
    ASSERT_TRUE(startWithMouse());
    const std::string config = readBytes(dir / "config.ini");
    const QString title = dialog->windowTitle();

    click(mainCell(main_cells::kChineseCell));

    EXPECT_EQ(messages.messages(), std::vector<std::u16string>{std::u16string(kLayoutFileMissingMessage)});
    EXPECT_EQ(readBytes(dir / "config.ini"), config);
    EXPECT_EQ(state.language, 1);
    EXPECT_EQ(dialog->windowTitle(), title);
    EXPECT_FALSE(driver->ended());
    EXPECT_EQ(ini.getString(u"Init", u"VER_SEL", u"", 5, dir / "config.ini"), u"1");

    click(mainCell(main_cells::kEnglishCell));
    EXPECT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(state.language, 1);
    EXPECT_FALSE(driver->ended());
}

} // namespace
} // namespace zeb::test
