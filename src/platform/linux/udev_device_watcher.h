#pragma once

// Device changes from udev: a monitor on the hidraw subsystem, read by a thread that waits on the
// monitor's socket and on an eventfd that ends it.
//
// Where a udev daemon runs, the monitor hears udev's own events, sent once its rules have run, so a new
// node already carries the permissions the rules give. Without one (a minimal system, a virtual machine,
// some containers) no such event ever comes, and the monitor hears the kernel's uevents instead, as they
// happen.

#include "platform/api/device_watcher.h"

#include <optional>
#include <thread>

struct udev;
struct udev_monitor;

namespace zeb::platform {

// The event a udev action on a hidraw node stands for; nothing for other actions ("change", "bind") or
// a missing node name.
std::optional<DeviceEvent> deviceEventFor(const char* action, const char* devnode);

enum class UeventSource { Udev, Kernel };

// Udev's events when its daemon is running (its control socket `udevControl` exists), else the kernel's.
UeventSource availableUeventSource(const char* udevControl = "/run/udev/control");

class UdevDeviceWatcher : public DeviceWatcher {
public:
    UdevDeviceWatcher() = default;
    ~UdevDeviceWatcher() override;
    UdevDeviceWatcher(const UdevDeviceWatcher&) = delete;
    UdevDeviceWatcher& operator=(const UdevDeviceWatcher&) = delete;

    bool start(Listener listener) override;
    void stop() override;

    // The source the running monitor listens to (chosen by start()).
    UeventSource source() const { return source_; }

private:
    void run();
    void release();

    Listener listener_;
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    int stopFd_ = -1;
    UeventSource source_ = UeventSource::Udev;
    std::thread thread_;
};

} // namespace zeb::platform
