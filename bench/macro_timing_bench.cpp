// Macro timing fidelity on a real X server (run it under Xvfb):
//
//   xvfb-run -a -s "-noreset -screen 0 640x480x24" build/bench/macro_timing_bench
//
// A macro of 250 events played twice (500 events; a record holds at most 255) with pauses of 1..50 ms
// from a fixed seed, keys and mouse buttons, is played by the executor thread through the XTEST backend.
// An ordinary X client (a window with the focus and the pointer) notes when each event arrives. Each
// arrival, counted from the first, is compared with the event's programmed time: the deviation's median,
// p99 and maximum, and the drift (mean deviation of the last 50 events minus that of the first 50).
// The same sequence is then played by xdotool with its own sleeps, observed the same way.
//
// For the executor, the moments each event was handed to the backend (before and after the XTEST call
// with its flush) are noted too, which splits the deviation in two: the executor's own scheduling (the
// moment of sending against the programmed time, both counted from the first event) and the X path (from
// the send to the observer reading the event: XTEST request, the server, the observer's wake-up), whose
// variation from one event to the next is what reaches the figures.
//
// Prints one line per player. Exit status 0 even when xdotool is missing (that line is then skipped).

#include "macro_player.h"
#include "platform/api/virtual_keys.h"
#include "platform/linux/linux_thread_priority.h"
#include "platform/linux/xtest_input_synthesizer.h"
#include "support/x11_event_observer.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr int kEventsPerPass = 250;
constexpr int kPasses = 2;

using Clock = std::chrono::steady_clock;

// The backend the executor plays through, noting when each event is handed over and when the call (with
// its flush to the server) returned. Executor thread only while playing; read after the macro has ended.
class TimedSynthesizer : public zeb::platform::InputSynthesizer {
public:
    explicit TimedSynthesizer(zeb::platform::InputSynthesizer& backend) : backend_(backend) {
        sent.reserve(kEventsPerPass * kPasses);
        returned.reserve(kEventsPerPass * kPasses);
    }
    bool key(const zeb::platform::KeyStroke& stroke, bool down) override {
        sent.push_back(Clock::now());
        const bool ok = backend_.key(stroke, down);
        returned.push_back(Clock::now());
        return ok;
    }
    bool mouseButton(zeb::platform::MouseButton button, bool down) override {
        sent.push_back(Clock::now());
        const bool ok = backend_.mouseButton(button, down);
        returned.push_back(Clock::now());
        return ok;
    }

    std::vector<Clock::time_point> sent, returned;

private:
    zeb::platform::InputSynthesizer& backend_;
};

// Pairs of press and release: letters a..z, and every eighth pair the left mouse button.
zeb::MacroRecord makeMacro() {
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> pause(1, 50);
    zeb::MacroRecord record;
    record.repeatEnabled = 1;
    record.repeatCount = kPasses;
    for (int k = 0; k < kEventsPerPass; ++k) {
        const int pair = k / 2;
        const std::uint8_t key = pair % 8 == 7 ? zeb::kLeftButtonKey : static_cast<std::uint8_t>('A' + pair % 26);
        record.setEvent(k, {key, static_cast<std::uint8_t>(k % 2 == 0 ? zeb::Down : zeb::Up),
                            static_cast<std::uint16_t>(pause(random))});
    }
    record.eventCount = kEventsPerPass;
    return record;
}

