#pragma once

// The user's own folders for state that belongs to this user and this machine, never to a configuration
// folder that other users may share (a portable copy, a group folder):
// - the runtime folder ($XDG_RUNTIME_DIR, made by the login manager, 0700 and gone at the last logout) for
//   marks that live as long as a process, such as the running driver's mark;
// - the state folder ($XDG_STATE_HOME/ZEB_GMouse, by default ~/.local/state/ZEB_GMouse) for what must
//   outlive a session, such as the desktop's own pointer speed while the driver has it changed.
//
// A folder is used only when it is a folder of this user's (owner = effective uid, not a link) that no one
// else may enter or write; otherwise the answer says why, in one line for the user. Any thread; the
// environment is passed in, so every case can be tried without touching the process.

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace zeb::platform {

struct PrivateFolder {
    std::filesystem::path path; // empty when none could be had
    std::string problem;        // why not, when path is empty

    bool usable() const { return !path.empty(); }
};

// The runtime folder: `xdgRuntimeDir` when it is an absolute path, else /run/user/<uid> (where the login
// manager puts it, also for a cron job or an ssh command of a logged-in user, whose environment may lack the
// variable), else a folder of ours under `fallbackParent` ("ZEB_GMouse-runtime-<uid>", made 0700 when
// missing) on systems without a login manager. A process of the same user gets the same answer from any
// of its sessions as long as the first two agree.
PrivateFolder runtimeFolderFor(const std::string& xdgRuntimeDir, uid_t uid,
                               const std::filesystem::path& fallbackParent = "/tmp",
                               const std::filesystem::path& loginManagerFolders = "/run/user");

// This process's runtime folder, from XDG_RUNTIME_DIR and its effective uid.
PrivateFolder currentRuntimeFolder();

// The state folder of the program: $XDG_STATE_HOME/ZEB_GMouse when `xdgStateHome` is absolute, else
// `home`/.local/state/ZEB_GMouse when `home` is absolute. Made (0700, parents as needed) when missing.
PrivateFolder stateFolderFor(const std::string& xdgStateHome, const std::string& home, uid_t uid);

// This process's state folder, from XDG_STATE_HOME, HOME and its effective uid.
PrivateFolder currentStateFolder();

// Whether `path` names (without following a link) a regular file of `uid` that no one else may write.
bool isOwnPrivateFile(const std::filesystem::path& path, uid_t uid);

} // namespace zeb::platform
