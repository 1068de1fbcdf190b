#pragma once

// The mouse as the kernel sees it, made through /dev/uhid: HID devices 18F8:0F99 on the USB bus with the
// mouse's report descriptor, whose firmware is a VirtualMouse. A feature report the driver sends through
// hidraw arrives here as UHID_SET_REPORT and goes to the firmware (answered with an error when the
// firmware refuses it); the firmware's input reports (its button presses and confirmations) go back to
// the kernel as UHID_INPUT2, so the driver reads them from the hidraw node.
//
// As VirtualMouse lists them: first a node with the ordinary mouse collection (buttons, motion, wheel: the
// kernel makes an input device of it, which the driver ignores), then the vendor collections, either
// sharing one node or each on a node (a uhid device) of its own, as a mouse with more USB interfaces gives
// them.
//
// Threads: one thread answers the kernel's requests on the uhid descriptors, one moves the firmware's
// input reports to the kernel (a timed read of the firmware's queue). plug() and unplug() come from the
// test's thread; the firmware may be pressed from any thread.

#include "platform/fake/virtual_mouse.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace zeb::test {

class UhidMouse {
public:
    enum class Layout { SharedNode, SeparateNodes };

    UhidMouse() = default;
    ~UhidMouse() { unplug(); }
    UhidMouse(const UhidMouse&) = delete;
    UhidMouse& operator=(const UhidMouse&) = delete;

    // Creates the devices with a fresh firmware (a mouse plugged in starts from its defaults). False, with
    // the reason in *why, when /dev/uhid cannot be opened or refuses a device.
    bool plug(Layout layout, std::string* why);
    // UHID_DESTROY for every node: the kernel removes the hidraw nodes. Safe to call again.
    void unplug();

    // The firmware of the device plugged in last; valid until the next plug().
    platform::VirtualMouse& firmware() { return *firmware_; }
    // Feature reports that arrived through the kernel and were refused by the firmware.
    std::size_t refusedReports() const { return refused_; }

private:
    struct Node {
        int fd = -1;
        bool carriesInput = false;
    };

    void answerKernel();
    void forwardInputReports();
    void handleEvent(int fd);

    std::unique_ptr<platform::VirtualMouse> firmware_;
    std::unique_ptr<platform::HidDevice> firmwareFeature_; // the firmware's feature collection
    std::unique_ptr<platform::HidDevice> firmwareInput_;   // a queue of the firmware's input reports
    std::vector<Node> nodes_;
    int stopFd_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> refused_{0};
    std::thread kernelThread_;
    std::thread inputThread_;
};

// The two top-level collections of a report descriptor that holds exactly two, each as a descriptor of its
// own (the items up to and including each End Collection).
std::vector<std::vector<std::uint8_t>> splitTopLevelCollections(std::span<const std::uint8_t> descriptor);

} // namespace zeb::test
