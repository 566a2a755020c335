// Audio: advancing many playing sources per frame, mixing them for a device, and synthesizing
// every game sound.
#include <benchmark/benchmark.h>

#include "bench/alloc_counter.hpp"
#include "engine/audio/audio_module.hpp"
#include "engine/core/log.hpp"
#include "shell/sound_library.hpp"
#include "tests/support/module_engine.hpp"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The audio system with the game's sounds.
AudioSystem* GameAudio(Engine& engine) {
    return testing_support::InstallModules(engine, {.audio = true, .sounds = game::AddGameSounds})
        .audio;
}

// n looping sources over a few shared clips, a one-shot on every fourth.
void PlaySources(Engine& engine, int n) {
    const char* const clips[] = {"engine_idle", "music_1", "call_wolf", "footstep"};
    for (int i = 0; i < n; ++i) {
        AudioSource& s = engine.CreateObject("source").AddComponent<AudioSource>();
        s.clip = engine.assets().Find<AudioClip>(clips[i % 4]);
        s.loop = true;
        s.spatialBlend = i % 2 == 0 ? 1.0f : 0.0f;
        s.transform().SetPosition(Vec3(float(i), 0, 0));
        s.Play();
        if (i % 4 == 0) s.PlayOneShot(engine.assets().Find<AudioClip>("horn"), 0.5f);
    }
}

// The AudioSystem's per-frame work alone.
void BM_AdvanceSources(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    Engine engine;
    AudioSystem& audio = *GameAudio(engine);
    const int n = static_cast<int>(state.range(0));
    PlaySources(engine, n);
    const std::size_t before = bench::AllocationCount();
    for (auto _ : state) audio.Advance(kFrame);
    state.counters["allocs_per_frame"] = static_cast<double>(bench::AllocationCount() - before) /
                                         static_cast<double>(state.iterations());
    state.counters["ns_per_source"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Log::SetConsoleEnabled(true);
}
BENCHMARK(BM_AdvanceSources)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// Whole frames of an engine that holds only playing sources.
void BM_FrameWithSources(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    Engine engine;
    GameAudio(engine);
    PlaySources(engine, static_cast<int>(state.range(0)));
    engine.Frame(kFrame);
    const std::size_t before = bench::AllocationCount();
    for (auto _ : state) engine.Frame(kFrame);
    state.counters["allocs_per_frame"] = static_cast<double>(bench::AllocationCount() - before) /
                                         static_cast<double>(state.iterations());
    Log::SetConsoleEnabled(true);
}
BENCHMARK(BM_FrameWithSources)->Arg(200)->Unit(benchmark::kMicrosecond);

// One frame's worth (1/60 s) of stereo output at 44.1 kHz from every source.
void BM_MixFrame(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    Engine engine;
    AudioSystem& audio = *GameAudio(engine);
    PlaySources(engine, static_cast<int>(state.range(0)));
    engine.CreateObject("Main Camera").AddComponent<AudioListener>();
    std::vector<float> out(2 * 735);
    audio.Mix(out, 44100, 2);  // renders the clips once, outside the timing
    for (auto _ : state) {
        audio.Mix(out, 44100, 2);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["realtime_share"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrame,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Log::SetConsoleEnabled(true);
}
BENCHMARK(BM_MixFrame)->Arg(200)->Unit(benchmark::kMicrosecond);

// Synthesizes every game sound, music included, from fresh clips.
void BM_RenderAllSounds(benchmark::State& state) {
    double seconds = 0;
    for (const synth::SoundRecipe& r : game::GameSoundRecipes()) seconds += r.length;
    for (auto _ : state) {
        for (const synth::SoundRecipe& r : game::GameSoundRecipes()) {
            const std::shared_ptr<AudioClip> clip = synth::MakeClip(r);
            benchmark::DoNotOptimize(clip->samples().data());
        }
    }
    state.counters["audio_seconds"] = seconds;
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderAllSounds)->Unit(benchmark::kMillisecond);

// The same per recipe group: the short effects apart from the music.
void BM_RenderEffects(benchmark::State& state) {
    for (auto _ : state) {
        for (const synth::SoundRecipe& r : game::GameSoundRecipes()) {
            if (r.loopable && r.length > 2) continue;  // the music tracks
            benchmark::DoNotOptimize(synth::MakeClip(r)->samples().data());
        }
    }
}
BENCHMARK(BM_RenderEffects)->Unit(benchmark::kMillisecond);

}  // namespace
