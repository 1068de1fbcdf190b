#pragma once

// The names a user knows a running program by, read from the system for a process id: the file name of
// its executable and, for a Windows program run by Wine or Proton, the file name of the .exe it runs (the
// executable is then Wine's own loader, the same for every such program).
//
// Any thread; each call reads the system afresh.

#include <cstdint>
#include <string>

namespace zeb::platform {

struct ProcessNames {
    std::string executable;        // "firefox"; empty when unknown (gone, another user's, a kernel thread)
    std::string windowsExecutable; // "Game.exe" for a Wine or Proton process; empty otherwise
};

class ProcessNameReader {
public:
    virtual ~ProcessNameReader() = default;
    virtual ProcessNames namesOf(std::int64_t pid) const = 0;
    // The id of the process the driver runs in: its own windows never count as another application's.
    virtual std::int64_t ownPid() const = 0;
};

} // namespace zeb::platform
