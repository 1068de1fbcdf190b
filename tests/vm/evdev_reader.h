#pragma once

// Reads the key and button events of one input device from its /dev/input/eventN node, as a compositor
// or the X server's evdev driver reads them, with the kernel's own time stamps (monotonic clock).

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace zeb::test {

struct KeyEvent {
    std::uint16_t code = 0; // KEY_* or BTN_*
    std::int32_t value = 0; // 1 press, 0 release
    std::chrono::microseconds at{0};

    bool operator==(const KeyEvent& o) const { return code == o.code && value == o.value; } // whatever the time
};

std::string describe(const std::vector<KeyEvent>& events);

class EvdevReader {
public:
    EvdevReader() = default;
    ~EvdevReader();
    EvdevReader(const EvdevReader&) = delete;
    EvdevReader& operator=(const EvdevReader&) = delete;

    // Opens the event node of /sys/class/input/<inputSysName>, waiting up to `timeout` for it to appear.
    bool open(const std::string& inputSysName, std::chrono::milliseconds timeout, std::string* why);

    // The next `count` EV_KEY events (repeats left out), or fewer when `timeout` passes first.
    std::vector<KeyEvent> take(std::size_t count, std::chrono::milliseconds timeout);

private:
    int fd_ = -1;
};

} // namespace zeb::test
