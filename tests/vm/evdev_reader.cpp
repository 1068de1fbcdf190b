/*
 * Finds an input device's event node through sysfs and opens it non-blocking. It has the kernel
 * stamp events with the monotonic clock, then collects key press and release events until a count
 * or a deadline is reached. open must succeed before take, which reads through the stored
 * descriptor; the destructor closes it.
 */
#include "vm/evdev_reader.h"

#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

namespace zeb::test {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Returns the first sysfs child named "event…" as a /dev/input path. It returns empty when the
// directory is missing, since the error_code overload then yields no entries instead of throwing.
std::string eventNodeOf(const std::string& inputSysName) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/input/" + inputSysName, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("event", 0) == 0)
            return "/dev/input/" + name;
    }
    return {};
}

} // namespace

std::string describe(const std::vector<KeyEvent>& events) {
    std::string s;
    for (const KeyEvent& e : events)
        s += std::to_string(e.code) + (e.value ? " down; " : " up; ");
    return s;
}

EvdevReader::~EvdevReader() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool EvdevReader::open(const std::string& inputSysName, std::chrono::milliseconds timeout, std::string* why) {
    // Without udevd the kernel's devtmpfs makes the node, shortly after the device is registered.
    const auto limit = Clock::now() + timeout;
    std::string node;
    for (;;) {
        node = eventNodeOf(inputSysName);
        if (!node.empty()) {
            fd_ = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd_ >= 0)
                break;
        }
        // The deadline is checked only after an attempt, so a zero timeout still tries once.
        if (Clock::now() > limit) {
            *why =
                "no event node for " + inputSysName + (node.empty() ? "" : ": " + node + ": " + std::strerror(errno));
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    int clock = CLOCK_MONOTONIC;
    // Stamps then compare with steady_clock readings; on failure fd_ stays open until destruction.
    if (::ioctl(fd_, EVIOCSCLOCKID, &clock) < 0) {
        *why = node + ": EVIOCSCLOCKID: " + std::strerror(errno);
        return false;
    }
    return true;
}

std::vector<KeyEvent> EvdevReader::take(std::size_t count, std::chrono::milliseconds timeout) {
    std::vector<KeyEvent> got;
    const auto limit = Clock::now() + timeout;
    while (got.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{fd_, POLLIN, 0};
        // A timeout or interrupted poll loops back, and the recomputed time left ends the loop.
        if (::poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        input_event e{};
        // Drains whole queued events until EAGAIN; events beyond count stay queued for the next
        // take.
        while (got.size() < count && ::read(fd_, &e, sizeof e) == static_cast<ssize_t>(sizeof e)) {
            // Drops EV_SYN and other non-key events, and autorepeats (value 2).
            if (e.type != EV_KEY || e.value == 2)
                continue;
            const auto at = std::chrono::seconds(e.input_event_sec) + std::chrono::microseconds(e.input_event_usec);
            got.push_back({e.code, e.value, std::chrono::duration_cast<std::chrono::microseconds>(at)});
        }
    }
    return got;
}

} // namespace zeb::test
