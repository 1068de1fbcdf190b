#pragma once

// The input-report reader: a thread that reads the mouse's input collection and passes every report to
// handleInputReport, at the highest priority the system allows.
//
// It blocks in a read without timeout, so a report is handled as soon as it arrives and an idle reader
// costs no wake-ups; stop() and a new discovery (which replaces the handle) end the read at once. When a
// read fails (device gone), it waits 2 ms before trying again, doubling the wait up to 64 ms while the
// failures go on, so a vanished device costs no busy loop; the first report resets the wait. With nothing
// to read from (no mouse yet) it waits for a discovery.
//
// The handle is taken afresh from DeviceLink for every read, so a new discovery takes effect at the next
// read, and a replaced handle is closed only after the read in progress has returned.

#include "core/app/sinks.h"
#include "core/device/device_link.h"
#include "core/settings/app_state.h"
#include "platform/api/thread_priority.h"

#include <chrono>
#include <thread>

namespace zeb {

class ReaderThread {
public:
    static constexpr std::chrono::milliseconds kFailureWait{2};
    static constexpr std::chrono::milliseconds kMaxFailureWait{64};

    ReaderThread(AppState& state, DeviceLink& link, WindowSink& window, platform::ThreadPriority& priority)
        : state_(state), link_(link), window_(window), priority_(priority) {}
    ~ReaderThread() { stop(); }
    ReaderThread(const ReaderThread&) = delete;
    ReaderThread& operator=(const ReaderThread&) = delete;

    void start(); // once
    void stop();  // asks the thread to end and waits for it; safe to call again

private:
    void run(std::stop_token stop);

    AppState& state_;
    DeviceLink& link_;
    WindowSink& window_;
    platform::ThreadPriority& priority_;
    std::jthread thread_;
};

} // namespace zeb
