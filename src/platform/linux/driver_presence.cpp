#include "platform/linux/driver_presence.h"

#include "platform/linux/private_folders.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zeb::platform {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kMarkMode = 0600;

// How long a starting driver sleeps between looks while tools write.
constexpr std::chrono::milliseconds kRetryPause{20};

// The mark file opened without following a link, made when missing; -1 with errno when it cannot be.
int openMark(const fs::path& mark) {
    int fd = ::open(mark.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kMarkMode);
    if (fd < 0 && errno == EEXIST)
        fd = ::open(mark.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// Whether `fd` is still the file named `mark`: a driver that ended removed its mark, and a lock of the removed
// file keeps nobody out.
bool stillNamed(int fd, const fs::path& mark) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(mark.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

// Gives up on a mark that keeps disappearing rather than looping.
constexpr int kOpenAttempts = 100;

// An older version's mark beside the files is no mark any more: ours goes, another user's stays untouched.
void removeOldMark(const fs::path& folder) {
    const fs::path old = folder / kOldDriverMarkName;
    struct stat st {};
    if (::lstat(old.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
        ::unlink(old.c_str());
}

} // namespace

fs::path DriverPresence::markFileOf(const fs::path& folder) {
    if (!runtimeFolder_) {
        PrivateFolder runtime = currentRuntimeFolder();
        if (!runtime.usable()) {
            problem_ = runtime.problem;
            return {};
        }
        runtimeFolder_ = runtime.path;
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return {};
    char name[80];
    std::snprintf(name, sizeof name, "ZEB_GMouse-driver-%llx-%llu.lock", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    return *runtimeFolder_ / name;
}

bool DriverPresence::claimForDriver(const fs::path& folder, std::chrono::milliseconds wait, std::error_code* why) {
    auto fail = [why](std::error_code error) {
        if (why)
            *why = error;
        return false;
    };
    removeOldMark(folder);
    const fs::path mark = markFileOf(folder);
    if (mark.empty()) {
        // No runtime folder (problem() says why), or no folder of files.
        return fail(std::make_error_code(problem_.empty() ? std::errc::no_such_file_or_directory
                                                          : std::errc::permission_denied));
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        UniqueFd fd(openMark(mark));
        if (fd.get() < 0)
            return fail(std::error_code(errno, std::generic_category()));
        while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline)
                return fail(errno == EWOULDBLOCK ? std::make_error_code(std::errc::device_or_resource_busy)
                                                 : std::error_code(errno, std::generic_category()));
            std::this_thread::sleep_for(kRetryPause);
        }
        if (stillNamed(fd.get(), mark)) {
            fd_.emplace(fd.release());
            mark_ = mark;
            return true;
        }
    }
    return fail(std::make_error_code(std::errc::device_or_resource_busy));
}

void DriverPresence::release() {
    // The last holder removes the mark (the runtime folder would otherwise keep one per folder ever used),
    // while it still holds it, so that whoever opened it meanwhile sees it gone and opens a new one. A tool
    // is the last when its shared lock can become exclusive at once.
    if (fd_ && !mark_.empty() && ::flock(fd_->get(), LOCK_EX | LOCK_NB) == 0 && stillNamed(fd_->get(), mark_))
        ::unlink(mark_.c_str());
    mark_.clear();
    fd_.reset();
}

ToolClaim DriverPresence::claimForTool(const fs::path& folder) {
    removeOldMark(folder);
    const fs::path mark = markFileOf(folder);
    if (mark.empty())
        return problem_.empty() ? ToolClaim::Claimed : ToolClaim::NoRuntimeFolder;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        UniqueFd fd(openMark(mark));
        if (fd.get() < 0)
            return ToolClaim::Claimed; // the user's runtime folder takes no file: no driver has one there either
        int locked = 0;
        do
            locked = ::flock(fd.get(), LOCK_SH | LOCK_NB);
        while (locked != 0 && errno == EINTR);
        if (locked != 0)
            return errno == EWOULDBLOCK ? ToolClaim::DriverRuns : ToolClaim::Claimed;
        if (stillNamed(fd.get(), mark)) {
            fd_.emplace(fd.release());
            mark_ = mark;
            return ToolClaim::Claimed;
        }
    }
    return ToolClaim::Claimed;
}

} // namespace zeb::platform
