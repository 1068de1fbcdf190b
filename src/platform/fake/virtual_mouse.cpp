/*
 * Emulates the mouse behind a HidBus. enumerate lists one ordinary collection and two vendor ones,
 * and open hands out Handle objects that all share one Core. Core holds the firmware state, the
 * log of accepted feature reports and one weak queue per open input handle, all under a single
 * mutex whose condition variable wakes blocked reads. A feature send on a Handle logs the report,
 * calls the listener and applies it to the firmware; press, release and injectInputReport push
 * reports into every live queue. Unplugging sets one flag that empties enumerate, refuses sends
 * and turns every read into an error.
 */
#include "platform/fake/virtual_mouse.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace zeb::platform {

namespace {

// clang-format off
constexpr std::uint8_t kVendorDescriptor[] = {
    0x06, 0x00, 0xFF, // Usage Page (0xFF00)
    0x09, 0x01,       // Usage (1)
    0xA1, 0x01,       // Collection (Application)
    0x15, 0x00,       //   Logical Minimum (0)
    0x26, 0xFF, 0x00, //   Logical Maximum (255)
    0x75, 0x08,       //   Report Size (8)
    0x95, 0x07,       //   Report Count (7)
    0x85, 0x05,       //   Report ID (5): button events
    0x09, 0x01,       //   Usage (1)
    0x81, 0x02,       //   Input (Data, Var, Abs)
    0x85, 0x06,       //   Report ID (6): confirmation
    0x09, 0x01,       //   Usage (1)
    0x81, 0x02,       //   Input (Data, Var, Abs)
    0xC0,             // End Collection
    0x06, 0x01, 0xFF, // Usage Page (0xFF01)
    0x09, 0x01,       // Usage (1)
    0xA1, 0x01,       // Collection (Application)
    0x15, 0x00,       //   Logical Minimum (0)
    0x26, 0xFF, 0x00, //   Logical Maximum (255)
    0x75, 0x08,       //   Report Size (8)
    0x95, 0x07,       //   Report Count (7)
    0x85, 0x07,       //   Report ID (7): commands
    0x09, 0x01,       //   Usage (1)
    0xB1, 0x02,       //   Feature (Data, Var, Abs)
    0xC0,             // End Collection
};
// clang-format on

constexpr std::uint8_t kHostExecuted = 31;
// A press report's second byte is this plus the button id, so button 4 sends 0xF4.
constexpr std::uint8_t kPressBase = 0xF0;
// The only ids that press, release and the 0x10 command accept; the largest is 9, so
// Firmware::buttonCode needs ten entries.
constexpr std::array<std::uint8_t, 7> kButtonIds{1, 2, 3, 4, 5, 6, 9};

enum Command : std::uint8_t {
    kButtonAssignment = 0x10,
    kWheelSwitch = 0x11,
    kDpiAndLight = 0x09,
    kFireTime = 0x12,
    kHostExit = 0x20,
};

// Any id outside kButtonIds is ignored by press, release and apply.
bool isButtonId(std::uint8_t id) {
    return std::find(kButtonIds.begin(), kButtonIds.end(), id) != kButtonIds.end();
}

constexpr HidCaps kMouseCaps{0x0001, 0x0002, 5, 0, 0};
// open tells an input handle from a feature one by comparing caps with kInputCaps, so these three
// values must stay distinct.
constexpr HidCaps kInputCaps{0xFF00, 0x0001, VirtualMouse::kInputReportByteLength, 0, 0};
constexpr HidCaps kFeatureCaps{0xFF01, 0x0001, 0, 0, VirtualMouse::kFeatureReportByteLength};

} // namespace

// Shared through shared_ptr by the VirtualMouse and every Handle, so the state lives as long as
// any of them does.
struct VirtualMouse::Core {
    using Queue = std::deque<std::vector<std::uint8_t>>;

    mutable std::mutex mutex;
    std::condition_variable_any reportsReady; // any: a read waits on a stop token too
    Firmware firmware;
    std::vector<std::vector<std::uint8_t>> log;
    // Weak, so a closed handle's queue goes away with it; enqueue erases expired entries as it
    // passes them.
    std::vector<std::weak_ptr<Queue>> queues;
    bool plugged = true;
    std::size_t sendsBeforeUnplug = SIZE_MAX;
    std::size_t readCalls = 0;
    std::size_t waitingReads = 0;
    FeatureReportListener listener;

    // Each button starts with its own id as code, and no id equals kHostExecuted, so presses send
    // nothing until a 0x10 command assigns that code.
    Core() {
        for (std::uint8_t id : kButtonIds)
            firmware.buttonCode[id] = id;
    }

    // Under mutex.
    void enqueue(std::vector<std::uint8_t> report) {
        for (auto it = queues.begin(); it != queues.end();) {
            if (auto q = it->lock()) {
                // Drops the oldest report before pushing once a queue holds 64, so an unread
                // handle keeps the newest 64.
                if (q->size() >= kInputQueueLength)
                    q->pop_front();
                q->push_back(report);
                ++it;
            } else {
                it = queues.erase(it);
            }
        }
        // Wakes every reader; each wait's predicate looks only at its own queue and at plugged.
        reportsReady.notify_all();
    }

