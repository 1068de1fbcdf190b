#pragma once

// A file size limit for this process (RLIMIT_FSIZE), standing in for a full disk: every write past
// `bytes` fails with EFBIG, for root too. The signal the limit raises is ignored meanwhile, so the write
// fails instead of ending the process. Only the window thread of a test may write files meanwhile.

#include <csignal>
#include <sys/resource.h>

namespace zeb::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

} // namespace zeb::test
