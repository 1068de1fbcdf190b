/*
 * Reports hidraw nodes appearing and disappearing, through a libudev netlink monitor. start()
 * builds the udev context, a monitor on udev's or the kernel's events (as availableUeventSource
 * picks) and an eventfd, then runs run() on a thread that polls both. stop() writes the eventfd to
 * wake that thread, joins it, and release() frees all three resources. Only add and remove events
 * for a named node reach the listener, which is called on the watcher's thread.
 */
#include "platform/linux/udev_device_watcher.h"

#include <libudev.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace zeb::platform {

std::optional<DeviceEvent> deviceEventFor(const char* action, const char* devnode) {
    if (!action || !devnode || !*devnode)
        return std::nullopt;
    if (std::strcmp(action, "add") == 0)
        return DeviceEvent{DeviceChange::Arrival, devnode};
    if (std::strcmp(action, "remove") == 0)
        return DeviceEvent{DeviceChange::Removal, devnode};
    return std::nullopt;
}

UeventSource availableUeventSource(const char* udevControl) {
    // Only the socket path's existence is checked, not whether the daemon answers.
    return ::access(udevControl, F_OK) == 0 ? UeventSource::Udev : UeventSource::Kernel;
}

UdevDeviceWatcher::~UdevDeviceWatcher() {
    stop();
}

bool UdevDeviceWatcher::start(Listener listener) {
    // A second start() while running keeps the first listener and ignores the new one.
    if (thread_.joinable())
        return true;
    udev_ = udev_new();
    source_ = availableUeventSource();
    if (udev_)
        monitor_ = udev_monitor_new_from_netlink(udev_, source_ == UeventSource::Udev ? "udev" : "kernel");
    stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Any failed step frees whatever was made, so a failed start() leaves the watcher as if it had
    // never started.
    if (!monitor_ || stopFd_ < 0 || udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor_) < 0) {
        release();
        return false;
    }
    listener_ = std::move(listener);
    thread_ = std::thread([this] { run(); });
    return true;
}

void UdevDeviceWatcher::stop() {
    if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) {
        // The process is ending from inside a report (see X11FocusWatcher::stop): the monitor goes with it.
        thread_.detach();
        return;
    }
    if (thread_.joinable()) {
        // Any nonzero count makes the eventfd readable, which run() takes as its signal to return.
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(stopFd_, &one, sizeof one);
        thread_.join();
    }
    release();
}

void UdevDeviceWatcher::release() {
    if (monitor_)
        udev_monitor_unref(monitor_);
    if (udev_)
        udev_unref(udev_);
    if (stopFd_ >= 0)
        ::close(stopFd_);
    monitor_ = nullptr;
    udev_ = nullptr;
    stopFd_ = -1;
}

void UdevDeviceWatcher::run() {
    pollfd fds[2] = {{udev_monitor_get_fd(monitor_), POLLIN, 0}, {stopFd_, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The stop signal is checked before the monitor, so no event is delivered once stop() has
        // written, even if one is pending.
        if (fds[1].revents != 0)
            return;
        // A broken monitor socket ends the thread instead of letting poll return at once forever.
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
            return;
        if (udev_device* device = udev_monitor_receive_device(monitor_)) {
            const auto event = deviceEventFor(udev_device_get_action(device), udev_device_get_devnode(device));
            udev_device_unref(device);
            if (event)
                listener_(*event);
        }
    }
}

} // namespace zeb::platform
