#pragma once

// A file descriptor closed when it goes out of scope.

#include <unistd.h>

#include <utility>

namespace zeb::platform {

class UniqueFd {
public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    // Closes now, so that a failing close (delayed write errors) is seen.
    bool close() { return ::close(release()) == 0; }

private:
    int fd_;
};

} // namespace zeb::platform
