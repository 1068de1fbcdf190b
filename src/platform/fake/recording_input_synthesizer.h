#pragma once

// An InputSynthesizer that only records: every event with the moment it was asked for, in order. Tests
// compare the sequence with tables; the latency benchmark waits for the first event. The demo mode could
// use it to leave the desktop alone.
//
// The executor thread records while a test thread reads and waits, so everything is under one mutex.

#include "platform/api/input_synthesizer.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace zeb::platform {

struct SynthesizedEvent {
    enum class Kind : std::uint8_t { Key, Button };
    Kind kind = Kind::Key;
    KeyStroke stroke;                       // Key
    MouseButton button = MouseButton::Left; // Button
    bool down = false;
    std::chrono::steady_clock::time_point at;

    static SynthesizedEvent keyEvent(KeyStroke stroke, bool down) { return {Kind::Key, stroke, {}, down, {}}; }
    static SynthesizedEvent buttonEvent(MouseButton button, bool down) { return {Kind::Button, {}, button, down, {}}; }
    // Same event, whatever its moment.
    bool sameAs(const SynthesizedEvent& o) const {
        return kind == o.kind && down == o.down && (kind == Kind::Key ? stroke == o.stroke : button == o.button);
    }
};

class RecordingInputSynthesizer : public InputSynthesizer {
public:
    bool key(const KeyStroke& stroke, bool down) override {
        record(SynthesizedEvent::keyEvent(stroke, down));
        return true;
    }
    bool mouseButton(MouseButton button, bool down) override {
        record(SynthesizedEvent::buttonEvent(button, down));
        return true;
    }

    std::vector<SynthesizedEvent> events() const {
        std::scoped_lock lock(mutex_);
        return events_;
    }
    std::size_t size() const {
        std::scoped_lock lock(mutex_);
        return events_.size();
    }
    void clear() {
        std::scoped_lock lock(mutex_);
        events_.clear();
    }
    // Waits until at least `count` events are recorded; false when `timeout` passes first.
    template <typename Rep, typename Period>
    bool waitForEvents(std::size_t count, std::chrono::duration<Rep, Period> timeout) const {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, timeout, [&] { return events_.size() >= count; });
    }

private:
    void record(SynthesizedEvent e) {
        e.at = std::chrono::steady_clock::now();
        {
            std::scoped_lock lock(mutex_);
            events_.push_back(e);
        }
        cv_.notify_all();
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    std::vector<SynthesizedEvent> events_;
};

} // namespace zeb::platform
