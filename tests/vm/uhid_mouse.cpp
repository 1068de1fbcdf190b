/*
 * Presents a VirtualMouse to the kernel as one or more uhid devices and relays traffic both ways.
 * plug() builds a fresh firmware and opens its input and feature collections. It then creates one
 * uhid device per report descriptor (the ordinary mouse first, then the vendor descriptor whole or
 * split per top-level collection) before starting two threads. answerKernel() polls every uhid
 * descriptor plus an eventfd and hands each readable one to handleEvent(), which passes feature
 * SET_REPORTs to the firmware and refuses GET_REPORTs, while forwardInputReports() drains the
 * firmware's input queue into the node marked as carrying input. unplug() stops and joins both
 * threads through stopping_ and the eventfd before destroying and closing the nodes, so neither
 * thread uses a closed descriptor.
 */
#include "vm/uhid_mouse.h"

#include <fcntl.h>
#include <linux/input.h>
#include <linux/uhid.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace zeb::test {

namespace {

using namespace std::chrono_literals;

// clang-format off
// A three-button wheel mouse without report IDs: buttons, X, Y, wheel, one byte each.
constexpr std::uint8_t kOrdinaryMouseDescriptor[] = {
    0x05, 0x01, 0x09, 0x02, 0xA1, 0x01,             // Usage Page (Generic Desktop), Usage (Mouse), Collection
    0x09, 0x01, 0xA1, 0x00,                         //   Usage (Pointer), Collection (Physical)
    0x05, 0x09, 0x19, 0x01, 0x29, 0x03,             //     Usage Page (Buttons), Usage Minimum (1), Maximum (3)
    0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01, //     Logical 0..1, Report Count (3), Report Size (1)
    0x81, 0x02, 0x95, 0x01, 0x75, 0x05, 0x81, 0x03, //     Input (Data, Var, Abs), 5 bits of padding
    0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x09, 0x38, //     Usage Page (Generic Desktop), X, Y, Wheel
    0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x03, //     Logical -127..127, Report Size (8), Count (3)
    0x81, 0x06,                                     //     Input (Data, Var, Rel)
    0xC0, 0xC0,                                     //   End Collection, End Collection
};
// clang-format on

bool writeEvent(int fd, const uhid_event& event) {
    // A write interrupted by a signal is retried; anything but the whole uhid_event going out in
    // one write counts as failure.
    ssize_t n;
    do
        n = ::write(fd, &event, sizeof event);
    while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(sizeof event);
}

} // namespace

std::vector<std::vector<std::uint8_t>> splitTopLevelCollections(std::span<const std::uint8_t> d) {
    std::vector<std::vector<std::uint8_t>> parts;
    std::size_t start = 0;
    int depth = 0;
    // Walks item by item: the prefix's low two bits give the data size 0, 1, 2 or 4 (code 3 means
    // 4), so 0x05 is a 2-byte item and 0x27 a 5-byte one.
    for (std::size_t i = 0; i < d.size();) {
        const std::uint8_t prefix = d[i];
        std::size_t length = 1;
        // If the size byte lies past the end, the item counts as 3 bytes and the clamp below ends
        // the walk.
        if (prefix == 0xFE) // long item: size byte, tag byte, data
            length = 3 + (i + 1 < d.size() ? d[i + 1] : 0);
        else
            length = 1 + ((prefix & 3) == 3 ? 4 : (prefix & 3));
        // Masking the size bits lets 0xA1 (Collection with one data byte) match 0xA0; End
        // Collection 0xC0 has no data.
        const std::uint8_t tag = prefix & 0xFC;
        // Clamped so a truncated last item ends the loop instead of stepping past the span.
        i = std::min(i + length, d.size());
        if (tag == 0xA0)
            ++depth;
        // Only the End Collection that brings depth back to zero closes a part, which runs from
        // the end of the previous part (or byte 0) through this item, so global items before a
        // collection travel with it; bytes after the last top-level end are not returned.
        if (tag == 0xC0 && --depth == 0) {
            parts.emplace_back(d.begin() + static_cast<std::ptrdiff_t>(start),
                               d.begin() + static_cast<std::ptrdiff_t>(i));
            start = i;
        }
    }
    return parts;
}

