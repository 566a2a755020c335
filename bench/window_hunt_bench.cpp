// The hunt level in a window, as the player first sees it (in the car, the herd about): the
// frame's parts timed apart — game logic, the shadow pass, the 3D scene (every camera, the
// minimap's included), the HUD and the swap. Needs a display: run under
//   xvfb-run -a -s "-screen 0 1280x720x24" build/release/bench/hunt_bench --benchmark_filter=WindowHunt
// (Mesa's software OpenGL then draws). Timing the parts apart waits for the GPU after each, so
// the total is a little above a normal frame's. Without a display the cases are skipped.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/runtime.hpp"
#include "bench/window_frame.hpp"
#include "engine/core/log.hpp"
#include "frontend/frontend.hpp"

namespace {

void WindowHunt(benchmark::State& state, bool shadows) {
    if (const std::string problem = frontend::DisplayProblem(); !problem.empty()) {
        state.SkipWithError((problem + "; run under xvfb-run").c_str());
        return;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    engine::Log::SetConsoleEnabled(false);
    frontend::WindowOptions wo;
    wo.vsync = false;
    frontend::Window window(wo);
    app::RuntimeOptions ro;
    ro.headless = false;
    ro.settingsPath = ":memory:";
    app::Runtime runtime(ro);
    if (!runtime.scenes().LoadSceneNow("hunt")) {
        state.SkipWithError("the hunt level does not load");
        return;
    }
    engine::Engine& engine = runtime.engine();
    frontend::FrontendOptions fo;
    fo.sound = false;
    frontend::Frontend fe(window, engine, fo);
    fe.SetProfiling(true);
    fe.sceneRenderer().SetShadows(shadows);

    // Models built, meshes uploaded, the car settled; the profiled parts wait for the GPU.
    const auto t = bench_support::RunWindowFrames(state, fe, engine, 30, false);
    state.counters["logic_ms"] = t.logic;
    state.counters["shadow_ms"] = t.shadow;
    state.counters["scene_ms"] = t.scene;
    state.counters["hud_ms"] = t.hud;
    state.counters["swap_ms"] = t.present;
    state.counters["draw_calls"] = fe.renderStats().drawCalls;
    state.counters["triangles"] = static_cast<double>(fe.renderStats().triangles);
    state.counters["shadow_tris"] = static_cast<double>(fe.renderStats().shadowTriangles);
    state.counters["chunks"] = fe.renderStats().terrainChunks;
}

void BM_WindowHuntFrame(benchmark::State& state) { WindowHunt(state, true); }
BENCHMARK(BM_WindowHuntFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_WindowHuntFrameNoShadows(benchmark::State& state) { WindowHunt(state, false); }
BENCHMARK(BM_WindowHuntFrameNoShadows)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
