#pragma once

// Whether a driver runs on the files of a folder (config.ini and the macro files), whichever session,
// bus or machine login it runs in. The running driver holds an exclusive advisory lock (flock) on
// ".zeb-driver.lock" in that folder for its whole run; the system drops it when the driver ends, however
// it ends. The shell tool, before it writes those files itself, takes a shared lock on the same file
// without waiting: it fails while a driver holds it, and while the tool holds it no driver can start
// and read the files half written. Several tools hold it at once.
//
// Each object is used by one thread; the lock lives as long as the object.

#include "platform/linux/unique_fd.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>

namespace zeb::platform {

class DriverPresence {
public:
    DriverPresence() = default;

    // The driver's mark, waiting up to `wait` for tools writing at this moment to finish. False when it
    // could not be had (another driver on the same folder, a folder it cannot write); the driver then runs
    // without it, and `why` says why when given.
    bool claimForDriver(const std::filesystem::path& folder, std::chrono::milliseconds wait,
                        std::error_code* why = nullptr);

    // For a tool about to write the files itself: false when a driver holds the mark. Otherwise true, and
    // no driver can take it until this object is gone. A folder without the mark file that cannot be given
    // one (read-only) has no driver on it either.
    bool claimForTool(const std::filesystem::path& folder);

    bool held() const { return fd_.has_value(); }
    void release() { fd_.reset(); }

private:
    std::optional<UniqueFd> fd_;
};

// The mark file of `folder`.
std::filesystem::path driverPresenceFileOf(const std::filesystem::path& folder);

} // namespace zeb::platform
