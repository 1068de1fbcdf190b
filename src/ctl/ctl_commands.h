#pragma once

// The command line of zeb-gmouse-ctl: parsing, the help texts, the output of each command (text, or JSON
// with --json) and the exit status: 0 done, 1 failed (one line on stderr naming what and why), 2 the
// command line was not understood. The backend is made only once the command line has been understood,
// so a usage error touches neither the driver nor a file.

#include "ctl/ctl_backend.h"

#include <functional>
#include <iosfwd>
#include <memory>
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

// `arguments` without the program name. Relative file names are made absolute against the current folder
// before they reach the backend (the driver runs elsewhere).
int runCtl(std::span<const std::string> arguments, const BackendFactory& backend, std::ostream& out, std::ostream& err);

} // namespace zeb::ctl
