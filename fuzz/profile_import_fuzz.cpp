// libFuzzer target for the profile import: any file must be checked without a crash; a file that passes
// gives only values a profile of the window can hold, loads exactly those values, and exports to a file
// that passes again with the same values. A refused file changes nothing in memory.

#include "core/settings/config_ini.h"
#include "core/settings/profile_check.h"
#include "platform/api/private_profile.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Scratch files in memory-backed storage where there is one, removed when the fuzzer exits.
struct ScratchFiles {
    ScratchFiles() {
        const std::filesystem::path shm = "/dev/shm";
        const std::filesystem::path base =
            std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
        const std::string pid = std::to_string(::getpid());
        input = base / ("profile_import_fuzz." + pid + ".ini");
        exported = base / ("profile_import_fuzz." + pid + ".out.ini");
    }
    ~ScratchFiles() {
        std::error_code ec;
        std::filesystem::remove(input, ec);
        std::filesystem::remove(exported, ec);
    }
    std::filesystem::path input;
    std::filesystem::path exported;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zeb;
    static const ScratchFiles scratch;
    {
        std::ofstream out(scratch.input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    platform::PrivateProfile ini;
    AppState state;
    setFactoryValues(state);
    const ProfileValues before = state.settings.values();
    ConfigIni config(ini, state);

    const ProfileCheck check = config.LoadCheckedProfile(scratch.input, kExchangeProfileSection);
    if (!check.ok()) {
        if (!(state.settings.values() == before) || profileProblemText(check, 1).empty() ||
            profileProblemText(check, 0).empty())
            std::abort();
        return 0;
    }
    const ProfileValues loaded = state.settings.values();
    if (!checkProfileRules(loaded).ok())
        std::abort();
    for (int i = 1; i <= kButtonCount; ++i)
        if (!isProfileFunctionCode(loaded.buttonFunction[static_cast<std::size_t>(i)]))
            std::abort();
    if (loaded.fireTime < 0 || loaded.fireTime > 300 || loaded.ledMode > 3 || loaded.pointerSpeed > 9)
        std::abort();

    std::error_code ec;
    std::filesystem::remove(scratch.exported, ec);
    config.SaveProfile(scratch.exported, kExchangeProfileSection);
    const CheckedProfile again = readCheckedProfile(ini, scratch.exported, kExchangeProfileSection);
    if (!again.check.ok() || !(again.values == loaded))
        std::abort();
    return 0;
}
