#include "platform/linux/file_write_lock.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zeb::platform {

namespace {

// Readable by all, so that every user who may write a shared file can also wait for its lock.
constexpr mode_t kLockFileMode = 0644;

// Gives up on a lock file that keeps disappearing (a folder being emptied) rather than looping.
constexpr int kOpenAttempts = 100;

// How long a waiter sleeps between tries while another process holds the lock.
constexpr std::chrono::milliseconds kRetryPause{10};

// lockTheFile's answer when the wait ran out.
constexpr int kBusy = -2;

// Serialises the read-modify-writes of this process: the window thread and the executor thread both write
// config.ini. Recursive, so that a caller's lock and the writes inside it nest.
std::recursive_mutex& processMutex() {
    static std::recursive_mutex m;
    return m;
}

struct HeldLock {
    std::string lockFile;
    int fd = -1; // -1: this process only, kBusy: held by another process
    int depth = 0;
};

// The locks this thread holds, innermost last. Only the thread's own entries are touched, and only while it
// holds the process mutex.
thread_local std::vector<HeldLock> heldLocks;

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Takes the lock without blocking, sleeping between tries until `deadline`: 0 taken, EWOULDBLOCK when the
// deadline passed, or another errno.
int lockUntil(int fd, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return 0;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline)
            return errno;
        std::this_thread::sleep_for(kRetryPause);
    }
}

// An open, locked lock file, -1 when none can be had, or kBusy when another process kept it past `wait`.
int lockTheFile(const std::string& lockFile, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        // O_EXCL never follows a link; an existing file is opened without following one either.
        int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kLockFileMode);
        if (fd >= 0) {
            ::fchmod(fd, kLockFileMode); // the umask may have narrowed it
        } else if (errno == EEXIST) {
            fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
            if (fd < 0 && errno == ENOENT)
                continue; // removed by its last holder between the two opens
        }
        if (fd < 0)
            return -1; // no folder, a read-only one, or a link in the lock file's place
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            return -1;
        }
        const int locked = lockUntil(fd, deadline);
        struct stat named {};
        // The holder before may have removed the file: its lock keeps nobody out any more.
        if (locked == 0 && ::lstat(lockFile.c_str(), &named) == 0 && sameFile(opened, named))
            return fd;
        ::close(fd);
        if (locked == EWOULDBLOCK)
            return kBusy;
        if (locked != 0)
            return -1;
    }
    return -1;
}

FileLock outcomeOf(int fd) {
    return fd >= 0 ? FileLock::Shared : fd == kBusy ? FileLock::Busy : FileLock::ThisProcessOnly;
}

} // namespace

FileLock acquireFileLock(const std::string& lockFile, std::chrono::milliseconds wait) {
    processMutex().lock();
    const auto held =
        std::find_if(heldLocks.begin(), heldLocks.end(), [&](const HeldLock& h) { return h.lockFile == lockFile; });
    if (held != heldLocks.end()) {
        ++held->depth;
        return outcomeOf(held->fd);
    }
    const int fd = lockTheFile(lockFile, wait);
    heldLocks.push_back({lockFile, fd, 1});
    return outcomeOf(fd);
}

void releaseFileLock(const std::string& lockFile) {
    const auto held =
        std::find_if(heldLocks.begin(), heldLocks.end(), [&](const HeldLock& h) { return h.lockFile == lockFile; });
    if (held == heldLocks.end())
        return; // not taken on this thread
    if (--held->depth == 0) {
        if (held->fd >= 0) {
            // Removed while still locked: a waiter then sees its file gone and makes a new one.
            ::unlink(lockFile.c_str());
            ::close(held->fd);
        }
        heldLocks.erase(held);
    }
    processMutex().unlock();
}

} // namespace zeb::platform
