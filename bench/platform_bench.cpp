// Platform services: what the per-frame countdown and the idle web system cost.
#include <benchmark/benchmark.h>

#include "engine/platform/platform_module.hpp"

using namespace engine;

namespace {

// The daily timer reads the clock every frame.
void BM_ClockNow(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Clock::Now());
}
BENCHMARK(BM_ClockNow);

// One stored unlock moment: written once, read back at every garage visit.
void BM_CultureRoundTrip(benchmark::State& state) {
    auto culture = Culture::Open("en_US.UTF-8");
    if (!culture) culture = Culture::Open("C");
    const DateTime moment = *DateTime::FromParts(2026, 12, 22, 23, 41, 8);
    for (auto _ : state) {
        const std::string text = culture->Format(moment);
        benchmark::DoNotOptimize(culture->Parse(text));
    }
    state.SetLabel(culture->name());
}
BENCHMARK(BM_CultureRoundTrip);

// A frame with no request running must cost next to nothing.
void BM_WebSystemIdleFrame(benchmark::State& state) {
    WebSystem web;
    for (auto _ : state) web.BeginFrame();
}
BENCHMARK(BM_WebSystemIdleFrame);

}  // namespace
