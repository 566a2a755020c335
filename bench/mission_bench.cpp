// The mission levels headless, as shipped: frames of 1/60 s of "forestRace_v4" with the player
// waiting in the car and with the built-in player driving its laps, the same for "race"; and
// the per-frame cost of the lap course (every cube's spin) and of the two gauges alone.
// "sim_x" is simulated seconds per wall second (the level runs that many times real time).
#include <benchmark/benchmark.h>

#include <vector>

#include "app/autoplay_mission.hpp"
#include "app/runtime.hpp"
#include "bench/level_run.hpp"
#include "engine/core/log.hpp"
#include "mission/checkpoint_course.hpp"
#include "mission/gauges.hpp"

namespace {

constexpr int kWarmUpFrames = 120;  // past the controller's first second

struct MissionRun : bench_support::LevelRun<app::MissionAutoplay> {
    MissionRun(const char* scene, bool autoplay) : LevelRun(scene, autoplay, 7, kWarmUpFrames) {}
};

using bench_support::RunFrames;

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
