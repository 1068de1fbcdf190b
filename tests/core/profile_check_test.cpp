// The checks a profile from outside the window must pass: each way a file can fail, what every export of
// the window and the shipped config.ini pass, the codes a button may hold, and the words of the refusal.

#include "core/macros/macro_model.h"
#include "core/settings/config_ini.h"
#include "core/settings/profile_check.h"
#include "core/ui/cell_ids.h"
#include "core/ui/function_choice.h"
#include "platform/api/private_profile.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace zeb {
namespace {

using test::readBytes;
using test::writeBytes;

// Fixture: a window state with factory values plus two changes, exported once in the constructor.
// The export's raw text is kept so tests can derive bad files from it one line at a time with
// withLine.
class ProfileCheckTest : public ::testing::Test {
protected:
    ProfileCheckTest() {
        // The state's config path points into the temporary folder, so nothing outside it is
        // touched.
        state.configPath = dir / "config.ini";
        setFactoryValues(state);
        state.settings.buttonFunction[4] = 31; // a host function, as a real profile may hold
        // The export carries 120; the load test later sets 7 and expects 120 back from a file made
        // from this export.
        state.settings.fireTime = 120;
        // The export is written under kExchangeProfileSection, the section every check in these
        // tests reads. exportText is the file's bytes, lines ending in CRLF.
        config.SaveProfile(exported, kExchangeProfileSection);
        exportText = readBytes(exported);
    }

    // The export with one line "KEY=..." replaced by `line` (empty: removed).
    std::string withLine(const std::string& key, const std::string& line) const {
        std::string text = exportText;
        // The key is searched with the CRLF before it and the '=' after it, so "K1" cannot match
        // inside another key or a value. It also means the section header line is never matched.
        const std::size_t at = text.find("\r\n" + key + "=");
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void.
        EXPECT_NE(at, std::string::npos) << key;
        const std::size_t end = text.find("\r\n", at + 2);
        // Suppose at is the CR before "K3=3\r\nK4". Then at + 2 is the 'K' and end is the CR after
        // "3", so the span end + 2 - (at + 2) covers "K3=3\r\n". An empty line removes it;
        // otherwise the line plus CRLF takes its place.
        text.replace(at + 2, end + 2 - (at + 2), line.empty() ? "" : line + "\r\n");
        return text;
    }

