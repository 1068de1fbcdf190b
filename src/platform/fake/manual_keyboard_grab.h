#pragma once

// A KeyboardGrab whose keystrokes are injected by the caller (tests, a desktop without X). Its descriptor
// is an eventfd that is readable while injected keystrokes wait, so the owner watches it like the real
// one. What start() answers, and a lost connection, are set by the caller. One thread.

#include "platform/api/keyboard_grab.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace zeb::platform {

class ManualKeyboardGrab : public KeyboardGrab {
public:
    ManualKeyboardGrab() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~ManualKeyboardGrab() override {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ManualKeyboardGrab(const ManualKeyboardGrab&) = delete;
    ManualKeyboardGrab& operator=(const ManualKeyboardGrab&) = delete;

    GrabResult start() override {
        ++starts;
        active_ = nextResult == GrabResult::Grabbed && !lost_;
        return lost_ ? GrabResult::NoDisplay : nextResult;
    }
    void stop() override { active_ = false; }
    bool active() const override { return active_; }
    int fd() const override { return lost_ ? -1 : fd_; }
    bool drain(const std::function<void(const GrabbedKey&)>& deliver) override {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(fd_, &count, sizeof count); // empties the counter
        if (lost_)
            return false;
        const std::vector<GrabbedKey> keys = std::move(pending_);
        pending_.clear();
        for (const GrabbedKey& key : keys)
            if (active_)
                deliver(key);
        return true;
    }

    // A keystroke of the desktop: waits for drain() while the keyboard is held, is lost otherwise.
    void inject(const GrabbedKey& key) {
        if (!active_)
            return;
        pending_.push_back(key);
        signal();
    }
    // The connection breaks: the keyboard is free, drain() answers false.
    void loseConnection() {
        lost_ = true;
        active_ = false;
        signal();
    }

    GrabResult nextResult = GrabResult::Grabbed; // what the next start() answers
    int starts = 0;

private:
    void signal() {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
    }

    int fd_;
    bool active_ = false;
    bool lost_ = false;
    std::vector<GrabbedKey> pending_;
};

} // namespace zeb::platform
