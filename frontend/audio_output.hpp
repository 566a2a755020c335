// Sound output: one SDL audio device fed, after every frame, with that frame's share of the
// engine's mix (AudioSystem::Mix), so global pause, mute and volume work through the models.
//
// The game's sounds are synthesized on first use. So that starting one never stalls a frame,
// a worker renders clips ahead: every sound asset in the background from the start, and at
// once any clip a source plays that is not ready yet. While a clip that should sound
// is still being rendered, the frame's share is silence (the sound starts a moment late rather
// than the picture stopping).
//
// No sound card, or SDL_AUDIODRIVER=dummy: the game runs on, silent (a dummy driver takes the
// samples and discards them).
#pragma once
#include <SDL.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/audio/audio_system.hpp"
#include "engine/core/engine.hpp"

namespace frontend {

/// Renders clips' samples on a worker thread, urgent requests first.
class ClipPrefetcher {
public:
    ClipPrefetcher();
    ~ClipPrefetcher();
    ClipPrefetcher(const ClipPrefetcher&) = delete;
    ClipPrefetcher& operator=(const ClipPrefetcher&) = delete;

    /// Asks for `clip` to be rendered; urgent requests go before background ones. A clip that is
    /// rendered already, or asked for before, is not asked for again.
    void Request(const std::shared_ptr<engine::AudioClip>& clip, bool urgent);
    /// Clips waiting to be rendered.
    [[nodiscard]] std::size_t pending() const;

private:
    void Run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<engine::AudioClip>> urgent_, background_;
    std::vector<const engine::AudioClip*> asked_;  // every clip ever requested
    bool stop_ = false;
    std::thread worker_;
};

class AudioOutput {
public:
    /// Opens the default output device (48 kHz stereo float); without one, stays silent and
    /// says so once in the log. Starts rendering every sound asset of `engine` in the background.
    explicit AudioOutput(engine::Engine& engine);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    [[nodiscard]] bool isOpen() const noexcept { return device_ != 0; }
    [[nodiscard]] int sampleRate() const noexcept { return rate_; }

    /// After a frame of `seconds`: queues that much of the mix (or silence while a clip that
    /// should sound is still being rendered).
    void Feed(double seconds);

    /// Seconds of sound queued on the device.
    [[nodiscard]] double queuedSeconds() const;

    /// Output latency kept in the device's queue, seconds.
    static constexpr double kLatency = 0.05;

private:
    /// True when every clip an audible source plays has its samples.
    bool ReadyToMix();

    engine::Engine& engine_;
    ClipPrefetcher prefetch_;
    SDL_AudioDeviceID device_ = 0;
    bool ownsSubsystem_ = false;
    int rate_ = 48000;
    int channels_ = 2;
    double carry_ = 0;  // fractions of a frame not yet queued
    std::vector<float> buffer_;
    engine::Limiter limiter_;  // shots over the engine and the music duck instead of clipping
};

}  // namespace frontend
