/*
 * Holds the mouse's read and write handles, its device path and an access flag behind one mutex,
 * and fills them by scanning the HID bus. Every getter returns a copy made under the lock, so
 * callers use it without holding the lock. Replacing the read side also fires a stop source that
 * readers took beforehand, which tells a blocked reader to drop the old handle. DiscoverMouse
 * walks the enumerated interfaces and opens the matching vendor collections into the link. It also
 * records whether any open failed for lack of permission.
 */
#include "core/device/device_link.h"

#include <algorithm>

namespace zeb {

DeviceLink::Side DeviceLink::readSide() const {
    // The copy shares ownership of the handle, so the handle stays open while the caller uses it,
    // even after setReadSide replaces it.
    std::scoped_lock lock(mutex_);
    return read_;
}

DeviceLink::Side DeviceLink::writeSide() const {
    std::scoped_lock lock(mutex_);
    return write_;
}

std::string DeviceLink::devicePath() const {
    std::scoped_lock lock(mutex_);
    return devicePath_;
}

std::stop_token DeviceLink::readSideReplaced() const {
    std::scoped_lock lock(mutex_);
    // The token belongs to the source now in place. setReadSide swaps in a fresh source, so a
    // token taken after a replacement is not yet requested.
    return readReplaced_.get_token();
}

void DeviceLink::setReadSide(Side side) {
    std::stop_source replaced;
    {
        std::scoped_lock lock(mutex_);
        // Swapping moves the old side and the old source into locals, so they are released and the
        // stop is requested only after the lock is dropped.
        std::swap(read_, side);
        std::swap(readReplaced_, replaced);
    }
    // Wakes a reader waiting on the old handle (its callbacks run here, outside the lock). The old handle
    // (now in `side`) is released here, or later by that reader.
    replaced.request_stop();
}

void DeviceLink::setWriteSide(Side side) {
    std::scoped_lock lock(mutex_);
    // The old write side leaves in `side` and is released on return, unless a sender still holds a
    // copy.
    std::swap(write_, side);
}

void DeviceLink::setDevicePath(std::string path) {
    std::scoped_lock lock(mutex_);
    devicePath_ = std::move(path);
}

bool DeviceLink::accessDenied() const {
    std::scoped_lock lock(mutex_);
    return accessDenied_;
}

void DeviceLink::setAccessDenied(bool denied) {
    std::scoped_lock lock(mutex_);
    accessDenied_ = denied;
}

namespace {

std::shared_ptr<platform::HidDevice> openCollection(platform::HidBus& bus, const platform::HidInterfaceInfo& info,
                                                    platform::HidAccess access, bool& denied) {
    // A failed open counts as denied only when the bus reports a permission problem. Other
    // failures leave `denied` as it was, so it ends true if any open in this search was refused.
    std::shared_ptr<platform::HidDevice> device(bus.open(info, access));
    if (!device && bus.accessDenied(info))
        denied = true;
    return device;
}

} // namespace

bool DiscoverMouse(platform::HidBus& bus, DeviceLink& link) {
    const std::vector<platform::HidInterfaceInfo> interfaces = bus.enumerate();
    // With 150 interfaces, for example, only the first 100 are examined.
    const std::size_t count = std::min(interfaces.size(), kMaxInterfacesExamined);
    bool found = false;
    bool readSeen = false;
    bool writeSeen = false;
    bool denied = false;
    for (std::size_t i = 0; i < count; ++i) {
        const platform::HidInterfaceInfo& info = interfaces[i];
        if (info.vendorId == kMouseVendorId && info.productId == kMouseProductId) {
            found = true;
            // This is overwritten at each interface of the mouse, so the path kept is that of the
            // last one examined.
            link.setDevicePath(info.path);
            if (info.caps.usagePage == kInputUsagePage && info.caps.usage == kVendorUsage) {
                readSeen = true;
                link.setReadSide({openCollection(bus, info, platform::HidAccess::Read, denied), info.caps});
            }
            if (info.caps.usagePage == kFeatureUsagePage && info.caps.usage == kVendorUsage) {
                writeSeen = true;
                link.setWriteSide({openCollection(bus, info, platform::HidAccess::Write, denied), info.caps});
            }
        }
        // A side counts as seen even when its open failed, so the search ends once both
        // collections have appeared, whether or not they opened.
        if (readSeen && writeSeen)
            break;
    }
    // The flag is written on every search, so a refusal from an earlier search is cleared when
    // this one had none.
    link.setAccessDenied(denied);
    return found;
}

} // namespace zeb
