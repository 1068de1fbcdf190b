// Profiles in config.ini and exchange files: key order, read lengths, low-8-bit storage, the factory
// reset, profile 0 and hand-edited values.

#include "core/settings/config_ini.h"
#include "core/ui/cell_ids.h"
#include "platform/api/private_profile.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

namespace zeb {
namespace {

using test::readBytes;
using test::writeBytes;

// The 22 profile keys in the order SaveProfile writes them; profileSection and the check of the
// sample file both rely on this order.
const std::vector<std::string> kKeyOrder = {
    "K1",           "K2",          "K3",         "K4",          "K5",          "K6",          "K7",       "DPI_LEVEL",
    "WHEEL_STATUS", "MACRO_MODE2", "DPI_SET1",   "DPI_SET_EN1", "DPI_SET2",    "DPI_SET_EN2", "DPI_SET3", "DPI_SET_EN3",
    "DPI_SET4",     "DPI_SET_EN4", "LED_STATUS", "DPI_SPEED",   "WHEEL_SPEED", "FIRE_TIME"};

// A section of `name` with the 22 profile keys, values from a list in key order.
std::string profileSection(const std::string& name, const std::vector<int>& values) {
    // Lines end in CRLF as the store writes them, so the tests can compare whole files byte for
    // byte.
    std::string out = "[" + name + "]\r\n";
    // values.at throws if a list has fewer than 22 entries, so a short test table fails loudly
    // rather than reading past its end.
    for (std::size_t i = 0; i < kKeyOrder.size(); ++i)
        out += kKeyOrder[i] + "=" + std::to_string(values.at(i)) + "\r\n";
    return out;
}

// Values in key order: K1..K7, DPI_LEVEL, WHEEL_STATUS, MACRO_MODE2, (DPI_SET, EN) x4, LED, SPEED, WHEEL, FIRE.
ProfileValues valuesFrom(const std::vector<int>& v) {
    // The expected dpiValueCell is derived from the level and the value, as a load derives it, so
    // that a loaded profile compares equal as a whole.
    ProfileValues p;
    for (int i = 1; i <= 7; ++i)
        p.buttonFunction[i] = v[i - 1];
    p.dpiLevel = v[7];
    p.wheelStatus = v[8];
    p.macroMode2 = v[9];
    for (int k = 1; k <= 4; ++k) {
        // The stored value and enable flag alternate in the list: level 1 takes entries 10 and 11,
        // and level 4 takes 16 and 17. The casts keep the low 8 bits.
        p.dpiValue[k] = static_cast<std::uint8_t>(v[10 + 2 * (k - 1)]);
        p.dpiEnabled[k] = static_cast<std::uint8_t>(v[11 + 2 * (k - 1)]);
        p.dpiValueCell[k] = main_cells::dpiValueCell(k, p.dpiValue[k]);
    }
    p.ledMode = static_cast<std::uint8_t>(v[18]);
    p.pointerSpeed = static_cast<std::uint8_t>(v[19]);
    p.wheelSpeed = static_cast<std::uint8_t>(v[20]);
    p.fireTime = v[21];
    return p;
}

// Three different profiles used for round trips and as the sources of the reset sections; B has a
// fire time above 255 and C has many zero values.
const std::vector<int> kProfileA = {1, 2, 3, 5, 4, 17, 18, 1, 1, 0, 1, 1, 2, 1, 3, 0, 4, 1, 2, 5, 3, 120};
const std::vector<int> kProfileB = {31, 32, 33, 34, 35, 36, 40, 2, 0, 1, 4, 1, 3, 1, 2, 1, 0, 0, 1, 8, 9, 300};
const std::vector<int> kProfileC = {41, 42, 2, 3, 1, 19, 26, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 3, 0, 0, 0};

// Each test gets a fresh temporary folder holding config.ini. store is declared last, so ini and
// state already exist when it is built.
class ConfigIniTest : public ::testing::Test {
protected:
    ConfigIniTest() { state.configPath = config; }