bool UhidMouse::plug(Layout layout, std::string* why) {
    // Tears down any devices and threads of an earlier plug before the firmware they use is
    // replaced.
    unplug();
    firmware_ = std::make_unique<platform::VirtualMouse>();
    // The firmware's own list: its ordinary mouse, then the input and feature collections.
    const std::vector<platform::HidInterfaceInfo> own = firmware_->enumerate();
    firmwareInput_ = firmware_->open(own[1], platform::HidAccess::Read);
    firmwareFeature_ = firmware_->open(own[2], platform::HidAccess::Write);

    const std::span<const std::uint8_t> whole = platform::VirtualMouse::vendorReportDescriptor();
    std::vector<std::vector<std::uint8_t>> descriptors{
        {std::begin(kOrdinaryMouseDescriptor), std::end(kOrdinaryMouseDescriptor)}};
    // SharedNode gives two nodes (ordinary mouse, whole vendor descriptor); SeparateNodes gives
    // three (ordinary mouse, input collection, feature collection).
    if (layout == Layout::SharedNode)
        descriptors.emplace_back(whole.begin(), whole.end());
    else
        for (std::vector<std::uint8_t>& part : splitTopLevelCollections(whole)) // input collection first
            descriptors.push_back(std::move(part));

    // Reset before the threads start, since a previous unplug() left stopping_ true.
    stopping_ = false;
    refused_ = 0;
    // Written by unplug() to wake answerKernel() out of its unbounded poll.
    stopFd_ = ::eventfd(0, EFD_CLOEXEC);
    for (std::size_t i = 0; i < descriptors.size(); ++i) {
        const int fd = ::open("/dev/uhid", O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            if (why)
                *why = std::string("/dev/uhid: ") + std::strerror(errno);
            unplug();
            return false;
        }
        // Index 1 carries input in both layouts: the whole vendor descriptor, or its first (input)
        // collection when split. The node is stored before UHID_CREATE2 so unplug() closes it if
        // creation fails.
        nodes_.push_back({fd, i == 1});
        uhid_event create{};
        create.type = UHID_CREATE2;
        // The index goes into name and phys, e.g. "uhid mouse 2" and "uhid/input2", so the nodes
        // can be told apart.
        std::snprintf(reinterpret_cast<char*>(create.u.create2.name), sizeof create.u.create2.name, "uhid mouse %zu",
                      i);
        std::snprintf(reinterpret_cast<char*>(create.u.create2.phys), sizeof create.u.create2.phys, "uhid/input%zu", i);
        create.u.create2.rd_size = static_cast<__u16>(descriptors[i].size());
        create.u.create2.bus = BUS_USB;
        create.u.create2.vendor = platform::VirtualMouse::kVendorId;
        create.u.create2.product = platform::VirtualMouse::kProductId;
        std::copy(descriptors[i].begin(), descriptors[i].end(), create.u.create2.rd_data);
        if (!writeEvent(fd, create)) {
            if (why)
                *why = std::string("UHID_CREATE2: ") + std::strerror(errno);
            unplug();
            return false;
        }
    }
    // Started only once every node exists: answerKernel() copies the descriptors once and
    // forwardInputReports() finds the input node once.
    kernelThread_ = std::thread([this] { answerKernel(); });
    inputThread_ = std::thread([this] { forwardInputReports(); });
    return true;
}

