#pragma once

// The mouse's two vendor collections as the program holds them: the input collection (usage page 0xFF00,
// usage 1) opened for reading, the feature collection (0xFF01, usage 1) opened for writing, each with
// the capabilities that give the report lengths, and the path of the mouse interface examined last.
//
// Threads: discovery (window thread) replaces the handles while the reader may be reading. Handles are
// handed out as shared references, so a replaced handle is closed only when its last user (a read in
// progress) lets go; a reader sees the old handle or the new one, never a half-set one.

#include "platform/api/hid.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

namespace zeb {

inline constexpr std::uint16_t kMouseVendorId = 0x18F8;
inline constexpr std::uint16_t kMouseProductId = 0x0F99;
inline constexpr std::uint16_t kInputUsagePage = 0xFF00;
inline constexpr std::uint16_t kFeatureUsagePage = 0xFF01;
inline constexpr std::uint16_t kVendorUsage = 1;
// Interfaces beyond this many in the system's list are never examined.
inline constexpr std::size_t kMaxInterfacesExamined = 100;

class DeviceLink {
public:
    struct Side {
        std::shared_ptr<platform::HidDevice> handle; // null: not open
        platform::HidCaps caps;
    };

    Side readSide() const;
    // Requested when the read side is next replaced, so that a reader blocked on the old handle lets go
    // of it. Take the token before the side: a replacement in between then shows as already requested.
    std::stop_token readSideReplaced() const;
    Side writeSide() const;
    std::string devicePath() const;
    // The last search found a vendor collection of the mouse that this user may not open.
    bool accessDenied() const;

    void setReadSide(Side side);
    void setWriteSide(Side side);
    void setDevicePath(std::string path);
    void setAccessDenied(bool denied);

private:
    mutable std::mutex mutex_; // guards the fields only, never held across a device call
    Side read_;
    std::stop_source readReplaced_;
    Side write_;
    std::string devicePath_;
    bool accessDenied_ = false;
};

// Looks for the mouse among the first kMaxInterfacesExamined interfaces of `bus` in the system's order,
// skipping interfaces that cannot be examined, and opens its two vendor collections into `link`. Stops
// once both have been seen (a failed open counts as seen and leaves that side closed). devicePath is the
// path of the mouse interface examined last. Returns whether any interface of the mouse was found.
// A vendor collection that failed to open because the user lacks the permission sets accessDenied, so
// start-up can tell the user to install the udev rule instead of going on with a mouse it cannot use.
//
// Device-change notifications need no registration per interface here: the device watcher follows all
// hidraw nodes and compares their paths with devicePath. Window thread.
bool DiscoverMouse(platform::HidBus& bus, DeviceLink& link);

} // namespace zeb
