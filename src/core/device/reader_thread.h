#pragma once

// The input-report reader: a thread that reads the mouse's input collection and passes every report to
// handleInputReport, at the highest priority the system allows.
//
// It blocks in a timed read, so a report is handled as soon as it arrives and stop() ends the thread
// within one read timeout. When there is nothing to read from (no mouse yet, collection closed) or a
// read fails (device gone), it waits 2 ms before trying again, doubling the wait up to 64 ms while the
// failures go on, so a vanished device costs no busy loop; the first report or timeout resets the wait.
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
    static constexpr std::chrono::milliseconds kDefaultReadTimeout{100};
    static constexpr std::chrono::milliseconds kFailureWait{2};
    static constexpr std::chrono::milliseconds kMaxFailureWait{64};

    ReaderThread(AppState& state, DeviceLink& link, WindowSink& window, platform::ThreadPriority& priority,
                 std::chrono::milliseconds readTimeout = kDefaultReadTimeout)
        : state_(state), link_(link), window_(window), priority_(priority), readTimeout_(readTimeout) {}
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
    std::chrono::milliseconds readTimeout_;
    std::jthread thread_;
};

} // namespace zeb
