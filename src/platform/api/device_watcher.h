#pragma once

// Arrival and removal of HID device nodes, the way the driver learns that the mouse was unplugged or
// plugged in again. Paths are those HidBus lists (e.g. /dev/hidraw3), so a removal can be compared with
// the path of the mouse's interface.

#include <functional>
#include <string>

namespace zeb::platform {

enum class DeviceChange { Arrival, Removal };

struct DeviceEvent {
    DeviceChange change = DeviceChange::Arrival;
    std::string path;

    bool operator==(const DeviceEvent&) const = default;
};

class DeviceWatcher {
public:
    using Listener = std::function<void(const DeviceEvent&)>;
    virtual ~DeviceWatcher() = default;

    // Starts reporting changes to `listener`, on a thread of the watcher's own; false when the system
    // offers no way to watch devices (the program then simply hears of no change).
    virtual bool start(Listener listener) = 0;
    // Stops reporting; no call of the listener is running or will run after it returns.
    virtual void stop() = 0;
};

} // namespace zeb::platform
