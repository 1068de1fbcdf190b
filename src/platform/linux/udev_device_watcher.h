#pragma once

// Device changes from udev: a monitor on the hidraw subsystem, read by a thread that waits on the
// monitor's socket and on an eventfd that ends it.

#include "platform/api/device_watcher.h"

#include <optional>
#include <thread>

struct udev;
struct udev_monitor;

namespace zeb::platform {

// The event a udev action on a hidraw node stands for; nothing for other actions ("change", "bind") or
// a missing node name.
std::optional<DeviceEvent> deviceEventFor(const char* action, const char* devnode);

class UdevDeviceWatcher : public DeviceWatcher {
public:
    UdevDeviceWatcher() = default;
    ~UdevDeviceWatcher() override;
    UdevDeviceWatcher(const UdevDeviceWatcher&) = delete;
    UdevDeviceWatcher& operator=(const UdevDeviceWatcher&) = delete;

    bool start(Listener listener) override;
    void stop() override;

private:
    void run();
    void release();

    Listener listener_;
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    int stopFd_ = -1;
    std::thread thread_;
};

} // namespace zeb::platform
