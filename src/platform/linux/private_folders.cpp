#include "platform/linux/private_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace zeb::platform {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr std::string_view kProgramFolder = "ZEB_GMouse";

std::string errorText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// Empty when `st` is a folder of `uid` that no one else may write; else why not.
std::string privateFolderProblem(const fs::path& path, const struct stat& st, uid_t uid) {
    if (!S_ISDIR(st.st_mode))
        return path.string() + " is not a folder";
    if (st.st_uid != uid)
        return path.string() + " belongs to another user";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return path.string() + " may be written by other users";
    return {};
}

// `path` looked at through `look` (stat follows a link the user or the system made; lstat does not).
PrivateFolder checked(const fs::path& path, uid_t uid, int (*look)(const char*, struct stat*)) {
    struct stat st {};
    if (look(path.c_str(), &st) != 0)
        return {{}, "cannot use " + path.string() + ": " + errorText(errno)};
    if (std::string problem = privateFolderProblem(path, st, uid); !problem.empty())
        return {{}, "cannot use " + problem};
    return {path, {}};
}

// mkdir -p, each folder it makes private to the user; 0 or the errno of the first that could not be made.
int makeFolders(const fs::path& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    const fs::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder)
        if (const int error = makeFolders(parent))
            return error;
    if (::mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

PrivateFolder runtimeFolderFor(const std::string& xdgRuntimeDir, uid_t uid, const fs::path& fallbackParent,
                               const fs::path& loginManagerFolders) {
    std::string problems;
    if (!xdgRuntimeDir.empty() && fs::path(xdgRuntimeDir).is_absolute()) {
        PrivateFolder given = checked(xdgRuntimeDir, uid, ::stat);
        if (given.usable())
            return given;
        problems = given.problem + "; ";
    }
    const fs::path loginManagers = loginManagerFolders / std::to_string(uid);
    if (PrivateFolder made = checked(loginManagers, uid, ::stat); made.usable())
        return made;
    // No login manager: a folder of our own in a folder every user may write, which another user could
    // have made first; it is used only as this user's private folder, and never followed as a link.
    const fs::path own = fallbackParent / ("ZEB_GMouse-runtime-" + std::to_string(uid));
    if (::mkdir(own.c_str(), kFolderMode) != 0 && errno != EEXIST)
        return {{}, problems + "cannot make " + own.string() + ": " + errorText(errno)};
    PrivateFolder fallback = checked(own, uid, ::lstat);
    if (!fallback.usable())
        fallback.problem = problems + fallback.problem;
    return fallback;
}

PrivateFolder currentRuntimeFolder() {
    return runtimeFolderFor(environment("XDG_RUNTIME_DIR"), ::geteuid());
}

PrivateFolder stateFolderFor(const std::string& xdgStateHome, const std::string& home, uid_t uid) {
    fs::path base;
    if (!xdgStateHome.empty() && fs::path(xdgStateHome).is_absolute())
        base = xdgStateHome;
    else if (!home.empty() && fs::path(home).is_absolute())
        base = fs::path(home) / ".local" / "state";
    else
        return {{}, "no folder for the program's state: neither XDG_STATE_HOME nor HOME is an absolute path"};
    const fs::path folder = base / kProgramFolder;
    if (const int error = makeFolders(folder))
        return {{}, "cannot make " + folder.string() + ": " + errorText(error)};
    return checked(folder, uid, ::lstat);
}

PrivateFolder currentStateFolder() {
    return stateFolderFor(environment("XDG_STATE_HOME"), environment("HOME"), ::geteuid());
}

bool isOwnPrivateFile(const fs::path& path, uid_t uid) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == uid &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace zeb::platform