// Programmed time (ms from the first event) of each of the played events.
std::vector<double> programmedTimes(const zeb::MacroRecord& macro) {
    std::vector<double> t;
    double now = 0;
    for (int pass = 0; pass < kPasses; ++pass)
        for (int k = 0; k < macro.eventCount; ++k) {
            t.push_back(now);
            now += macro.delayAfter[static_cast<std::size_t>(k)];
        }
    return t;
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Median, p99 and maximum of the magnitudes.
void printSpread(const char* what, std::vector<double> values) {
    for (double& v : values)
        v = std::fabs(v);
    std::sort(values.begin(), values.end());
    std::printf("  %-44s median %.3f ms, p99 %.3f ms, max %.3f ms\n", what, values[values.size() / 2],
                values[values.size() * 99 / 100], values.back());
}

double drift(const std::vector<double>& deviation) {
    const auto mean = [](auto b, auto e) {
        double s = 0;
        for (auto i = b; i != e; ++i)
            s += *i;
        return s / static_cast<double>(e - b);
    };
    return mean(deviation.end() - 50, deviation.end()) - mean(deviation.begin(), deviation.begin() + 50);
}

void report(const char* player, const std::vector<zeb::test::ObservedEvent>& seen,
            const std::vector<double>& programmed) {
    if (seen.size() != programmed.size()) {
        std::printf("%-8s observed %zu of %zu events\n", player, seen.size(), programmed.size());
        return;
    }
    std::vector<double> deviation;
    for (std::size_t i = 0; i < seen.size(); ++i)
        deviation.push_back(ms(seen[i].at - seen[0].at) - programmed[i]);
    std::vector<double> magnitude(deviation.size());
    std::transform(deviation.begin(), deviation.end(), magnitude.begin(), [](double d) { return std::fabs(d); });
    std::sort(magnitude.begin(), magnitude.end());
    const double total = programmed.back();
    std::printf("%-8s events %zu over %.0f ms: |deviation| median %.3f ms, p99 %.3f ms, max %.3f ms; drift %+.3f ms "
                "(last 50 vs first 50), end %+.3f ms\n",
                player, seen.size(), total, magnitude[magnitude.size() / 2], magnitude[magnitude.size() * 99 / 100],
                magnitude.back(), drift(deviation), deviation.back());
}

// The executor's share and the X path's share of the deviation.
void reportParts(const TimedSynthesizer& timed, const std::vector<zeb::test::ObservedEvent>& seen,
                 const std::vector<double>& programmed) {
    if (timed.sent.size() != programmed.size() || seen.size() != programmed.size())
        return;
    std::vector<double> sendDeviation, call, path, pathVariation;
    for (std::size_t i = 0; i < programmed.size(); ++i) {
        sendDeviation.push_back(ms(timed.sent[i] - timed.sent[0]) - programmed[i]);
        call.push_back(ms(timed.returned[i] - timed.sent[i]));
        path.push_back(ms(seen[i].at - timed.sent[i]));
    }
    for (double p : path)
        pathVariation.push_back(p - path[0]);
    std::vector<double> fromStart;
    for (std::size_t i = 0; i < programmed.size(); ++i)
        fromStart.push_back(ms(seen[i].at - timed.sent[0]) - programmed[i]);
    printSpread("arrival vs programmed, from the first send:", fromStart);
    printSpread("send vs programmed (executor scheduling):", sendDeviation);
    std::printf("  %-44s %+.3f ms\n", "send drift (last 50 vs first 50):", drift(sendDeviation));
    printSpread("XTEST call with flush:", call);
    printSpread("send to observed (X path):", path);
    printSpread("X path minus that of the first event:", pathVariation);
    // The server's own stamps (whole ms): where they keep the programmed time, a late arrival was made
    // late after the server produced the event, on the way to the observer.
    std::vector<double> server;
    for (std::size_t i = 0; i < programmed.size(); ++i)
        server.push_back(static_cast<double>(seen[i].serverTime - seen[0].serverTime) - programmed[i]);
    printSpread("server time stamp vs programmed (1 ms steps):", server);
}

std::vector<zeb::test::ObservedEvent> playWithExecutor(zeb::test::X11EventObserver& observer,
                                                       const zeb::MacroRecord& macro, TimedSynthesizer& timed) {
    zeb::bench::MacroPlayer player(macro, timed);
    player.press();
    auto seen = observer.take(kEventsPerPass * kPasses, 60s);
    player.waitUntilEnded();
    return seen;
}

std::vector<zeb::test::ObservedEvent> playWithXdotool(zeb::test::X11EventObserver& observer,
                                                      const zeb::MacroRecord& macro) {
    std::vector<std::string> args{"xdotool"};
    for (int pass = 0; pass < kPasses; ++pass)
        for (int k = 0; k < macro.eventCount; ++k) {
            const zeb::MacroEvent e = macro.event(k);
            const bool down = e.kind == zeb::Down;
            if (e.key == zeb::kLeftButtonKey) {
                args.insert(args.end(), {down ? "mousedown" : "mouseup", "1"});
            } else {
                args.insert(args.end(), {down ? "keydown" : "keyup", "--delay", "0",
                                         std::string(1, static_cast<char>('a' + (e.key - 'A')))});
            }
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%.3f", e.delayAfter / 1000.0);
            args.insert(args.end(), {"sleep", seconds});
        }
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0)
        return {};
    auto seen = observer.take(kEventsPerPass * kPasses, 60s);
    int status = 0;
    waitpid(pid, &status, 0);
    return seen;
}

} // namespace

int main() {
    // The observer is raised like the executor, so that its own wake-ups disturb the figures as little
    // as possible (the same for both players).
    zeb::platform::LinuxThreadPriority observerPriority;
    const bool raised = observerPriority.raiseCurrentThread();
    std::printf("observer and executor threads %s\n", raised ? "raised" : "at normal priority (not permitted)");
    zeb::test::X11EventObserver observer;
    if (!std::getenv("DISPLAY") || !observer.open()) {
        std::fprintf(stderr, "macro_timing_bench needs an X display (run it under xvfb-run)\n");
        return 1;
    }
    const zeb::MacroRecord macro = makeMacro();
    const std::vector<double> programmed = programmedTimes(macro);
    zeb::platform::XTestInputSynthesizer xtest;
    if (!xtest.open()) {
        std::fprintf(stderr, "no XTEST extension\n");
        return 1;
    }
    TimedSynthesizer timed(xtest);
    const auto seen = playWithExecutor(observer, macro, timed);
    report("executor", seen, programmed);
    reportParts(timed, seen, programmed);
    report("xdotool", playWithXdotool(observer, macro), programmed);
    return 0;
}
