// Frames of the game in a window, timed by part, for the windowed benchmarks.
#pragma once
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "engine/core/engine.hpp"
#include "frontend/frontend.hpp"

namespace bench_support {

/// Per frame, in milliseconds: game logic, drawing, the swap and, when the frontend profiles,
/// its shadow pass, 3D scene and HUD.
struct WindowFrameTimes {
    double logic = 0, draw = 0, present = 0, shadow = 0, scene = 0, hud = 0;
};

/// Runs `warmUp` frames at 60 Hz, then one frame per benchmark iteration, and returns the
/// average of those. `waitForDrawing`: the drawing's time includes the GPU's work.
inline WindowFrameTimes RunWindowFrames(benchmark::State& state, frontend::Frontend& fe,
                                        engine::Engine& engine, int warmUp, bool waitForDrawing) {
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    WindowFrameTimes sum;
    const auto frame = [&] {
        fe.PollEvents();
        fe.BeforeFrame();
        const auto t0 = Clock::now();
        engine.Frame(1.0f / 60.0f);
        const auto t1 = Clock::now();
        fe.Draw(1.0f / 60.0f);
        if (waitForDrawing) glFinish();
        const auto t2 = Clock::now();
        fe.Present(1.0 / 60.0);
        const auto t3 = Clock::now();
        sum.logic += ms(t1 - t0);
        sum.draw += ms(t2 - t1);
        sum.present += ms(t3 - t2);
        sum.shadow += fe.renderStats().shadowMs;
        sum.scene += fe.renderStats().sceneMs;
        sum.hud += fe.hudMs();
    };
    for (int i = 0; i < warmUp; ++i) frame();
    sum = {};
    std::int64_t frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    const double n = static_cast<double>(std::max<std::int64_t>(frames, 1));
    return {sum.logic / n,  sum.draw / n,  sum.present / n,
            sum.shadow / n, sum.scene / n, sum.hud / n};
}

}  // namespace bench_support
