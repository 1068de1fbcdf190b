// config.ini, profile exports and macro files that an editor saved with the UTF-8 mark (EF BB BF): the
// section the Windows tool reads there is the one read and written here, and a write never goes behind the
// mark, where the Windows tool would not see it. Checked byte for byte through the program's own loads
// and saves.

#include "core/macros/macro_file.h"
#include "core/settings/config_ini.h"
#include "core/settings/profile_check.h"
#include "platform/api/private_profile.h"
#include "support/recording_sinks.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zeb {
namespace {

using test::readBytes;
using test::writeBytes;

const std::string kMark = "\xEF\xBB\xBF";

// A whole profile section as the program and the Windows tool write it: the factory profile with
// `fireTime`.
std::string profileText(int n, int fireTime) {
    return "[Config" + std::to_string(n) +
           "]\r\nK1=1\r\nK2=2\r\nK3=3\r\nK4=5\r\nK5=4\r\nK6=6\r\nK7=13\r\nDPI_LEVEL=0\r\nWHEEL_STATUS=0\r\n"
           "MACRO_MODE2=0\r\nDPI_SET1=1\r\nDPI_SET_EN1=1\r\nDPI_SET2=2\r\nDPI_SET_EN2=1\r\nDPI_SET3=4\r\n"
           "DPI_SET_EN3=1\r\nDPI_SET4=0\r\nDPI_SET_EN4=1\r\nLED_STATUS=0\r\nDPI_SPEED=4\r\nWHEEL_SPEED=2\r\n"
           "FIRE_TIME=" +
           std::to_string(fireTime) + "\r\n";
}

MacroRecord namedMacro(std::u16string_view name) {
    MacroRecord r;
    setMacroName(r, name);
    return r;
}

std::string macroValue(std::u16string_view name) {
    const std::u16string value = encodeMacroValue(namedMacro(name));
    return std::string(value.begin(), value.end()); // digits only
}

class Utf8MarkFileTest : public ::testing::Test {
protected:
    Utf8MarkFileTest() { state.configPath = dir / "file"; }

    // The profile with `fireTime` in memory.
    void holdProfile(int fireTime) {
        setFactoryValues(state);
        state.settings.fireTime = fireTime;
    }
    std::string readMacroNames() {
        MacroSet set;
        MacroFiles(ini, messages, set).readMacroFile(state.configPath);
        std::string names;
        for (int i = 0; i < set.macroCount; ++i) {
            const std::u16string name = macroName(set.slots[static_cast<std::size_t>(i)]);
            names += std::string(name.begin(), name.end()) + ";";
        }
        return names;
    }
    bool writeMacros(std::initializer_list<std::u16string_view> names) {
        MacroSet set;
        for (const std::u16string_view name : names)
            set.slots[static_cast<std::size_t>(set.macroCount++)] = namedMacro(name);
        return MacroFiles(ini, messages, set).writeMacroFile(state.configPath);
    }

