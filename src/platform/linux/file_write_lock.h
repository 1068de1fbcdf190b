#pragma once

// The lock over each read-modify-write of one INI file, shared by the threads of this process and by every
// other process that writes the file (a second driver, the shell tool): a process-wide recursive mutex,
// then an advisory lock (flock, exclusive) on a lock file beside the written file. The written file itself
// is replaced by a rename and so cannot carry the lock.
//
// The lock file is made by the first holder and removed by the last one before it lets go; a waiter that
// then holds the lock of a removed file tries again with the new one, so only one process at a time ever
// holds the lock of a name. A process killed while holding it leaves the file, unlocked; the next holder
// uses and removes it.
//
// A thread that holds the lock of a file takes it again without waiting (counted); it releases it on the
// same thread. A lock file that cannot be made (a read-only folder, where the write fails anyway) or that
// is not a regular file (a link another user put there) keeps out this process's other threads only.

#include <string>

namespace zeb::platform {

// Waits for and takes the lock whose lock file is `lockFile`. True when it is held across processes.
bool acquireFileLock(const std::string& lockFile);

// Gives back one acquireFileLock of this thread.
void releaseFileLock(const std::string& lockFile);

} // namespace zeb::platform
