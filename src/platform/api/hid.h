#pragma once

// The HID services the device link needs: the list of present HID interfaces (one entry per top-level
// collection, as the mouse's two vendor collections must be told apart), opening one of them, sending a
// feature report and reading one input report.
//
// Byte convention, the same for every backend: byte 0 of a report buffer is the report ID, 0 for a
// collection that uses no report IDs; the report lengths count that byte. So a feature report of ID 7
// with 7 data bytes is 8 bytes long, and an input report reads as [ID, data...].

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace zeb::platform {

// What the program knows of one top-level collection before opening it.
struct HidCaps {
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    // Longest report of each kind in this collection, in bytes, report-ID byte included; 0 when the
    // collection has no report of that kind or its report descriptor could not be read.
    std::uint16_t inputReportByteLength = 0;
    std::uint16_t outputReportByteLength = 0;
    std::uint16_t featureReportByteLength = 0;

    bool operator==(const HidCaps&) const = default;
};

struct HidInterfaceInfo {
    std::string path; // device node; collections of one node share it
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    int collectionIndex = 0; // which top-level collection of the node's report descriptor, from 0
    HidCaps caps;

    bool operator==(const HidInterfaceInfo&) const = default;
};

// Stopped: a waitInputReport whose stop token was requested before a report came.
enum class HidReadStatus { Report, Timeout, Error, Stopped };

struct HidReadResult {
    HidReadStatus status = HidReadStatus::Error;
    std::size_t size = 0; // bytes stored in the buffer when status is Report
};

// An opened collection. Thread rules: feature sends may come from any thread and are serialised inside;
// one thread at a time may read, concurrently with sends. Destroying the object closes it; the owner
// must make sure no read is in progress then (the device link hands out shared ownership for that).
class HidDevice {
public:
    virtual ~HidDevice() = default;

    // Sends `report` (byte 0 the report ID) as a feature report. False when the system refused it.
    virtual bool sendFeatureReport(std::span<const std::uint8_t> report) = 0;

    // Waits up to `timeout` for the next input report of this collection and stores it in `buffer`
    // (cut to the buffer's size). Error for a device that is gone or a failed read; such an error
    // usually repeats at once, so callers must wait before trying again.
    virtual HidReadResult readInputReport(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) = 0;

    // Waits, with no timeout, for the next input report, a failed read, or a stop request on `stop`,
    // whichever comes first. A thread blocked here costs no wake-ups. This default serves backends that
    // cannot wait for both at once: it reads with a short timeout and looks at the token in between.
    virtual HidReadResult waitInputReport(std::span<std::uint8_t> buffer, std::stop_token stop) {
        while (!stop.stop_requested()) {
            const HidReadResult r = readInputReport(buffer, std::chrono::milliseconds(100));
            if (r.status != HidReadStatus::Timeout)
                return r;
        }
        return {HidReadStatus::Stopped, 0};
    }
};

enum class HidAccess { Read, Write };

class HidBus {
public:
    virtual ~HidBus() = default;

    // The present HID interfaces, in the system's order. An interface that cannot be examined is either
    // left out or listed with zero report lengths.
    virtual std::vector<HidInterfaceInfo> enumerate() = 0;

    // Opens the collection `info` describes; null when that fails (device gone, no permission).
    virtual std::unique_ptr<HidDevice> open(const HidInterfaceInfo& info, HidAccess access) = 0;

    // After a failed open(): whether the interface is there but this user may not open it (a node the
    // system leaves to root when the rule that hands it to the logged-in user is missing), rather than
    // gone or broken. The plug-in message would mislead then; the user needs the rule.
    virtual bool accessDenied(const HidInterfaceInfo& /*info*/) { return false; }
};

} // namespace zeb::platform
