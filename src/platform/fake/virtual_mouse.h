#pragma once

// An emulator of the mouse as the driver sees it over HID, behind HidBus, so the device link cannot tell
// it from the real mouse. It serves the tests, the benchmarks and the demo mode of the program.
//
// What it models:
// - three top-level collections: the ordinary mouse (usage page 1, usage 2, which the driver ignores),
//   the vendor input collection 0xFF00/1 and the vendor feature collection 0xFF01/1; the two vendor
//   collections either share one node (one path) or sit on nodes of their own;
// - feature reports of report ID 7 and exactly kFeatureReportByteLength bytes: every accepted report is
//   logged, and commands 0x10, 0x11, 0x09, 0x12 and 0x20 set the firmware state below; a report of
//   another ID or length is refused (false) and never reaches the firmware, as the system refuses it;
// - input reports of kInputReportByteLength bytes on the vendor input collection: for a button assigned
//   device code 31 a press sends [5, 0xF0 + device button id, 0...] and a release [5, 0x00, 0...];
//   buttons with other codes act inside the mouse and send nothing. After a 0x10 command that assigns
//   code 31, the next press of such a button sends the confirmation [6, 0x00, 0...] instead of its press
//   report (the firmware's real timing of the confirmation is not known; this is our model of it);
// - every open input handle queues reports on its own, up to 64, dropping the oldest beyond that (as a
//   hidraw node does);
// - unplugging: reads fail at once and sends are refused from then on.
//
// Thread-safe: the driver's threads use the handles while a test or the demo presses buttons.

#include "platform/api/hid.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zeb::platform {

class VirtualMouse : public HidBus {
public:
    static constexpr std::uint16_t kVendorId = 0x18F8;
    static constexpr std::uint16_t kProductId = 0x0F99;
    static constexpr std::uint8_t kCommandReportId = 7;
    static constexpr std::uint8_t kEventReportId = 5;
    static constexpr std::uint8_t kConfirmReportId = 6;
    static constexpr std::uint16_t kFeatureReportByteLength = 8; // ID + 7 bytes
    static constexpr std::uint16_t kInputReportByteLength = 8;   // ID + 7 bytes
    static constexpr std::size_t kInputQueueLength = 64;

    // Report descriptor of the vendor collections as one node carries them; the lengths above are what a
    // Windows-style reading of it gives.
    static std::span<const std::uint8_t> vendorReportDescriptor();

    enum class Layout { SharedVendorNode, SeparateVendorNodes };

    struct Firmware {
        std::array<std::uint8_t, 10> buttonCode{}; // by device button id 1..9; initially the id itself
        std::uint8_t wheelSwitch = 0;
        std::uint8_t dpiLevel = 0;             // active level index 0..3
        std::array<std::uint8_t, 4> dpiStep{}; // step 0..4 of each level
        std::uint8_t lightMode = 0;
        std::uint8_t fireTime = 0; // units of 8 ms, as received
        bool hostExited = false;
        bool confirmationPending = false;

        bool operator==(const Firmware&) const = default;
    };

    explicit VirtualMouse(Layout layout = Layout::SharedVendorNode, std::string pathPrefix = "/dev/virtual-hidraw");
    ~VirtualMouse() override;
    VirtualMouse(const VirtualMouse&) = delete;
    VirtualMouse& operator=(const VirtualMouse&) = delete;

    std::vector<HidInterfaceInfo> enumerate() override;
    std::unique_ptr<HidDevice> open(const HidInterfaceInfo& info, HidAccess access) override;

    // Buttons, by the mouse's own numbering (1, 2, 3, 4, 5, 6, 9).
    void press(std::uint8_t deviceButtonId);
    void release(std::uint8_t deviceButtonId);
    // Puts any bytes into the input queues, for reports the firmware would never send.
    void injectInputReport(std::span<const std::uint8_t> report);

    void unplug();
    // The mouse vanishes right after accepting `count` more feature reports.
    void unplugAfterFeatureReports(std::size_t count);

    // Called with every accepted feature report, in the order they arrive, on the sending thread and under
    // the mouse's lock: it must be quick and must not call back into the mouse. Empty to stop.
    using FeatureReportListener = std::function<void(std::span<const std::uint8_t>)>;
    void setFeatureReportListener(FeatureReportListener listener);

    Firmware firmware() const;
    std::vector<std::vector<std::uint8_t>> featureReports() const; // every accepted report, in order
    void clearFeatureReports();
    std::size_t readCalls() const;          // reads through any handle, reports or not
    std::size_t waitingReads() const;       // reads blocked now in waitInputReport with nothing to take
    std::size_t queuedInputReports() const; // waiting in the queues of all open input handles

private:
    struct Core;
    class Handle;
    std::shared_ptr<Core> core_;
    Layout layout_;
    std::string pathPrefix_;
};

// A HidBus made of listed interfaces, for building a system's HID landscape in tests: interfaces of other
// devices, interfaces that fail to open, and those of a VirtualMouse, in any order and number.
class FakeHidBus : public HidBus {
public:
    // An interface of some device: it opens to a handle that never reports and takes every feature
    // report, or fails to open when `opens` is false.
    void addInterface(const HidInterfaceInfo& info, bool opens = true);
    // An interface served by `server` (e.g. a VirtualMouse), which must outlive this bus.
    void addInterface(const HidInterfaceInfo& info, HidBus& server);
    // An interface that is listed but refuses this user: open() fails and accessDenied() says why.
    void addDeniedInterface(const HidInterfaceInfo& info);

    std::vector<HidInterfaceInfo> enumerate() override;
    std::unique_ptr<HidDevice> open(const HidInterfaceInfo& info, HidAccess access) override;
    bool accessDenied(const HidInterfaceInfo& info) override;

    std::vector<HidInterfaceInfo> opened() const; // successful opens, in order

private:
    struct Entry {
        HidInterfaceInfo info;
        HidBus* server = nullptr;
        bool opens = true;
        bool denied = false;
    };
    std::vector<Entry> entries_;
    std::vector<HidInterfaceInfo> opened_;
};

} // namespace zeb::platform
