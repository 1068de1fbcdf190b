// Profiles that follow the application, timed from the window manager's side: from the moment a stand-in
// window manager sets _NET_ACTIVE_WINDOW on the root of a virtual X server (Xvfb, started here) until the
// driver has sent the last feature report of the switch to the virtual mouse. The real X11 focus watcher,
// the real /proc reader and a Driver whose thread is the benchmark's own (tasks and real single-shot
// timers, asleep on a condition between them). Each iteration moves the focus between a window with a rule
// (profile 3) and one without (back to profile 1), so every iteration is a whole switch.
//
// Counters, over the iterations of the run (milliseconds):
//   median_ms, p99_ms      the whole switch, the quiet period (kFocusQuietPeriod, 250 ms) included
//   notice_median_ms, notice_p99_ms
//                          until the watcher's report (X server -> watcher thread), before the quiet period
//   after_quiet_median_ms, after_quiet_p99_ms
//                          from the end of the quiet period (its timer's task starting on the driver's
//                          thread) to the last feature report: the rule lookup, /proc and the full write
// The view hears of the switch right after the write's last report; that moment is taken as the end.
// Skipped without Xvfb. About 0.3 s per iteration: `--benchmark_filter=FocusSwitch --benchmark_min_time=60`
// gives some 200 switches.

#include "core/app/driver.h"
#include "platform/linux/proc_process_names.h"
#include "platform/linux/x11_focus_watcher.h"
#include "support/driver_doubles.h"
#include "support/driver_thread_loop.h"
#include "support/own_x_server.h"
#include "support/window_manager_stand_in.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using namespace std::string_literals;

class TimingView : public zeb::DriverView {
public:
    void invalidateMainWindow() override {}
    void showChanges() override {}
    void languageSwitched() override {}
    void bringBack() override {}
    void driverEnded() override {}
    void profileFollowedApplication(std::int32_t, const std::string&) override {
        lastSwitch = Clock::now();
        ++switches;
    }
    Clock::time_point lastSwitch;
    std::size_t switches = 0;
};

// The watcher, noting when it reported last (its own thread).
class TimingWatcher : public zeb::platform::FocusWatcher {
public:
    explicit TimingWatcher(zeb::platform::FocusWatcher& watcher) : watcher_(watcher) {}
    bool start(Listener listener, std::string* why) override {
        return watcher_.start(
            [this, listener = std::move(listener)](const zeb::platform::FocusedWindow& window) {
                lastReport.store(Clock::now().time_since_epoch().count());
                listener(window);
            },
            why);
    }
    void stop() override { watcher_.stop(); }
    std::vector<zeb::platform::FocusedWindow> openWindows() const override { return watcher_.openWindows(); }
    std::atomic<Clock::rep> lastReport{0};

private:
    zeb::platform::FocusWatcher& watcher_;
};

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void summarise(benchmark::State& st, const std::string& name, std::vector<double> values) {
    if (values.empty())
        return;
    std::sort(values.begin(), values.end());
    st.counters[name + "median_ms"] = values[values.size() / 2];
    st.counters[name + "p99_ms"] = values[std::min(values.size() - 1, values.size() * 99 / 100)];
}

void BM_FocusSwitch(benchmark::State& st) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) {
        st.SkipWithError("no Xvfb");
        return;
    }
    std::signal(SIGPIPE, SIG_IGN);
    zeb::test::OwnXServer server;
    if (server.name().empty()) {
        st.SkipWithError("Xvfb did not start");
        return;
    }
    zeb::test::WindowManagerStandIn wm(server.name());
    const auto game = wm.window(0, "benchgame\0BenchGame\0"s);
    const auto other = wm.window(0, "benchother\0BenchOther\0"s);

    zeb::test::DriverDoubles doubles;
    doubles.useSkinWithoutCells();
    zeb::test::DriverThreadLoop loop;
    Clock::time_point quietPeriodEnded;
    zeb::platform::ProcProcessNameReader processes;
    zeb::platform::X11FocusWatcher realWatcher(server.name());
    TimingWatcher watcher(realWatcher);
    TimingView view;
    zeb::DriverServices services{doubles.mouse,
                                 doubles.ini,
                                 doubles.pointer,
                                 doubles.input,
                                 doubles.shell,
                                 doubles.priority,
                                 doubles.messages,
                                 doubles.keyCapture,
                                 nullptr,
                                 nullptr,
                                 {},
                                 [&loop](std::function<void()> task) { loop.post(std::move(task)); }};
    services.postDelayed = [&](std::chrono::milliseconds delay, std::function<void()> task) {
        loop.postDelayed(delay, [&quietPeriodEnded, task = std::move(task)] {
            quietPeriodEnded = Clock::now();
            task();
        });
    };
    services.processNames = &processes;
    services.focusWatchers = {&watcher};
    zeb::Driver driver(doubles.state, std::move(services));
    driver.attachView(view);
    if (driver.start() != zeb::Driver::StartOutcome::Running || driver.addApplicationRule("benchgame", 3)) {
        st.SkipWithError("the driver did not start");
        return;
    }
    loop.runFor(100ms);

    std::vector<double> whole, notice, afterQuiet;
    bool toGame = true;
    for (auto _ : st) {
        const std::size_t switches = view.switches;
        const Clock::time_point t0 = Clock::now();
        wm.activate(toGame ? game : other);
        if (!loop.runUntil([&] { return view.switches > switches; }, 5s)) {
            st.SkipWithError("no switch within 5 s");
            break;
        }
        whole.push_back(ms(view.lastSwitch - t0));
        notice.push_back(ms(Clock::time_point(Clock::duration(watcher.lastReport.load())) - t0));
        afterQuiet.push_back(ms(view.lastSwitch - quietPeriodEnded));
        toGame = !toGame;
    }
    summarise(st, "", whole);
    summarise(st, "notice_", notice);
    summarise(st, "after_quiet_", afterQuiet);
    st.counters["switches"] = static_cast<double>(whole.size());
}
BENCHMARK(BM_FocusSwitch)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
