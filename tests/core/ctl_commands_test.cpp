// zeb-gmouse-ctl without a running driver: every command against a temporary copy of the sample files
// and the virtual mouse, as a user runs them; the exit status and output of each; bad arguments that
// leave every file and the mouse untouched; saves that fail; the per-user folder of an installed copy.

#include "ctl/ctl_commands.h"
#include "ctl/file_backend.h"

#include "core/macros/macro_file.h"
#include "core/settings/app_rules.h"
#include "core/settings/profile_check.h"
#include "core/settings/profile_fields.h"
#include "core/settings/profile_store.h"
#include "core/ui/cell_ids.h"
#include "platform/fake/virtual_mouse.h"
#include "platform/linux/driver_presence.h"
#include "support/other_user.h"
#include "support/recording_sinks.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace zeb::ctl {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::TempDir;
using test::writeBytes;

// The outcome of one command line: status stays -1 unless runCtl returns, and out and err hold
// what it wrote to stdout and stderr.
struct CtlRun {
    int status = -1;
    std::string out;
    std::string err;
};

class CtlTest : public ::testing::Test {
protected:
    // Copies the three shipped files into a fresh temporary folder and points exeDir there, so
    // every command reads and writes only these copies.
    CtlTest() {
        for (const char* name : {"config.ini", "Macro_EN.dat", "Macro_CN.dat"})
            fs::copy_file(fs::path(ZEB_RESOURCES_DIR) / name, dir / name);
        paths.exeDir = dir.path();
        paths.skinsDir = dir / "skins";
    }

    // Runs one command line; relative file names are taken in the temporary folder.
    CtlRun run(std::vector<std::string> arguments, platform::HidBus* bus = nullptr) {
        // The current directory is moved into the temporary folder for the run and then moved
        // back. The backend factory ignores the global options and talks to the given bus, or to
        // the fixture's virtual mouse when none is given.
        const fs::path before = fs::current_path();
        fs::current_path(dir.path());
        std::ostringstream out, err;
        CtlRun result;
        result.status = runCtl(
            arguments, [&](const GlobalOptions&) { return std::make_unique<FileBackend>(paths, bus ? *bus : mouse); },
            out, err);
        fs::current_path(before);
        result.out = out.str();
        result.err = err.str();
        return result;
    }

    // config.ini and Macro_EN.dat as one string, to compare before and after a command;
    // Macro_CN.dat is not part of it.
    std::string files() { return readBytes(dir / "config.ini") + readBytes(dir / "Macro_EN.dat"); }
    // Reads profile n through ProfileStore, apart from the command under test, so each check sees
    // what a later run would read.
    ProfileValues profile(std::int32_t n) { return ProfileStore(ini).load(dir / "config.ini", n); }

    TempDir dir;
    AppPaths paths;
    platform::VirtualMouse mouse;
    platform::PrivateProfile ini;
};

struct ReadCase {
    std::vector<std::string> arguments;
    std::vector<std::string> lines; // each appears in stdout
};

class CtlReadTest : public CtlTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(CtlReadTest, PrintsWhatTheFilesHoldAndWritesNothing) {
    // Each read command must finish with kExitDone and an empty stderr, show every expected
    // fragment, change neither file and send the mouse no feature report.
    const ReadCase& c = GetParam();
    const std::string before = files();
    const CtlRun r = run(c.arguments);
    EXPECT_EQ(r.status, kExitDone) << r.err;
    EXPECT_EQ(r.err, "");
    for (const std::string& line : c.lines)
        EXPECT_NE(r.out.find(line), std::string::npos) << "missing: " << line << "\nin:\n" << r.out;
    EXPECT_EQ(files(), before);
    EXPECT_TRUE(mouse.featureReports().empty());
}

// The expected fragments come from the sample files copied in the fixture: profile 1 is current,
// the language is English and five macros exist.
INSTANTIATE_TEST_SUITE_P(
    Table, CtlReadTest,
    ::testing::Values(
        ReadCase{
            {"status"},
            {"driver: not running\n", "mouse: connected /dev/virtual-hidraw", "profile: 1\n", "language: English\n"}},
        ReadCase{{"status", "--json"},
                 {"\"driverRunning\":false", "\"connected\":true", "\"currentProfile\":1", "\"language\":\"English\""}},
        ReadCase{{"profile", "list"},
                 {"1* left-click,right-click,middle-click,back,forward,dpi-cycle,fire-key  DPI [1200] 1600 2400 3200",
                  "3  left-click,right-click,middle-click,copy,paste,undo,computer  DPI [1200] 1600 - -  light 1"}},
        ReadCase{{"profile", "list", "--json"},
                 {"{\"profile\":1,\"current\":true,\"values\":{\"K1\":1,", "{\"profile\":5,\"current\":false,"}},
        ReadCase{{"profile", "show", "2"},
                 {"K6=18             dpi-down\n", "DPI_SET2=2        1600 DPI\n", "FIRE_TIME=40      ms\n",
                  "LED_STATUS=2\n"}},
        ReadCase{{"--json", "profile", "show", "4"}, {"\"values\":{\"K1\":1,", "\"K7\":\"next-profile\""}},
        ReadCase{{"macro", "list"}, {"macro1  Double Click  4 events\n", "macro4  Burst Fire x5  2 events, 5 times\n"}},
        ReadCase{{"macro", "list", "--json"}, {"{\"index\":1,\"name\":\"Double Click\",\"events\":4,"}},
        ReadCase{{"--help"}, {"usage: zeb-gmouse-ctl [--virtual-mouse] COMMAND"}},
        ReadCase{{"help"}, {"Exit status: 0 done, 1 failed"}},
        ReadCase{{"status", "--help"}, {"usage: zeb-gmouse-ctl status [--json]"}},
        ReadCase{{"profile", "list", "--help"}, {"usage: zeb-gmouse-ctl profile list"}},
        ReadCase{{"profile", "show", "--help"}, {"usage: zeb-gmouse-ctl profile show N"}},
        ReadCase{{"profile", "apply", "--help"}, {"usage: zeb-gmouse-ctl profile apply N"}},
        ReadCase{{"profile", "set", "--help"}, {"usage: zeb-gmouse-ctl profile set N KEY=VALUE", "next-profile"}},
        ReadCase{{"profile", "export", "--help"}, {"usage: zeb-gmouse-ctl profile export N FILE"}},
        ReadCase{{"profile", "import", "--help"}, {"usage: zeb-gmouse-ctl profile import FILE N"}},
        ReadCase{{"macro", "list", "--help"}, {"usage: zeb-gmouse-ctl macro list"}},
        ReadCase{{"macro", "export", "--help"}, {"usage: zeb-gmouse-ctl macro export FILE"}},
        ReadCase{{"macro", "import", "--help"}, {"usage: zeb-gmouse-ctl macro import FILE"}},
        ReadCase{{"app", "list"}, {"application rules: on\nno rules\n"}},
        ReadCase{{"app", "list", "--json"}, {"{\"enabled\":true,\"rules\":[]}\n"}},
        ReadCase{{"app", "list", "--help"}, {"usage: zeb-gmouse-ctl app list [--json]"}},
        ReadCase{{"app", "add", "--help"}, {"usage: zeb-gmouse-ctl app add NAME N", "app-profiles.ini"}},
        ReadCase{{"app", "remove", "--help"}, {"usage: zeb-gmouse-ctl app remove NAME"}},
        ReadCase{{"app", "on", "--help"}, {"usage: zeb-gmouse-ctl app on\n"}},
        ReadCase{{"app", "off", "--help"}, {"usage: zeb-gmouse-ctl app off\n", "The rules are kept"}},
        ReadCase{{"app", "--help"}, {"  app add NAME N "}},
        // --help wins over arguments that would be wrong.
        ReadCase{{"profile", "set", "9", "--help"}, {"usage: zeb-gmouse-ctl profile set"}},
        // The version of CMake's project() line; with a command beside it, the command is not run.
        ReadCase{{"--version"}, {"zeb-gmouse-ctl " ZEB_PROJECT_VERSION "\n", "GPL-2.0-or-later"}},
        ReadCase{{"profile", "apply", "3", "--version"}, {"zeb-gmouse-ctl " ZEB_PROJECT_VERSION "\n"}}));

