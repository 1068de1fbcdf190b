// A driver killed at any moment of a save: a child process saves a profile into config.ini and the macros
// into the macro file, alternating between two versions of each, until it is killed with SIGKILL at a
// random moment. Every time, each file is a complete old or new version; and the next start's sweep
// removes the temporary files the kills left, and nothing else.

#include "core/macros/macro_file.h"
#include "core/settings/config_ini.h"
#include "platform/api/private_profile.h"
#include "support/macro_fixture.h"
#include "support/recording_sinks.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zeb {
namespace {

namespace fs = std::filesystem;
using test::readBytes;

constexpr int kKills = 40;

// One version of what the driver saves: profile 1 and a set of two macros.
struct Version {
    AppState state;
    MacroSet macros;
};

void fillVersion(Version& v, std::int32_t fireTime, std::u16string_view macroName, std::uint16_t pause) {
    setFactoryValues(v.state);
    v.state.settings.fireTime = fireTime;
    v.state.settings.buttonFunction[3] = fireTime % 40 + 1;
    v.macros.slots[0] = test::makeRecord(macroName, {{65, 0, pause}, {65, 1, pause}});
    v.macros.slots[1] = test::makeRecord(u"second", {{66, 0, 10}, {66, 1, static_cast<std::uint16_t>(pause + 1)}});
    v.macros.macroCount = 2;
}

// Saves `v` as the driver does: the whole profile into config.ini, the whole set into the macro file.
void save(platform::PrivateProfile& ini, Version& v, const fs::path& config, const fs::path& macroFile) {
    test::RecordingMessageSink messages;
    ConfigIni(ini, v.state).SaveProfile(config, 1);
    MacroFiles(ini, messages, v.macros).writeMacroFile(macroFile);
}

int temporaryFilesIn(const fs::path& folder) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        n += platform::isTemporaryFileNameOf(name, "config.ini") ||
             platform::isTemporaryFileNameOf(name, "Macro_EN.dat");
    }
    return n;
}

TEST(CrashSafetyTest, KilledWhileSavingLeavesWholeFilesAndTheNextStartSweepsTheRest) {
    test::TempDir dir;
    const fs::path config = dir / "config.ini";
    const fs::path macroFile = dir / "Macro_EN.dat";
    platform::PrivateProfile ini;
    Version a, b;
    fillVersion(a, 40, u"alpha", 25);
    fillVersion(b, 288, u"bravo macro with a longer name", 900);

    // The bytes of each version, from saves into copies that nothing kills.
    std::set<std::string> wholeConfigs, wholeMacroFiles;
    for (Version* v : {&a, &b}) {
        const fs::path c = dir / "reference.ini", m = dir / "reference.dat";
        fs::copy_file(ZEB_SAMPLE_CONFIG, c, fs::copy_options::overwrite_existing);
        fs::remove(m);
        save(ini, *v, c, m);
        wholeConfigs.insert(readBytes(c));
        wholeMacroFiles.insert(readBytes(m));
        fs::remove(c);
        fs::remove(m);
    }
    ASSERT_EQ(wholeConfigs.size(), 2u);
    ASSERT_EQ(wholeMacroFiles.size(), 2u);
    fs::copy_file(ZEB_SAMPLE_CONFIG, config);
    save(ini, a, config, macroFile);

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMicroseconds(0, 30000);
    for (int kill = 0; kill < kKills; ++kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) {
                save(ini, b, config, macroFile);
                save(ini, a, config, macroFile);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        ASSERT_TRUE(wholeConfigs.contains(readBytes(config))) << "config.ini torn by kill " << kill;
        ASSERT_TRUE(wholeMacroFiles.contains(readBytes(macroFile))) << "macro file torn by kill " << kill;
    }

    const int leftovers = temporaryFilesIn(dir.path());
    RecordProperty("temporaryFilesLeftByKills", leftovers);
    const std::string configBefore = readBytes(config), macrosBefore = readBytes(macroFile);
    EXPECT_EQ(ini.sweepStaleTemporaryFiles(config) + ini.sweepStaleTemporaryFiles(macroFile),
              static_cast<std::size_t>(leftovers));
    EXPECT_EQ(temporaryFilesIn(dir.path()), 0);
    EXPECT_EQ(readBytes(config), configBefore);
    EXPECT_EQ(readBytes(macroFile), macrosBefore);
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 2) << "only config.ini and the macro file remain";
}

} // namespace
} // namespace zeb
