#pragma once

// ProcessNameReader on /proc: the executable is the file name /proc/PID/exe leads to; the Windows
// executable comes from /proc/PID/cmdline. Wine rewrites a Windows process's arguments to its Windows
// command line, so argv[0] is then the .exe ("C:\Games\Foo\foo.exe", "Z:\home\me\foo.exe"); a process
// that is still Wine's loader or starter (an executable named wine...) names the .exe among its arguments,
// as a Windows or a Unix path. Any other process has no Windows executable, whatever its arguments say.
//
// The root is a parameter so that tests can read a folder laid out as /proc. Any thread.

#include "platform/api/process_names.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zeb::platform {

class ProcProcessNameReader : public ProcessNameReader {
public:
    // This process's own id by default.
    explicit ProcProcessNameReader(std::filesystem::path root = "/proc", std::int64_t ownPid = -1);

    ProcessNames namesOf(std::int64_t pid) const override;
    std::int64_t ownPid() const override { return ownPid_; }

private:
    std::filesystem::path root_;
    std::int64_t ownPid_;
};

// The file name of the .exe a Wine process with executable `executable` and arguments `argv` runs, or
// empty (see above).
std::string windowsExecutableOf(std::string_view executable, const std::vector<std::string>& argv);

} // namespace zeb::platform
