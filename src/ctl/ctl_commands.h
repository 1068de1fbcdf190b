#pragma once

// The command line of zeb-gmouse-ctl: parsing, the help texts, the output of each command (text, or JSON
// with --json) and the exit status: 0 done, 1 failed (one line on stderr naming what and why), 2 the
// command line was not understood. The backend is made only once the command line has been understood,
// so a usage error touches neither the driver nor a file.

#include "ctl/ctl_backend.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace zeb::ctl {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

inline constexpr std::string_view kCtlName = "zeb-gmouse-ctl";

struct GlobalOptions {
    bool virtualMouse = false; // without a running driver: the virtual mouse instead of the HID bus
};

using BackendFactory = std::function<std::unique_ptr<CtlBackend>(const GlobalOptions&)>;

// Where the commands of the driver's life in the background work, on files alone whether the driver runs
// or not (it reads them whenever it needs them): the session's autostart entry and the driver's own
// settings file.
struct BackgroundPlaces {
    std::filesystem::path driverProgram; // what the autostart entry starts
    std::optional<std::filesystem::path> autostartFolder;
    // The folder of config.ini, or nothing and why not.
    std::function<std::optional<std::filesystem::path>(std::string* problem)> settingsFolder;
};

// `arguments` without the program name. Relative file names are made absolute against the current folder
// before they reach the backend (the driver runs elsewhere).
int runCtl(std::span<const std::string> arguments, const BackendFactory& backend, std::ostream& out, std::ostream& err,
           const BackgroundPlaces& places = {});

} // namespace zeb::ctl
