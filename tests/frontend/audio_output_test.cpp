// Sound output: clips render ahead on a worker, and a frame never waits for one. SDL's dummy
// driver stands in for a sound card (it takes the samples and discards them in real time).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio_module.hpp"
#include "engine/core/log.hpp"
#include "frontend/audio_output.hpp"

using namespace engine;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

/// A one-second tone whose synthesis takes `delay` of wall time.
std::shared_ptr<AudioClip> SlowClip(std::string name, std::chrono::milliseconds delay) {
    return AudioClip::Generated(std::move(name), 48000, 48000, 1,
                                [delay](std::span<float> out, int) {
                                    std::this_thread::sleep_for(delay);
                                    for (float& s : out) s = 0.25f;
                                });
}

template <typename F>
bool WaitFor(F done, std::chrono::milliseconds limit = 5000ms) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

}  // namespace

TEST(ClipPrefetcher, RendersRequestedClipsOnceUrgentOnesFirst) {
    std::mutex mutex;
    std::vector<std::string> order;
    std::atomic<int> started{0};
    auto clip = [&](const std::string& name, std::chrono::milliseconds delay) {
        return AudioClip::Generated(name, 4800, 48000, 1, [&, name, delay](std::span<float>, int) {
            ++started;
            std::this_thread::sleep_for(delay);
            const std::lock_guard lock(mutex);
            order.push_back(name);
        });
    };
    const auto a = clip("a", 60ms), b = clip("b", 1ms), c = clip("c", 1ms);
    frontend::ClipPrefetcher prefetch;
    prefetch.Request(a, false);
    ASSERT_TRUE(WaitFor([&] { return started.load() == 1; }));  // the worker is busy with `a`
    prefetch.Request(b, false);
    prefetch.Request(c, true);  // jumps the queue while `a` renders
    prefetch.Request(c, true);
    prefetch.Request(a, true);  // being rendered: not again
    ASSERT_TRUE(WaitFor([&] {
        return prefetch.pending() == 0 && a->IsRendered() && b->IsRendered() && c->IsRendered();
    }));
    const std::lock_guard lock(mutex);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "c", "b"}));
}

TEST(AudioOutput, AFrameNeverWaitsForAClipToRender) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ScopedLogCapture log;
    Engine engine;
    AudioSystem& audio = InstallAudio(engine);
    const auto clip = SlowClip("slow", 300ms);
    engine.assets().Add(clip);
    frontend::AudioOutput output(engine);
    ASSERT_TRUE(output.isOpen()) << "SDL's dummy audio driver did not open";

    GameObject& o = CreateObject("speaker");
    auto& source = o.AddComponent<AudioSource>();
    source.playOnAwake = false;
    source.clip = clip;
    source.Play();
    engine.Frame(1.0f / 60.0f);
    ASSERT_EQ(audio.sources().size(), 1u);

    // The clip is still rendering: the frame's share is silence, at once.
    const auto before = Clock::now();
    output.Feed(1.0 / 60.0);
    EXPECT_LT(Clock::now() - before, 100ms);
    EXPECT_FALSE(clip->IsRendered());
    EXPECT_GT(output.queuedSeconds(), 0.0);

    ASSERT_TRUE(WaitFor([&] { return clip->IsRendered(); }));
    for (int i = 0; i < 3; ++i) {
        engine.Frame(1.0f / 60.0f);
        output.Feed(1.0 / 60.0);
    }
    // Latency plus a few frames, never seconds of backlog.
    EXPECT_LT(output.queuedSeconds(), 0.5);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
