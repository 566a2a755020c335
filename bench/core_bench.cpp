// The engine core: per-frame dispatch, creating objects from a template, reading a large scene.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "bench/alloc_counter.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/scene_manager.hpp"

using namespace engine;

namespace {

class Empty : public Behaviour {
public:
    void Update() override {}
};

// Holds a number, an object reference and a string, the values that the JSON written by WriteFiles
// fills in. The benchmarks register it as "BenchTagged", which must match the type name in that
// JSON.
class Tagged : public Behaviour {
public:
    static void Reflect(TypeBuilder<Tagged>& t) {
        t.Field(ENGINE_NAMED(&Tagged::speed))
            .Field(ENGINE_NAMED(&Tagged::target))
            .Field(ENGINE_NAMED(&Tagged::label));
    }
    float speed = 0;
    Ref<Transform> target;
    std::string label;
};

// Per-frame dispatch of 10,000 behaviours whose Update does nothing.
void BM_FrameDispatch(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    Engine engine;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) CreateObject("o").AddComponent<Empty>();
    engine.Frame(0.001f);  // the Start pass
    // Read after the first frame, so that one-time allocations of the Start pass do not count
    // towards allocs_per_frame.
    const std::size_t before = bench::AllocationCount();
    for (auto _ : state) engine.Frame(0.001f);
    state.counters["allocs_per_frame"] = static_cast<double>(bench::AllocationCount() - before) /
                                         static_cast<double>(state.iterations());
    // The inverted rate is time divided by iterations × n, in seconds: frames of 100 µs over
    // 10,000 behaviours give 1e-8, which is 10 ns each.
    state.counters["ns_per_behaviour"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Log::SetConsoleEnabled(true);
}
BENCHMARK(BM_FrameDispatch)->Arg(10000)->Unit(benchmark::kMicrosecond);

std::filesystem::path BenchDir() {
    auto dir = std::filesystem::temp_directory_path() / "hunt4x4-bench";
    std::filesystem::create_directories(dir / "templates");
    return dir;
}

void WriteFiles(const std::filesystem::path& dir, int sceneObjects) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement;
    // the named `scene` stream below closes when the function returns.
    std::ofstream(dir / "templates" / "Prop.json")
        << R"({"name": "Prop", "components": [{"type": "BenchTagged", "speed": 3, "target": "Tip", "label": "prop"}],
              "children": [{"name": "Tip", "position": [0, 1, 0]}]})";
    std::ofstream scene(dir / "big.json");
    scene << R"({"objects": [)";
    for (int i = 0; i < sceneObjects; ++i) {
        // The comma goes before each object but the first, which keeps the array valid JSON for
        // any count, 0 included. Every object names O0 as its target, so each one carries a
        // reference to resolve.
        scene << (i ? "," : "") << R"({"name": "O)" << i << R"(", "position": [)" << i
              << R"(, 0, 0],
            "components": [{"type": "BenchTagged", "speed": )"
              << i << R"(, "target": "O0", "label": "x"}]})";
    }
    scene << "]}";
    std::ofstream(dir / "build.json") << R"({"scenes": ["big"]})";
}

// Creating 10,000 objects (each with a child) from a template.
void BM_InstantiateTemplate(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    TypeRegistry::Global().Register<Tagged>("BenchTagged");
    const auto dir = BenchDir();
    // Only the template matters here, so the scene file is kept to one object.
    WriteFiles(dir, 1);
    for (auto _ : state) {
        // The timer stands still while the engine is built and the template looked up, leaving
        // only the 10,000 Instantiate calls in the measurement.
        state.PauseTiming();
        {
            Engine engine;
            SceneFiles files(dir);
            files.InstallTemplateLoader(engine);
            engine.CreateScene("bench");
            auto prefab = engine.assets().Find<Template>("Prop");
            state.ResumeTiming();
            for (int i = 0; i < 10000; ++i)
                Instantiate(prefab, Vec3(static_cast<float>(i), 0, 0), math::Identity());
            // Paused inside the block, because the engine and its objects are destroyed at the
            // closing brace; pausing after it would add that teardown to the result.
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    Log::SetConsoleEnabled(true);
}
BENCHMARK(BM_InstantiateTemplate)->Unit(benchmark::kMillisecond);

// Reading and creating a scene file of 5,000 objects.
void BM_LoadSceneFile(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    TypeRegistry::Global().Register<Tagged>("BenchTagged");
    const auto dir = BenchDir();
    WriteFiles(dir, 5000);
    for (auto _ : state) {
        state.PauseTiming();
        {
            // A new engine for each iteration makes every load start without objects from the one
            // before. Its construction and destruction both fall in the paused stretches.
            Engine engine;
            auto& scenes =
                engine.AddSystem(std::make_unique<SceneManager>(engine, SceneFiles(dir)));
            state.ResumeTiming();
            if (!scenes.LoadSceneNow("big")) state.SkipWithError("the scene did not load");
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    Log::SetConsoleEnabled(true);
}
BENCHMARK(BM_LoadSceneFile)->Unit(benchmark::kMillisecond);

}  // namespace
