#pragma once

// Where the program's files live. A copy whose executable folder holds a config.ini (a build tree, a
// portable copy) keeps everything beside the executable. An installed copy sits in folders the user
// cannot write: its config.ini and user macro files live in the user's configuration folder
// ($XDG_CONFIG_HOME/ZEB_GMouse, by default ~/.config/ZEB_GMouse), seeded on first start from the installed
// data folder, and the skin is read from the installed data folder.
//
// An installed copy never writes beside its executable: when the environment names no home (a service,
// a udev RUN, `env -i`), the home folder comes from the password database, and without one the copy
// refuses to run (AppPaths::problem) rather than pick a folder by chance.
//
// Resolution is a function of its inputs (the environment is passed in, not read), so every case can be
// tried without touching the process; it only looks at the file system. Called once at start-up, before
// any thread starts.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zeb {

inline constexpr std::string_view kProgramName = "ZEB_GMouse";
inline constexpr std::string_view kConfigFileName = "config.ini";
// The files copied into a new user folder, from the installed data folder.
inline constexpr std::string_view kSeededFileNames[] = {"config.ini", "Macro_EN.dat", "Macro_CN.dat"};
// The udev rule that lets the user at the seat open the mouse's hidraw nodes; shipped beside config.ini.
inline constexpr std::string_view kUdevRuleFileName = "70-zeb-gmouse.rules";

// The environment values the resolution depends on, as the process sees them; empty when unset.
struct UserEnvironment {
    std::string xdgConfigHome;
    std::string home;
    // The home folder the password database gives the real user; empty when it has none, or when it was
    // not asked because XDG_CONFIG_HOME or HOME is usable.
    std::string passwordHome;
};

struct AppPaths {
    std::filesystem::path exeDir;   // config.ini, Macro_EN.dat, Macro_CN.dat; the file dialogs start here
    std::filesystem::path skinsDir; // the skin pictures, INI_EN and INI_CN
    // True when exeDir is the user's configuration folder, to be created and seeded from dataDir.
    bool perUser = false;
    std::filesystem::path dataDir;  // the installed data folder (the files to seed from); empty for a portable copy
    std::filesystem::path udevRule; // the shipped copy of the udev rule, for messages
    // Set when no folder of the user's can be found for an installed copy: why, in one line for the user.
    // The other fields are then empty, and nothing may be read or written.
    std::optional<std::string> problem;
};

// The installed data folder of an executable installed in `executableDir`: <prefix>/share/ZEB_GMouse for
// <prefix>/bin, following the install layout the build was configured with. Relative to the executable,
// so an installed tree can be moved (a package, a temporary prefix).
std::filesystem::path installedDataDirFor(const std::filesystem::path& executableDir);

// Decides the folders. A config.ini beside the executable (a regular file, or a link to one) makes a
// portable copy. Otherwise the user's folder is $XDG_CONFIG_HOME/ZEB_GMouse when that is an absolute path,
// else $HOME/.config/ZEB_GMouse when HOME is absolute (relative values are ignored, as the XDG rules
// say), else <password home>/.config/ZEB_GMouse when the password database gives an absolute path of an
// existing folder (not the "/nonexistent" of system users). With none of them the answer is a problem.
AppPaths resolveAppPaths(const std::filesystem::path& executableDir, const std::filesystem::path& installedDataDir,
                         const UserEnvironment& environment);

// XDG_CONFIG_HOME and HOME of this process, and the real user's home folder from the password database
// when neither is an absolute path. Reads the environment: call it before threads start.
UserEnvironment currentUserEnvironment();

} // namespace zeb
