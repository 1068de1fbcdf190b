#pragma once

// A DeviceWatcher whose events are injected by the caller (tests, the demo mode's unplug), delivered to
// the listener on the injecting thread.

#include "platform/api/device_watcher.h"

#include <mutex>

namespace zeb::platform {

class ManualDeviceWatcher : public DeviceWatcher {
public:
    bool start(Listener listener) override {
        std::scoped_lock lock(mutex_);
        listener_ = std::move(listener);
        return true;
    }
    void stop() override {
        std::scoped_lock lock(mutex_);
        listener_ = {};
    }
    // False when nobody listens.
    bool inject(const DeviceEvent& event) {
        std::scoped_lock lock(mutex_);
        if (!listener_)
            return false;
        listener_(event);
        return true;
    }

private:
    std::mutex mutex_;
    Listener listener_;
};

} // namespace zeb::platform
