/*
 * Feeds an SDL audio device by queueing samples and keeps clip rendering off the calling thread.
 * Each Feed calls ReadyToMix, which moves unrendered clips to the worker's urgent queue, then
 * queues any padding plus the frame's mix or silence. Both threads share the two queues, asked_
 * and stop_ under mutex_; rendering runs outside that lock. A device_ of 0 is the silent state, in
 * which Feed does nothing.
 */
#include "frontend/audio_output.hpp"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.hpp"
#include "engine/core/log.hpp"

namespace frontend {

// -- ClipPrefetcher --------------------------------------------------------------------------

ClipPrefetcher::ClipPrefetcher() : worker_([this] { Run(); }) {}

// stop_ is set under the lock so the worker cannot miss it between testing its wait condition and
// going to sleep. A render in progress finishes before join returns; clips still queued are
// dropped.
ClipPrefetcher::~ClipPrefetcher() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void ClipPrefetcher::Request(const std::shared_ptr<engine::AudioClip>& clip, bool urgent) {
    if (!clip || clip->IsRendered()) return;
    {
        const std::lock_guard lock(mutex_);
        const bool asked = std::find(asked_.begin(), asked_.end(), clip.get()) != asked_.end();
        if (asked && !urgent) return;
        if (asked) {
            // Already waiting in the background: move it to the front.
            auto it = std::find(background_.begin(), background_.end(), clip);
            // An urgent request repeated on later frames ends here, so the queue does not grow
            // while the clip waits.
            if (it == background_.end()) return;  // being rendered, or urgent already
            background_.erase(it);
        } else {
            asked_.push_back(clip.get());
        }
        (urgent ? urgent_ : background_).push_back(clip);
    }
    wake_.notify_one();
}

std::size_t ClipPrefetcher::pending() const {
    const std::lock_guard lock(mutex_);
    return urgent_.size() + background_.size();
}

void ClipPrefetcher::Run() {
    for (;;) {
        std::shared_ptr<engine::AudioClip> clip;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !urgent_.empty() || !background_.empty(); });
            if (stop_) return;
            auto& queue = !urgent_.empty() ? urgent_ : background_;
            // The clip is taken out under the lock but rendered after its release, so Request does
            // not wait for a render. An urgent clip does not interrupt the one in progress.
            clip = std::move(queue.front());
            queue.pop_front();
        }
        // Rendering is thread-safe and happens once; the mixer sees IsRendered() turn true.
        (void)clip->samples();
    }
}

// -- AudioOutput -----------------------------------------------------------------------------

AudioOutput::AudioOutput(engine::Engine& engine) : engine_(engine) {
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            engine::Log::Info("no sound output ({0}); the game runs on silently", SDL_GetError());
            return;
        }
        ownsSubsystem_ = true;
    }
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    SDL_AudioSpec have{};
    device_ =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device_ == 0) {
        engine::Log::Info("no sound output ({0}); the game runs on silently", SDL_GetError());
        return;
    }
    // The open call lets SDL change the rate and channel count, so the real values are kept. The
    // sample format may not change, so the buffer stays float.
    rate_ = have.freq;
    channels_ = have.channels;
    SDL_PauseAudioDevice(device_, 0);
    // Every sound in the background: by the time one is played it is most likely ready.
    for (const std::string& name : engine_.assets().Names(engine::AudioClip::kAssetKind)) {
        prefetch_.Request(engine_.assets().Find<engine::AudioClip>(name), false);
    }
}

AudioOutput::~AudioOutput() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

double AudioOutput::queuedSeconds() const {
    if (device_ == 0) return 0;
    const double bytesPerSecond =
        static_cast<double>(rate_) * channels_ * static_cast<double>(sizeof(float));
    return static_cast<double>(SDL_GetQueuedAudioSize(device_)) / bytesPerSecond;
}

// Does not stop at the first missing clip, so all of them are requested in one pass. A source with
// a gain of 0 or less does not hold up the mix; one audible source that is not ready silences the
// whole frame.
bool AudioOutput::ReadyToMix() {
    const engine::AudioSystem* audio = engine_.GetSystem<engine::AudioSystem>();
    if (audio == nullptr) return false;
    bool ready = true;
    for (const engine::AudioSource* s : audio->sources()) {
        if (const engine::AudioVoice* v = s->mainVoice()) {
            if (!v->clip->IsRendered()) {
                prefetch_.Request(v->clip, true);
                ready = ready && audio->GainOf(*s) <= 0;
            }
        }
        for (const engine::AudioVoice& v : s->oneShots()) {
            if (!v.clip->IsRendered()) {
                prefetch_.Request(v.clip, true);
                ready = ready && audio->GainOf(*s) <= 0;
            }
        }
    }
    return ready;
}

void AudioOutput::Feed(double seconds) {
    if (device_ == 0 || seconds <= 0) return;
    const bool ready = ReadyToMix();

    // After a stall the queue ran dry: rebuild the latency with silence first. Far ahead
    // (frames timed faster than the device plays): drop what waits, so sound stays in step.
    double queued = queuedSeconds();
    if (queued > 8 * kLatency) {
        SDL_ClearQueuedAudio(device_);
        queued = 0;
    }
    // The cut-off part of a frame is carried over, so rounding does not add up: 0.0167 s at 48000
    // Hz is 801.6 frames, of which 801 are queued and 0.6 waits in carry_.
    const double wanted = seconds + carry_;
    // Below 0.025 s queued, silence refills the queue to 0.05 s: with 0.01 s left the pad is 0.04
    // s, about 1920 frames at 48000 Hz.
    const double pad = queued < kLatency * 0.5 ? kLatency - queued : 0;
    const auto frames = static_cast<std::size_t>(wanted * rate_);
    carry_ = wanted - static_cast<double>(frames) / rate_;
    const auto padFrames = static_cast<std::size_t>(pad * rate_);
    const auto ch = static_cast<std::size_t>(channels_);

    buffer_.resize((padFrames + frames) * ch);
    std::fill(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(padFrames * ch), 0.0f);
    const std::span<float> mix(buffer_.data() + padFrames * ch, frames * ch);
    const engine::AudioSystem* audio = engine_.GetSystem<engine::AudioSystem>();
    if (ready && audio != nullptr) {
        audio->Mix(mix, rate_, channels_, &limiter_);
    } else {
        std::fill(mix.begin(), mix.end(), 0.0f);
    }
    if (SDL_QueueAudio(device_, buffer_.data(),
                       static_cast<Uint32>(buffer_.size() * sizeof(float))) != 0) {
        engine::Log::Warning("sound output failed ({0}); the game runs on silently",
                             SDL_GetError());
        // Zeroing device_ makes later Feed calls return at once and keeps the destructor from
        // closing the device again.
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
}

}  // namespace frontend