struct BadCase {
    std::vector<std::string> arguments;
    int status;
    const char* message; // in stderr, after "zeb-gmouse-ctl: "
};

class CtlBadArgumentTest : public CtlTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(CtlBadArgumentTest, SaysWhatAndWhyAndWritesNothing) {
    // Each case must end with the given status, nothing on stdout, a message on stderr that begins
    // with the program name and contains the expected text, and no change to the files or the
    // mouse.
    const BadCase& c = GetParam();
    writeBytes(dir / "not-a-profile.ini", "[Other]\r\nK1=1\r\n");
    // An exchange file whose Config7 section holds only K1 and K2.
    writeBytes(dir / "damaged.ini", "[Config7]\r\nK1=1\r\nK2=2\r\n"); // most keys missing
    // An export without a left click.
    ProfileValues noLeftClick = ProfileStore(ini).load(dir / "config.ini", 1);
    noLeftClick.buttonFunction[1] = 0;
    ASSERT_TRUE(ProfileStore(ini).save(dir / "no-left-click.ini", kExchangeProfileSection, noLeftClick).ok());
    // A macro file whose only macro was cut short.
    writeBytes(dir / "short.dat", "[Macros]\r\nmacroNum=1\r\n0=065000\r\n");
    const std::string before = files();
    const CtlRun r = run(c.arguments);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("zeb-gmouse-ctl: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // The reason fits one line; a usage error adds the usage line of the command.
    EXPECT_LE(std::count(r.err.begin(), r.err.end(), '\n'), c.status == kExitUsage ? 2 : 1) << r.err;
    EXPECT_EQ(files(), before);
    EXPECT_TRUE(mouse.featureReports().empty());
    EXPECT_FALSE(fs::exists(dir / "out.ini"));
}

// Malformed command lines end with kExitUsage. Well-formed ones whose values fail the profile or
// file checks end with kExitFailed, as does a file that cannot be read. When one pair of several
// is bad, as K3=sing beside K2=copy, the whole set is refused, so K2 is not stored either.
INSTANTIATE_TEST_SUITE_P(
    Table, CtlBadArgumentTest,
    ::testing::Values(
        BadCase{{}, kExitUsage, "zeb-gmouse-ctl: no command given"},
        BadCase{{"frobnicate"}, kExitUsage, "zeb-gmouse-ctl: unknown command frobnicate"},
        BadCase{{"status", "--bogus"}, kExitUsage, "zeb-gmouse-ctl: unknown option --bogus"},
        BadCase{{"status", "now"}, kExitUsage, "zeb-gmouse-ctl: status takes no arguments"},
        BadCase{{"profile"}, kExitUsage, "zeb-gmouse-ctl: profile needs a subcommand"},
        BadCase{{"profile", "delete", "1"}, kExitUsage, "zeb-gmouse-ctl: unknown subcommand profile delete"},
        BadCase{{"profile", "show", "9"}, kExitUsage, "zeb-gmouse-ctl: profile number must be 1..5, not 9"},
        BadCase{{"profile", "apply", "0"}, kExitUsage, "zeb-gmouse-ctl: profile number must be 1..5, not 0"},
        BadCase{{"profile", "apply", "1x"}, kExitUsage, "zeb-gmouse-ctl: profile number must be 1..5"},
        BadCase{{"profile", "apply"}, kExitUsage, "zeb-gmouse-ctl: wrong number of arguments"},
        BadCase{{"profile", "apply", "3", "--json"}, kExitUsage, "zeb-gmouse-ctl: --json is for the commands"},
        BadCase{{"profile", "set", "9", "K2=copy"}, kExitUsage, "zeb-gmouse-ctl: profile number must be 1..5"},
        BadCase{{"profile", "set", "2"}, kExitUsage, "zeb-gmouse-ctl: wrong number of arguments"},
        BadCase{{"profile", "set", "2", "K2"}, kExitUsage, "zeb-gmouse-ctl: expected KEY=VALUE, not K2"},
        BadCase{{"profile", "set", "2", "K2=copy", "K3=sing"},
                kExitFailed,
                "zeb-gmouse-ctl: profile 2: K3: unknown button function \"sing\"\n"},
        BadCase{{"profile", "set", "2", "DPI_SET1=7"},
                kExitFailed,
                "zeb-gmouse-ctl: profile 2: DPI_SET1=7 is out of range (0 to 4)\n"},
        BadCase{{"profile", "set", "2", "K1=copy"},
                kExitFailed,
                "zeb-gmouse-ctl: profile 2: no button has the left click\n"},
        BadCase{{"profile", "set", "2", "K4=macro6"},
                kExitFailed,
                "zeb-gmouse-ctl: profile 2: K4: there is no macro6 (5 macros)\n"},
        BadCase{{"profile", "set", "2", "NOISE=1"}, kExitFailed, "zeb-gmouse-ctl: profile 2: unknown key \"NOISE\""},
        BadCase{{"profile", "export", "2"}, kExitUsage, "zeb-gmouse-ctl: wrong number of arguments"},
        BadCase{{"profile", "export", "6", "out.ini"}, kExitUsage, "zeb-gmouse-ctl: profile number must be 1..5"},
        BadCase{{"profile", "import", "missing.ini", "2"}, kExitFailed, "missing.ini: the file cannot be read\n"},
        BadCase{{"profile", "import", "not-a-profile.ini", "2"}, kExitFailed, "zeb-gmouse-ctl: profile 2: "},
        BadCase{{"profile", "import", "damaged.ini", "2"}, kExitFailed, "damaged.ini: K3 is missing\n"},
        BadCase{{"profile", "import", "no-left-click.ini", "2"},
                kExitFailed,
                "no-left-click.ini: no button has the left click\n"},
        BadCase{{"macro", "import", "short.dat"}, kExitFailed, "short.dat: macro 1 is damaged ("},
        BadCase{{"profile", "import", "2", "out.ini"}, kExitUsage, "zeb-gmouse-ctl: profile number must be 1..5"},
        BadCase{{"macro", "import", "missing.dat"}, kExitFailed, "zeb-gmouse-ctl: macro import: "},
        BadCase{{"macro", "import"}, kExitUsage, "zeb-gmouse-ctl: wrong number of arguments"},
        BadCase{{"macro", "export", "a.dat", "--json"}, kExitUsage, "zeb-gmouse-ctl: --json is for the commands"},
        BadCase{{"macro", "record"}, kExitUsage, "zeb-gmouse-ctl: unknown subcommand macro record"},
        BadCase{{"app"}, kExitUsage, "zeb-gmouse-ctl: app needs a subcommand"},
        BadCase{{"app", "list", "all"}, kExitUsage, "zeb-gmouse-ctl: app list takes no arguments"}));

TEST_F(CtlTest, SetChangesOnlyTheNamedValuesOfThatProfile) {
    // Profile 6 is among the ones checked, so set must leave it alone too.
    const ProfileValues others[] = {profile(1), profile(2), profile(4), profile(5), profile(6)};
    ProfileValues expected = profile(3);
    expected.buttonFunction[4] = 17;
    expected.dpiValue[2] = 4;
    expected.dpiValueCell[2] = main_cells::dpiValueCell(2, 4);
    // Each expected change follows one argument below: dpi-up is code 17, and 2400 DPI is stored
    // as value 4 with its cell derived from it.
    expected.ledMode = 3;
    expected.fireTime = 0;

    // The lower-case dpi_set2 is accepted. A successful set prints nothing on stdout or stderr.
    const CtlRun r = run({"profile", "set", "3", "K4=dpi-up", "dpi_set2=2400", "LED_STATUS=3", "FIRE_TIME=0"});
    ASSERT_EQ(r.status, kExitDone) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(profile(3), expected);
    const ProfileValues after[] = {profile(1), profile(2), profile(4), profile(5), profile(6)};
    for (std::size_t i = 0; i < std::size(others); ++i)
        EXPECT_EQ(after[i], others[i]) << i;
    EXPECT_TRUE(mouse.featureReports().empty()) << "set sends nothing";
    // Show prints the stored code, padded, next to the function's name.
    EXPECT_NE(run({"profile", "show", "3"}).out.find("K4=17             dpi-up\n"), std::string::npos);
}

TEST_F(CtlTest, ApplySendsTheProfileToTheMouseAndMakesItCurrent) {
    const CtlRun r = run({"profile", "apply", "3"});
    ASSERT_EQ(r.status, kExitDone) << r.err;
    // Profile 3 of the sample: buttons 4..7 copy, paste, undo, computer (host-executed), one DPI level
    // enabled at step 1, light mode 1, fire time 100 ms.
    const platform::VirtualMouse::Firmware firmware = mouse.firmware();
    // Copy is run by the host, so its device button gets code 31; button 1 keeps the left click,
    // code 1.
    EXPECT_EQ(firmware.buttonCode[DeviceButtonId[4]], 31);
    EXPECT_EQ(firmware.buttonCode[DeviceButtonId[1]], 1);
    EXPECT_EQ(firmware.dpiLevel, 0);
    EXPECT_EQ(firmware.lightMode, 1);
    // The mouse takes the fire time in units of 8 ms, with integer division: 100 ms becomes 12.
    EXPECT_EQ(firmware.fireTime, 100 / 8);
    EXPECT_EQ(ProfileStore(ini).currentProfile(dir / "config.ini"), 3);
    // After a successful apply, Config6 equals the applied profile, and CurConfig becomes 3.
    EXPECT_EQ(profile(6), profile(3)) << "Config6 records what the mouse holds";
    EXPECT_NE(run({"status"}).out.find("profile: 3\n"), std::string::npos);
}

TEST_F(CtlTest, ApplyWithoutAMouseFailsAndWritesNothing) {
    // A bus with no device on it, so the command finds no mouse to send to.
    platform::FakeHidBus empty;
    const std::string before = files();
    const CtlRun r = run({"profile", "apply", "2"}, &empty);
    EXPECT_EQ(r.status, kExitFailed);
    EXPECT_EQ(r.err, "zeb-gmouse-ctl: profile 2: no mouse found (USB 18f8:0f99)\n");
    EXPECT_EQ(files(), before);
}

TEST_F(CtlTest, AnApplyTheMouseDoesNotTakeWholeFailsAndConfig6KeepsWhatTheMouseHad) {
    const ProfileValues applied = profile(6);
    // The virtual mouse disappears after three feature reports, part way through sending the
    // profile.
    mouse.unplugAfterFeatureReports(3); // pulled out in the middle of the profile
    const CtlRun r = run({"profile", "apply", "3"});
    EXPECT_EQ(r.status, kExitFailed);
    EXPECT_EQ(r.err, "zeb-gmouse-ctl: profile 3: the mouse did not take the whole profile: check that it is "
                     "plugged in, then apply again\n");
    // Config6 keeps the profile recorded before the failed apply, because the mouse did not take
    // the new one whole.
    EXPECT_EQ(profile(6), applied);
}

TEST_F(CtlTest, ExportThenImportCarriesAProfileToAnotherNumber) {
    ASSERT_EQ(run({"profile", "export", "4", "four.ini"}).status, kExitDone);
    // The exchange file holds section Config7 with the 22 keys, as the window's export writes it.
    EXPECT_EQ(ProfileStore(ini).load(dir / "four.ini", kExchangeProfileSection), profile(4));
    const std::string exported = readBytes(dir / "four.ini");
    EXPECT_EQ(exported.find("[Config7]"), 0u) << exported;
    // One '=' for each of the 22 keys, so the export holds no other key or section.
    EXPECT_EQ(std::count(exported.begin(), exported.end(), '='), 22);

    const ProfileValues two = profile(2);
    const CtlRun r = run({"profile", "import", "four.ini", "1"});
    ASSERT_EQ(r.status, kExitDone) << r.err;
    EXPECT_EQ(profile(1), profile(4));
    // Importing into profile 1 leaves profile 2, and so every other profile, unchanged.
    EXPECT_EQ(profile(2), two);
    EXPECT_TRUE(mouse.featureReports().empty()) << "import sends nothing";
}

// Exports the Windows tool writes, each carried into profile 2, changed there and applied.
TEST_F(CtlTest, ExportsTheWindowsToolWritesImportChangeAndApply) {
    // Each case edits a copy of profile 1 into a state the Windows tool can write, then checks the
    // DPI level index and one button code the mouse receives.
    struct Case {
        const char* name;
        void (*edit)(ProfileValues&);
        std::uint8_t level;                    // the level index the mouse is given
        std::uint8_t deviceButton, deviceCode; // and one button assignment it receives
    };
    const Case cases[] = {
        {"the current level disabled", [](ProfileValues& v) { v.dpiEnabled[1] = 0; }, 0, 1, 1},
        {"the current level disabled, another current",
         [](ProfileValues& v) {
             v.dpiLevel = 2;
             v.dpiEnabled.fill(0);
             v.dpiEnabled[1] = 1;
         },
         2, 1, 1},
        {"a button without a function", [](ProfileValues& v) { v.buttonFunction[3] = 0; }, 0, DeviceButtonId[3], 0},
        {"a macro the user does not have", [](ProfileValues& v) { v.buttonFunction[2] = 49; }, 0, 2, 31},
    };
    for (const Case& c : cases) {
        ProfileValues windows = profile(1);
        c.edit(windows);
        const fs::path file = dir / "windows.ini";
        // The file is removed first so the save writes a new file, not a mix with the previous
        // case.
        fs::remove(file);
        ASSERT_TRUE(ProfileStore(ini).save(file, kExchangeProfileSection, windows).ok());

        CtlRun r = run({"profile", "import", "windows.ini", "2"});
        ASSERT_EQ(r.status, kExitDone) << c.name << ": " << r.err;
        EXPECT_EQ(profile(2), windows) << c.name;
        r = run({"profile", "set", "2", "FIRE_TIME=248"});
        ASSERT_EQ(r.status, kExitDone) << c.name << ": " << r.err;
        windows.fireTime = 248;
        EXPECT_EQ(profile(2), windows) << c.name;

        // A fresh mouse for each case, so the firmware checked holds only this apply.
        platform::VirtualMouse fresh;
        r = run({"profile", "apply", "2"}, &fresh);
        ASSERT_EQ(r.status, kExitDone) << c.name << ": " << r.err;
        const platform::VirtualMouse::Firmware firmware = fresh.firmware();
        EXPECT_EQ(firmware.dpiLevel, c.level) << c.name;
        EXPECT_EQ(firmware.buttonCode[c.deviceButton], c.deviceCode) << c.name;
        // FIRE_TIME=248 reaches the mouse as 248 / 8 = 31.
        EXPECT_EQ(firmware.fireTime, 31) << c.name;
        EXPECT_EQ(profile(6), windows) << c.name << ": Config6 records what the mouse holds";
    }
}

TEST_F(CtlTest, AStoredProfileWithoutALeftClickIsNeitherSentNorSavedBack) {
    // config.ini from a hand edit: profile 4 has no section at all (every value 0), profile 5 lost K1.
    std::string config = readBytes(dir / "config.ini");
    const std::size_t at = config.find("[Config4]");
    ASSERT_NE(at, std::string::npos);
    // "[Config4]" is 9 characters long; renaming it leaves profile 4 with no section, so it reads
    // as all zero.
    writeBytes(dir / "config.ini", config.replace(at, 9, "[Gone4]"));
    ASSERT_TRUE(ini.writeString(u"Config5", u"K1", u"2", dir / "config.ini"));
    const std::string before = files();
    // Both applies are refused before any report is sent, and the files compared afterwards are
    // unchanged.
    for (const char* n : {"4", "5"}) {
        const CtlRun r = run({"profile", "apply", n});
        EXPECT_EQ(r.status, kExitFailed) << n;
        EXPECT_EQ(r.err, std::string("zeb-gmouse-ctl: profile ") + n +
                             ": the stored profile is not sent to the mouse: no button has the left click\n");
    }
    EXPECT_TRUE(mouse.featureReports().empty());
    EXPECT_EQ(files(), before);

    // The stored state is no reason to refuse a change; a change that gives back the left click mends it.
    EXPECT_EQ(run({"profile", "set", "5", "FIRE_TIME=80"}).status, kExitDone);
    EXPECT_EQ(run({"profile", "set", "5", "K1=left-click"}).status, kExitDone);
    EXPECT_EQ(run({"profile", "apply", "5"}).status, kExitDone);
    EXPECT_EQ(mouse.firmware().buttonCode[1], 1);
    EXPECT_EQ(mouse.firmware().fireTime, 10);
}

TEST_F(CtlTest, MacroExportThenImportReplacesTheUserMacros) {
    // An export copies the language's user macro file byte for byte.
    ASSERT_EQ(run({"macro", "export", "mine.dat"}).status, kExitDone);
    EXPECT_EQ(readBytes(dir / "mine.dat"), readBytes(dir / "Macro_EN.dat")) << "the same five macros";

    // A file of two macros replaces the five in the user macro file of the language.
    MacroSet two;
    two.macroCount = 2;
    setMacroName(two.slots[0], u"Jump");
    setMacroName(two.slots[1], u"Duck");
    two.slots[1].eventCount = 1;
    // One key-down event for 'C' with a value of 30; macro 1 has no events at all.
    two.slots[1].setEvent(0, {'C', MacroEventKind::Down, 30});
    test::RecordingMessageSink messages;
    ASSERT_TRUE(MacroFiles(ini, messages, two).writeMacroFile(dir / "two.dat"));
    const CtlRun imported = run({"macro", "import", "two.dat"});
    ASSERT_EQ(imported.status, kExitDone) << imported.err;
    EXPECT_EQ(run({"macro", "list"}).out, "macro1  Jump  0 events\nmacro2  Duck  1 event\n");
    MacroSet reread;
    // The user file is read back directly, so the check does not depend on how the command lists
    // macros.
    MacroFiles(ini, messages, reread).readMacroFile(dir / "Macro_EN.dat");
    EXPECT_EQ(reread.macroCount, 2);
    EXPECT_EQ(reread.slots[1], two.slots[1]);

    // And back: the exported file gives the five macros again.
    ASSERT_EQ(run({"macro", "import", "mine.dat"}).status, kExitDone);
    EXPECT_NE(run({"macro", "list"}).out.find("macro5  Switch Window"), std::string::npos);
}

TEST_F(CtlTest, AFailedSaveIsReportedWithTheFileAndWhy) {
    // The command makes no missing folders: each refusal names the full path and the reason.
    const CtlRun r = run({"profile", "export", "2", "no-such-folder/p.ini"});
    EXPECT_EQ(r.status, kExitFailed);
    EXPECT_EQ(r.err, "zeb-gmouse-ctl: profile 2: cannot write " + (dir / "no-such-folder/p.ini").string() +
                         ": its folder does not exist\n");
    const CtlRun m = run({"macro", "export", "no-such-folder/m.dat"});
    EXPECT_EQ(m.status, kExitFailed);
    EXPECT_EQ(m.err, "zeb-gmouse-ctl: macro export: cannot write " + (dir / "no-such-folder/m.dat").string() +
                         ": its folder does not exist\n");
}

struct UnsendableCase {
    const char* name;
    // A null key removes config.ini, and a null reason accepts any reason.
    const char* key; // set in profile 2 of config.ini; null: there is no config.ini at all
    const char* value;
    const char* reason; // in the message; null: any
};

class CtlApplyRefusedTest : public CtlTest, public ::testing::WithParamInterface<UnsendableCase> {};

TEST_P(CtlApplyRefusedTest, AProfileTheWindowWouldRefuseIsNeverSent) {
    const UnsendableCase& c = GetParam();
    // Without config.ini every value reads as 0, so no button has the left click.
    if (c.key == nullptr)
        fs::remove(dir / "config.ini"); // reads as all zero: no left click
    else
        ini.writeString(u"Config2", std::u16string(c.key, c.key + std::strlen(c.key)),
                        std::u16string(c.value, c.value + std::strlen(c.value)), dir / "config.ini");
    // Records whether config.ini existed, because a refused apply must neither create it nor
    // remove it.
    const bool hadConfig = fs::exists(dir / "config.ini");
    const std::string before = files();
    const CtlRun r = run({"profile", "apply", "2"});
    EXPECT_EQ(r.status, kExitFailed);
    EXPECT_EQ(r.err.rfind("zeb-gmouse-ctl: profile 2: the stored profile is not sent to the mouse: ", 0), 0u) << r.err;
    if (c.reason != nullptr) {
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
    EXPECT_TRUE(mouse.featureReports().empty());
    EXPECT_EQ(fs::exists(dir / "config.ini"), hadConfig) << "nothing is written either";
    EXPECT_EQ(files(), before);
}

// The test names come from each case's name field rather than from an index.
INSTANTIATE_TEST_SUITE_P(
    Table, CtlApplyRefusedTest,
    // All zero is refused whichever rule of the check names it (a button code 0, or no left click).
    ::testing::Values(UnsendableCase{"NoConfigIni", nullptr, nullptr, nullptr},
                      UnsendableCase{"NoLeftClick", "K1", "2", ": no button has the left click\n"},
                      UnsendableCase{"AFunctionTheWindowCannotSet", "K3", "99", ": K3=99 "}),
    [](const ::testing::TestParamInfo<UnsendableCase>& info) { return std::string(info.param.name); });

TEST_F(CtlTest, FileNamesThatAreNotUtf8AreUsedAsTheyAre) {
    // Bytes a Latin-1 or GB18030 system may have put into a name: neither an abort nor another name.
    const std::string profileName = "bad\xff.ini";
    const std::string macroName = "m\xb5\xc4.dat";
    const ProfileValues four = profile(4);
    ASSERT_EQ(run({"profile", "export", "4", profileName}).status, kExitDone);
    ASSERT_EQ(run({"macro", "export", macroName}).status, kExitDone);
    EXPECT_EQ(ProfileStore(ini).load(dir / profileName, kExchangeProfileSection), four);
    EXPECT_EQ(readBytes(dir / macroName), readBytes(dir / "Macro_EN.dat"));

    const CtlRun imported = run({"profile", "import", profileName, "1"});
    ASSERT_EQ(imported.status, kExitDone) << imported.err;
    EXPECT_EQ(profile(1), four);
    EXPECT_EQ(run({"macro", "import", macroName}).status, kExitDone);

    // Refusals name the file too (its odd bytes shown as U+FFFD) and change nothing.
    writeBytes(dir / "other\xff.ini", "[Other]\r\nK1=1\r\n");
    const std::string before = files();
    for (const char* name : {"gone\xff.ini", "other\xff.ini"}) {
        const CtlRun refused = run({"profile", "import", name, "2"});
        EXPECT_EQ(refused.status, kExitFailed) << name;
        // "\xef\xbf\xbd" is U+FFFD in UTF-8; each refusal is a single line.
        EXPECT_NE(refused.err.find("\xef\xbf\xbd.ini: "), std::string::npos) << refused.err;
        EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
    }
    EXPECT_EQ(files(), before);
    std::vector<std::string> names;
    // The lock file a writing command leaves is skipped, so the listing shows only the files the
    // test expects.
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.path().filename() != ".zeb-driver.lock") // the mark a writing tool shares with the driver
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Macro_CN.dat", "Macro_EN.dat", "bad\xff.ini", "config.ini",
                                               "m\xb5\xc4.dat", "other\xff.ini"}));
}