    test::TempDir dir;
    std::filesystem::path config = dir / "config.ini";
    platform::PrivateProfile ini;
    AppState state;
    ConfigIni store{ini, state};
};

TEST_F(ConfigIniTest, ExportWritesOneSectionWith22KeysInOrder) {
    state.settings.assign(valuesFrom(kProfileB));
    // A negative fire time is written as it is, as the expected section shows.
    state.settings.fireTime = -5;
    const auto exported = dir / "export.ini";
    // Saving profile 7 into a file that does not exist yet creates it with the one section
    // [Config7] and nothing else.
    store.SaveProfile(exported, 7);
    std::vector<int> expected = kProfileB;
    expected.back() = -5;
    EXPECT_EQ(readBytes(exported), profileSection("Config7", expected));
}

TEST_F(ConfigIniTest, SaveThenLoadGivesTheSameProfile) {
    for (const auto& values : {kProfileA, kProfileB, kProfileC}) {
        state.settings.assign(valuesFrom(values));
        store.SaveProfile(config, 3);
        state.settings.assign(ProfileValues{});
        // Profile B is cleared before the load, so every value compared must have come from the
        // file.
        store.LoadProfile(config, 3, false);
        EXPECT_EQ(state.settings.values(), valuesFrom(values));
        // Each load also sets appliedDpiValue from the loaded DPI values.
        for (int k = 1; k <= 4; ++k)
            EXPECT_EQ(state.appliedDpiValue[k], state.settings.dpiValue[k]);
    }
}

TEST_F(ConfigIniTest, SaveReplacesKeysInPlaceAndKeepsOtherSections) {
    // Keys already present are rewritten where they stand; the [Init] and [Other] sections before
    // and after them stay byte for byte.
    writeBytes(config, "[Init]\r\nCurConfig=2\r\n" + profileSection("Config2", kProfileA) + "[Other]\r\nx=1\r\n");
    state.settings.assign(valuesFrom(kProfileB));
    store.SaveProfile(config, 2);
    EXPECT_EQ(readBytes(config),
              "[Init]\r\nCurConfig=2\r\n" + profileSection("Config2", kProfileB) + "[Other]\r\nx=1\r\n");
}

struct HandEditCase {
    std::string line;
    ProfileValues expected; // change from an all-zero profile
};

// Each case writes a file holding a single key, so every other key must load as 0. Reads stop
// after a fixed number of characters: 99999999 gives 9999, -99999 gives -999 and 1234567890 gives
// 123456789. Single-byte fields then keep the low 8 bits: 260 gives 4, 259 gives 3 and -1 gives
// 255. Quotes and blanks are dropped, a key's case does not matter, text gives 0 and 1e9 stops at
// the e.
TEST_F(ConfigIniTest, HandEditedValuesLoadByReadLengthAndLowBits) {
    auto with = [](auto change) {
        // The all-zero profile a missing key loads to; its DPI cells still hold the cell for value
        // 0, not 0.
        ProfileValues v{};
        v.fireTime = 0;
        for (int k = 1; k <= 4; ++k)
            v.dpiValueCell[k] = main_cells::dpiValueCell(k, 0);
        change(v);
        return v;
    };
    const HandEditCase cases[] = {
        {"DPI_SET2=260",
         with([](ProfileValues& v) { v.dpiValue[2] = 4, v.dpiValueCell[2] = main_cells::dpiValueCell(2, 4); })},
        {"DPI_SET1=1234567890", // 9 characters read: 123456789 = 0x75BCD15, low byte 0x15
         with([](ProfileValues& v) { v.dpiValue[1] = 21, v.dpiValueCell[1] = main_cells::dpiValueCell(1, 21); })},
        {"DPI_SET_EN3=2", with([](ProfileValues& v) { v.dpiEnabled[3] = 1; })},
        {"DPI_SET_EN3=-1", with([](ProfileValues& v) { v.dpiEnabled[3] = 1; })},
        {"DPI_SET_EN3=256", with([](ProfileValues&) {})}, // low 8 bits are zero
        {"FIRE_TIME=-5", with([](ProfileValues& v) { v.fireTime = -5; })},
        {"FIRE_TIME=99999999", with([](ProfileValues& v) { v.fireTime = 9999; })},
        {"FIRE_TIME=\"300\"", with([](ProfileValues& v) { v.fireTime = 300; })},
        {"K1=12345", with([](ProfileValues& v) { v.buttonFunction[1] = 1234; })},
        {"K2=-99999", with([](ProfileValues& v) { v.buttonFunction[2] = -999; })},
        {"K3=  7 ", with([](ProfileValues& v) { v.buttonFunction[3] = 7; })},
        {"K4=abc", with([](ProfileValues&) {})},
        {"LED_STATUS=259", with([](ProfileValues& v) { v.ledMode = 3; })},
        {"DPI_SPEED=-1", with([](ProfileValues& v) { v.pointerSpeed = 255; })},
        {"WHEEL_SPEED=1e9", with([](ProfileValues& v) { v.wheelSpeed = 1; })},
        {"dpi_level=3", with([](ProfileValues& v) { v.dpiLevel = 3; })},
    };
    for (const auto& c : cases) {
        writeBytes(config, "[Config4]\r\n" + c.line + "\r\n");
        // Profile B is assigned first, so a value the load failed to reset would show up as a
        // difference.
        state.settings.assign(valuesFrom(kProfileB));
        store.LoadProfile(config, 4, false);
        EXPECT_EQ(state.settings.values(), c.expected) << c.line;
    }
}

TEST_F(ConfigIniTest, MissingSectionFileOrGarbageLoadsZeros) {
    // A missing section, a missing file, binary data and a directory all load as this zero profile
    // and replace what the state held.
    ProfileValues zeros{};
    zeros.fireTime = 0;
    for (int k = 1; k <= 4; ++k)
        zeros.dpiValueCell[k] = main_cells::dpiValueCell(k, 0);

    const auto imported = dir / "import.ini";
    writeBytes(imported, profileSection("Config1", kProfileA)); // no Config7
    state.settings.assign(valuesFrom(kProfileA));
    store.LoadProfile(imported, 7, false);
    EXPECT_EQ(state.settings.values(), zeros);

    state.settings.assign(valuesFrom(kProfileA));
    store.LoadProfile(dir / "missing.ini", 1, false);
    EXPECT_EQ(state.settings.values(), zeros);

    std::string garbage;
    for (int i = 0; i < 4096; ++i)
        garbage.push_back(static_cast<char>((i * 7919) % 251));
    writeBytes(imported, garbage);
    state.settings.assign(valuesFrom(kProfileA));
    store.LoadProfile(imported, 7, false);
    EXPECT_EQ(state.settings.values(), zeros);

    std::filesystem::create_directory(dir / "dir.ini");
    store.LoadProfile(dir / "dir.ini", 7, false);
    EXPECT_EQ(state.settings.values(), zeros);
}

TEST_F(ConfigIniTest, InitKeys) {
    // VER_SEL=257 gives language 1 because only the low 8 bits are kept. CurConfig=123456 gives
    // 1234 because only four characters are read.
    writeBytes(config, "[Init]\r\nVER_SEL=257\r\n");
    EXPECT_EQ(store.ReadCurrentProfile(config), 0); // no CurConfig: profile 0
    EXPECT_EQ(store.ReadLanguage(config), 1);       // low 8 bits
    writeBytes(config, "[Init]\r\nCurConfig=123456\r\nVER_SEL=2\r\n");
    EXPECT_EQ(store.ReadCurrentProfile(config), 1234);
    EXPECT_EQ(store.ReadLanguage(config), 2);
    EXPECT_EQ(store.ReadLanguage(dir / "missing.ini"), 0);

    // Writing into a missing file creates [Init]. The second CurConfig write replaces the first in
    // place, so the key keeps its position ahead of VER_SEL.
    std::filesystem::remove(config);
    store.WriteCurrentProfile(config, 3);
    store.WriteLanguage(config, 0);
    store.WriteCurrentProfile(config, -2);
    EXPECT_EQ(readBytes(config), "[Init]\r\nCurConfig=-2\r\nVER_SEL=0\r\n");
}

TEST_F(ConfigIniTest, ProfileZeroIsReadAndWrittenLikeAnyOther) {
    // The file has no CurConfig, so the current profile read is 0; its section is named Config0
    // like any other profile's.
    writeBytes(config, "[Init]\r\nVER_SEL=1\r\n" + profileSection("Config0", kProfileA));
    state.currentProfile = store.ReadCurrentProfile(config);
    ASSERT_EQ(state.currentProfile, 0);
    store.LoadProfile(config, state.currentProfile, false);
    EXPECT_EQ(state.settings.values(), valuesFrom(kProfileA));
    state.settings.dpiLevel = 2;
    store.SaveDpiLevel(config, 0);
    store.LoadProfile(config, 0, false);
    EXPECT_EQ(state.settings.dpiLevel, 2);
    // SaveDpiLevel leaves the rest of [Config0] as it was, K1 included.
    EXPECT_NE(readBytes(config).find("[Config0]\r\nK1=1\r\n"), std::string::npos);
}

TEST_F(ConfigIniTest, SaveDpiLevelWritesOnlyThatKey) {
    // Only DPI_LEVEL takes profile B's value, 2; K1 and FIRE_TIME keep the file's values, although
    // the state holds other ones.
    const std::string before = "[Config6]\r\nK1=1\r\nDPI_LEVEL=0\r\nFIRE_TIME=50\r\n";
    writeBytes(config, before);
    state.settings.assign(valuesFrom(kProfileB));
    store.SaveDpiLevel(config, 6);
    EXPECT_EQ(readBytes(config), "[Config6]\r\nK1=1\r\nDPI_LEVEL=2\r\nFIRE_TIME=50\r\n");
}

class FactoryResetTest : public ConfigIniTest {
protected:
    // The file holds one user profile and the reset sections; CurConfig and the current profile
    // are both 3.
    FactoryResetTest() {
        writeBytes(config, "[Init]\r\nCurConfig=3\r\nVER_SEL=1\r\n" + profileSection("Config1", kProfileC) +
                               profileSection("CfgReset2", kProfileA) + profileSection("CfgReset3", kProfileB) +
                               profileSection("CfgReset4", kProfileC) + profileSection("CfgReset5", kProfileA) +
                               profileSection("CfgReset_EN5", kProfileB));
        state.currentProfile = 3;
    }

