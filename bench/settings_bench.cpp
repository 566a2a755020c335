// Stored settings: the cost of one durable write and of one cached read.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/settings/settings_store.hpp"

namespace {

namespace fs = std::filesystem;

// A fresh file store in the temporary folder, removed afterwards.
class ScratchStore {
public:
    ScratchStore()
        : dir_(fs::temp_directory_path() / ("hunt_settings_bench_" + std::to_string(getpid()))) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        store_.emplace((dir_ / "settings.db").string());
    }
    ~ScratchStore() {
        store_.reset();
        fs::remove_all(dir_);
    }
    engine::SettingsStore& operator*() { return *store_; }

private:
    fs::path dir_;
    std::optional<engine::SettingsStore> store_;
};

// One committed, synced write; the value changes every time, since an identical rewrite is
// skipped and would measure nothing.
void BM_SettingsSetIntOnFile(benchmark::State& state) {
    ScratchStore scratch;
    engine::SettingsStore& store = *scratch;
    std::int32_t value = 0;
    for (auto _ : state) store.SetInt("money", ++value);
    state.counters["persistent"] = store.persistent() ? 1 : 0;
}
BENCHMARK(BM_SettingsSetIntOnFile)->Unit(benchmark::kMicrosecond);

// A read among the keys a game holds: served from memory, no SQL.
void BM_SettingsGetIntCached(benchmark::State& state) {
    ScratchStore scratch;
    engine::SettingsStore& store = *scratch;
    for (int i = 0; i < 200; ++i) store.SetInt("Car" + std::to_string(i) + "Open", i);
    const std::string key = "Car123Open";
    for (auto _ : state) benchmark::DoNotOptimize(store.GetInt(key, -1));
}
BENCHMARK(BM_SettingsGetIntCached);

}  // namespace