TEST_F(CtlTest, AnInstalledCopyReadsTheInstalledFilesAndSeedsTheUserFolderOnTheFirstWrite) {
    TempDir home;
    const fs::path user = home / "ZEB_GMouse";
    // With perUser set, the installed files in dataDir are read, and writes go to the user folder
    // in exeDir, which does not exist yet.
    paths.perUser = true;
    paths.dataDir = dir.path(); // the installed files
    paths.exeDir = user;
    const std::string installed = readBytes(dir / "config.ini");

    EXPECT_NE(run({"profile", "show", "2"}).out.find("FIRE_TIME=40"), std::string::npos);
    EXPECT_FALSE(fs::exists(user)) << "a read creates nothing";

    ASSERT_EQ(run({"profile", "set", "2", "FIRE_TIME=44"}).status, kExitDone);
    EXPECT_EQ(ProfileStore(ini).load(user / "config.ini", 2).fireTime, 44);
    // The first write also copies the macro file into the user folder, besides the config.ini it
    // changes.
    EXPECT_TRUE(fs::exists(user / "Macro_EN.dat"));
    EXPECT_EQ(readBytes(dir / "config.ini"), installed) << "the installed file stays as shipped";
}

// A portable copy others may read (0755), where an older version left its driver mark and a lock file
// readable by all, and a user in none of the owner's groups holds both locked. With no driver running, the
// owner's change is stored at once, not refused as if a driver ran, nor held up by the lock.
TEST_F(CtlTest, LocksAnotherUserHoldsInTheFolderKeepNoCommandOut) {
    // The test folder is made readable by others, and both lock files are made readable by all, so
    // another user can open them.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    for (const char* name : {".zeb-driver.lock", ".config.ini.zeb-lock"}) {
        const int fd = ::open((dir / name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ::fchmod(fd, 0644);
        ::close(fd);
    }
    // OtherUser runs the lambda as another user. The lambda takes a non-blocking exclusive lock on
    // both files, reports whether it got them, and holds them until the test sends a line.
    test::OtherUser other([&](int fromTest, int toTest) {
        bool holding = true;
        for (const char* name : {".zeb-driver.lock", ".config.ini.zeb-lock"}) {
            const int fd = ::open((dir / name).c_str(), O_RDONLY);
            holding = holding && fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        }
        test::writeLine(toTest, holding ? "holding" : "cannot");
        test::readLine(fromTest);
        return 0;
    });
    ASSERT_EQ(other.answer(), "holding");

    // The command is timed, so that waiting on the other user's locks shows up as a failure rather
    // than as a hang.
    const auto started = std::chrono::steady_clock::now();
    const CtlRun set = run({"profile", "set", "1", "FIRE_TIME=72"});
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    std::printf("profile set took %lld ms\n", static_cast<long long>(took.count()));
    EXPECT_EQ(set.status, kExitDone) << set.err;
    EXPECT_EQ(set.err, "");
    EXPECT_EQ(profile(1).fireTime, 72);
    EXPECT_LT(took, std::chrono::milliseconds(2000)) << "the command waited on another user's lock";
    // Releases the other user only after the checks, so the locks were held for the whole command.
    other.send("done");
    EXPECT_EQ(other.finish(), 0);
}

// A driver runs on these files but this command cannot reach it over its session bus (cron, ssh, another
// bus address). Every command that would write config.ini, the macro file or the mouse is refused with one
// line saying why and what to do, and changes nothing; reads still answer. Once the driver has ended, the
// same command goes through.
TEST_F(CtlTest, ADriverTheCommandCannotReachKeepsItsFilesFromIt) {
    platform::DriverPresence driver;
    // Claims the folder as a running driver would, without waiting. The command's backend cannot
    // reach a driver, which is the case under test.
    ASSERT_TRUE(driver.claimForDriver(dir.path(), std::chrono::milliseconds(0)));
    ASSERT_EQ(run({"profile", "export", "4", "four.ini"}).status, kExitDone)
        << "an export writes no file of the driver";
    const std::string before = files();
    // One command for each kind of write: a profile value, a profile import, an apply that also
    // writes Config6, macros and two changes to the rules.
    const std::vector<std::vector<std::string>> writes = {
        {"profile", "set", "2", "FIRE_TIME=250"}, {"profile", "import", "four.ini", "2"}, {"profile", "apply", "3"},
        {"macro", "import", "Macro_CN.dat"},      {"app", "add", "game.exe", "3"},        {"app", "off"},
    };
    for (const auto& command : writes) {
        SCOPED_TRACE(command[0] + " " + command[1]);
        const CtlRun r = run(command);
        EXPECT_EQ(r.status, kExitFailed);
        EXPECT_NE(r.err.find("a running driver uses the files in " + dir.path().string() +
                             " but is not reachable on this session bus, so nothing was changed"),
                  std::string::npos)
            << r.err;
        // Each refusal is a single line, and the files stay as they were.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(files(), before);
    }
    EXPECT_TRUE(mouse.featureReports().empty()) << "the mouse got a profile behind the driver's back";
    EXPECT_FALSE(fs::exists(dir / "app-profiles.ini")) << "a rule was written behind the driver's back";
    const CtlRun show = run({"profile", "show", "2"});
    EXPECT_EQ(show.status, kExitDone);
    EXPECT_NE(show.out.find("FIRE_TIME=40"), std::string::npos) << show.out;

    // After the claim is released, the same set goes through.
    driver.release();
    ASSERT_EQ(run({"profile", "set", "2", "FIRE_TIME=250"}).status, kExitDone);
    EXPECT_EQ(profile(2).fireTime, 250);
}

// --- Application rules ---

class CtlAppTest : public CtlTest {
protected:
    fs::path rulesFile() const { return dir / "app-profiles.ini"; }
    // Reads the rules as the driver reads them, returning the rules and any problem found.
    AppRulesRead rules() { return AppRulesFile(ini, rulesFile()).read(); }
    // The sorted file names in the test folder; a refused change must leave this list as it was,
    // with no temporary file left behind.
    std::vector<std::string> folder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// What a user does to the rules from the shell, each step read back as the driver reads the file.
TEST_F(CtlAppTest, RulesAddedChangedSwitchedAndRemovedAreWhatTheDriverReads) {
    const std::string configBefore = files();
    // "--" ends the options, so "-dash" is taken as a name. "GAME.EXE" matches the earlier
    // "game.exe" without regard to case, so it replaces that rule in its place.
    for (const std::vector<std::string>& command : {std::vector<std::string>{"app", "add", "game.exe", "3"},
                                                    {"app", "add", "My Blender", "2"},
                                                    {"app", "add", "--", "-dash", "5"},
                                                    {"app", "add", "GAME.EXE", "4"}}) {
        const CtlRun r = run(command);
        ASSERT_EQ(r.status, kExitDone) << command[2] << ": " << r.err;
        EXPECT_EQ(r.out + r.err, "");
    }
    AppRules expected{true, {{"GAME.EXE", 4}, {"My Blender", 2}, {"-dash", 5}}};
    EXPECT_EQ(rules().rules, expected) << "a rule of the same name, in any case, takes the new spelling and profile";
    EXPECT_EQ(run({"app", "list"}).out,
              "application rules: on\nprofile 4  GAME.EXE\nprofile 2  My Blender\nprofile 5  -dash\n");

    // Off keeps the rules, and says so; on uses them again.
    ASSERT_EQ(run({"app", "off"}).status, kExitDone);
    expected.enabled = false;
    EXPECT_EQ(rules().rules, expected);
    EXPECT_EQ(run({"app", "list"}).out, "application rules: off (kept, not used)\nprofile 4  GAME.EXE\nprofile 2  "
                                        "My Blender\nprofile 5  -dash\n");
    EXPECT_EQ(run({"app", "list", "--json"}).out,
              "{\"enabled\":false,\"rules\":[{\"name\":\"GAME.EXE\",\"profile\":4},{\"name\":\"My Blender\","
              "\"profile\":2},{\"name\":\"-dash\",\"profile\":5}]}\n");
    ASSERT_EQ(run({"app", "on"}).status, kExitDone);
    // Remove also matches names without regard to case.
    ASSERT_EQ(run({"app", "remove", "my blender"}).status, kExitDone);
    EXPECT_EQ(rules().rules, (AppRules{true, {{"GAME.EXE", 4}, {"-dash", 5}}}));
    EXPECT_EQ(rules().problem, "");

    EXPECT_EQ(files(), configBefore) << "config.ini and the macros are not the rules' business";
    EXPECT_TRUE(mouse.featureReports().empty());
}

struct AppBadCase {
    std::vector<std::string> arguments;
    int status;
    const char* message; // the whole of stderr
};

class CtlAppBadInputTest : public CtlAppTest, public ::testing::WithParamInterface<AppBadCase> {};

// Bad input leaves the rules file as it was, byte for byte, and makes no file beside it.
TEST_P(CtlAppBadInputTest, SaysWhyAndTheRulesFileStaysAsItWas) {
    // Each case starts from a rules file with one rule, so there is a file to compare byte for
    // byte.
    ASSERT_EQ(run({"app", "add", "game.exe", "3"}).status, kExitDone);
    const std::string before = readBytes(rulesFile());
    const std::vector<std::string> names = folder();
    const CtlRun r = run(GetParam().arguments);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, GetParam().message);
    EXPECT_EQ(readBytes(rulesFile()), before);
    EXPECT_EQ(folder(), names);
}

// Argument errors end with kExitUsage and the command's usage line; an unknown option or
// subcommand gets the program's general usage line. Names that fail the name checks end with
// kExitFailed and no usage line.
INSTANTIATE_TEST_SUITE_P(
    Table, CtlAppBadInputTest,
    ::testing::Values(
        AppBadCase{{"app", "add", "blender", "9"},
                   kExitUsage,
                   "zeb-gmouse-ctl: profile number must be 1..5, not 9\nusage: zeb-gmouse-ctl app add NAME N\n"},
        AppBadCase{{"app", "add", "blender", "0"},
                   kExitUsage,
                   "zeb-gmouse-ctl: profile number must be 1..5, not 0\nusage: zeb-gmouse-ctl app add NAME N\n"},
        AppBadCase{{"app", "add", "blender", "2x"},
                   kExitUsage,
                   "zeb-gmouse-ctl: profile number must be 1..5, not 2x\nusage: zeb-gmouse-ctl app add NAME N\n"},
        AppBadCase{{"app", "add", "blender"},
                   kExitUsage,
                   "zeb-gmouse-ctl: wrong number of arguments\nusage: zeb-gmouse-ctl app add NAME N\n"},
        AppBadCase{{"app", "add", "3", "blender"},
                   kExitUsage,
                   "zeb-gmouse-ctl: profile number must be 1..5, not blender\nusage: zeb-gmouse-ctl app add NAME N\n"},
        AppBadCase{{"app", "add", "-blender", "3"},
                   kExitUsage,
                   "zeb-gmouse-ctl: unknown option -blender\nusage: zeb-gmouse-ctl [--virtual-mouse] COMMAND "
                   "[ARGUMENTS] [--json] [--help]\n"},
        AppBadCase{{"app", "remove"},
                   kExitUsage,
                   "zeb-gmouse-ctl: wrong number of arguments\nusage: zeb-gmouse-ctl app remove NAME\n"},
        AppBadCase{{"app", "add", "blender", "3", "--json"},
                   kExitUsage,
                   "zeb-gmouse-ctl: --json is for the commands that read\nusage: zeb-gmouse-ctl app add NAME N\n"},
        AppBadCase{{"app", "off", "now"},
                   kExitUsage,
                   "zeb-gmouse-ctl: app off takes no arguments\nusage: zeb-gmouse-ctl app off\n"},
        AppBadCase{{"app", "clear"},
                   kExitUsage,
                   "zeb-gmouse-ctl: unknown subcommand app clear\nusage: zeb-gmouse-ctl [--virtual-mouse] COMMAND "
                   "[ARGUMENTS] [--json] [--help]\n"},
        AppBadCase{
            {"app", "add", "", "3"}, kExitFailed, "zeb-gmouse-ctl: app add: an application name must not be empty\n"},
        AppBadCase{{"app", "add", " game.exe", "3"},
                   kExitFailed,
                   "zeb-gmouse-ctl: app add: an application name must not begin or end with a blank\n"},
        AppBadCase{{"app", "add", "\"game.exe\"", "3"},
                   kExitFailed,
                   "zeb-gmouse-ctl: app add: an application name must not be wrapped in quotes\n"},
        AppBadCase{{"app", "add", "game\n.exe", "3"},
                   kExitFailed,
                   "zeb-gmouse-ctl: app add: an application name must not hold control characters\n"},
        AppBadCase{{"app", "add", "game\xff.exe", "3"},
                   kExitFailed,
                   "zeb-gmouse-ctl: app add: an application name must be valid UTF-8\n"},
        AppBadCase{{"app", "add", std::string(256, 'a'), "3"},
                   kExitFailed,
                   "zeb-gmouse-ctl: app add: an application name must be at most 255 bytes long\n"},
        AppBadCase{{"app", "remove", "blender"},
                   kExitFailed,
                   "zeb-gmouse-ctl: app remove: there is no rule for the application blender\n"},
        AppBadCase{{"app", "remove", ""},
                   kExitFailed,
                   "zeb-gmouse-ctl: app remove: an application name must not be empty\n"}));

// A rules file the driver cannot use is listed as no rules with a note saying why, and never written over:
// every change is refused until the user fixes or removes it.
TEST_F(CtlAppTest, ADamagedRulesFileIsListedWithANoteAndNeverWrittenOver) {
    // Profile1=9 is out of range, and this makes the whole file unusable rather than only its one
    // rule.
    const std::string damaged =
        "[AppProfiles]\r\nVersion=1\r\nEnabled=1\r\nCount=1\r\nName1=game.exe\r\nProfile1=9\r\n";
    writeBytes(rulesFile(), damaged);
    const std::vector<std::string> names = folder();
    const std::string problem = rulesFile().string() + ": Profile1 must be 1..5; no application rule is used";

    // Listing still succeeds: stdout shows no rules, and the note on stderr says why.
    const CtlRun list = run({"app", "list"});
    EXPECT_EQ(list.status, kExitDone);
    EXPECT_EQ(list.out, "application rules: on\nno rules\n");
    EXPECT_EQ(list.err, "zeb-gmouse-ctl: note: " + problem + "; fix or remove the file\n");
    // In JSON the problem goes into the output itself, and stderr stays empty.
    const CtlRun json = run({"app", "list", "--json"});
    EXPECT_EQ(json.status, kExitDone);
    EXPECT_EQ(json.out, "{\"enabled\":true,\"rules\":[],\"problem\":\"" + problem + "\"}\n");
    EXPECT_EQ(json.err, "");

    // Each change, turning the rules on or off included, is refused with the same problem, and
    // leaves the file and the folder as they were.
    for (const std::vector<std::string>& command : {std::vector<std::string>{"app", "add", "blender", "2"},
                                                    {"app", "remove", "game.exe"},
                                                    {"app", "off"},
                                                    {"app", "on"}}) {
        SCOPED_TRACE(command[1]);
        const CtlRun r = run(command);
        EXPECT_EQ(r.status, kExitFailed);
        EXPECT_EQ(r.err, "zeb-gmouse-ctl: app " + command[1] + ": " + problem + ": fix or remove the file first\n");
        EXPECT_EQ(readBytes(rulesFile()), damaged);
        EXPECT_EQ(folder(), names);
    }
    // Once the damaged file is gone, a missing file reads as an empty, enabled rule list, and add
    // works again.
    fs::remove(rulesFile());
    EXPECT_EQ(run({"app", "add", "blender", "2"}).status, kExitDone) << "a removed file is no rules";
    EXPECT_EQ(rules().rules, (AppRules{true, {{"blender", 2}}}));
}

// An installed copy before its first start: a read creates nothing; the first change seeds the user's
// folder as every first write does, and the rules file goes there, not beside the installed files.
TEST_F(CtlAppTest, AnInstalledCopyKeepsTheRulesInTheUserFolder) {
    TempDir home;
    const fs::path user = home / "ZEB_GMouse";
    paths.perUser = true;
    paths.dataDir = dir.path();
    paths.exeDir = user;
    // A remove of a missing rule is refused without touching the disk, so the user folder is still
    // not created.
    EXPECT_EQ(run({"app", "list"}).out, "application rules: on\nno rules\n");
    EXPECT_EQ(run({"app", "remove", "game.exe"}).status, kExitFailed);
    EXPECT_FALSE(fs::exists(user)) << "a read or a refused change creates nothing";

    // The first rule seeds the user folder like any other first write: config.ini is copied there,
    // and the rules file is created there, not in the installed folder.
    ASSERT_EQ(run({"app", "add", "game.exe", "3"}).status, kExitDone);
    EXPECT_EQ(AppRulesFile(ini, user / "app-profiles.ini").read().rules, (AppRules{true, {{"game.exe", 3}}}));
    EXPECT_TRUE(fs::exists(user / "config.ini"));
    EXPECT_FALSE(fs::exists(rulesFile()));
}

} // namespace
} // namespace zeb::ctl
