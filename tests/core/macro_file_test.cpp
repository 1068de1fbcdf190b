// Macro files: the exact text written, reading back byte for byte, what a damaged or hand-edited file
// gives, the moments the files are read and written (start-up, language switch, import, export), and the
// default macros restored by the factory reset, down to the files on disk.

#include "core/macros/macro_file.h"
#include "core/settings/config_ini.h"
#include "core/ui/cell_ids.h"
#include "support/macro_fixture.h"
#include "tools/macro-gen/default_macros.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace zeb {
namespace {

using test::makeRecord;
using test::readBytes;
using test::writeBytes;

// Narrows each UTF-16 unit to one char; it is used only on digit text and ASCII names, where
// nothing is lost.
std::string ascii(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

// A record with every byte in use, the name's tail after its terminator and events past eventCount too.
MacroRecord busyRecord(std::uint8_t seed) {
    MacroRecord r;
    MacroRecordBytes bytes{};
    // Fills the raw record with seed + 7i, cut to 8 bits: with seed 3, byte 1 is 10 and byte 37 is
    // 262, stored as 6.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    r = decodeMacroRecord(bytes);
    // Clearing the whole name first leaves index 2, after Zz, at 0, so the q at index 5 is a
    // hidden tail that the round trip must keep.
    r.name = {};
    setMacroName(r, u"Zz");
    r.name[5] = u'q';
    // With 3 events in use, the filler events from index 3 on are bytes that only a byte-exact
    // write and read will keep.
    r.eventCount = 3;
    return r;
}

class MacroFileTest : public test::MacroFixture {
protected:
    std::filesystem::path file = dir / "macros.dat";
};

TEST(MacroNumberTest, ThreeDigitsAlways) {
    const std::pair<int, const char*> cases[] = {{0, "000"},  {7, "007"},  {9, "009"},   {10, "010"},
                                                 {42, "042"}, {99, "099"}, {100, "100"}, {255, "255"}};
    // Every value from 0 to 255 comes out as exactly three digits, padded with zeros.
    for (const auto& [value, text] : cases)
        EXPECT_EQ(ascii(formatMacroNumber(static_cast<std::uint8_t>(value))), text);
}

TEST_F(MacroFileTest, WrittenTextIsExactAndReadsBackByteForByte) {
    MacroRecord ab = makeRecord(u"AB", {{65, Down, 120}, {65, Up, 30}}, 1, 300);
    ab.delayAfter[254] = 0xAB00;
    setMacros({ab, busyRecord(3)});
    ASSERT_TRUE(m.files.writeMacroFile(file));

    const std::string text = readBytes(file);
    const std::string value0 = ascii(encodeMacroValue(ab));
    // Each key line ends in CRLF, the last one included, and the count is written before the
    // records.
    EXPECT_EQ(text,
              "[Macros]\r\nmacroNum=2\r\n0=" + value0 + "\r\n1=" + ascii(encodeMacroValue(busyRecord(3))) + "\r\n");
    // 3192 characters are 1064 bytes at three digits each.
    EXPECT_EQ(value0.size(), 3192u);
    // The name AB takes two bytes per character, low byte first: 065 000 066 000, then zeros.
    EXPECT_EQ(value0.substr(0, 18), "065000066000000000");
    // Character 120 is byte 40, since each byte takes three characters.
    EXPECT_EQ(value0.substr(120, 12), "001044001002"); // repeat on, 300 = 44 + 1 * 256, 2 events
    // 0xAB is 171, and it sits in the last byte, characters 3189 to 3191.
    EXPECT_EQ(value0.substr(3189), "171");             // the high byte of delayAfter[254]

    MacroSet before;
    before.slots[0] = slot(0);
    before.slots[1] = slot(1);
    // Slots and count are cleared before reading, so nothing left in memory can make the
    // comparison pass.
    m.macros.slots = {};
    m.macros.macroCount = 0;
    m.files.readMacroFile(file);
    EXPECT_EQ(m.macros.macroCount, 2);
    // After a read the current macro is the last one read, index 1 of 2.
    EXPECT_EQ(m.macros.currentMacro, 1);
    // Comparing encoded bytes rather than fields also covers the hidden name tail and the events
    // past eventCount.
    EXPECT_EQ(encodeMacroRecord(slot(0)), encodeMacroRecord(before.slots[0]));
    EXPECT_EQ(encodeMacroRecord(slot(1)), encodeMacroRecord(before.slots[1]));
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(MacroFileTest, KeysOfAnEarlierLargerSetStayAndAreNotRead) {
    writeBytes(file, "[Other]\r\nx=1\r\n");
    setMacros({busyRecord(1), busyRecord(2), busyRecord(3), busyRecord(4), busyRecord(5)});
    // The first write, of five macros, leaves keys 0 to 4. The second, of three, rewrites keys 0
    // to 2 and macroNum, and keys 3 and 4 stay.
    m.files.writeMacroFile(file);
    setMacros({makeRecord(u"a", {}), makeRecord(u"b", {}), makeRecord(u"c", {})});
    m.files.writeMacroFile(file);

    EXPECT_EQ(ini.getString(u"Macros", u"3", u"", 4000, file), encodeMacroValue(busyRecord(4)));
    EXPECT_EQ(ini.getString(u"Macros", u"4", u"", 4000, file), encodeMacroValue(busyRecord(5)));
    EXPECT_EQ(ini.getString(u"Other", u"x", u"", 10, file), u"1");
    // Slot 3 is set after writing so that the read can show whether it is touched.
    m.macros.slots[3] = makeRecord(u"kept", {});
    m.files.readMacroFile(file);
    EXPECT_EQ(m.macros.macroCount, 3);
    EXPECT_EQ(m.macros.nameOf(2), u"c");
    EXPECT_EQ(m.macros.nameOf(3), u"kept"); // slots past the count keep their contents
}

TEST_F(MacroFileTest, MissingFileIsReportedAndGivesNoMacros) {
    setMacros({makeRecord(u"old", {{65, Down, 1}})});
    m.files.readMacroFile(dir / "absent.dat");
    // A missing file is reported once and sets count and current to 0, yet it leaves the slot
    // contents, as old in slot 0 shows.
    EXPECT_EQ(messages.messages(), std::vector<std::u16string>{u"找不到配置文件"});
    EXPECT_EQ(m.macros.macroCount, 0);
    EXPECT_EQ(m.macros.currentMacro, 0);
    EXPECT_EQ(m.macros.nameOf(0), u"old");
    // A directory with a .dat name fails the same way and adds a second message.
    std::filesystem::create_directory(dir / "folder.dat");
    m.files.readMacroFile(dir / "folder.dat");
    EXPECT_EQ(messages.messages().size(), 2u);
}

TEST_F(MacroFileTest, DeclaredCountIsBoundToTheSlots) {
    const std::u16string one = encodeMacroValue(makeRecord(u"m", {{65, Down, 5}}));
    std::string keys;
    // Fifteen valid keys are written in each case, so the limit of 12 comes from clamping, not
    // from missing keys.
    for (int i = 0; i < 15; ++i)
        keys += std::to_string(i) + "=" + ascii(one) + "\r\n";
    struct Case {
        const char* macroNum; // nullptr: no such key
        int count;
        int current;
    };
    // The leading number is taken, after spaces and up to the first non-digit: 3 from " 3", 7 from
    // "7x". Absent, empty, negative or wordy counts give 0, anything above 12 gives 12, and
    // current is the count less one, or 0.
    const Case cases[] = {
        {nullptr, 0, 0}, {"", 0, 0},     {"0", 0, 0},    {"1", 1, 0},     {" 3", 3, 2}, {"7x", 7, 6},
        {"12", 12, 11},  {"13", 12, 11}, {"99", 12, 11}, {"123", 12, 11}, {"-5", 0, 0}, {"ab", 0, 0},
    };
    for (const Case& c : cases) {
        writeBytes(file, std::string("[Macros]\r\n") +
                             (c.macroNum ? "macroNum=" + std::string(c.macroNum) + "\r\n" : "") + keys);
        m.files.readMacroFile(file);
        EXPECT_EQ(m.macros.macroCount, c.count) << (c.macroNum ? c.macroNum : "(absent)");
        EXPECT_EQ(m.macros.currentMacro, c.current) << (c.macroNum ? c.macroNum : "(absent)");
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(MacroFileTest, DamagedValuesReadDigitByDigit) {
    // Key "1" is missing, key "0" is short and has non-digits: each group of three characters is read on
    // its own, keeps its low 8 bits, and everything past the end is 0.
    m.macros.slots[1] = busyRecord(9);
    // The groups are 065, 999, " 7x", -01, abc and 003. 999 keeps 999 & 0xFF = 231, -01 is -1
    // whose low 8 bits are 255, abc gives 0, and " 7x" gives 7.
    writeBytes(file, "[Macros]\r\nmacroNum=2\r\n0=065999 7x-01abc003\r\n");
    m.files.readMacroFile(file);
    const MacroRecordBytes bytes = encodeMacroRecord(slot(0));
    EXPECT_EQ((std::array<int, 6>{bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5]}),
              (std::array<int, 6>{65, 999 & 0xFF, 7, 0xFF, 0, 3}));
    EXPECT_TRUE(std::all_of(bytes.begin() + 6, bytes.end(), [](std::uint8_t b) { return b == 0; }));
    // Slot 1 held busyRecord(9) before the read; a missing key overwrites the slot with zeros
    // rather than keeping it.
    EXPECT_EQ(encodeMacroRecord(slot(1)), MacroRecordBytes{}); // all zero: empty name, no events
}

TEST_F(MacroFileTest, StartUpAndLanguageSwitchReadTheUserFileOfTheLanguage) {
    setMacros({makeRecord(u"en", {{65, Down, 1}, {65, Up, 1}, {66, Down, 1}})});
    m.files.writeMacroFile(dir / "Macro_EN.dat");
    setMacros({makeRecord(u"cn1", {}), makeRecord(u"cn2", {{67, Down, 1}})});
    m.files.writeMacroFile(dir / "Macro_CN.dat");

    // With the starting language, the user file picked is Macro_EN.dat.
    m.panel.loadUserMacros();
    EXPECT_EQ(m.files.userMacroPath(), dir / "Macro_EN.dat");
    // en holds 3 events, giving 2 × 3 − 1 = 5 rows, numbered 0 to 4.
    EXPECT_EQ(m.macros.nameOf(0), u"en");
    EXPECT_EQ(m.view.selectedRow, 4); // the last row of the current macro

    // Language 0 picks Macro_CN.dat. On the main page the macros are read, but the list view and
    // the window are left alone.
    state.language = 0;
    m.panel.onLanguageSwitched(); // on the main page: nothing to refresh
    EXPECT_EQ(m.files.userMacroPath(), dir / "Macro_CN.dat");
    EXPECT_EQ(m.macros.macroCount, 2);
    EXPECT_TRUE(m.view.macroList.rows.empty());
    EXPECT_EQ(window.invalidations, 0);

    // On the advanced page, switching back to language 1 reads the English file and redraws the
    // list.
    state.currentPage = SkinPage::Advanced;
    state.language = 1;
    m.panel.onLanguageSwitched();
    EXPECT_EQ(m.view.macroList.rows, std::vector<std::u16string>{u"en"});
    EXPECT_GT(window.invalidations, 0);
    EXPECT_TRUE(messages.messages().empty());

    // With the file gone, the load reports it and the selected row falls to 0.
    std::filesystem::remove(dir / "Macro_EN.dat");
    m.panel.loadUserMacros();
    EXPECT_EQ(messages.messages(), std::vector<std::u16string>{u"找不到配置文件"});
    EXPECT_EQ(m.view.selectedRow, 0);
}

TEST_F(MacroFileTest, ImportReplacesAndShowsExportWrites) {
    setMacros({makeRecord(u"one", {}), makeRecord(u"two", {})});
    // The import and export cells only return which dialog to open; exportMacros and importMacros
    // do the file work.
    EXPECT_EQ(m.panel.onAdvancedCell(advanced_cells::kImportCell), MacroDialog::Import);
    EXPECT_EQ(m.panel.onAdvancedCell(advanced_cells::kExportCell), MacroDialog::Export);
    ASSERT_TRUE(m.panel.exportMacros(file));
    setMacros({makeRecord(u"other", {})});
    m.files.setUserMacroPath(dir / "Macro_EN.dat");
    // Import replaces the macros in memory and selects the last one, two, as a read does.
    m.panel.importMacros(file);
    EXPECT_EQ(m.view.macroList.rows, (std::vector<std::u16string>{u"one", u"two"}));
    EXPECT_EQ(m.view.macroList.selected, 1);
    EXPECT_EQ(m.view.nameText, u"two");
    EXPECT_GT(window.invalidations, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "Macro_EN.dat")); // import does not save
}

TEST_F(MacroFileTest, ImportOfAnOversizedFileSaysUnreadableAndKeepsNothingOfIt) {
    // A real macro file made huge by padding: refused whole as an unreadable file; the macros stay.
    setMacros({makeRecord(u"one", {{65, Down, 1}})});
    ASSERT_TRUE(m.panel.exportMacros(file));
    // One byte past the profile size limit is enough for a valid file to be refused as unopenable.
    std::filesystem::resize_file(file, static_cast<std::uintmax_t>(platform::kMaxProfileFileBytes) + 1);
    setMacros({makeRecord(u"other", {})});
    EXPECT_EQ(m.panel.importMacros(file).problem, MacroFileProblem::CannotOpen);
    EXPECT_EQ(m.macros.macroCount, 1);
    EXPECT_EQ(m.macros.nameOf(0), u"other");
}

// The factory reset restores the default macros of the language after the profiles and before the full
// settings write, and saves them into the user macro file.
TEST_F(MacroFileTest, FactoryResetRestoresTheDefaultMacrosOnDisk) {
    // English runs on the advanced page and Chinese on the main page, so both refresh paths of the
    // reset are covered.
    for (const Language language : {Language{1}, Language{0}}) {
        const bool en = isEnglish(language);
        state.language = language;
        state.currentPage = en ? SkinPage::Advanced : SkinPage::Main;
        state.currentProfile = 1;
        const auto defaults = defaultMacroPathFor(state.skinsDir, language);
        std::filesystem::create_directories(defaults.parent_path());
        // The shipped defMacro.dat of the language is copied into place as the default file.
        std::filesystem::copy_file(
            std::filesystem::path(ZEB_RESOURCES_DIR) / "skins" / (en ? "INI_EN" : "INI_CN") / "defMacro.dat", defaults);
        const auto user = userMacroPathFor(dir.path(), language);
        setMacros({makeRecord(u"mine", {{65, Down, 1}})});
        // The user file first holds a different set, mine, so the check below shows that it was
        // replaced.
        m.files.writeMacroFile(user);
        window.invalidations = 0;

        ConfigIni config(ini, state);
        std::vector<std::string> steps;
        // FactoryReset takes two callbacks; recording their names proves that the macro restore
        // runs before the settings write.
        config.FactoryReset({[&] {
                                 steps.push_back("macros");
                                 m.panel.restoreDefaultMacros();
                             },
                             [&] { steps.push_back("write"); }});
        EXPECT_EQ(steps, (std::vector<std::string>{"macros", "write"}));
        EXPECT_TRUE(std::filesystem::exists(state.configPath));

        MacroSet expected;
        // The generator's own set is the expected result, both its count and every slot.
        tools::fillDefaultMacros(expected, language);
        EXPECT_EQ(m.macros.macroCount, expected.macroCount);
        EXPECT_EQ(m.macros.slots, expected.slots);
        EXPECT_EQ(readBytes(user), readBytes(defaults)); // the old user macros are gone from the file
        // Only English, on the advanced page, refreshes the macro list and redraws.
        if (en) {
            EXPECT_EQ(m.view.macroList.rowCount(), expected.macroCount);
            EXPECT_GT(window.invalidations, 0);
        } else {
            EXPECT_EQ(window.invalidations, 0);
        }
    }
    EXPECT_TRUE(messages.messages().empty());
}

// A macro value as the other platform's tool writes it: "%03d" of every byte, written here without the
// program's own encoder.
std::string toolValue(const MacroRecordBytes& bytes) {
    std::string value;
    char number[8];
    for (const std::uint8_t b : bytes) {
        // Each byte from 0 to 255 prints as exactly three digits, so the 8-char buffer holds it
        // with its terminator, and a whole record gives 3192 characters.
        std::snprintf(number, sizeof number, "%03d", b);
        value += number;
    }
    return value;
}

// Each way a file can fail the check: the import is refused with that problem, and the macros, the list and
// the current macro stay as they were.
TEST_F(MacroFileTest, ImportOfADamagedOrForeignFileIsRefusedAndTheMacrosStay) {
    const std::string good = toolValue(encodeMacroRecord(busyRecord(4)));
    const std::string head = "[Macros]\r\nmacroNum=2\r\n0=" + good + "\r\n1=";
    struct Case {
        std::string name;
        std::string text; // empty: no file
        MacroFileCheck expected;
    };
    using P = MacroFileProblem;
    // letter puts an x at character 100, the middle digit of byte 33; big turns byte 100 into 999,
    // above 255.
    std::string letter = good, big = good;
    letter[100] = 'x';
    big.replace(300, 3, "999");
    // The expected check holds the problem, the count as written, the 0-based index of the bad
    // macro or -1, and the length found. A count of 13 is refused here, while readMacroFile holds
    // it at 12. An empty key and a count above the keys both give MissingMacro.
    const std::vector<Case> cases{
        {"no file", "", {P::CannotOpen, u"", -1, 0}},
        {"a config.ini", readBytes(ZEB_SAMPLE_CONFIG), {P::NotAMacroFile, u"", -1, 0}},
        {"no count", "[Macros]\r\n0=" + good + "\r\n", {P::NotAMacroFile, u"", -1, 0}},
        {"count in another section", "[Other]\r\nmacroNum=1\r\n0=" + good + "\r\n", {P::NotAMacroFile, u"", -1, 0}},
        {"count not a number", "[Macros]\r\nmacroNum=two\r\n", {P::BadCount, u"two", -1, 0}},
        {"count 13", "[Macros]\r\nmacroNum=13\r\n", {P::BadCount, u"13", -1, 0}},
        {"count -1", "[Macros]\r\nmacroNum=-1\r\n", {P::BadCount, u"-1", -1, 0}},
        {"a declared macro empty",
         "[Macros]\r\nmacroNum=3\r\n0=" + good + "\r\n1=" + good + "\r\n2=\r\n",
         {P::MissingMacro, u"3", 2, 0}},
        {"count above the keys",
         "[Macros]\r\nmacroNum=3\r\n0=" + good + "\r\n1=" + good + "\r\n",
         {P::MissingMacro, u"3", 2, 0}},
        {"short value", head + good.substr(0, 3189) + "\r\n", {P::WrongLength, u"2", 1, 3189}},
        {"long value", head + good + "000\r\n", {P::WrongLength, u"2", 1, 3193}},
        {"a letter", head + letter + "\r\n", {P::NotDigits, u"2", 1, 0}},
        {"a number above 255", head + big + "\r\n", {P::ByteOutOfRange, u"2", 1, 0}},
    };

    setMacros({makeRecord(u"one", {{65, Down, 5}}), makeRecord(u"two", {})});
    enterPanel(0);
    // The slots are copied once, so each case can prove that a refused import changed nothing.
    const auto slots = m.macros.slots;
    for (const Case& c : cases) {
        std::filesystem::remove(file);
        if (!c.text.empty())
            writeBytes(file, c.text);
        // checkMacroFile and importMacros give the same result for every case.
        EXPECT_EQ(checkMacroFile(ini, file), c.expected) << c.name;
        EXPECT_EQ(m.panel.importMacros(file), c.expected) << c.name;
        EXPECT_EQ(m.macros.macroCount, 2) << c.name;
        EXPECT_EQ(m.macros.currentMacro, 0) << c.name;
        EXPECT_EQ(m.macros.slots, slots) << c.name;
        EXPECT_EQ(m.view.macroList.rows, (std::vector<std::u16string>{u"one", u"two"})) << c.name;
        EXPECT_EQ(m.view.macroList.selected, 0) << c.name;
    }
    EXPECT_TRUE(messages.messages().empty()) << "the caller words the refusal";
}

// A complete file of the other platform's tool: ASCII with CRLF, keys left past macroNum from an earlier set
// and another section. It loads byte for byte.
TEST_F(MacroFileTest, AFileOfTheOtherToolLoadsExactly) {
    const MacroRecordBytes first = encodeMacroRecord(makeRecord(u"AB", {{65, Down, 120}, {65, Up, 30}}, 1, 300));
    const MacroRecordBytes second = encodeMacroRecord(busyRecord(11));
    // Key 2, past macroNum=2, and the [Notes] section sit in the file as well, but only keys 0 and
    // 1 are read.
    writeBytes(file, "[Macros]\r\nmacroNum=2\r\n0=" + toolValue(first) + "\r\n1=" + toolValue(second) +
                         "\r\n2=" + toolValue(encodeMacroRecord(busyRecord(1))) + "\r\n[Notes]\r\nby=hand\r\n");
    setMacros({makeRecord(u"mine", {})});
    enterPanel();
    // A default MacroFileCheck means no problem was found.
    ASSERT_EQ(m.panel.importMacros(file), MacroFileCheck{});
    EXPECT_EQ(m.macros.macroCount, 2);
    EXPECT_EQ(encodeMacroRecord(slot(0)), first);
    EXPECT_EQ(encodeMacroRecord(slot(1)), second);
    // The second row shows busyRecord(11)'s name as macroName reads it.
    EXPECT_EQ(m.view.macroList.rows, (std::vector<std::u16string>{u"AB", macroName(busyRecord(11))}));

    // The shipped files of both languages pass as well.
    const std::filesystem::path resources = ZEB_RESOURCES_DIR;
    for (const Language language : {Language{1}, Language{0}}) {
        EXPECT_TRUE(checkMacroFile(ini, userMacroPathFor(resources, language)).ok());
        EXPECT_TRUE(checkMacroFile(ini, defaultMacroPathFor(resources / "skins", language)).ok());
    }
}

// Default macros that cannot be used leave the user's macros alone, in memory and in the user macro file.
TEST_F(MacroFileTest, FactoryResetWithoutUsableDefaultsKeepsTheUserMacroFile) {
    struct Case {
        std::string name;
        std::string defaults; // empty: no default file
        std::u16string message;
    };
    const std::vector<Case> cases{
        {"missing", "", u"找不到配置文件"},
        {"damaged", "[Macros]\r\nmacroNum=4\r\n0=001\r\n",
         u"The default macros \"defMacro.dat\" cannot be used: macro 1 is damaged (3 characters instead of "
         u"3192). Your macros are unchanged."},
    };
    state.currentPage = SkinPage::Advanced;
    const auto user = userMacroPathFor(dir.path(), 1);
    const auto defaults = defaultMacroPathFor(state.skinsDir, 1);
    std::filesystem::create_directories(defaults.parent_path());
    setMacros({makeRecord(u"mine", {{65, Down, 1}, {65, Up, 30}}), makeRecord(u"also", {})});
    ASSERT_TRUE(m.files.writeMacroFile(user));
    m.files.setUserMacroPath(user);
    const std::string userBytes = readBytes(user);
    const auto slots = m.macros.slots;
    enterPanel(0);

    for (const Case& c : cases) {
        std::filesystem::remove(defaults);
        if (!c.defaults.empty())
            writeBytes(defaults, c.defaults);
        // Messages pile up over the cases, so each case counts from the messages shown before it.
        const auto shown = messages.messages().size();
        ConfigIni config(ini, state);
        bool restored = true;
        // The second callback, the settings write, is empty here; the test looks only at what the
        // restore did.
        config.FactoryReset({[&] { restored = m.panel.restoreDefaultMacros(); }, {}});
        EXPECT_FALSE(restored) << c.name;
        ASSERT_EQ(messages.messages().size(), shown + 1) << c.name;
        EXPECT_EQ(messages.messages().back(), c.message) << c.name;
        EXPECT_EQ(readBytes(user), userBytes) << c.name;
        EXPECT_EQ(m.macros.macroCount, 2) << c.name;
        EXPECT_EQ(m.macros.slots, slots) << c.name;
        EXPECT_EQ(m.view.macroList.rows, (std::vector<std::u16string>{u"mine", u"also"})) << c.name;

        // And the macro panel's Apply afterwards saves the user's macros, not an empty set.
        m.panel.onAdvancedCell(advanced_cells::kApplyCell);
        // The file still holds the user's bytes, so Apply wrote the same two macros.
        EXPECT_EQ(readBytes(user), userBytes) << c.name;
    }
}

TEST(MacroFileMessageTest, EveryProblemIsWordedInBothLanguagesAndTheRefusalNamesTheFile) {
    using P = MacroFileProblem;
    // The two WrongLength checks differ only in the length, 30 and 3193, so the length must show
    // in the text for all eight texts to be distinct.
    const std::vector<MacroFileCheck> checks{
        {P::CannotOpen, u"", -1, 0},   {P::NotAMacroFile, u"", -1, 0},  {P::BadCount, u"13", -1, 0},
        {P::MissingMacro, u"3", 2, 0}, {P::WrongLength, u"2", 1, 30},   {P::WrongLength, u"2", 1, 3193},
        {P::NotDigits, u"2", 1, 0},    {P::ByteOutOfRange, u"2", 0, 0},
    };
    std::set<std::u16string> english, chinese;
    for (const MacroFileCheck& c : checks) {
        english.insert(macroFileProblemText(c, 1));
        chinese.insert(macroFileProblemText(c, 0));
    }
    EXPECT_EQ(english.size(), checks.size());
    EXPECT_EQ(chinese.size(), checks.size());
    EXPECT_EQ(english.count(u""), 0u);
    EXPECT_TRUE(english.count(u"it declares 3 macros but macro 3 is missing"));
    EXPECT_TRUE(chinese.count(u"它声明了 3 个宏，但缺少第 3 个宏"));

    const auto file = std::filesystem::path("/tmp/x/friend.dat");
    // The refusal names the file by its name alone, friend.dat, without its folder.
    EXPECT_EQ(macroImportRefusedText(checks[1], 1, file),
              u"Cannot import \"friend.dat\": it is not a macro file (it has no macroNum in a [Macros] section). "
              u"The macros are unchanged.");
    EXPECT_EQ(macroImportRefusedText(checks[1], 0, file),
              u"无法导入“friend.dat”：它不是宏文件（[Macros] 节中没有 macroNum）。宏未改变。");
}

// The shipped files are what the generator writes; their macros release every key they press.
TEST_F(MacroFileTest, ShippedMacroFilesMatchTheirSource) {
    const std::filesystem::path resources = ZEB_RESOURCES_DIR;
    for (const Language language : {Language{1}, Language{0}}) {
        MacroSet set;
        tools::fillDefaultMacros(set, language);
        MacroFiles files(ini, messages, set);
        const auto written = dir / "written.dat";
        std::filesystem::remove(written);
        // The generator's set, as the program writes it, must match both the default file and the
        // user file shipped for the language.
        files.writeMacroFile(written);
        EXPECT_EQ(readBytes(defaultMacroPathFor(resources / "skins", language)), readBytes(written));
        EXPECT_EQ(readBytes(userMacroPathFor(resources, language)), readBytes(written));

        for (int i = 0; i < set.macroCount; ++i) {
            const MacroRecord& r = set.slots[static_cast<std::size_t>(i)];
            const std::u16string name = macroName(r);
            // Names are plain ASCII exactly when the language is English.
            const bool asciiName = std::all_of(name.begin(), name.end(), [](char16_t c) { return c < 128; });
            EXPECT_EQ(asciiName, isEnglish(language)) << ascii(name);
            std::array<int, 256> held{};
            for (int k = 0; k < r.eventCount; ++k) {
                const MacroEvent e = r.event(k);
                // Each key's tally rises on Down and falls on Up. It may never go below 0, and it
                // must end at 0 for every key.
                held[e.key] += e.kind == Down ? 1 : -1;
                EXPECT_GE(held[e.key], 0) << i << " " << k;
            }
            EXPECT_TRUE(std::all_of(held.begin(), held.end(), [](int n) { return n == 0; })) << i;
        }
    }
}

} // namespace
} // namespace zeb
