// The mission levels headless, as shipped: frames of 1/60 s of "forestRace_v4" with the player
// waiting in the car and with the built-in player driving its laps, the same for "race"; and
// the per-frame cost of the lap course (every cube's spin) and of the two gauges alone.
// "sim_x" is simulated seconds per wall second (the level runs that many times real time).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/autoplay_mission.hpp"
#include "app/runtime.hpp"
#include "engine/core/log.hpp"
#include "engine/settings/settings_store.hpp"
#include "mission/checkpoint_course.hpp"
#include "mission/gauges.hpp"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 120;  // past the controller's first second

struct MissionRun {
    MissionRun(const char* scene, bool autoplay) {
        app::RuntimeOptions options;
        options.seed = 7;
        options.settingsPath = engine::SettingsStore::kInMemory;
        runtime = std::make_unique<app::Runtime>(options);
        loaded = runtime->scenes().LoadSceneNow(scene);
        if (autoplay) player = std::make_unique<app::MissionAutoplay>(kDt);
        for (int i = 0; i < kWarmUpFrames; ++i) Frame();
    }
    void Frame() {
        if (player) player->BeforeFrame();
        runtime->engine().Frame(kDt);
        if (player) player->AfterFrame();
    }

    engine::ScopedLogCapture quiet;
    std::unique_ptr<app::Runtime> runtime;
    std::unique_ptr<app::MissionAutoplay> player;
    bool loaded = false;
};

void RunFrames(benchmark::State& state, MissionRun& run) {
    if (!run.loaded) {
        state.SkipWithError("the level did not load");
        return;
    }
    for (auto _ : state) run.Frame();
    state.counters["sim_x"] = benchmark::Counter(static_cast<double>(state.iterations()) * kDt,
                                                 benchmark::Counter::kIsRate);
    state.counters["failures"] = run.runtime->engine().failureCount();
}

void BM_ForestRaceFrame(benchmark::State& state) {
    MissionRun run("forestRace_v4", false);
    RunFrames(state, run);
}
BENCHMARK(BM_ForestRaceFrame)->Iterations(3600)->Unit(benchmark::kMicrosecond);

// Both laps of the cube course (about 115 s), driven by the built-in player.
void BM_ForestRaceAutoplayFrame(benchmark::State& state) {
    MissionRun run("forestRace_v4", true);
    RunFrames(state, run);
}
BENCHMARK(BM_ForestRaceAutoplayFrame)->Iterations(6600)->Unit(benchmark::kMicrosecond);

void BM_RaceAutoplayFrame(benchmark::State& state) {
    MissionRun run("race", true);
    RunFrames(state, run);
}
BENCHMARK(BM_RaceAutoplayFrame)->Iterations(3600)->Unit(benchmark::kMicrosecond);

// One frame's work of the lap course's cubes and of the two gauges, called directly.
void BM_LapCourseAndGaugesPerFrame(benchmark::State& state) {
    MissionRun run("forestRace_v4", false);
    if (!run.loaded) {
        state.SkipWithError("the level did not load");
        return;
    }
    engine::Engine& engine = run.runtime->engine();
    const engine::List<game::CheckCube*> cubes = engine.FindObjectsOfType<game::CheckCube>();
    game::Speedometr* speed = engine.FindObjectOfType<game::Speedometr>();
    game::Tachometr* rpm = engine.FindObjectOfType<game::Tachometr>();
    if (cubes.empty() || speed == nullptr || rpm == nullptr) {
        state.SkipWithError("the level has no course or gauges");
        return;
    }
    for (auto _ : state) {
        for (game::CheckCube* cube : cubes) cube->Update();
        speed->Update();
        rpm->Update();
    }
    state.counters["cubes"] = static_cast<double>(cubes.size());
}
BENCHMARK(BM_LapCourseAndGaugesPerFrame)->Unit(benchmark::kNanosecond);

}  // namespace
