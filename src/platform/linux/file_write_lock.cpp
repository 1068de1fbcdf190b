#include "platform/linux/file_write_lock.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zeb::platform {

namespace {

// Open to the folder's writers only: its owner, and in a folder shared with a group (group-writable or
// setgid) that group. Anyone else who could open the lock file could hold it and keep every writer out.
constexpr mode_t kOwnLockFileMode = 0600;
constexpr mode_t kGroupLockFileMode = 0660;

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

bool isGroupFolder(const struct stat& folder) {
    return (folder.st_mode & (S_ISGID | S_IWGRP)) != 0;
}

// Whether someone who may not write the folder could open `lockFile` (mode `file`): a lock file an older
// version made readable by all, or one whose mode was widened since. Whoever holds such a file could keep
// the folder's writers out for good.
bool opensToOutsiders(const struct stat& file, const struct stat& folder) {
    const bool others = (folder.st_mode & S_IXOTH) && !(folder.st_mode & S_IWOTH) && (file.st_mode & 0006);
    const bool group = (folder.st_mode & S_IXGRP) && !isGroupFolder(folder) && (file.st_mode & 0060);
    return others || group;
}

// A new lock file with the mode of its folder's writers; the group is the folder's, so that a member whose
// own group differs can open it too.
void setLockFileMode(int fd, const struct stat* folder) {
    const bool group = folder && isGroupFolder(*folder);
    if (group)
        (void)!::fchown(fd, static_cast<uid_t>(-1), folder->st_gid); // not a member: the group stays ours
    ::fchmod(fd, group ? kGroupLockFileMode : kOwnLockFileMode);     // the umask may have narrowed it
}

// An open, locked lock file, -1 when none can be had, or kBusy when another process kept it past `wait`.
int lockTheFile(const std::string& lockFile, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    const std::string folderName = std::filesystem::path(lockFile).parent_path().string();
    struct stat folder {};
    const bool folderKnown = ::stat(folderName.empty() ? "." : folderName.c_str(), &folder) == 0;
    // Each time the file went between an open and its lock counts; a wait for a file we may not open does not.
    for (int vanished = 0; vanished < kOpenAttempts;) {
        // O_EXCL never follows a link; an existing file is opened without following one either, and a FIFO
        // in its place does not block the open.
        int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kOwnLockFileMode);
        if (fd >= 0) {
            setLockFileMode(fd, folderKnown ? &folder : nullptr);
        } else if (errno == EEXIST) {
            fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
            if (fd < 0 && errno == ENOENT) {
                ++vanished; // removed by its last holder between the two opens
                continue;
            }
            if (fd < 0 && errno == EACCES) {
                // A writer of the folder we may not open holds it (a group member's file in a folder whose
                // group we are not in): it goes when that write ends.
                if (std::chrono::steady_clock::now() >= deadline)
                    return kBusy;
                std::this_thread::sleep_for(kRetryPause);
                continue;
            }
        }
        if (fd < 0)
            return -1; // no folder, a read-only one, or a link in the lock file's place
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            return -1;
        }
        if (struct stat named{}; folderKnown && opensToOutsiders(opened, folder) &&
                                 ::lstat(lockFile.c_str(), &named) == 0 && sameFile(opened, named) &&
                                 ::unlink(lockFile.c_str()) == 0) {
            // No writer of this version made it; whoever holds it is left with a file nobody looks at.
            ::close(fd);
            ++vanished;
            continue;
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
        ++vanished;
    }
    return -1;
}

std::string userText(uid_t uid) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[1024];
    std::string text = std::to_string(uid);
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        text = std::string(found->pw_name) + " (" + text + ")";
    return "user " + text;
}

// The process that holds a flock on the file (dev, ino), from /proc/locks; 0 when none is listed there (a
// process of another pid namespace shows as 0 or -1).
pid_t flockHolder(dev_t dev, ino_t ino) {
    std::FILE* locks = std::fopen("/proc/locks", "re");
    if (!locks)
        return 0;
    char wanted[64];
    std::snprintf(wanted, sizeof wanted, "%02x:%02x:%llu", major(dev), minor(dev),
                  static_cast<unsigned long long>(ino));
    pid_t holder = 0;
    char line[256];
    while (holder == 0 && std::fgets(line, sizeof line, locks)) {
        // "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF"; waiters follow a holder as "1: -> FLOCK ...".
        char kind[16], mode[16], access[16], file[64];
        long pid = 0;
        if (std::strstr(line, "->") == nullptr &&
            std::sscanf(line, "%*[^:]: %15s %15s %15s %ld %63s", kind, mode, access, &pid, file) == 5 &&
            std::strcmp(kind, "FLOCK") == 0 && std::strcmp(file, wanted) == 0 && pid > 0)
            holder = static_cast<pid_t>(pid);
    }
    std::fclose(locks);
    return holder;
}

FileLock outcomeOf(int fd) {
    return fd >= 0 ? FileLock::Shared : fd == kBusy ? FileLock::Busy : FileLock::ThisProcessOnly;
}

} // namespace

std::string describeFileLockHolder(const std::string& lockFile) {
    struct stat st {};
    if (::lstat(lockFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    if (const pid_t pid = flockHolder(st.st_dev, st.st_ino)) {
        const std::string proc = "/proc/" + std::to_string(pid);
        std::string text = "process " + std::to_string(pid);
        if (std::FILE* comm = std::fopen((proc + "/comm").c_str(), "re")) {
            char name[64] = {};
            if (std::fgets(name, sizeof name, comm)) {
                name[std::strcspn(name, "\n")] = '\0';
                text += std::string(" (") + name + ")";
            }
            std::fclose(comm);
        }
        if (struct stat owner{}; ::stat(proc.c_str(), &owner) == 0)
            text += " of " + userText(owner.st_uid);
        return text;
    }
    return "a process this one cannot see (the lock file is of " + userText(st.st_uid) + ")";
}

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
    // A wait that ran out is told once, with whoever holds the lock; a try without waiting is its caller's.
    if (fd == kBusy && wait.count() > 0) {
        const std::string holder = describeFileLockHolder(lockFile);
        std::fprintf(stderr, "%s: waited %lld ms for %s, held by %s: nothing was written\n",
                     program_invocation_short_name, static_cast<long long>(wait.count()), lockFile.c_str(),
                     holder.empty() ? "another program" : holder.c_str());
    }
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