    void setPlugged(bool on) {
        // Notifying lets reads blocked in wait or wait_for see the flag at once and return Error.
        plugged = on;
        reportsReady.notify_all();
    }

    // Under mutex.
    void apply(std::span<const std::uint8_t> r) {
        // sendFeatureReport passes only reports of exactly kFeatureReportByteLength bytes, so
        // indexes 1 to 3 are in range.
        const std::uint8_t p1 = r[2], p2 = r[3];
        switch (r[1]) {
        case kButtonAssignment:
            if (isButtonId(p1)) {
                firmware.buttonCode[p1] = p2;
                // Assigning the host code arms the confirmation, even when the button already had
                // that code.
                if (p2 == kHostExecuted)
                    firmware.confirmationPending = true;
            }
            break;
        case kWheelSwitch:
            firmware.wheelSwitch = p1;
            break;
        case kDpiAndLight:
            if (p1 < firmware.dpiStep.size()) {
                firmware.dpiLevel = p1;
                // The high nibble minus 8, kept to four bits: p2 0xA3 gives step 2 and light mode
                // 3, while p2 0x53 gives (5 - 8) & 0x0F = 13. A p1 of 4 or more changes nothing.
                firmware.dpiStep[p1] = static_cast<std::uint8_t>(((p2 >> 4) - 8) & 0x0F);
                firmware.lightMode = p2 & 0x0F;
            }
            break;
        case kFireTime:
            firmware.fireTime = p1;
            break;
        case kHostExit:
            firmware.hostExited = true;
            break;
        default:
            break;
        }
    }
};

class VirtualMouse::Handle : public HidDevice {
public:
    // Only input handles get a queue, registered under the lock; reports queued before this handle
    // opened never reach it.
    Handle(std::shared_ptr<Core> core, bool input) : core_(std::move(core)) {
        if (input) {
            queue_ = std::make_shared<Core::Queue>();
            std::scoped_lock lock(core_->mutex);
            core_->queues.push_back(queue_);
        }
    }

    bool sendFeatureReport(std::span<const std::uint8_t> report) override {
        std::scoped_lock lock(core_->mutex);
        // A handle with a queue is an input handle, so sends on it are refused, as are reports of
        // the wrong length or ID; none of these is logged or applied.
        if (!core_->plugged || queue_ || report.size() != kFeatureReportByteLength || report[0] != kCommandReportId)
            return false;
        core_->log.emplace_back(report.begin(), report.end());
        // The listener runs under the lock and before apply, so it sees the report before
        // firmware() can show its effect.
        if (core_->listener)
            core_->listener(report);
        core_->apply(report);
        // The countdown runs after the report is applied: unplugAfterFeatureReports(2) accepts two
        // more reports and refuses the third.
        if (core_->sendsBeforeUnplug != SIZE_MAX && --core_->sendsBeforeUnplug == 0)
            core_->setPlugged(false);
        return true;
    }

