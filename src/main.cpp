// Entry point. The window, the device link and the tray are not built yet; until they are, the program
// loads config.ini beside the executable the way start-up does and reports what it found, so that the
// settings store can be tried on real files. It says plainly that it is not the driver yet.

#include "core/settings/button_function.h"
#include "core/settings/config_ini.h"
#include "platform/api/private_profile.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

std::filesystem::path executableDir() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : exe.parent_path();
}

} // namespace

int main() {
    zeb::platform::PrivateProfile ini;
    zeb::AppState state;
    state.exeDir = executableDir();
    state.configPath = state.exeDir / "config.ini";
    state.skinsDir = state.exeDir / "skins";

    zeb::ConfigIni config(ini, state);
    state.currentProfile = config.ReadCurrentProfile(state.configPath);
    state.language = config.ReadLanguage(state.configPath);
    config.LoadProfile(state.configPath, state.currentProfile, false);

    std::printf("ZEB_GMouse: only the settings store is built so far; there is no window or device link yet.\n");
    std::printf("Settings file: %s%s\n", state.configPath.c_str(),
                ini.canOpenForReading(state.configPath) ? "" : " (missing: every value reads as 0)");
    std::printf("Language: %s, current profile: %d\n", zeb::isEnglish(state.language) ? "English" : "Chinese",
                state.currentProfile.load());
    const zeb::ProfileValues v = state.settings.values();
    std::printf("Buttons:");
    for (int i = 1; i <= zeb::kButtonCount; ++i)
        std::printf(" %d", v.buttonFunction[i]);
    std::printf("\nDPI level %d, steps", v.dpiLevel + 1);
    for (int k = 1; k <= zeb::kDpiLevelCount; ++k)
        std::printf(" %d%s", v.dpiValue[k], v.dpiEnabled[k] ? "" : "(off)");
    std::printf("\nLight mode %d, pointer speed %d, wheel lines %d, fire time %d ms\n", v.ledMode,
                zeb::pointerSpeedFor(v.pointerSpeed), v.wheelSpeed + 1, v.fireTime);
    return 0;
}
