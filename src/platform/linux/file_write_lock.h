#pragma once

// The lock over each read-modify-write of one INI file, shared by the threads of this process and by every
// other process that writes the file (a second driver, the shell tool): a process-wide recursive mutex,
// then an advisory lock (flock, exclusive) on a lock file beside the written file. The written file itself
// is replaced by a rename and so cannot carry the lock.
//
// The lock file is open to the folder's writers only (0600, or 0660 with the folder's group in a folder
// shared with a group), never followed as a link. One that anyone else could open (made so by an older
// version) is replaced, so that a reader of the folder cannot hold the writers' lock. The lock file is
// made by the first holder and removed by the last one before it lets go; a waiter that
// then holds the lock of a removed file tries again with the new one, so only one process at a time ever
// holds the lock of a name. A process killed while holding it leaves the file, unlocked; the next holder
// uses and removes it.
//
// A thread that holds the lock of a file takes it again without waiting (counted); it releases it on the
// same thread. Another process that holds it for longer than kFileLockWait makes the write fail as busy,
// and stderr names the holder; the next write waits again. A lock file
// that cannot be made (a read-only folder, where the write fails anyway) or that is not a regular file (a link another
// user put there) keeps out this process's other threads only.

#include <chrono>
#include <string>

namespace zeb::platform {

enum class FileLock {
    Shared,          // held against every process that takes it
    ThisProcessOnly, // no lock file could be made: only this process's other threads are kept out
    Busy,            // another process held it for longer than the wait allowed: nothing may be written
};

// How long a writer waits for another process to let go of a file's lock before its write fails (busy),
// so that a program that holds the lock and does not let go (stopped, or put there on purpose by someone
// who shares the folder) keeps the window thread for a few seconds, not for good. Writes hold the lock for
// milliseconds.
inline constexpr std::chrono::milliseconds kFileLockWait{5000};

// Waits (sleeping, up to `wait`) for the lock whose lock file is `lockFile` and takes it. Every call, Busy
// included, is given back with releaseFileLock; a thread that holds a lock (or found it busy) gets the same
// answer again without waiting.
FileLock acquireFileLock(const std::string& lockFile, std::chrono::milliseconds wait = kFileLockWait);

// Who holds the lock of `lockFile` as far as this process can tell, for a message: "process 4242
// (zeb-gmouse-ctl) of user bob (1000)", or the lock file's owner when the holder is not listed; empty when
// there is no lock file.
std::string describeFileLockHolder(const std::string& lockFile);

// Gives back one acquireFileLock of this thread.
void releaseFileLock(const std::string& lockFile);

} // namespace zeb::platform
