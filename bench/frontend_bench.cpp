// The window's frame: game logic (engine.Frame) against drawing (3D picture, HUD, swap), for
// the front-end's test scene alone and with a herd of 1,000 wandering animals (a capsule body
// and a sphere head each: 2,000 renderers). Needs a display: run under
//   xvfb-run -a -s "-screen 0 1280x720x24" build/bench/bench/hunt_bench --benchmark_filter=Window
// (Mesa's software OpenGL then draws). Without one the cases are skipped.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "app/runtime.hpp"
#include "bench/window_frame.hpp"
#include "engine/core/log.hpp"
#include "frontend/frontend.hpp"

using namespace engine;

namespace {

/// Walks in a circle around where it started, like a grazing animal.
class Wanderer : public Behaviour {
public:
    void Start() override {
        // Taken in Start rather than at construction, so the position that AddHerd gave the animal
        // becomes the centre. The random phase and speed keep the herd from moving in step.
        centre_ = transform().position();
        phase_ = Random::Range(0.0f, 6.28f);
        speed_ = Random::Range(0.2f, 0.6f);
    }
    void Update() override {
        phase_ += speed_ * Time::DeltaTime();
        const Vec3 offset{std::cos(phase_) * 2.0f, 0, std::sin(phase_) * 2.0f};
        transform().SetPosition(centre_ + offset);
        // Turning by minus the phase about y points local +z along (-sin, cos), the direction of
        // travel on the circle; at phase 0 that is +z.
        transform().SetEulerAngles({0, -phase_ * math::kRad2Deg, 0});
    }

private:
    Vec3 centre_{0};
    float phase_ = 0, speed_ = 0;
};

void AddHerd(Engine& engine, int count) {
    const auto grass = engine.assets().Find<Material>("Yellow");
    const auto head = engine.assets().Find<Material>("Red");
    // The smallest square grid that holds the herd: 1,000 animals give a side of 32, so neighbours
    // stand 80 / 32 = 2.5 units apart. Column is i % side and row the whole-number i / side;
    // animal 999 lands in column 7, row 31. With a count of 0 the side is 0, but the loop that
    // divides by it never runs.
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
    for (int i = 0; i < count; ++i) {
        GameObject& animal = CreateObject("Animal");
        animal.transform().SetPosition(
            {-40.0f + 80.0f * static_cast<float>(i % side) / static_cast<float>(side), 2.0f,
             -5.0f + 80.0f * static_cast<float>(i / side) / static_cast<float>(side)});
        auto& body = animal.AddComponent<MeshFilter>();
        body.mesh = MeshPrimitive::Capsule;
        body.radius = 0.4f;
        body.height = 1.6f;
        animal.transform().SetLocalEulerAngles({0, 0, 90});
        animal.AddComponent<MeshRenderer>().SetMaterial(grass);
        animal.AddComponent<Wanderer>();
        GameObject& h = CreateObject("Head");
        // As a child of the body the head follows the Wanderer's movement without a behaviour of
        // its own, while adding a second renderer per animal.
        h.transform().SetParent(&animal.transform(), false);
        h.transform().SetLocalPosition({0, 1.0f, 0});
        auto& sphere = h.AddComponent<MeshFilter>();
        sphere.mesh = MeshPrimitive::Sphere;
        sphere.radius = 0.3f;
        h.AddComponent<MeshRenderer>().SetMaterial(head);
    }
}

void WindowFrame(benchmark::State& state, int herd) {
    // Checked before the window is created, so a machine without a display reports a skipped case
    // with the reason.
    if (const std::string problem = frontend::DisplayProblem(); !problem.empty()) {
        state.SkipWithError((problem + "; run under xvfb-run").c_str());
        return;
    }
    // The final 0 keeps a driver already set in the environment. It comes before the window and
    // front end are created, so that SDL finds it when it starts.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Log::SetConsoleEnabled(false);
    frontend::WindowOptions wo;
    // With vsync on, the swap would include waiting for the display's refresh and hide the real
    // cost of a frame.
    wo.vsync = false;
    frontend::Window window(wo);
    app::RuntimeOptions ro;
    ro.headless = false;
    ro.settingsPath = ":memory:";
    ro.configPath = std::string(HUNT_SOURCE_DIR) + "/config/build.json";
    ro.dataRoot = std::string(HUNT_SOURCE_DIR) + "/tests/frontend/data";
    app::Runtime runtime(ro);
    if (!runtime.scenes().LoadSceneNow("window_test")) {
        state.SkipWithError("the test scene does not load");
        return;
    }
    Engine& engine = runtime.engine();
    AddHerd(engine, herd);
    frontend::FrontendOptions fo;
    fo.sound = false;
    frontend::Frontend fe(window, engine, fo);

    // Shaders, meshes and batches warm up.
    const auto t = bench_support::RunWindowFrames(state, fe, engine, 10, true);
    // The share is taken of the three measured parts, not of wall time: logic 2, draw 5 and swap 1
    // give 25 %. A total of 0 reports 0 instead of dividing by it.
    const double total = t.logic + t.draw + t.present;
    state.counters["logic_ms"] = t.logic;
    state.counters["draw_ms"] = t.draw;
    state.counters["swap_ms"] = t.present;
    state.counters["logic_%"] = total > 0 ? 100.0 * t.logic / total : 0;
    // These figures are copied as they stand after the run, not divided by the number of
    // iterations.
    state.counters["draw_calls"] = fe.renderStats().drawCalls;
    state.counters["instances"] = fe.renderStats().instances;
    state.counters["triangles"] = static_cast<double>(fe.renderStats().triangles);
}

// A herd of 0 leaves the scene as loaded, the baseline from which the cost of the 1,000 animals
// below can be read.
void BM_WindowFrameTestScene(benchmark::State& state) { WindowFrame(state, 0); }
BENCHMARK(BM_WindowFrameTestScene)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_WindowFrameTestSceneWithHerd1000(benchmark::State& state) { WindowFrame(state, 1000); }
BENCHMARK(BM_WindowFrameTestSceneWithHerd1000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
