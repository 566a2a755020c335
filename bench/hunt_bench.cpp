// The hunt level headless, as shipped: frames of 1/60 s with the player waiting in the car, the
// same with the built-in player hunting, and a stress variant whose herd is 1,000 animals.
// "sim_x" is simulated seconds per wall second (the level runs that many times real time).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/autoplay.hpp"
#include "app/runtime.hpp"
#include "bench/level_run.hpp"
#include "bench/raw_herd.hpp"
#include "engine/core/log.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr float kDt = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 360;  // past the herd's first 5 s, when standing animals settle

json ReadJson(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return json::parse(s.str());
}

json* FindRoot(json& level, const std::string& name) {
    for (json& o : level["objects"]) {
        if (o.value("name", "") == name) return &o;
    }
    return nullptr;
}

// A data folder with the game's files, whose hunt level has a herd of `herd` animals (copies of
// the level's own, in turn) on as many spawn points spread over the map.
fs::path StressData(int herd) {
    const fs::path root =
        fs::temp_directory_path() / ("hunt4x4-bench-herd-" + std::to_string(herd) + "-" +
                                     std::to_string(::getpid()));  // runs side by side
    fs::remove_all(root);
    fs::create_directories(root);
    const fs::path data = app::DataRoot();
    fs::copy(data / "config", root / "config", fs::copy_options::recursive);
    fs::copy(data / "scenes", root / "scenes", fs::copy_options::recursive);

    json level = ReadJson(data / "scenes" / "hunt.json");
    json& animals = (*FindRoot(level, "Animals"))["children"];
    json& spawns = (*FindRoot(level, "SpawnPoints"))["children"];
    const json kinds = animals;
    const json marker = spawns.front();
    animals = json::array();
    spawns = json::array();
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(herd))));
    const float cell = 480.0f / static_cast<float>(side);
    for (int i = 0; i < herd; ++i) {
        const float x = 10.0f + cell * (static_cast<float>(i % side) + 0.5f);
        const float z = 10.0f + cell * (static_cast<float>(i / side) + 0.5f);
        json a = kinds[static_cast<std::size_t>(i) % kinds.size()];
        a["name"] = a["template"].get<std::string>() + std::to_string(i);
        a["position"] = {x, 0, z};
        animals.push_back(a);
        json s = marker;
        s["name"] = "SpawnPoint" + std::to_string(i);
        s["position"] = {x, 0, z};
        spawns.push_back(s);
    }
    std::ofstream(root / "scenes" / "hunt.json") << level.dump(1);
    return root;
}

// A runtime with the hunt level loaded and played past its first seconds.
struct HuntRun : bench_support::LevelRun<app::Autoplay> {
    HuntRun(const fs::path& root, bool autoplay)
        : LevelRun("hunt", autoplay, 1, kWarmUpFrames, root) {}
};

using bench_support::RunFrames;

// The level as the player finds it: in the car, the herd wandering.
void BM_HuntLevelFrame(benchmark::State& state) {
    HuntRun run(app::DataRoot(), false);
    RunFrames(state, run);
}
BENCHMARK(BM_HuntLevelFrame)->Iterations(3600)->Unit(benchmark::kMicrosecond);

// Driven, walked and shot through by the built-in player.
void BM_HuntLevelAutoplayFrame(benchmark::State& state) {
    HuntRun run(app::DataRoot(), true);
    RunFrames(state, run);
}
BENCHMARK(BM_HuntLevelAutoplayFrame)->Iterations(7200)->Unit(benchmark::kMicrosecond);

// A herd of N animals on N spawn points; "us_per_animal" is the frame divided by the herd.
void BM_HuntHerdFrame(benchmark::State& state) {
    const int herd = static_cast<int>(state.range(0));
    const fs::path root = StressData(herd);
    {
        HuntRun run(root, false);
        RunFrames(state, run);
    }
    state.counters["us_per_animal"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * herd,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    fs::remove_all(root);
}
BENCHMARK(BM_HuntHerdFrame)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The 1,000-animal herd through the game and rebuilt on Bullet alone (bench/raw_herd.hpp),
// in turns in one process: "game_ms", "raw_dynamic_ms" (animals held up by the
// heightfield, as Bullet is usually used) and "raw_ground_ms" (animals put on the heightfield's
// surface, as the game does), each the median frame.
void BM_HuntHerdVersusRawBullet(benchmark::State& state) {
    const int herd = static_cast<int>(state.range(0));
    const fs::path root = StressData(herd);
    {
        HuntRun run(root, false);
        if (!run.loaded) {
            state.SkipWithError("the hunt level did not load");
            return;
        }
        bench::RawHerd dynamic(run.runtime->engine(), bench::RawHerd::Mode::Dynamic, 1);
        bench::RawHerd ground(run.runtime->engine(), bench::RawHerd::Mode::Ground, 1);
        for (int i = 0; i < kWarmUpFrames; ++i) {
            dynamic.Frame(kDt);
            ground.Frame(kDt);
        }
        using Clock = std::chrono::steady_clock;
        auto ms = [](Clock::time_point a, Clock::time_point b) {
            return std::chrono::duration<double, std::milli>(b - a).count();
        };
        // In turns of a second of frames each, so each keeps its data in the caches while the
        // three share whatever else the machine is doing.
        constexpr int kTurn = 60;
        std::vector<double> game, rawDynamic, rawGround;
        auto turn = [&](auto&& frame, std::vector<double>& times) {
            for (int i = 0; i < kTurn; ++i) {
                const auto t0 = Clock::now();
                frame();
                times.push_back(ms(t0, Clock::now()));
            }
        };
        for (auto _ : state) {
            turn([&] { run.Frame(); }, game);
            turn([&] { dynamic.Frame(kDt); }, rawDynamic);
            turn([&] { ground.Frame(kDt); }, rawGround);
        }
        state.counters["game_ms"] = Median(game);
        state.counters["raw_dynamic_ms"] = Median(rawDynamic);
        state.counters["raw_ground_ms"] = Median(rawGround);
        state.counters["animals"] = dynamic.animals();
        // Touching pairs in the replica that skips the ground: animals meeting animals and props.
        state.counters["raw_ground_contacts"] = ground.contacts();
        state.counters["failures"] = run.runtime->engine().failureCount();
    }
    fs::remove_all(root);
}
BENCHMARK(BM_HuntHerdVersusRawBullet)  // at every herd size: Bullet's own cost per animal too
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace
