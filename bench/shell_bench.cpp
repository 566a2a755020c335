// The application shell: the cold start of the window up to the first drawn frame of the
// start-up scene (the window, the runtime with every module, the scene, the first picture), and
// one frame of the main menu, windowed and headless. The windowed cases need a display:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/bench/bench/hunt_bench --benchmark_filter=Shell
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>

#include "app/runtime.hpp"
#include "bench/window_frame.hpp"
#include "engine/core/log.hpp"
#include "frontend/frontend.hpp"

using namespace engine;

namespace {

// Settings live in memory, so a run neither reads nor leaves stored values; config and data come
// from the source tree named at build time.
app::RuntimeOptions Options(bool headless) {
    app::RuntimeOptions ro;
    ro.headless = headless;
    ro.settingsPath = ":memory:";
    ro.configPath = std::string(HUNT_SOURCE_DIR) + "/config/build.json";
    ro.dataRoot = HUNT_SOURCE_DIR;
    return ro;
}

// On false the state is already marked as skipped, and the caller must return before it creates a
// window.
bool NeedDisplay(benchmark::State& state) {
    if (const std::string problem = frontend::DisplayProblem(); !problem.empty()) {
        state.SkipWithError((problem + "; run under xvfb-run").c_str());
        return false;
    }
    // The final 0 keeps a driver already set in the environment; otherwise the dummy one needs no
    // sound device.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Log::SetConsoleEnabled(false);
    return true;
}

// Window, runtime and frontend are built inside the timed loop, so their destruction at the end of
// each pass is timed too, in reverse order: the frontend goes before the window and engine it was
// given.
void BM_ShellColdStartToFirstFrame(benchmark::State& state) {
    if (!NeedDisplay(state)) return;
    for (auto _ : state) {
        frontend::WindowOptions wo;
        // Waiting for the display's refresh would otherwise count as work.
        wo.vsync = false;
        frontend::Window window(wo);
        app::Runtime runtime(Options(false));
        if (!runtime.scenes().LoadSceneNow("startup")) {
            state.SkipWithError("the start-up scene does not load");
            return;
        }
        frontend::FrontendOptions fo;
        fo.sound = false;
        frontend::Frontend fe(window, runtime.engine(), fo);
        // One frame by hand, with a nominal step of 1/60 s however long the start took.
        fe.PollEvents();
        fe.BeforeFrame();
        runtime.engine().Frame(1.0f / 60.0f);
        fe.Draw(1.0f / 60.0f);
        // Blocks until the GL commands have completed; without it the time could cover only their
        // submission.
        glFinish();
        fe.Present(1.0 / 60.0);
    }
}
BENCHMARK(BM_ShellColdStartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ShellMenuFrameWindowed(benchmark::State& state) {
    if (!NeedDisplay(state)) return;
    frontend::WindowOptions wo;
    wo.vsync = false;
    frontend::Window window(wo);
    app::Runtime runtime(Options(false));
    if (!runtime.scenes().LoadSceneNow("menu")) {
        state.SkipWithError("the menu does not load");
        return;
    }
    frontend::FrontendOptions fo;
    fo.sound = false;
    frontend::Frontend fe(window, runtime.engine(), fo);
    const auto t = bench_support::RunWindowFrames(state, fe, runtime.engine(), 10, true);
    state.counters["logic_ms"] = t.logic;
    state.counters["draw_ms"] = t.draw;
}
BENCHMARK(BM_ShellMenuFrameWindowed)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ShellMenuFrameHeadless(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    app::Runtime runtime(Options(true));
    if (!runtime.scenes().LoadSceneNow("menu")) {
        state.SkipWithError("the menu does not load");
        return;
    }
    // Ten untimed frames keep first-frame work out of the figure.
    for (int i = 0; i < 10; ++i) runtime.engine().Frame(1.0f / 60.0f);
    for (auto _ : state) runtime.engine().Frame(1.0f / 60.0f);
}
// With the count fixed, a run times menu frames 11 to 3010.
BENCHMARK(BM_ShellMenuFrameHeadless)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace
