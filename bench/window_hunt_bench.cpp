// The hunt level in a window, as the player first sees it (in the car, the herd about): the
// frame's parts timed apart — game logic, the shadow pass, the 3D scene (every camera, the
// minimap's included), the HUD and the swap. Needs a display: run under
//   xvfb-run -a -s "-screen 0 1280x720x24" build/release/bench/hunt_bench --benchmark_filter=WindowHunt
// (Mesa's software OpenGL then draws). Timing the parts apart waits for the GPU after each, so
// the total is a little above a normal frame's. Without a display the cases are skipped.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>

#include "app/runtime.hpp"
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

    using Clock = std::chrono::steady_clock;
    double logic = 0, shadow = 0, scene = 0, hud = 0, swap = 0;
    auto frame = [&] {
        fe.PollEvents();
        fe.BeforeFrame();
        const auto t0 = Clock::now();
        engine.Frame(1.0f / 60.0f);
        const auto t1 = Clock::now();
        fe.Draw(1.0f / 60.0f);
        const auto t2 = Clock::now();
        fe.Present(1.0 / 60.0);
        const auto t3 = Clock::now();
        (void)t2;
        logic += std::chrono::duration<double, std::milli>(t1 - t0).count();
        shadow += fe.renderStats().shadowMs;
        scene += fe.renderStats().sceneMs;
        hud += fe.hudMs();
        swap += std::chrono::duration<double, std::milli>(t3 - t2).count();
    };
    for (int i = 0; i < 30; ++i) frame();  // models built, meshes uploaded, the car settled
    logic = shadow = scene = hud = swap = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    const double n = static_cast<double>(std::max<std::int64_t>(frames, 1));
    state.counters["logic_ms"] = logic / n;
    state.counters["shadow_ms"] = shadow / n;
    state.counters["scene_ms"] = scene / n;
    state.counters["hud_ms"] = hud / n;
    state.counters["swap_ms"] = swap / n;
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
