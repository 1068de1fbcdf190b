// A full profile save and load through the INI layer, on a config.ini as the program ships it: what the
// window thread pays for a profile switch, an import or the saves of a full settings write.

#include "core/settings/config_ini.h"
#include "platform/api/private_profile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct BenchFile {
    BenchFile() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zeb-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data()))
            std::abort();
        dir = tmpl;
        config = dir / "config.ini";
        std::filesystem::copy_file(ZEB_SAMPLE_CONFIG, config);
    }
    ~BenchFile() { std::filesystem::remove_all(dir); }
    std::filesystem::path dir, config;
};

void BM_ProfileSaveAndLoad(benchmark::State& st) {
    BenchFile file;
    zeb::platform::PrivateProfile ini;
    zeb::AppState state;
    zeb::ConfigIni store(ini, state);
    store.LoadProfile(file.config, 2, false);
    int fire = 0;
    for (auto _ : st) {
        state.settings.fireTime = ++fire % 300; // a real change, so the file is rewritten every time
        store.SaveProfile(file.config, 2);
        store.LoadProfile(file.config, 2, false);
        benchmark::DoNotOptimize(state.settings.fireTime.load());
    }
}
BENCHMARK(BM_ProfileSaveAndLoad)->Unit(benchmark::kMicrosecond);

void BM_ProfileLoad(benchmark::State& st) {
    BenchFile file;
    zeb::platform::PrivateProfile ini;
    zeb::AppState state;
    zeb::ConfigIni store(ini, state);
    for (auto _ : st) {
        store.LoadProfile(file.config, 3, false);
        benchmark::DoNotOptimize(state.settings.fireTime.load());
    }
}
BENCHMARK(BM_ProfileLoad)->Unit(benchmark::kMicrosecond);

void BM_ProfileSave(benchmark::State& st) {
    BenchFile file;
    zeb::platform::PrivateProfile ini;
    zeb::AppState state;
    zeb::ConfigIni store(ini, state);
    store.LoadProfile(file.config, 4, false);
    int fire = 0;
    for (auto _ : st) {
        state.settings.fireTime = ++fire % 300;
        store.SaveProfile(file.config, 4);
    }
}
BENCHMARK(BM_ProfileSave)->Unit(benchmark::kMicrosecond);

} // namespace