    // Reads profile n into a separate AppState, so the fixture's state is not disturbed.
    ProfileValues saved(int n) {
        AppState other;
        ConfigIni reader(ini, other);
        reader.LoadProfile(config, n, false);
        return other.settings.values();
    }
};

// FactoryReset calls its follow-ups in the order given, after writing the profiles. Profile 1 gets
// the factory values, and profiles 2..4 get CfgReset2..4. Profile 5 gets CfgReset_EN5 here because
// the language is 1. The current profile is then loaded into the state again.
TEST_F(FactoryResetTest, RebuildsProfilesThenRunsTheFollowUpsInOrder) {
    state.language = 1;
    state.settings.macroMode2 = 1;
    std::vector<std::string> calls;
    ProfileValues profile5AtMacros;
    store.FactoryReset({[&] {
                            calls.push_back("macros");
                            profile5AtMacros = saved(5);
                        },
                        [&] { calls.push_back("write"); }});
    EXPECT_EQ(calls, (std::vector<std::string>{"macros", "write"}));
    EXPECT_EQ(profile5AtMacros, valuesFrom(kProfileB)); // the profiles are rewritten before the macros

    AppState factory;
    setFactoryValues(factory);
    ProfileValues expected1 = factory.settings.values();
    expected1.macroMode2 = 1; // the factory values leave the switch as it was
    EXPECT_EQ(saved(1), expected1);
    EXPECT_EQ(saved(2), valuesFrom(kProfileA));
    EXPECT_EQ(saved(3), valuesFrom(kProfileB));
    EXPECT_EQ(saved(4), valuesFrom(kProfileC));
    EXPECT_EQ(state.settings.values(), valuesFrom(kProfileB)); // current profile 3 loaded again
}

TEST_F(FactoryResetTest, ProfileFiveComesFromTheEnglishSectionOnlyForLanguageOne) {
    // Language 1 takes CfgReset_EN5 (profile B); languages 2 and 0 take CfgReset5 (profile A).
    const std::pair<Language, std::vector<int>> cases[] = {{1, kProfileB}, {2, kProfileA}, {0, kProfileA}};
    for (const auto& [language, expected] : cases) {
        state.language = language;
        store.FactoryReset();
        EXPECT_EQ(saved(5), valuesFrom(expected)) << "language " << int(language);
    }
}

TEST(SampleConfig, HoldsDistinctCompleteProfilesAndResetsToThem) {
    const std::string sample = readBytes(ZEB_SAMPLE_CONFIG);
    ASSERT_FALSE(sample.empty());
    // Every profile section carries the 22 keys in the order the program writes them.
    const std::regex header(R"(\[([A-Za-z_0-9]+)\]\r\n)");
    std::set<std::string> sections;
    for (auto it = std::sregex_iterator(sample.begin(), sample.end(), header); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1];
        sections.insert(name);
        if (name == "Init")
            continue;
        std::string expected = "[" + name + "]\r\n";
        // pos starts right after the header, and each key must begin the line it stands on, in
        // kKeyOrder's order.
        std::size_t pos = static_cast<std::size_t>(it->position() + it->length());
        for (const auto& key : kKeyOrder) {
            const std::size_t eol = sample.find("\r\n", pos);
            ASSERT_NE(eol, std::string::npos);
            EXPECT_EQ(sample.substr(pos, key.size() + 1), key + "=") << name;
            pos = eol + 2;
        }
    }
    EXPECT_EQ(sections, (std::set<std::string>{"Init", "Config1", "Config2", "Config3", "Config4", "Config5", "Config6",
                                               "CfgReset2", "CfgReset3", "CfgReset4", "CfgReset5", "CfgReset_EN5"}));

