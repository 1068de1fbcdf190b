// Press-to-action latency: from the moment the virtual mouse makes a press report available until the
// executor's first synthesised event, through the whole chain of the program: the reader thread (timed
// reads, raised priority where allowed), the hand-over through executorBusy, the executor thread woken
// from its atomic wait, the button's lookup and the function (Volume Mute: a press and a release) into the
// recording synthesiser, whose time stamp of the event ends the measurement.
//
// Reports median_us, p99_us and max_us over all presses (goal: p99 below 500 us).

#include "core/actions/executor_thread.h"
#include "core/device/command_set.h"
#include "core/device/reader_thread.h"
#include "platform/api/private_profile.h"
#include "platform/fake/memory_pointer_settings.h"
#include "platform/fake/recording_host_shell.h"
#include "platform/fake/recording_input_synthesizer.h"
#include "platform/fake/virtual_mouse.h"
#include "platform/linux/linux_thread_priority.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

class NoSinks : public zeb::WindowSink, public zeb::PromptBlinkSink {
public:
    void invalidateMainWindow() override {}
    void startPromptBlink() override {}
};

void BM_PressToActionLatency(benchmark::State& st) {
    using Clock = std::chrono::steady_clock;
    using namespace std::chrono_literals;
    zeb::platform::VirtualMouse mouse;
    zeb::DeviceLink link;
    zeb::AppState state;
    NoSinks sinks;
    zeb::platform::PrivateProfile ini;
    zeb::ConfigIni config(ini, state);
    zeb::platform::MemoryPointerSettings pointer;
    zeb::SettingsWriter writer(state, config, link, pointer, sinks, sinks);
    zeb::MacroSet macros;
    zeb::platform::RecordingInputSynthesizer input;
    zeb::platform::RecordingHostShell shell;
    zeb::platform::LinuxThreadPriority readerPriority, executorPriority;
    if (!zeb::DiscoverMouse(mouse, link)) {
        st.SkipWithError("virtual mouse not found");
        return;
    }
    // Button 6 host-executed with Volume Mute; its first press is the confirmation, which an armed link
    // takes as a release. (No full write here: it would save config.ini.)
    state.settings.buttonFunction[6] = zeb::host_function::VolumeMute;
    zeb::SendCommand(link, zeb::DeviceCommand::ButtonAssignment, 6, zeb::kHostExecutedDeviceCode);
    zeb::ReaderThread reader(state, link, sinks, readerPriority);
    zeb::ExecutorThread executor(state, macros, link, config, writer, sinks, input, shell, executorPriority);
    reader.start();
    executor.start();
    mouse.press(6);
    mouse.release(6);

    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(st.max_iterations));
    std::size_t seen = 0;
    for (auto _ : st) {
        const auto t0 = Clock::now();
        mouse.press(6);
        if (!input.waitForEvents(seen + 2, 5s)) {
            st.SkipWithError("the press was not performed");
            break;
        }
        const auto t1 = input.events()[seen].at;
        seen += 2;
        st.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        mouse.release(6);
        while (state.executorBusy || mouse.queuedInputReports() != 0)
            std::this_thread::yield();
    }
    reader.stop();
    executor.stop();
    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        st.counters["median_us"] = micros[micros.size() / 2];
        st.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
        st.counters["max_us"] = micros.back();
    }
}
BENCHMARK(BM_PressToActionLatency)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

} // namespace
