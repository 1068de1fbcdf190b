#pragma once

// HidBus on Linux: hidapi's hidraw backend for the list of nodes, opening, feature reports and reads;
// the report descriptor of each node (sysfs, or the HIDIOCGRDESC ioctl) read by our own parser for one
// entry per top-level collection with its report lengths, since hidapi 0.13 gives no lengths.
//
// The collections of one hidraw node share its path. Opening a collection opens the node; reads are
// then narrowed to that collection's input report IDs and given a leading 0 where the collection uses
// no report IDs, so a handle behaves like a per-collection handle on Windows.
//
// One instance per process (it owns hidapi's global state). enumerate() and open() from one thread at a
// time; the devices follow the rules of HidDevice.

#include "platform/api/hid.h"

#include <mutex>
#include <optional>

namespace zeb::platform {

class HidapiBus : public HidBus {
public:
    HidapiBus() = default;
    ~HidapiBus() override;
    HidapiBus(const HidapiBus&) = delete;
    HidapiBus& operator=(const HidapiBus&) = delete;

    std::vector<HidInterfaceInfo> enumerate() override;
    std::unique_ptr<HidDevice> open(const HidInterfaceInfo& info, HidAccess access) override;
    // The node exists and the kernel refuses this process read and write access to it (hidapi opens
    // every node for both).
    bool accessDenied(const HidInterfaceInfo& info) override;

private:
    bool ensureInit();

    std::once_flag initOnce_;
    bool initialised_ = false;
};

// One report as hidraw delivered it, made into what a per-collection handle reads: for a collection
// without report IDs a leading 0 is added; on a node shared with other collections, a report whose ID is
// not in `acceptedIds` (non-empty) belongs to another collection and gives nothing. The result is cut to
// `out`; the number of bytes stored is returned.
std::optional<std::size_t> shapeInputReport(std::span<const std::uint8_t> raw, bool unnumbered,
                                            std::span<const std::uint8_t> acceptedIds, std::span<std::uint8_t> out);

// The raw report descriptor of a hidraw node such as /dev/hidraw3; empty when it cannot be read.
std::vector<std::uint8_t> readReportDescriptor(const std::string& hidrawPath);

} // namespace zeb::platform