    test::TempDir dir;
    platform::PrivateProfile ini;
    AppState state;
    ConfigIni config{ini, state};
    test::RecordingMessageSink messages;
};

TEST_F(Utf8MarkFileTest, TheSectionTheWindowsToolReadsIsReadAndWritten) {
    struct Case {
        const char* name;
        std::string before;
        std::function<std::string()> read; // what the program reads, as text
        std::string expectedRead;
        std::function<bool()> write;
        std::string after;
    };
    const std::string init = "[Init]\r\nCurConfig=2\r\nVER_SEL=1\r\n";
    const std::string macros = "[Macros]\r\nmacroNum=1\r\n0=" + macroValue(u"Old") + "\r\n";
    auto currentProfileAndLanguage = [&] {
        return std::to_string(config.ReadCurrentProfile(state.configPath)) + "," +
               std::to_string(config.ReadLanguage(state.configPath));
    };
    auto importedFireTime = [&] {
        setFactoryValues(state);
        const ProfileCheck check = config.LoadCheckedProfile(state.configPath, kExchangeProfileSection);
        return check.ok() ? std::to_string(state.settings.fireTime) : "refused";
    };
    auto exportFireTime = [&](int fireTime) {
        return [this, fireTime] {
            holdProfile(fireTime);
            return config.SaveProfile(state.configPath, kExchangeProfileSection).ok();
        };
    };
    const Case cases[] = {
        // The Windows tool's first write after the mark appended [Init]; it reads that one (no VER_SEL there).
        {"config.ini with the Windows tool's [Init] at the end",
         kMark + init + profileText(2, 40) + "[Init]\r\nCurConfig=3\r\n", currentProfileAndLanguage, "3,0",
         [&] { return config.WriteCurrentProfile(state.configPath, 4).ok(); },
         kMark + init + profileText(2, 40) + "[Init]\r\nCurConfig=4\r\n"},
        // Only the marked [Init]: still read; the write lands where the Windows tool will find it, with the
        // language kept.
        {"config.ini with only the marked [Init]", kMark + init + profileText(2, 40), currentProfileAndLanguage, "2,1",
         [&] { return config.WriteCurrentProfile(state.configPath, 4).ok(); },
         kMark + init + profileText(2, 40) + "[Init]\r\nCurConfig=4\r\nVER_SEL=1\r\n"},
        {"config.ini with a marked profile section, saved", kMark + profileText(2, 40) + init,
         [&] {
             config.LoadProfile(state.configPath, 2, false);
             return std::to_string(state.settings.fireTime);
         },
         "40",
         [&] {
             holdProfile(48);
             return config.SaveProfile(state.configPath, 2).ok();
         },
         kMark + profileText(2, 40) + init + profileText(2, 48)},
        // An export into a marked file: the Windows tool appends [Config7] and imports that one after.
        {"an export the Windows tool wrote again",
         kMark + profileText(kExchangeProfileSection, 40) + profileText(kExchangeProfileSection, 80), importedFireTime,
         "80", exportFireTime(120),
         kMark + profileText(kExchangeProfileSection, 40) + profileText(kExchangeProfileSection, 120)},
        {"an export saved with the mark", kMark + profileText(kExchangeProfileSection, 40), importedFireTime, "40",
         exportFireTime(120),
         kMark + profileText(kExchangeProfileSection, 40) + profileText(kExchangeProfileSection, 120)},
        {"a macro file the Windows tool wrote again",
         kMark + macros + "[Macros]\r\nmacroNum=1\r\n0=" + macroValue(u"New") + "\r\n",
         [&] { return readMacroNames(); }, "New;", [&] { return writeMacros({u"Jump"}); },
         kMark + macros + "[Macros]\r\nmacroNum=1\r\n0=" + macroValue(u"Jump") + "\r\n"},
        {"a macro file saved with the mark", kMark + macros, [&] { return readMacroNames(); }, "Old;",
         [&] {
             return writeMacros({u"Jump", u"Duck"});
         },
         kMark + macros + "[Macros]\r\nmacroNum=2\r\n0=" + macroValue(u"Jump") + "\r\n1=" + macroValue(u"Duck") +
             "\r\n"},
    };
    for (const Case& c : cases) {
        writeBytes(state.configPath, c.before);
        EXPECT_EQ(c.read(), c.expectedRead) << c.name;
        ASSERT_TRUE(c.write()) << c.name;
        EXPECT_EQ(readBytes(state.configPath), c.after) << c.name;
    }
    EXPECT_TRUE(messages.messages().empty());
}

// A marked macro file passes the import check as it reads, and the check reads the section that is used.
TEST_F(Utf8MarkFileTest, TheImportChecksJudgeTheSectionThatIsRead) {
    writeBytes(state.configPath,
               kMark + "[Macros]\r\nmacroNum=1\r\n0=065\r\n[Macros]\r\nmacroNum=1\r\n0=" + macroValue(u"New") + "\r\n");
    EXPECT_TRUE(checkMacroFile(ini, state.configPath).ok()) << "the damaged macro is behind the mark";
    writeBytes(state.configPath, kMark + "[Macros]\r\nmacroNum=1\r\n0=" + macroValue(u"Old") + "\r\n");
    EXPECT_TRUE(checkMacroFile(ini, state.configPath).ok());

    writeBytes(state.configPath, kMark + profileText(kExchangeProfileSection, 40) + "[Config7]\r\nK1=1\r\n");
    EXPECT_EQ(checkProfileExport(ini, state.configPath).problem, ProfileProblem::MissingValue)
        << "the later, incomplete [Config7] is the one the Windows tool imports";
}

} // namespace
} // namespace zeb