    // Members are built in declaration order. exported needs dir, and config is built from ini and
    // state, so this order must be kept.
    test::TempDir dir;
    platform::PrivateProfile ini;
    AppState state;
    ConfigIni config{ini, state};
    std::filesystem::path exported = dir / "exported.ini";
    std::string exportText;
};

// Each case goes through both checkProfileExport and readCheckedProfile, and both must report the
// same first problem.
TEST_F(ProfileCheckTest, AFileThatIsNotACompleteSoundExportIsRefusedWithItsFirstProblem) {
    struct Case {
        std::string name;
        std::string text; // empty: no file at all
        ProfileCheck expected;
    };
    using P = ProfileProblem;
    // An expected check holds the problem, the key, and the text exactly as the file has it (for
    // example "12x", "3000"). For an unopenable or foreign file, the key and text are empty.
    const std::vector<Case> cases{
        {"no file", "", {P::CannotOpen, u"", u""}},
        {"a config.ini", readBytes(ZEB_SAMPLE_CONFIG), {P::NotAnExport, u"", u""}},
        {"an empty Config7", "[Config7]\r\n", {P::NotAnExport, u"", u""}},
        {"another program's file", "[Settings]\r\nK1=1\r\n", {P::NotAnExport, u"", u""}},
        {"a key missing", withLine("K3", ""), {P::MissingValue, u"K3", u""}},
        {"a key empty", withLine("WHEEL_SPEED", "WHEEL_SPEED="), {P::MissingValue, u"WHEEL_SPEED", u""}},
        {"letters", withLine("FIRE_TIME", "FIRE_TIME=abc"), {P::NotANumber, u"FIRE_TIME", u"abc"}},
        // wtoi would read 12, and the program's 4-character read 300 of 3000: judged whole here.
        {"digits then text", withLine("FIRE_TIME", "FIRE_TIME=12x"), {P::NotANumber, u"FIRE_TIME", u"12x"}},
        {"too long", withLine("FIRE_TIME", "FIRE_TIME=3000"), {P::OutOfRange, u"FIRE_TIME", u"3000"}},
        {"huge",
         withLine("FIRE_TIME", "FIRE_TIME=99999999999999999999"),
         {P::OutOfRange, u"FIRE_TIME", u"99999999999999999999"}},
        {"negative", withLine("DPI_SPEED", "DPI_SPEED=-1"), {P::OutOfRange, u"DPI_SPEED", u"-1"}},
        // 259 keeps 3 in its low 8 bits: a light mode that would pass unseen.
        {"a byte above 255", withLine("LED_STATUS", "LED_STATUS=259"), {P::OutOfRange, u"LED_STATUS", u"259"}},
        {"level 5", withLine("DPI_LEVEL", "DPI_LEVEL=4"), {P::OutOfRange, u"DPI_LEVEL", u"4"}},
        {"step 5", withLine("DPI_SET2", "DPI_SET2=5"), {P::OutOfRange, u"DPI_SET2", u"5"}},
        {"enable 2", withLine("DPI_SET_EN1", "DPI_SET_EN1=2"), {P::OutOfRange, u"DPI_SET_EN1", u"2"}},
        {"wheel 2", withLine("WHEEL_STATUS", "WHEEL_STATUS=2"), {P::OutOfRange, u"WHEEL_STATUS", u"2"}},
        {"button code 7", withLine("K2", "K2=7"), {P::OutOfRange, u"K2", u"7"}},
        {"button code 20", withLine("K2", "K2=20"), {P::OutOfRange, u"K2", u"20"}},
        {"button code 27", withLine("K2", "K2=27"), {P::OutOfRange, u"K2", u"27"}},
        {"button code 53", withLine("K7", "K7=53"), {P::OutOfRange, u"K7", u"53"}},
        {"button code -1", withLine("K7", "K7=-1"), {P::OutOfRange, u"K7", u"-1"}},
        {"no left click", withLine("K1", "K1=2"), {P::NoLeftClick, u"", u""}},
        {"no left click, the others without a function", withLine("K1", "K1=0"), {P::NoLeftClick, u"", u""}},
    };
    // The same path is used by every case, so the previous file is removed first. An empty text
    // then leaves no file, which gives CannotOpen.
    for (const Case& c : cases) {
        const auto file = dir / "candidate.ini";
        std::filesystem::remove(file);
        if (!c.text.empty())
            writeBytes(file, c.text);
        EXPECT_EQ(checkProfileExport(ini, file), c.expected) << c.name;
        const CheckedProfile read = readCheckedProfile(ini, file, kExchangeProfileSection);
        EXPECT_EQ(read.check, c.expected) << c.name;
        // A refused file must give default values, so no half-read profile reaches a caller.
        EXPECT_EQ(read.values, ProfileValues{}) << c.name << ": no values from a refused file";
    }
}

TEST_F(ProfileCheckTest, ExportsOfTheWindowAndTheShippedProfilesPass) {
    // The fixture's export, with code 31 on button 4 and fire time 120, must pass and read back
    // exactly the state it was saved from.
    const CheckedProfile read = readCheckedProfile(ini, exported, kExchangeProfileSection);
    ASSERT_TRUE(read.check.ok());
    EXPECT_EQ(read.values, state.settings.values());

    // What LoadProfile gives for each shipped profile, the check passes and reads alike.
    AppState loaded;
    ConfigIni shipped(ini, loaded);
    // Sections 1 to 6 of the shipped config.ini are each loaded with the unchecked LoadProfile
    // into a separate state. The checked read must pass and give the same values.
    for (std::int32_t n = 1; n <= 6; ++n) {
        shipped.LoadProfile(ZEB_SAMPLE_CONFIG, n, false);
        const CheckedProfile sample = readCheckedProfile(ini, ZEB_SAMPLE_CONFIG, n);
        EXPECT_TRUE(sample.check.ok()) << "Config" << n;
        EXPECT_EQ(sample.values, loaded.settings.values()) << "Config" << n;
    }

    // A UTF-16 copy, with blanks around the values, as other editors leave it.
    std::u16string wide = u"\ufeff";
    for (const char c : exportText)
        wide += c == '=' ? std::u16string(u" = ") : std::u16string(1, static_cast<char16_t>(c));
    std::string bytes;
    // Each unit is written low byte first, so the file is UTF-16 little-endian and the mark comes
    // out as the bytes FF FE.
    for (const char16_t c : wide)
        bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    writeBytes(dir / "wide.ini", bytes);
    // The wide copy must pass and give the same values as the narrow export, so the read must
    // handle both the marked encoding and the blanks around '='.
    const CheckedProfile fromWide = readCheckedProfile(ini, dir / "wide.ini", kExchangeProfileSection);
    EXPECT_TRUE(fromWide.check.ok());
    EXPECT_EQ(fromWide.values, read.values);
}

// Profiles the Windows tool's window writes (and ours): each loads exactly as the file has it.
TEST_F(ProfileCheckTest, ExportsTheWindowsToolWritesLoadExactly) {
    struct Case {
        std::string name;
        std::string text;
    };
    // These texts differ from the factory export but are accepted. A disabled current level, a
    // current level that is not the enabled one, buttons without a function, and code 52 are not
    // refusal reasons for the check.
    const std::vector<Case> cases{
        // Level 2 enabled and chosen without Apply, then Cancel: the level is kept, its enable flag is not.
        {"current level disabled", withLine("DPI_SET_EN1", "DPI_SET_EN1=0")},
        {"the only enabled level is not the current one",
         "[Config7]\r\nK1=1\r\nK2=2\r\nK3=3\r\nK4=5\r\nK5=4\r\nK6=6\r\nK7=13\r\nDPI_LEVEL=3\r\n"
         "WHEEL_STATUS=0\r\nMACRO_MODE2=0\r\nDPI_SET1=1\r\nDPI_SET_EN1=1\r\nDPI_SET2=2\r\nDPI_SET_EN2=0\r\n"
         "DPI_SET3=4\r\nDPI_SET_EN3=0\r\nDPI_SET4=0\r\nDPI_SET_EN4=0\r\nLED_STATUS=0\r\nDPI_SPEED=4\r\n"
         "WHEEL_SPEED=2\r\nFIRE_TIME=50\r\n"},
        // Profile 0 of a config.ini without CurConfig, after the user gave two buttons a function.
        {"buttons without a function",
         "[Config7]\r\nK1=1\r\nK2=0\r\nK3=0\r\nK4=0\r\nK5=0\r\nK6=0\r\nK7=31\r\nDPI_LEVEL=0\r\n"
         "WHEEL_STATUS=0\r\nMACRO_MODE2=0\r\nDPI_SET1=0\r\nDPI_SET_EN1=0\r\nDPI_SET2=0\r\nDPI_SET_EN2=0\r\n"
         "DPI_SET3=0\r\nDPI_SET_EN3=0\r\nDPI_SET4=0\r\nDPI_SET_EN4=0\r\nLED_STATUS=0\r\nDPI_SPEED=0\r\n"
         "WHEEL_SPEED=0\r\nFIRE_TIME=0\r\n"},
        // Macro 12 assigned while twelve macros existed: whether the user has it now is not the file's concern.
        {"the last macro", withLine("K7", "K7=52")},
    };
    for (const Case& c : cases) {
        const auto file = dir / "windows.ini";
        writeBytes(file, c.text);
        AppState loaded;
        // The unchecked LoadProfile serves as the reference for what the file means. The checked
        // read must agree with it and report no problem.
        ConfigIni(ini, loaded).LoadProfile(file, kExchangeProfileSection, false);
        const CheckedProfile read = readCheckedProfile(ini, file, kExchangeProfileSection);
        // ProfileCheck{} is a passing check with empty key and text, compared whole.
        EXPECT_EQ(read.check, ProfileCheck{}) << c.name;
        EXPECT_EQ(read.values, loaded.settings.values()) << c.name;

        // The window's import takes it whole, and its export writes the same bytes back.
        AppState window;
        // The window starts from factory values, so matching the reference shows
        // LoadCheckedProfile replaced every field the file holds.
        setFactoryValues(window);
        ASSERT_TRUE(ConfigIni(ini, window).LoadCheckedProfile(file, kExchangeProfileSection).ok()) << c.name;
        EXPECT_EQ(window.settings.values(), loaded.settings.values()) << c.name;
        // The old output is removed so the compared bytes come only from this save. They must
        // equal the input text, key order and CRLF endings included.
        std::filesystem::remove(dir / "again.ini");
        ASSERT_TRUE(ConfigIni(ini, window).SaveProfile(dir / "again.ini", kExchangeProfileSection).ok());
        EXPECT_EQ(readBytes(dir / "again.ini"), c.text) << c.name;
    }
}

TEST_F(ProfileCheckTest, LoadCheckedProfileChangesNothingUnlessTheWholeSectionPasses) {
    state.settings.fireTime = 7;
    // appliedDpiValue lies outside settings.values(), so it is checked on its own after each load.
    state.appliedDpiValue[1] = 4;
    const ProfileValues before = state.settings.values();
    // LED_STATUS=9 is out of range, so the whole section is refused. Neither the values nor the
    // applied step may move.
    writeBytes(dir / "bad.ini", withLine("LED_STATUS", "LED_STATUS=9"));
    EXPECT_EQ(config.LoadCheckedProfile(dir / "bad.ini", kExchangeProfileSection).problem, ProfileProblem::OutOfRange);
    EXPECT_EQ(state.settings.values(), before);
    EXPECT_EQ(state.appliedDpiValue[1], 4);

    // good.ini is the export with DPI_SET1 set to 3. Fire time going from 7 back to 120 shows
    // every field was taken, not only the changed one.
    writeBytes(dir / "good.ini", withLine("DPI_SET1", "DPI_SET1=3"));
    EXPECT_TRUE(config.LoadCheckedProfile(dir / "good.ini", kExchangeProfileSection).ok());
    EXPECT_EQ(state.settings.fireTime, 120);
    EXPECT_EQ(state.settings.dpiValue[1], 3);
    // The value cell the window shows is derived from level 1 and step 3, and a load must keep it
    // in step with dpiValue.
    EXPECT_EQ(state.settings.dpiValueCell[1], main_cells::dpiValueCell(1, 3));
    EXPECT_EQ(state.appliedDpiValue[1], 3) << "a load sets the applied steps too";
}

// The button codes a file may hold are exactly those the function pop-up and its sub-menus assign.
TEST(ProfileValueTest, AssignableCodesAreTheCodesOfThePopUpRows) {
    // Collects every code a pop-up row or one of its sub-menu rows assigns. Rows that yield no
    // code, such as headings, add nothing.
    std::set<ButtonFunctionCode> offered;
    for (std::int32_t row = 1; row <= kPopupRows; ++row) {
        if (const auto code = popupRowCode(row))
            offered.insert(*code);
        // The sub-menu row count is asked with kMacroSlots, so the macro list offers every slot a
        // profile may name.
        const std::int32_t rows = subMenuRowCount(row, kMacroSlots);
        for (std::int32_t sub = 1; sub <= rows; ++sub)
            if (const auto code = subMenuRowCode(row, sub, rows))
                offered.insert(*code);
    }
    // The sweep from -2 to 300 passes both ends of every code range. Assignable codes must be
    // exactly the offered ones; profile codes add only 0, meaning no function; and K4's
    // single-value check must agree with the profile rule.
    for (std::int64_t code = -2; code <= 300; ++code) {
        EXPECT_EQ(isAssignableFunctionCode(code), offered.count(static_cast<ButtonFunctionCode>(code)) == 1) << code;
        EXPECT_EQ(isProfileFunctionCode(code), code == 0 || isAssignableFunctionCode(code)) << code;
        EXPECT_EQ(checkProfileValue(u"K4", code).ok(), isProfileFunctionCode(code)) << code;
    }
}

TEST(ProfileValueTest, SingleValuesAreCheckedAgainstTheirKeysRange) {
    struct Case {
        std::u16string_view key;
        std::int64_t value;
        bool ok;
    };
    // Keys match in any case ("fire_time"). The ranges shown are FIRE_TIME 0–300, DPI_LEVEL 0–3,
    // DPI_SETn 0–4, LED_STATUS 0–3 (259 refused although its low byte is 3), and DPI_SPEED up to
    // 9. K8 is not a key.
    const Case cases[] = {
        {u"FIRE_TIME", 0, true},   {u"FIRE_TIME", 300, true},   {u"fire_time", 301, false}, {u"DPI_LEVEL", 3, true},
        {u"DPI_LEVEL", -1, false}, {u"DPI_SET4", 4, true},      {u"DPI_SET4", 5, false},    {u"DPI_SET_EN4", 1, true},
        {u"LED_STATUS", 3, true},  {u"LED_STATUS", 259, false}, {u"WHEEL_SPEED", 9, true},  {u"DPI_SPEED", 10, false},
        {u"MACRO_MODE2", 1, true}, {u"WHEEL_STATUS", 2, false}, {u"K8", 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkProfileValue(c.key, c.value).ok(), c.ok)
            << std::string(c.key.begin(), c.key.end()) << "=" << c.value;
    // An unknown key is a problem of its own, reported with the key and no text.
    EXPECT_EQ(checkProfileValue(u"K8", 1), (ProfileCheck{ProfileProblem::UnknownKey, u"K8", u""}));
    // The reported key is the canonical upper-case name, whatever case was given, and the value is
    // written in decimal.
    EXPECT_EQ(checkProfileValue(u"led_status", 4), (ProfileCheck{ProfileProblem::OutOfRange, u"LED_STATUS", u"4"}));
}

TEST(ProfileMessageTest, EveryProblemIsWordedInBothLanguagesAndTheRefusalNamesTheFile) {
    using P = ProfileProblem;
    // One check per problem kind, with OutOfRange twice: a button key and a DPI key are worded
    // differently.
    const std::vector<ProfileCheck> checks{
        {P::CannotOpen, u"", u""},    {P::NotAnExport, u"", u""},    {P::MissingValue, u"K3", u""},
        {P::NotANumber, u"K3", u"x"}, {P::OutOfRange, u"K3", u"99"}, {P::OutOfRange, u"DPI_SET1", u"9"},
        {P::NoLeftClick, u"", u""},   {P::UnknownKey, u"K8", u""},
    };
    // Language 1 is English and 0 Chinese. A set drops duplicates, so each size equalling the
    // number of checks proves every wording is distinct.
    std::set<std::u16string> english, chinese;
    for (const ProfileCheck& c : checks) {
        english.insert(profileProblemText(c, 1));
        chinese.insert(profileProblemText(c, 0));
    }
    EXPECT_EQ(english.size(), checks.size()) << "each problem has words of its own";
    EXPECT_EQ(chinese.size(), checks.size());
    EXPECT_EQ(english.count(u""), 0u);
    // An out-of-range button key is worded as "not a button function" rather than as a numeric
    // range.
    EXPECT_TRUE(english.count(u"K3=99 is not a button function"));
    EXPECT_TRUE(english.count(u"DPI_SET1=9 is out of range (0 to 4)"));
    EXPECT_TRUE(chinese.count(u"DPI_SET1=9 超出范围（0 到 4）"));

    // The refusal names only the file's name, without its folder.
    const auto file = std::filesystem::path("/home/u/friend.ini");
    EXPECT_EQ(profileImportRefusedText(checks[1], 1, file),
              u"Cannot import \"friend.ini\": it is not a profile export (it has no [Config7] section). "
              u"The settings are unchanged.");
    EXPECT_EQ(profileImportRefusedText(checks[1], 0, file),
              u"无法导入“friend.ini”：它不是导出的配置文件（没有 [Config7] 节）。设置未改变。");
    // Any language number other than 0 falls back to English; 2 is tried here.
    EXPECT_EQ(profileImportRefusedText(checks[2], 2, file), profileImportRefusedText(checks[2], 1, file))
        << "any language but 0 is English";
}

} // namespace
} // namespace zeb
