#pragma once

// A file descriptor closed when it goes out of scope, and whole reads and writes on one.

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>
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

// Reads from `fd` to its end into `out`: 0, EFBIG when there is more than `limit` bytes, or the errno of the
// failed read. Goes on after interruptions.
inline int readAll(int fd, std::string& out, std::size_t limit) {
    out.clear();
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        if (out.size() + static_cast<std::size_t>(n) > limit)
            return EFBIG;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

// Writes all of `data`, going on after interruptions and short writes: 0, or the errno of the failed write
// (ENOSPC on a full disk, EFBIG past the file size limit).
inline int writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

} // namespace zeb::platform
