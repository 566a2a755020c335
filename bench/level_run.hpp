// A level of the shipped game run headless for a benchmark: the runtime with the level loaded,
// optionally played by its built-in player, and stepped past its first seconds.
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app/runtime.hpp"
#include "engine/core/log.hpp"
#include "engine/settings/settings_store.hpp"

namespace bench_support {

inline constexpr float kLevelDt = 1.0f / 60.0f;

template <typename Player>
struct LevelRun {
    /// `root`: the data folder (empty: the game's own); `warmUp` frames are run at once.
    LevelRun(const std::string& scene, bool autoplay, std::uint32_t seed, int warmUp,
             const std::filesystem::path& root = {}) {
        app::RuntimeOptions options;
        options.seed = seed;
        options.settingsPath = engine::SettingsStore::kInMemory;
        if (!root.empty()) {
            options.dataRoot = root;
            options.configPath = (root / "config" / "build.json").string();
        }
        runtime = std::make_unique<app::Runtime>(options);
        const auto start = std::chrono::steady_clock::now();
        loaded = runtime->scenes().LoadSceneNow(scene);
        loadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
        if (autoplay) player = std::make_unique<Player>(kLevelDt);
        for (int i = 0; i < warmUp; ++i) Frame();
    }
    void Frame() {
        if (player) player->BeforeFrame();
        runtime->engine().Frame(kLevelDt);
        if (player) player->AfterFrame();
    }

    engine::ScopedLogCapture quiet;
    std::unique_ptr<app::Runtime> runtime;
    std::unique_ptr<Player> player;
    bool loaded = false;
    double loadMs = 0;  // the level's load, wall clock
};

/// Steps the level once per iteration; "sim_x" is simulated seconds per wall second.
template <typename Player>
void RunFrames(benchmark::State& state, LevelRun<Player>& run) {
    if (!run.loaded) {
        state.SkipWithError("the level did not load");
        return;
    }
    for (auto _ : state) run.Frame();
    state.counters["sim_x"] = benchmark::Counter(static_cast<double>(state.iterations()) * kLevelDt,
                                                 benchmark::Counter::kIsRate);
    state.counters["failures"] = run.runtime->engine().failureCount();
    state.counters["load_ms"] = run.loadMs;
}

}  // namespace bench_support
