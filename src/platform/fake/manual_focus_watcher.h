#pragma once

// A FocusWatcher whose focus changes and open windows are set by the caller (tests), delivered to the
// listener on the caller's thread.

#include "platform/api/focus_watcher.h"

#include <mutex>

namespace zeb::platform {

class ManualFocusWatcher : public FocusWatcher {
public:
    bool start(Listener listener, std::string* /*why*/) override {
        std::scoped_lock lock(mutex_);
        listener_ = std::move(listener);
        ++starts_;
        return true;
    }
    void stop() override {
        std::scoped_lock lock(mutex_);
        listener_ = {};
    }
    std::vector<FocusedWindow> openWindows() const override {
        std::scoped_lock lock(mutex_);
        return open_;
    }

    // False when nobody listens.
    bool focus(const FocusedWindow& window) {
        std::scoped_lock lock(mutex_);
        if (!listener_)
            return false;
        listener_(window);
        return true;
    }
    void setOpenWindows(std::vector<FocusedWindow> windows) {
        std::scoped_lock lock(mutex_);
        open_ = std::move(windows);
    }
    bool listening() const {
        std::scoped_lock lock(mutex_);
        return static_cast<bool>(listener_);
    }
    int starts() const {
        std::scoped_lock lock(mutex_);
        return starts_;
    }

private:
    mutable std::mutex mutex_;
    Listener listener_;
    std::vector<FocusedWindow> open_;
    int starts_ = 0;
};

} // namespace zeb::platform