    test::TempDir dir;
    const auto config = dir / "config.ini";
    writeBytes(config, sample);
    platform::PrivateProfile ini;
    AppState state;
    state.configPath = config;
    ConfigIni store(ini, state);
    EXPECT_EQ(store.ReadCurrentProfile(config), 1);
    EXPECT_EQ(store.ReadLanguage(config), 1);

    std::vector<ProfileValues> factory;
    state.language = 1;
    // Loading with true reads the reset sections, so profiles 2..5 plus profile 5 in language 0
    // give five factory profiles that must all differ.
    for (int n = 2; n <= 5; ++n) {
        store.LoadProfile(config, n, true);
        factory.push_back(state.settings.values());
    }
    state.language = 0;
    store.LoadProfile(config, 5, true);
    factory.push_back(state.settings.values());
    for (std::size_t i = 0; i < factory.size(); ++i)
        for (std::size_t j = i + 1; j < factory.size(); ++j)
            EXPECT_NE(factory[i], factory[j]) << "factory profiles " << i << " and " << j;

    // A factory reset of the shipped file changes none of its user profiles.
    state.language = 1;
    state.currentProfile = 1;
    store.FactoryReset();
    // Being a byte comparison, it also checks that a reset rewrites the values in the same key
    // order and with the same line ends.
    EXPECT_EQ(readBytes(config), sample);
}

} // namespace
} // namespace zeb
