/*
 * A scripted HID bus: enumerate lists the added interfaces in order of addition. Opening one
 * forwards to another bus, answers with an inert device, or refuses, and each successful open is
 * recorded for later checks.
 */
#include "platform/fake/virtual_mouse.h"

#include <condition_variable>
#include <mutex>

namespace zeb::platform {

namespace {

// A device that accepts every feature report and never produces an input report.
class InertDevice : public HidDevice {
public:
    bool sendFeatureReport(std::span<const std::uint8_t>) override { return true; }
    HidReadResult readInputReport(std::span<std::uint8_t>, std::chrono::milliseconds) override {
        return {HidReadStatus::Timeout, 0};
    }
    // Never a report: waits for the stop alone.
    HidReadResult waitInputReport(std::span<std::uint8_t>, std::stop_token stop) override {
        // The mutex and condition variable are local and never notified, and the predicate is
        // always false, so the wait ends only when `stop` is requested.
        std::mutex m;
        std::condition_variable_any cv;
        std::unique_lock lock(m);
        cv.wait(lock, stop, [] { return false; });
        return {HidReadStatus::Stopped, 0};
    }
};

} // namespace

void FakeHidBus::addInterface(const HidInterfaceInfo& info, bool opens) {
    entries_.push_back({info, nullptr, opens});
}

void FakeHidBus::addInterface(const HidInterfaceInfo& info, HidBus& server) {
    entries_.push_back({info, &server, true});
}

void FakeHidBus::addDeniedInterface(const HidInterfaceInfo& info) {
    entries_.push_back({info, nullptr, false, true});
}

std::vector<HidInterfaceInfo> FakeHidBus::enumerate() {
    std::vector<HidInterfaceInfo> out;
    out.reserve(entries_.size());
    for (const Entry& e : entries_)
        out.push_back(e.info);
    return out;
}

std::unique_ptr<HidDevice> FakeHidBus::open(const HidInterfaceInfo& info, HidAccess access) {
    // The first entry equal to `info` decides; an interface that was never added opens nothing.
    for (const Entry& e : entries_) {
        if (e.info != info)
            continue;
        std::unique_ptr<HidDevice> device;
        if (e.server)
            device = e.server->open(info, access);
        else if (e.opens)
            device = std::make_unique<InertDevice>();
        if (device)
            opened_.push_back(info);
        return device;
    }
    return nullptr;
}

// Like open, the first matching entry answers; an unknown interface answers false.
bool FakeHidBus::accessDenied(const HidInterfaceInfo& info) {
    for (const Entry& e : entries_)
        if (e.info == info)
            return e.denied;
    return false;
}

std::vector<HidInterfaceInfo> FakeHidBus::opened() const {
    return opened_;
}

} // namespace zeb::platform
