#include "platform/linux/driver_presence.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zeb::platform {

namespace fs = std::filesystem;

namespace {

// Readable by all: a tool of another user who shares a portable copy's folder must see the driver too.
constexpr mode_t kMarkMode = 0644;

// How long a starting driver sleeps between looks while tools write.
constexpr std::chrono::milliseconds kRetryPause{20};

// The mark file opened without following a link, made when missing; -1 with errno when it cannot be.
int openMark(const fs::path& folder) {
    const fs::path mark = driverPresenceFileOf(folder);
    int fd = ::open(mark.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kMarkMode);
    if (fd >= 0)
        ::fchmod(fd, kMarkMode); // the umask may have narrowed it
    else if (errno == EEXIST)
        fd = ::open(mark.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

} // namespace

fs::path driverPresenceFileOf(const fs::path& folder) {
    return folder / ".zeb-driver.lock";
}

bool DriverPresence::claimForDriver(const fs::path& folder, std::chrono::milliseconds wait, std::error_code* why) {
    UniqueFd fd(openMark(folder));
    if (fd.get() < 0) {
        if (why)
            *why = std::error_code(errno, std::generic_category());
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
            if (why)
                *why =
                    std::make_error_code(errno == EWOULDBLOCK ? std::errc::device_or_resource_busy : std::errc(errno));
            return false;
        }
        std::this_thread::sleep_for(kRetryPause);
    }
    fd_.emplace(fd.release());
    return true;
}

bool DriverPresence::claimForTool(const fs::path& folder) {
    UniqueFd fd(openMark(folder));
    if (fd.get() < 0)
        return true;
    int locked = 0;
    do
        locked = ::flock(fd.get(), LOCK_SH | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0)
        return errno != EWOULDBLOCK;
    fd_.emplace(fd.release());
    return true;
}

} // namespace zeb::platform
