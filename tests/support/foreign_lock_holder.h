#pragma once

// Another process that holds a file's write lock until the test lets it go, as a stopped zeb-gmouse-ctl or
// a member of a shared folder's group holds it: a child that takes the flock on the file's lock file and
// waits for its pipe to close. The child only makes system calls, so it may be forked from a test with
// threads.

#include "platform/linux/write_file_names.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace zeb::test {

class ForeignLockHolder {
public:
    ForeignLockHolder() = default;
    ForeignLockHolder(const ForeignLockHolder&) = delete;
    ForeignLockHolder& operator=(const ForeignLockHolder&) = delete;
    ~ForeignLockHolder() { release(); }

    // True once the child holds the write lock of `file`.
    bool hold(const std::filesystem::path& file) {
        const std::string lockFile = platform::lockFileFor(file).string();
        int ready[2];
        int letGo[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(letGo, O_CLOEXEC) != 0)
            return false;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(letGo[1]);
            const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            char c = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            (void)!::write(ready[1], &c, 1);
            (void)!::read(letGo[0], &c, 1); // until the test closes its end
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(letGo[0]);
        letGo_ = letGo[1];
        char answer = 0;
        const bool held = pid_ > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
        return held;
    }

    // The child lets go and ends. Any thread; nothing when it holds nothing.
    void release() {
        if (letGo_ < 0)
            return;
        ::close(letGo_);
        letGo_ = -1;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int letGo_ = -1;
};

} // namespace zeb::test
