#pragma once

// Another local user for tests of what one user can do to another's files: under root a child process that
// drops to user nobody (group nogroup, no other groups), otherwise a child of the same user, which shows
// only what needs no second user (the test says which). The child runs `work` and ends with its result as
// its exit status; it may be told to go on and report back over a pipe.

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace zeb::test {

inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNoGroup = 65534;

// Whether OtherUser is a different user here (the tests run as root).
inline bool canBeAnotherUser() {
    return ::geteuid() == 0;
}

// A child process as the other user. `work` gets the child's end of a message pipe: it reads what the test
// sends and writes its answers, one byte at a time or a line.
class OtherUser {
public:
    explicit OtherUser(const std::function<int(int fromTest, int toTest)>& work) {
        int down[2];
        int up[2];
        if (::pipe(down) != 0 || ::pipe(up) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(down[1]);
            ::close(up[0]);
            if (canBeAnotherUser() &&
                (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0))
                ::_exit(125);
            ::_exit(work(down[0], up[1]));
        }
        ::close(down[0]);
        ::close(up[1]);
        toChild_ = down[1];
        fromChild_ = up[0];
    }
    ~OtherUser() { finish(); }
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Sends one line (a path, a word) to the child.
    void send(const std::string& line) {
        const std::string text = line + "\n";
        (void)!::write(toChild_, text.data(), text.size());
    }
    // The child's next answer, one line without its end; empty when it ended first.
    std::string answer() {
        std::string line;
        char c = 0;
        while (::read(fromChild_, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }
    // Closes the child's input (it goes on past its last read) and waits for it: its exit status, -1 when
    // killed.
    int finish() {
        if (pid_ <= 0)
            return -1;
        ::close(toChild_);
        ::close(fromChild_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
};

// One line read from `fd` (the child's side of the pipe), without its end; empty at the end.
inline std::string readLine(int fd) {
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

inline void writeLine(int fd, const std::string& line) {
    const std::string text = line + "\n";
    (void)!::write(fd, text.data(), text.size());
}

} // namespace zeb::test
