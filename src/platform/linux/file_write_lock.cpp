#include "platform/linux/file_write_lock.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zeb::platform {

namespace {

// Readable by all, so that every user who may write a shared file can also wait for its lock.
constexpr mode_t kLockFileMode = 0644;

// Gives up on a lock file that keeps disappearing (a folder being emptied) rather than looping.
constexpr int kOpenAttempts = 100;

// Serialises the read-modify-writes of this process: the window thread and the executor thread both write
// config.ini. Recursive, so that a caller's lock and the writes inside it nest.
std::recursive_mutex& processMutex() {
    static std::recursive_mutex m;
    return m;
}

struct HeldLock {
    std::string lockFile;
    int fd = -1; // -1: this process only
    int depth = 0;
};

// The locks this thread holds, innermost last. Only the thread's own entries are touched, and only while it
// holds the process mutex.
thread_local std::vector<HeldLock> heldLocks;

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// An open, locked lock file, or -1.
int lockTheFile(const std::string& lockFile) {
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
        int locked = 0;
        do
            locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        struct stat named {};
        // The holder before may have removed the file: its lock keeps nobody out any more.
        if (locked == 0 && ::lstat(lockFile.c_str(), &named) == 0 && sameFile(opened, named))
            return fd;
        ::close(fd);
        if (locked != 0)
            return -1;
    }
    return -1;
}

} // namespace

bool acquireFileLock(const std::string& lockFile) {
    processMutex().lock();
    const auto held =
        std::find_if(heldLocks.begin(), heldLocks.end(), [&](const HeldLock& h) { return h.lockFile == lockFile; });
    if (held != heldLocks.end()) {
        ++held->depth;
        return held->fd >= 0;
    }
    const int fd = lockTheFile(lockFile);
    heldLocks.push_back({lockFile, fd, 1});
    return fd >= 0;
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
