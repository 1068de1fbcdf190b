#pragma once

// CZEB_GMouseApp: the program. It finds its folder, makes sure only one driver runs per user session (a
// later start brings the running window back and ends), picks the system services — the real mouse, or
// the virtual one of the demo mode — and runs the main window until the driver ends.

#include "core/app/app_paths.h"
#include "core/settings/app_state.h"

#include <QStringList>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zeb::gui {

// The program's options: --virtual-mouse runs the driver against a simulated mouse with a companion
// window; --virtual-mouse-log FILE also appends every feature report the simulated mouse receives to FILE.
// --hidden starts in the notification area (the window not shown), for a start with the desktop; a later
// start with it leaves a running driver as it is. --help and --version print and end; parsing stops at them.
struct CommandLine {
    bool virtualMouse = false;
    bool hidden = false;
    std::optional<std::filesystem::path> virtualMouseLog;
    bool help = false;
    bool version = false;
    std::string error; // not empty: the arguments were not understood
};
CommandLine parseCommandLine(const QStringList& arguments); // arguments[0] is the program

// What --help prints; its first line is the usage line a refused command line gets.
std::string_view commandLineHelp();

class CZEB_GMouseApp {
public:
    // `paths` from resolveAppPaths, without a problem. An installed copy's user folder is made and seeded here.
    explicit CZEB_GMouseApp(const AppPaths& paths);

    // Runs the driver to its end; returns the process exit code. Needs a QApplication.
    int InitInstance(const CommandLine& options);

    AppState& state() { return state_; }

private:
    AppState state_;
    std::filesystem::path udevRule_; // the shipped rule that gives the user access to the mouse
};

// The program file of this process; `argv0` serves where /proc is not mounted. Needs no QApplication.
std::filesystem::path currentExecutable(const char* argv0);

// Where this copy keeps its files, from its folder and this process's environment.
AppPaths currentAppPaths(const std::filesystem::path& executable);

} // namespace zeb::gui
