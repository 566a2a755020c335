// Loading and unloading a scene file of N props, the way a level's forest is made: each prop a
// root with a static collider (box, sphere or capsule in turn), a reflected behaviour and a
// child. The physics world is installed; a load counts until its colliders are in the world.
// "us_per_object" is the time divided by the count: flat when the cost grows in a straight line.
// The plain cases start timing with the caches as the set-up left them: a small scene's objects
// all still in them, a big one's mostly not, so part of what grows is the cache, not the work.
// The "Cold" cases read a buffer bigger than the caches right before the timed part, as a level
// change in a game finds them after a played level: the same cache state for every size.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/physics/physics_module.hpp"
#include "engine/scene/scene_manager.hpp"

using namespace engine;

namespace {

class Prop : public Behaviour {
public:
    static void Reflect(TypeBuilder<Prop>& t) {
        t.Field(ENGINE_NAMED(&Prop::speed)).Field(ENGINE_NAMED(&Prop::tip));
    }
    float speed = 0;
    Ref<Transform> tip;
};

std::filesystem::path WriteForest(int objects) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("hunt4x4-bench-forest-" + std::to_string(objects));
    std::filesystem::create_directories(dir / "templates");
    std::ofstream scene(dir / "forest.json");
    scene << R"({"objects": [)";
    const char* shapes[] = {R"({"type": "BoxCollider", "size": [1, 2, 1]})",
                            R"({"type": "SphereCollider", "radius": 0.8})",
                            R"({"type": "CapsuleCollider", "radius": 0.3, "height": 4})"};
    for (int i = 0; i < objects; ++i) {
        const int x = 3 * (i % 300), z = 3 * (i / 300);  // 3 units apart, as a dense forest
        scene << (i ? "," : "") << R"({"name": "P)" << i << R"(", "position": [)" << x << ", 0, "
              << z << R"(], "components": [)" << shapes[i % 3]
              << R"(, {"type": "BenchProp", "speed": )" << i << R"(, "tip": "P)" << i
              << R"(/Tip"}], "children": [{"name": "Tip", "position": [0, 2, 0]}]})";
    }
    scene << "]}";
    std::ofstream(dir / "build.json") << R"({"scenes": ["forest"]})";
    return dir;
}

void Register() {
    static const bool once = [] {
        TypeRegistry::Global().Register<Prop>("BenchProp");
        RegisterPhysicsTypes(TypeRegistry::Global());
        return true;
    }();
    (void)once;
}

// A fresh engine with the physics world and a scene manager reading the forest's folder.
struct ForestEngine {
    explicit ForestEngine(const std::filesystem::path& dir)
        : world(InstallPhysics(engine)),
          scenes(engine.AddSystem(std::make_unique<SceneManager>(engine, SceneFiles(dir)))) {}
    Engine engine;
    PhysicsWorld& world;
    SceneManager& scenes;
};

// Pushes the scene's objects out of every cache level: reads of a buffer three times the size
// of a large last-level cache (reading leaves no dirty lines to write back in the timed part).
// Twice: a last level that keeps lines it has seen reused lets a single pass of new data go
// by, and a small scene read again and again while it loaded would stay partly in it.
void EvictCaches() {
    static const std::vector<unsigned char> buffer(std::size_t{96} << 20, 1);
    unsigned sum = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < buffer.size(); i += 64) sum += buffer[i];
    }
    benchmark::DoNotOptimize(sum);
}

// Reports the time per object of the scene and cleans up after a load or unload benchmark.
void Finish(benchmark::State& state, int n, const std::filesystem::path& dir) {
    state.counters["us_per_object"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * n,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
    std::filesystem::remove_all(dir);
    Log::SetConsoleEnabled(true);
}

// For each iteration a fresh engine on the forest of state.range(0) props: `untimed` sets it
// up, then `timed` is measured; making and tearing down the engine are not.
template <class Untimed, class Timed>
void OnFreshForest(benchmark::State& state, Untimed untimed, Timed timed) {
    Log::SetConsoleEnabled(false);
    Register();
    const int n = static_cast<int>(state.range(0));
    const auto dir = WriteForest(n);
    for (auto _ : state) {
        state.PauseTiming();
        {
            ForestEngine e(dir);
            untimed(state, e);
            state.ResumeTiming();
            timed(state, e);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    Finish(state, n, dir);
}

// Loads the forest; its props are then in the physics world, ready for the first step.
void LoadForest(benchmark::State& state, ForestEngine& e) {
    if (!e.scenes.LoadSceneNow("forest")) state.SkipWithError("the scene did not load");
    e.world.SyncTransforms();
}

template <bool kCold>
void SceneLoad(benchmark::State& state) {
    OnFreshForest(
        state,
        [](benchmark::State&, ForestEngine&) {
            if (kCold) EvictCaches();
        },
        LoadForest);
}
void BM_SceneLoad(benchmark::State& state) { SceneLoad<false>(state); }
void BM_SceneLoadCold(benchmark::State& state) { SceneLoad<true>(state); }
BENCHMARK(BM_SceneLoad)
    ->Arg(500)
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_SceneLoadCold)
    ->Arg(500)
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

// The first three frames after the load, each with one physics step. Bullet moves the entries
// of new statics into its set of still ones on the second step (a removal and an insertion
// each), a hitch as long as their joining, unless they joined there at once.
void BM_SceneFirstSteps(benchmark::State& state) {
    OnFreshForest(state, LoadForest, [](benchmark::State&, ForestEngine& e) {
        for (int i = 0; i < 3; ++i) e.engine.Frame(e.engine.clock().fixedDeltaTime);
    });
}
BENCHMARK(BM_SceneFirstSteps)  // a fixed count: each needs a load that is not timed
    ->Arg(500)
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// The same scene unloaded by the scene manager (it goes at the end of the frame).
template <bool kCold>
void SceneUnload(benchmark::State& state) {
    auto untimed = [](benchmark::State& s, ForestEngine& e) {
        if (!e.scenes.LoadSceneNow("forest")) s.SkipWithError("the scene did not load");
        e.engine.CreateScene("empty");
        e.engine.Frame(0.01f);
        e.world.SyncTransforms();
        if (kCold) EvictCaches();
    };
    OnFreshForest(state, untimed, [](benchmark::State& s, ForestEngine& e) {
        e.scenes.UnloadSceneAsync("forest");
        e.engine.Frame(0.01f);
        if (e.engine.scenes().size() != 1) s.SkipWithError("the scene was not unloaded");
    });
}
void BM_SceneUnload(benchmark::State& state) { SceneUnload<false>(state); }
void BM_SceneUnloadCold(benchmark::State& state) { SceneUnload<true>(state); }
BENCHMARK(BM_SceneUnload)
    ->Arg(500)
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_SceneUnloadCold)
    ->Arg(500)
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

}  // namespace
