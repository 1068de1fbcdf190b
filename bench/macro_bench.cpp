// What the window thread pays for macros: reading and writing a macro file with all 12 slots full (start-up,
// language switch, import, apply), and recording one keystroke, which the captured keyboard waits for.

#include "core/app/sinks.h"
#include "core/macros/macro_subsystem.h"
#include "core/ui/cell_ids.h"
#include "platform/api/private_profile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class NoMessages : public zeb::MessageSink {
public:
    void showMessage(std::u16string_view) override {}
};
class NoWindow : public zeb::WindowSink {
public:
    void invalidateMainWindow() override {}
};
class NoCapture : public zeb::KeyCaptureSink {
public:
    void startKeyCapture() override {}
    void stopKeyCapture() override {}
};

struct Bench {
    Bench() {
        // mkdtemp fills in the trailing XXXXXX of the string's own buffer in place, so tmpl then
        // holds the created directory; if it fails there is nowhere to write the file, so the run
        // stops.
        std::string tmpl = (std::filesystem::temp_directory_path() / "zeb-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data()))
            std::abort();
        dir = tmpl;
        file = dir / "Macro_EN.dat";
        state.language = 1;
        for (int i = 0; i < zeb::kMacroSlots; ++i) {
            zeb::MacroRecord& r = m.macros.slots[static_cast<std::size_t>(i)];
            zeb::setMacroName(r, u"Macro number " + std::u16string(1, static_cast<char16_t>(u'A' + i)));
            r.eventCount = 254;
            // Keys cycle through 65..90 and the kind alternates 1, 2, 1, ..., so every slot holds
            // 254 varied events; the largest delay is 253 * 37 = 9361, which fits in uint16_t.
            for (int k = 0; k < 254; ++k)
                r.setEvent(k, {static_cast<std::uint8_t>(65 + k % 26), static_cast<std::uint8_t>(1 + k % 2),
                               static_cast<std::uint16_t>(k * 37)});
        }
        m.macros.macroCount = zeb::kMacroSlots;
    }
    ~Bench() { std::filesystem::remove_all(dir); }

    std::filesystem::path dir, file;
    zeb::AppState state;
    zeb::platform::PrivateProfile ini;
    NoMessages messages;
    NoWindow window;
    NoCapture capture;
    zeb::SteadyMillisecondClock clock;
    // Declared last because members are built in declaration order, so the state, profile and
    // sinks it is given already exist when it is constructed.
    zeb::MacroSubsystem m{state, ini, messages, window, capture, clock};
};

void BM_MacroFileWriteFull(benchmark::State& st) {
    Bench b;
    for (auto _ : st)
        benchmark::DoNotOptimize(b.m.files.writeMacroFile(b.file));
}
BENCHMARK(BM_MacroFileWriteFull)->Unit(benchmark::kMillisecond);

void BM_MacroFileReadFull(benchmark::State& st) {
    Bench b;
    // The file is written once before timing, so each timed iteration only reads it back into the
    // same set.
    b.m.files.writeMacroFile(b.file);
    for (auto _ : st) {
        b.m.files.readMacroFile(b.file);
        benchmark::DoNotOptimize(b.m.macros.macroCount);
    }
}
BENCHMARK(BM_MacroFileReadFull)->Unit(benchmark::kMillisecond);

// One recorded keystroke, late in a long recording (the event list already holds 200 rows).
void BM_RecordKeystroke(benchmark::State& st) {
    Bench b;
    b.m.panel.refreshMacroList();
    std::uint32_t key = 65;
    for (auto _ : st) {
        st.PauseTiming();
        // Untimed: once the recorded count reaches 200, or before the first iteration, a running
        // recording is stopped and a new one started, then filled with 50 press and release pairs,
        // so the list stays long but bounded.
        if (b.m.recorderState.recordedCount >= 200 || !b.m.recorderState.recording) {
            if (b.m.recorderState.recording)
                b.m.panel.onAdvancedCell(zeb::advanced_cells::kRecordCell);
            b.m.panel.onAdvancedCell(zeb::advanced_cells::kRecordCell);
            for (int i = 0; i < 50; ++i) {
                b.m.recorder.recordKeyMessage({zeb::kKeyDownMessage, 65});
                b.m.recorder.recordKeyMessage({zeb::kKeyUpMessage, 65});
            }
        }
        // Cycles 66, 67, ..., 90, 65, ..., so the first timed key is 66.
        key = key == 90 ? 65 : key + 1;
        st.ResumeTiming();
        b.m.recorder.recordKeyMessage({zeb::kKeyDownMessage, key});
        b.m.recorder.recordKeyMessage({zeb::kKeyUpMessage, key});
    }
}
BENCHMARK(BM_RecordKeystroke);

} // namespace
