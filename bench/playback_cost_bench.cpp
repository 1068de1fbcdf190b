// What a playing macro costs the machine and how well it keeps time, without an X server:
//
//   build/bench/playback_cost_bench
//
// The executor thread, raised as in the program (SCHED_FIFO 1 where permitted, else a lower nice value),
// plays 500 events (250 per pass, two passes) with 1 ms pauses through a backend that only notes when
// each event was handed to it. Figures:
// - CPU: the process's user + system time over the playback's wall time, in % of one core (the main
//   thread only waits, so this is the executor's);
// - timing: each send against the deadline the executor aimed it at (its programmed moment, moved by
//   the stalls it met): median, p99 and maximum lateness, and how many sends came later than the stall
//   threshold (each of those moves the rest of the macro by its lateness); then the drift against the
//   unmoved schedule (mean of the last 50 deviations minus that of the first 50), which is the sum of
//   those moves: 0 on a machine that never holds the thread up;
// - the machine's floor: a thread raised the same way that only sleeps to 500 absolute deadlines 1 ms
//   apart (clock_nanosleep), with its median, p99 and maximum lateness. The executor cannot keep time
//   better than that; on a virtual machine whose host holds the virtual CPU now and then, both show it;
// - stall: the same macro with the backend holding one send for 20 ms (event 100): the gap from the
//   stalled send to the next one and the shortest gap between two sends over the whole run, both against
//   the 1 ms pause programmed between them.

#include "macro_player.h"
#include "platform/linux/linux_thread_priority.h"

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kEventsPerPass = 250;
constexpr int kPasses = 2;
constexpr int kEvents = kEventsPerPass * kPasses;
constexpr int kStallAt = 100;
constexpr auto kStall = 20ms;

// Notes the moment each call returns; holds one send for `stall` when asked. Executor thread while
// playing; read after the macro has ended.
class TimedSink : public zeb::platform::InputSynthesizer {
public:
    explicit TimedSink(int stallAt) : stallAt_(stallAt) { returned.reserve(kEvents); }
    bool key(const zeb::platform::KeyStroke&, bool) override { return note(); }
    bool mouseButton(zeb::platform::MouseButton, bool) override { return note(); }
    std::vector<Clock::time_point> returned;

private:
    bool note() {
        if (static_cast<int>(returned.size()) == stallAt_)
            std::this_thread::sleep_for(kStall);
        returned.push_back(Clock::now());
        return true;
    }
    int stallAt_;
};

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Run {
    std::vector<Clock::time_point> sends;
    double cpuPercent = 0;
};

Run play(int stallAt) {
    zeb::MacroRecord record;
    record.repeatEnabled = 1;
    record.repeatCount = kPasses;
    for (int k = 0; k < kEventsPerPass; ++k)
        record.setEvent(k, {static_cast<std::uint8_t>('A' + (k / 2) % 26),
                            static_cast<std::uint8_t>(k % 2 == 0 ? zeb::Down : zeb::Up), 1});
    record.eventCount = kEventsPerPass;
    TimedSink sink(stallAt);
    zeb::bench::MacroPlayer player(record, sink);
    const double cpu0 = cpuSeconds();
    const auto wall0 = Clock::now();
    player.press();
    player.waitUntilEnded();
    const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
    const double cpu = cpuSeconds() - cpu0;
    return {sink.returned, 100.0 * cpu / wall};
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// Deviation in ms of each send from its unmoved programmed moment (1 ms steps from the first send).
std::vector<double> deviations(const std::vector<Clock::time_point>& sends) {
    std::vector<double> d;
    for (std::size_t i = 0; i < sends.size(); ++i)
        d.push_back(std::chrono::duration<double, std::milli>(sends[i] - sends[0]).count() - static_cast<double>(i));
    return d;
}

// Lateness in ms of each send against its deadline, the schedule moved as the executor moves it: a send
// later than the stall threshold becomes the origin of the deadlines after it.
std::vector<double> lateness(const std::vector<Clock::time_point>& sends) {
    std::vector<double> late;
    Clock::time_point deadline = sends.front();
    for (const Clock::time_point sent : sends) {
        late.push_back(std::chrono::duration<double, std::milli>(sent - deadline).count());
        if (sent - deadline > zeb::kMacroStallThreshold)
            deadline = sent;
        deadline += 1ms;
    }
    return late;
}

// Lateness in ms of a raised thread that does nothing but sleep to 1 ms deadlines.
std::vector<double> sleepFloor() {
    std::vector<double> late;
    std::thread([&] {
        zeb::platform::LinuxThreadPriority priority;
        priority.raiseCurrentThread();
        timespec deadline{};
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        for (int i = 0; i < kEvents; ++i) {
            deadline.tv_nsec += 1000000;
            if (deadline.tv_nsec >= 1000000000) {
                deadline.tv_nsec -= 1000000000;
                ++deadline.tv_sec;
            }
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
            }
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            late.push_back(static_cast<double>(now.tv_sec - deadline.tv_sec) * 1e3 +
                           static_cast<double>(now.tv_nsec - deadline.tv_nsec) / 1e6);
        }
    }).join();
    return late;
}

