#include "core/app/app_paths.h"

#include <cstdlib>
#include <system_error>

// Set by the build from the configured install layout: the data folder relative to the binary folder.
#ifndef ZEB_DATA_DIR_FROM_BIN
#define ZEB_DATA_DIR_FROM_BIN "../share/ZEB_GMouse"
#endif

namespace zeb {

namespace {

namespace fs = std::filesystem;

std::filesystem::path configHomeOf(const UserEnvironment& environment) {
    const fs::path xdg(environment.xdgConfigHome);
    if (xdg.is_absolute())
        return xdg;
    const fs::path home(environment.home);
    if (home.is_absolute())
        return home / ".config";
    return {};
}

} // namespace

std::filesystem::path installedDataDirFor(const std::filesystem::path& executableDir) {
    return (executableDir / ZEB_DATA_DIR_FROM_BIN).lexically_normal();
}

AppPaths resolveAppPaths(const std::filesystem::path& executableDir, const std::filesystem::path& installedDataDir,
                         const UserEnvironment& environment) {
    std::error_code ec;
    const bool portable = fs::is_regular_file(executableDir / kConfigFileName, ec);
    const fs::path configHome = portable ? fs::path() : configHomeOf(environment);
    if (configHome.empty())
        return {executableDir, executableDir / "skins", false, {}, executableDir / kUdevRuleFileName};
    return {(configHome / kProgramName).lexically_normal(), installedDataDir / "skins", true, installedDataDir,
            installedDataDir / kUdevRuleFileName};
}

UserEnvironment currentUserEnvironment() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    return {xdg ? xdg : "", home ? home : ""};
}

} // namespace zeb
