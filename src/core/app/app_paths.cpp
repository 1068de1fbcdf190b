#include "core/app/app_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

// Set by the build from the configured install layout: the data folder relative to the binary folder.
#ifndef ZEB_DATA_DIR_FROM_BIN
#define ZEB_DATA_DIR_FROM_BIN "../share/ZEB_GMouse"
#endif

namespace zeb {

namespace {

namespace fs = std::filesystem;

constexpr const char* kNoHomeText =
    "no folder for the settings: neither XDG_CONFIG_HOME nor HOME is an absolute path, and the password "
    "database gives this user no home folder; set HOME and try again";

std::filesystem::path configHomeOf(const UserEnvironment& environment) {
    const fs::path xdg(environment.xdgConfigHome);
    if (xdg.is_absolute())
        return xdg;
    const fs::path home(environment.home);
    if (home.is_absolute())
        return home / ".config";
    // System users have "/nonexistent" or a folder that is gone: making it would be worse than refusing.
    const fs::path account(environment.passwordHome);
    std::error_code ec;
    if (account.is_absolute() && fs::is_directory(account, ec))
        return account / ".config";
    return {};
}

// The real user's home folder as the password database has it; empty when there is no entry.
std::string passwordHomeOfRealUser() {
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || found == nullptr || found->pw_dir == nullptr)
            return {};
        return found->pw_dir;
    }
}

} // namespace

std::filesystem::path installedDataDirFor(const std::filesystem::path& executableDir) {
    return (executableDir / ZEB_DATA_DIR_FROM_BIN).lexically_normal();
}

AppPaths resolveAppPaths(const std::filesystem::path& executableDir, const std::filesystem::path& installedDataDir,
                         const UserEnvironment& environment) {
    std::error_code ec;
    if (fs::is_regular_file(executableDir / kConfigFileName, ec))
        return {executableDir, executableDir / "skins", false, {}, executableDir / kUdevRuleFileName, std::nullopt};
    const fs::path configHome = configHomeOf(environment);
    if (configHome.empty()) {
        AppPaths refused;
        refused.problem = kNoHomeText;
        return refused;
    }
    return {(configHome / kProgramName).lexically_normal(),
            installedDataDir / "skins",
            true,
            installedDataDir,
            installedDataDir / kUdevRuleFileName,
            std::nullopt};
}

UserEnvironment currentUserEnvironment() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    UserEnvironment environment{xdg ? xdg : "", home ? home : "", {}};
    // Asked only when needed: the lookup may go to a directory service.
    if (!fs::path(environment.xdgConfigHome).is_absolute() && !fs::path(environment.home).is_absolute())
        environment.passwordHome = passwordHomeOfRealUser();
    return environment;
}

} // namespace zeb
