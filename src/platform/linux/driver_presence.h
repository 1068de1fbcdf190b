#pragma once

// Whether a driver of this user runs on the files of a folder (config.ini and the macro files), whichever
// session or bus it runs in. The running driver holds an exclusive advisory lock (flock) on a mark file in
// the user's runtime folder (private_folders.h), named after the folder's device and inode, for its whole
// run; the system drops it when the driver ends, however it ends, and the last holder that lets go
// normally removes the file. The shell tool, before it writes those
// files itself, takes a shared lock on the same file without waiting: it fails while a driver holds it,
// and while the tool holds it no driver can start and read the files half written. Several tools hold it
// at once.
//
// The mark is the user's own (0600 in a folder only the user may enter), so no other user can hold it and
// keep the user's driver or tools out. Older versions kept ".zeb-driver.lock" beside the files, where
// anyone who could read the folder could lock it: such a file is never looked at, and is removed when it
// is the user's own.
//
// Each object is used by one thread; the lock lives as long as the object.

#include "platform/linux/unique_fd.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace zeb::platform {

enum class ToolClaim {
    Claimed,         // no driver runs on the folder; none starts until the object is gone
    DriverRuns,      // a driver of this user holds the mark
    NoRuntimeFolder, // the user has no private runtime folder: a driver could not be seen (why: problem())
};

class DriverPresence {
public:
    // The mark lives in `runtimeFolder`; by default the process's own (currentRuntimeFolder()).
    DriverPresence() = default;
    explicit DriverPresence(std::filesystem::path runtimeFolder) : runtimeFolder_(std::move(runtimeFolder)) {}

    // The driver's mark, waiting up to `wait` for tools writing at this moment to finish. False when it
    // could not be had (another driver on the same folder, no runtime folder, a folder that is not there);
    // the driver then runs without it, and `why` says why when given.
    bool claimForDriver(const std::filesystem::path& folder, std::chrono::milliseconds wait,
                        std::error_code* why = nullptr);

    // For a tool about to write the files itself. A folder that does not exist has no driver on it.
    ToolClaim claimForTool(const std::filesystem::path& folder);

    // Why the runtime folder could not be had, after a claim that needed it; one line.
    const std::string& problem() const { return problem_; }

    ~DriverPresence() { release(); }
    DriverPresence(const DriverPresence&) = delete;
    DriverPresence& operator=(const DriverPresence&) = delete;

    bool held() const { return fd_.has_value(); }
    // Lets go; the mark file goes with the last holder.
    void release();

    // The mark file of `folder` (the folder's device and inode name it); empty when the folder is not there
    // or no runtime folder could be had (problem() says why).
    std::filesystem::path markFileOf(const std::filesystem::path& folder);

private:
    std::optional<std::filesystem::path> runtimeFolder_;
    std::string problem_;
    std::optional<UniqueFd> fd_;
    std::filesystem::path mark_; // the mark while held
};

// The name older versions gave the mark, beside the files.
inline constexpr const char* kOldDriverMarkName = ".zeb-driver.lock";

} // namespace zeb::platform