void UhidMouse::unplug() {
    // stopping_ ends forwardInputReports() within one 20 ms read; the eventfd write wakes
    // answerKernel()'s poll.
    stopping_ = true;
    if (stopFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(stopFd_, &one, sizeof one);
    }
    // Both threads are joined before any node descriptor is closed below.
    if (kernelThread_.joinable())
        kernelThread_.join();
    if (inputThread_.joinable())
        inputThread_.join();
    for (const Node& node : nodes_) {
        uhid_event destroy{};
        destroy.type = UHID_DESTROY;
        writeEvent(node.fd, destroy);
        ::close(node.fd);
    }
    nodes_.clear();
    if (stopFd_ >= 0)
        ::close(stopFd_);
    // Reset so a repeated unplug() skips the eventfd; firmware_ is kept so firmware() stays usable
    // until the next plug().
    stopFd_ = -1;
    firmwareInput_.reset();
    firmwareFeature_.reset();
}

void UhidMouse::answerKernel() {
    std::vector<pollfd> fds;
    for (const Node& node : nodes_)
        fds.push_back({node.fd, POLLIN, 0});
    fds.push_back({stopFd_, POLLIN, 0});
    for (;;) {
        // Waits without timeout; a signal only restarts the wait, any other poll error ends the
        // thread.
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Any event on the stop eventfd ends the thread, even if uhid requests are pending in the
        // same round.
        if (fds.back().revents != 0)
            return;
        for (std::size_t i = 0; i + 1 < fds.size(); ++i)
            if (fds[i].revents & POLLIN)
                handleEvent(fds[i].fd);
    }
}

void UhidMouse::handleEvent(int fd) {
    uhid_event event{};
    // One read yields one event; an error or end of file drops it without a reply.
    if (::read(fd, &event, sizeof event) <= 0)
        return;
    uhid_event reply{};
    switch (event.type) {
    case UHID_SET_REPORT: {
        // The report as hidraw got it: report ID first.
        const std::size_t size = std::min<std::size_t>(event.u.set_report.size, UHID_DATA_MAX);
        // A report of any other type is refused without reaching the firmware, and counted like a
        // firmware refusal.
        const bool accepted = event.u.set_report.rtype == UHID_FEATURE_REPORT &&
                              firmwareFeature_->sendFeatureReport({event.u.set_report.data, size});
        if (!accepted)
            ++refused_;
        reply.type = UHID_SET_REPORT_REPLY;
        // The reply carries the request's id so the kernel can match it to the waiting request;
        // EIO goes back to the sender as the failure.
        reply.u.set_report_reply.id = event.u.set_report.id;
        reply.u.set_report_reply.err = accepted ? 0 : EIO;
        writeEvent(fd, reply);
        break;
    }
    case UHID_GET_REPORT:
        // The firmware answers no report requests; the kernel would otherwise wait for the answer.
        reply.type = UHID_GET_REPORT_REPLY;
        reply.u.get_report_reply.id = event.u.get_report.id;
        reply.u.get_report_reply.err = EIO;
        writeEvent(fd, reply);
        break;
    default: // UHID_START, UHID_OPEN, UHID_CLOSE, UHID_STOP, UHID_OUTPUT: nothing to do
        break;
    }
}

void UhidMouse::forwardInputReports() {
    // Finds the node flagged by plug(), index 1 in both layouts.
    const auto input = std::find_if(nodes_.begin(), nodes_.end(), [](const Node& n) { return n.carriesInput; });
    std::uint8_t buffer[platform::VirtualMouse::kInputReportByteLength];
    while (!stopping_) {
        // The 20 ms timeout bounds how long unplug() waits for this thread to see stopping_.
        const platform::HidReadResult r = firmwareInput_->readInputReport(buffer, 20ms);
        if (r.status == platform::HidReadStatus::Error)
            return;
        // Timeouts and other non-report results just loop to recheck stopping_.
        if (r.status != platform::HidReadStatus::Report)
            continue;
        uhid_event event{};
        event.type = UHID_INPUT2;
        // The firmware's own report bytes go out unchanged; the buffer holds
        // kInputReportByteLength bytes.
        event.u.input2.size = static_cast<__u16>(r.size);
        std::copy_n(buffer, r.size, event.u.input2.data);
        writeEvent(input->fd, event);
    }
}

} // namespace zeb::test