double mean(const std::vector<double>& v, std::size_t first, std::size_t count) {
    double sum = 0;
    for (std::size_t i = first; i < first + count; ++i)
        sum += v[i];
    return sum / static_cast<double>(count);
}

} // namespace

int main() {
    zeb::platform::LinuxThreadPriority probe;
    std::thread([&] {
        std::printf("executor thread %s\n",
                    probe.raiseCurrentThread() ? "raised" : "at normal priority (not permitted)");
    }).join();

    const Run plain = play(-1);
    if (plain.sends.size() != kEvents) {
        std::fprintf(stderr, "played %zu events of %d\n", plain.sends.size(), kEvents);
        return 1;
    }
    const std::vector<double> late = lateness(plain.sends);
    const std::vector<double> d = deviations(plain.sends);
    const double threshold = std::chrono::duration<double, std::milli>(zeb::kMacroStallThreshold).count();
    std::printf("playback, 500 events, 1 ms pauses: CPU %.1f %% of a core\n", plain.cpuPercent);
    std::printf("send vs deadline: median %.3f ms, p99 %.3f ms, max %.3f ms; %ld sends later than %.2f ms\n",
                percentile(late, 0.5), percentile(late, 0.99), percentile(late, 1.0),
                static_cast<long>(std::count_if(late.begin(), late.end(), [&](double l) { return l > threshold; })),
                threshold);
    std::printf("drift against the unmoved schedule over 500 events: %+.3f ms\n",
                mean(d, d.size() - 50, 50) - mean(d, 0, 50));

    const std::vector<double> floor = sleepFloor();
    std::printf("floor, a raised thread that only sleeps to the same deadlines: median %.3f ms, p99 %.3f ms, "
                "max %.3f ms\n",
                percentile(floor, 0.5), percentile(floor, 0.99), percentile(floor, 1.0));

    const Run stalled = play(kStallAt);
    if (stalled.sends.size() != kEvents) {
        std::fprintf(stderr, "played %zu events of %d\n", stalled.sends.size(), kEvents);
        return 1;
    }
    double shortest = 1e9;
    for (std::size_t i = 1; i < stalled.sends.size(); ++i)
        shortest = std::min(shortest,
                            std::chrono::duration<double, std::milli>(stalled.sends[i] - stalled.sends[i - 1]).count());
    const double afterStall =
        std::chrono::duration<double, std::milli>(stalled.sends[kStallAt + 1] - stalled.sends[kStallAt]).count();
    std::printf("stall of 20 ms at event %d: gap to the next send %.3f ms, shortest gap between sends %.3f ms "
                "(pause 1 ms)\n",
                kStallAt, afterStall, shortest);
    return 0;
}