    HidReadResult readInputReport(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override {
        std::unique_lock lock(core_->mutex);
        ++core_->readCalls;
        // Feature-only handles have no queue; the call still counted in readCalls above.
        if (!queue_)
            return {HidReadStatus::Error, 0};
        // Returns on a report for this handle, on unplug or when the timeout passes; take then
        // tells which.
        core_->reportsReady.wait_for(lock, timeout, [&] { return !core_->plugged || !queue_->empty(); });
        return take(buffer, HidReadStatus::Timeout);
    }

    HidReadResult waitInputReport(std::span<std::uint8_t> buffer, std::stop_token stop) override {
        std::unique_lock lock(core_->mutex);
        ++core_->readCalls;
        if (!queue_)
            return {HidReadStatus::Error, 0};
        ++core_->waitingReads;
        // This stop_token overload also returns when stop is requested, possibly with the queue
        // still empty, which take reports as Stopped; waitingReads counts the read only while it
        // is inside the wait.
        core_->reportsReady.wait(lock, stop, [&] { return !core_->plugged || !queue_->empty(); });
        --core_->waitingReads;
        return take(buffer, HidReadStatus::Stopped);
    }

private:
    // The next report into `buffer` after a wait; `nothing` when the wait ended without one. Under the lock.
    HidReadResult take(std::span<std::uint8_t> buffer, HidReadStatus nothing) {
        // Unplugged wins over queued reports: anything still queued is not read once the mouse is
        // unplugged.
        if (!core_->plugged)
            return {HidReadStatus::Error, 0};
        if (queue_->empty())
            return {nothing, 0};
        const std::vector<std::uint8_t> report = std::move(queue_->front());
        queue_->pop_front();
        // A buffer shorter than the report gets only its first bytes, and the returned count says
        // how many.
        const std::size_t n = std::min(report.size(), buffer.size());
        std::copy_n(report.begin(), n, buffer.begin());
        return {HidReadStatus::Report, n};
    }

    std::shared_ptr<Core> core_;
    std::shared_ptr<Core::Queue> queue_; // input collection handles only
};

std::span<const std::uint8_t> VirtualMouse::vendorReportDescriptor() {
    return kVendorDescriptor;
}

VirtualMouse::VirtualMouse(Layout layout, std::string pathPrefix)
    : core_(std::make_shared<Core>()), layout_(layout), pathPrefix_(std::move(pathPrefix)) {}

VirtualMouse::~VirtualMouse() = default;

std::vector<HidInterfaceInfo> VirtualMouse::enumerate() {
    {
        std::scoped_lock lock(core_->mutex);
        if (!core_->plugged)
            return {};
    }
    std::vector<HidInterfaceInfo> out;
    // Paths are the prefix plus a node number; in the shared layout both vendor collections sit on
    // node 1 and differ only by collection index 0 and 1.
    out.push_back({pathPrefix_ + "0", kVendorId, kProductId, 0, kMouseCaps});
    if (layout_ == Layout::SharedVendorNode) {
        out.push_back({pathPrefix_ + "1", kVendorId, kProductId, 0, kInputCaps});
        out.push_back({pathPrefix_ + "1", kVendorId, kProductId, 1, kFeatureCaps});
    } else {
        out.push_back({pathPrefix_ + "1", kVendorId, kProductId, 0, kInputCaps});
        out.push_back({pathPrefix_ + "2", kVendorId, kProductId, 0, kFeatureCaps});
    }
    return out;
}

std::unique_ptr<HidDevice> VirtualMouse::open(const HidInterfaceInfo& info, HidAccess /*access*/) {
    // Matching against a fresh enumerate means an unplugged mouse opens nothing and info it does
    // not list gets nullptr; the access mode is not checked.
    for (const HidInterfaceInfo& mine : enumerate()) {
        if (mine.path == info.path && mine.collectionIndex == info.collectionIndex)
            return std::make_unique<Handle>(core_, mine.caps == kInputCaps);
    }
    return nullptr;
}

void VirtualMouse::press(std::uint8_t id) {
    std::scoped_lock lock(core_->mutex);
    // A button whose code is not the host code reports nothing, and neither does an id outside
    // kButtonIds.
    if (!core_->plugged || !isButtonId(id) || core_->firmware.buttonCode[id] != kHostExecuted)
        return;
    std::vector<std::uint8_t> report(kInputReportByteLength, 0);
    // The first press after an assignment sends the confirmation in place of its press report; the
    // release that follows still sends a release report.
    if (core_->firmware.confirmationPending) {
        core_->firmware.confirmationPending = false;
        report[0] = kConfirmReportId;
    } else {
        report[0] = kEventReportId;
        report[1] = static_cast<std::uint8_t>(kPressBase + id);
    }
    core_->enqueue(std::move(report));
}

void VirtualMouse::release(std::uint8_t id) {
    std::scoped_lock lock(core_->mutex);
    if (!core_->plugged || !isButtonId(id) || core_->firmware.buttonCode[id] != kHostExecuted)
        return;
    std::vector<std::uint8_t> report(kInputReportByteLength, 0);
    // A release carries only the report ID and zeros, with no button id.
    report[0] = kEventReportId;
    core_->enqueue(std::move(report));
}

void VirtualMouse::injectInputReport(std::span<const std::uint8_t> report) {
    std::scoped_lock lock(core_->mutex);
    // Copied as is, with no length check, into every open input queue.
    if (core_->plugged)
        core_->enqueue(std::vector<std::uint8_t>(report.begin(), report.end()));
}

void VirtualMouse::unplug() {
    std::scoped_lock lock(core_->mutex);
    core_->setPlugged(false);
}

void VirtualMouse::unplugAfterFeatureReports(std::size_t count) {
    std::scoped_lock lock(core_->mutex);
    // Zero unplugs at once, because the countdown in sendFeatureReport acts only after an accepted
    // report brings it down to zero.
    if (count == 0)
        core_->setPlugged(false);
    else
        core_->sendsBeforeUnplug = count;
}

VirtualMouse::Firmware VirtualMouse::firmware() const {
    std::scoped_lock lock(core_->mutex);
    return core_->firmware;
}

void VirtualMouse::setFeatureReportListener(FeatureReportListener listener) {
    std::scoped_lock lock(core_->mutex);
    core_->listener = std::move(listener);
}

std::vector<std::vector<std::uint8_t>> VirtualMouse::featureReports() const {
    std::scoped_lock lock(core_->mutex);
    return core_->log;
}

void VirtualMouse::clearFeatureReports() {
    std::scoped_lock lock(core_->mutex);
    core_->log.clear();
}

std::size_t VirtualMouse::waitingReads() const {
    std::scoped_lock lock(core_->mutex);
    return core_->waitingReads;
}

std::size_t VirtualMouse::readCalls() const {
    std::scoped_lock lock(core_->mutex);
    return core_->readCalls;
}

} // namespace zeb::platform

namespace zeb::platform {

std::size_t VirtualMouse::queuedInputReports() const {
    std::scoped_lock lock(core_->mutex);
    // Expired queues still in the list are skipped here; only enqueue erases them.
    std::size_t n = 0;
    for (const auto& weak : core_->queues)
        if (auto q = weak.lock())
            n += q->size();
    return n;
}

} // namespace zeb::platform
