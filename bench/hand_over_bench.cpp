// Hand-over latency of a host-executed button press: from the moment the virtual mouse makes the input
// report available until the executor side sees executorBusy set with pressedCode. The reader runs as in
// the program (its own thread, raised priority where allowed, timed reads); the benchmark thread plays
// the executor and waits with std::atomic::wait, so its own wake-up is included in the figure.
//
// Reports median_us and p99_us over all presses of the run (goal: p99 below 500 us; the original polls
// every 2 ms).

#include "core/device/command_set.h"
#include "core/device/device_link.h"
#include "core/device/reader_thread.h"
#include "platform/fake/virtual_mouse.h"
#include "platform/linux/linux_thread_priority.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

class NoWindow : public zeb::WindowSink {
public:
    void invalidateMainWindow() override {}
};

void waitUntilRead(const zeb::platform::VirtualMouse& mouse) {
    while (mouse.queuedInputReports() != 0)
        std::this_thread::yield();
}

void BM_HandOverLatency(benchmark::State& st) {
    using Clock = std::chrono::steady_clock;
    zeb::platform::VirtualMouse mouse;
    zeb::DeviceLink link;
    zeb::AppState state;
    NoWindow window;
    zeb::platform::LinuxThreadPriority priority;
    if (!zeb::DiscoverMouse(mouse, link)) {
        st.SkipWithError("virtual mouse not found");
        return;
    }
    zeb::ReaderThread reader(state, link, window, priority);
    reader.start();
    // Button 6 host-executed; its first press is the confirmation, which an armed link takes as a release.
    zeb::SendCommand(link, zeb::DeviceCommand::ButtonAssignment, 6, 31);
    mouse.press(6);
    mouse.release(6);
    waitUntilRead(mouse);

    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(st.max_iterations));
    for (auto _ : st) {
        const auto t0 = Clock::now();
        mouse.press(6);
        state.executorBusy.wait(false);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(state.pressedCode.load());
        st.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        state.executorBusy = false;
        mouse.release(6);
        waitUntilRead(mouse);
    }
    reader.stop();
    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        st.counters["median_us"] = micros[micros.size() / 2];
        st.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
        st.counters["max_us"] = micros.back();
    }
}
BENCHMARK(BM_HandOverLatency)->UseManualTime()->Iterations(5000)->Unit(benchmark::kMicrosecond);

} // namespace
