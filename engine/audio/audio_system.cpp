/*
 * Moves the voices of the joined sources along once a frame and sums them into an output buffer.
 * Advance changes the positions, while Mix is const and only reads them, so two mixes without an
 * advance between them read the same stretch of each clip. Sources join and leave through Add and
 * Remove. A byte beside each source, set by Add and Wake and cleared by Advance, lets the walk
 * skip silent ones. GainOf settles a source's loudness, and MixVoice applies it while resampling
 * the clip to the output rate.
 */
#include "engine/audio/audio_system.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"

namespace engine {
namespace {

// A mono clip into `kOut` output channels: the common case, kept tight.
template <int kOut>
void MixMono(const float* data, std::int64_t frames, double pos, double step, bool loop, float gain,
             float* out, std::size_t outFrames) {
    const double end = static_cast<double>(frames);
    for (std::size_t f = 0; f < outFrames; ++f) {
        // A finished clip simply stops adding, which leaves what other voices put into the rest of
        // `out`. When looping, fmod copes with a position several lengths past the end: 250.5 in a
        // 100-frame clip becomes 50.5.
        if (pos >= end) {
            if (!loop) return;
            pos = std::fmod(pos, end);
        }
        const auto i0 = static_cast<std::int64_t>(pos);
        // The last frame blends towards frame 0 in a loop, so the seam is interpolated like any
        // other step. Without a loop it blends with itself, which avoids reading past the clip.
        const std::int64_t i1 = i0 + 1 < frames ? i0 + 1 : (loop ? 0 : i0);
        const auto frac = static_cast<float>(pos - static_cast<double>(i0));
        const float a = data[i0];
        const float v = gain * (a + (data[i1] - a) * frac);
        for (int c = 0; c < kOut; ++c) out[f * kOut + c] += v;
        pos += step;
    }
}

// Adds one voice into `out`, reading its clip from the voice's position, `rate` × the clip's
// rate / the output rate clip frames per output frame, with linear interpolation.
void MixVoice(const AudioVoice& voice, float gain, double rate, bool loop, std::span<float> out,
              int sampleRate, int channels) {
    const AudioClip& clip = *voice.clip;
    const std::int64_t frames = clip.frames();
    if (frames == 0 || rate <= 0 || gain <= 0) return;
    const float* data = clip.samples().data();
    const int cc = clip.channels();
    // Clip frames per output frame: a 22050 Hz clip at pitch 2 into a 44100 Hz output gives 2 ×
    // 22050 / 44100 = 1.
    const double step = rate * clip.frequency() / sampleRate;
    double pos = voice.position * clip.frequency();
    const std::size_t outFrames = out.size() / static_cast<std::size_t>(channels);
    if (cc == 1 && channels == 1)
        return MixMono<1>(data, frames, pos, step, loop, gain, out.data(), outFrames);
    if (cc == 1 && channels == 2)
        return MixMono<2>(data, frames, pos, step, loop, gain, out.data(), outFrames);

    // Any other layout: matching channels pass through, a mono clip spreads, several clip
    // channels fold into a mono output, and otherwise the clip's channels repeat.
    auto sampleAt = [&](std::int64_t frame, int channel) -> float {
        const float* at = data + frame * cc;
        if (cc == channels) return at[channel];
        if (cc == 1) return at[0];
        if (channels == 1) {
            float sum = 0;
            for (int c = 0; c < cc; ++c) sum += at[c];
            return sum / static_cast<float>(cc);
        }
        return at[channel % cc];
    };
    const double end = static_cast<double>(frames);
    for (std::size_t f = 0; f < outFrames; ++f) {
        if (pos >= end) {
            if (!loop) break;
            pos = std::fmod(pos, end);
        }
        const auto i0 = static_cast<std::int64_t>(pos);
        const std::int64_t i1 = i0 + 1 < frames ? i0 + 1 : (loop ? 0 : i0);
        const auto frac = static_cast<float>(pos - static_cast<double>(i0));
        float* frame = &out[f * static_cast<std::size_t>(channels)];
        for (int c = 0; c < channels; ++c) {
            const float a = sampleAt(i0, c);
            frame[c] += gain * (a + (sampleAt(i1, c) - a) * frac);
        }
        pos += step;
    }
}

}  // namespace

AudioSystem* AudioSystem::Current() noexcept {
    Engine* engine = Engine::TryCurrent();
    return engine != nullptr ? engine->GetSystem<AudioSystem>() : nullptr;
}

void AudioSystem::BeginFrame() { Advance(engine_.clock().unscaledDeltaTime); }

void AudioSystem::Advance(double seconds) {
    // A source skipped because of the global pause keeps its byte at 1, so it moves on again after
    // the release without a Wake.
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        if (sounding_[i] == 0) continue;
        AudioSource* s = sources_[i];
        if (paused_ && !s->ignoreListenerPause) continue;
        s->Advance(seconds);
        // isPlaying() also reads false while a source is paused, so isPaused() is needed to keep a
        // merely held temporary object alive.
        if (s->destroyWhenDone_ && !s->isPlaying() && !s->isPaused()) {
            s->destroyWhenDone_ = false;
            ended_.push_back(Ref<GameObject>(s->gameObject()));
        }
        // Tests playing_ itself rather than isPlaying(): a paused clip still has playing_ set, so
        // its source stays awake for UnPause.
        if (!s->playing_ && s->oneShots_.empty() && !s->destroyWhenDone_) sounding_[i] = 0;
    }
    // Destroying disables the source, which leaves the list: done after the walk over it.
    for (const Ref<GameObject>& object : ended_) {
        if (GameObject* o = object.Get()) engine_.Destroy(*o);
    }
    ended_.clear();
}

void AudioSystem::SetVolume(float volume) noexcept { volume_ = std::clamp(volume, 0.0f, 1.0f); }

void AudioSystem::SetMusicVolume(float volume) noexcept {
    // std::clamp would let a NaN through and it would spread into each gain, so a value that is
    // not finite falls back to full volume.
    musicVolume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
}

void AudioSystem::SetEffectsVolume(float volume) noexcept {
    effectsVolume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
}

float AudioSystem::GainOf(const AudioSource& source) const {
    if (source.mute) return 0;
    float gain = std::clamp(source.volume, 0.0f, 1.0f) * volume_ *
                 (source.music ? musicVolume_ : effectsVolume_);
    const float blend = std::clamp(source.spatialBlend, 0.0f, 1.0f);
    if (blend > 0 && !listeners_.empty()) {
        // The lower bound keeps the division below away from zero, and maxD is raised to at least
        // minD because std::clamp needs ordered bounds.
        const float minD = std::max(source.minDistance, 1e-3f);
        const float maxD = std::max(source.maxDistance, minD);
        const float d = glm::distance(source.transform().position(),
                                      listeners_.front()->transform().position());
        const float attenuation = minD / std::clamp(d, minD, maxD);
        // With minDistance 1, a listener 4 units away and a blend of 0.5, attenuation is 0.25 and
        // the factor is 0.5 + 0.5 × 0.25 = 0.625.
        gain *= (1 - blend) + blend * attenuation;
    }
    return gain;
}

void AudioSystem::Mix(std::span<float> out, int sampleRate, int channels, Limiter* limiter) const {
    // Voices are added on top of each other, so the buffer must start at zero. Clearing before the
    // format check also makes a refused format come out as silence.
    std::fill(out.begin(), out.end(), 0.0f);
    if (sampleRate < 1 || channels < 1) {
        Log::Warning("audio cannot be mixed at {0} Hz with {1} channels", sampleRate, channels);
        return;
    }
    for (const AudioSource* s : sources_) {
        if ((paused_ && !s->ignoreListenerPause) || s->isPaused()) continue;
        const float gain = GainOf(*s);
        if (gain <= 0) continue;
        const double rate = std::max(static_cast<double>(s->pitch), 0.0);
        if (const AudioVoice* v = s->mainVoice()) {
            MixVoice(*v, gain, rate, s->loop, out, sampleRate, channels);
        }
        for (const AudioVoice& v : s->oneShots()) {
            // One-shots share the source's gain and pitch but not its loop flag, so they end even
            // on a looping source.
            MixVoice(v, gain * v.volumeScale, rate, false, out, sampleRate, channels);
        }
    }
    if (limiter != nullptr) {
        // The limiter must see the raw sum: clamping first would clip the very peaks it is there
        // to turn down.
        limiter->Process(out, channels, sampleRate);
        return;
    }
    for (float& sample : out) sample = std::clamp(sample, -1.0f, 1.0f);
}

void AudioSystem::Add(AudioSource& source) {
    // The slot is the index the source is about to get; sources_ and sounding_ must grow and
    // shrink together for it to fit both.
    source.slot_ = sources_.size();
    sources_.push_back(&source);
    sounding_.push_back(1);
}

void AudioSystem::Remove(AudioSource& source) {
    const std::size_t i = source.slot_;
    // A source that never joined has slot 0, which may belong to another source, so the pointer is
    // compared as well.
    if (i >= sources_.size() || sources_[i] != &source) return;
    // The last source fills the gap, so removal takes constant time but changes the order.
    // Removing slot 1 of four moves slot 3 there and rewrites its slot_; removing the last one
    // just assigns it to itself.
    sources_[i] = sources_.back();
    sounding_[i] = sounding_.back();
    sources_[i]->slot_ = i;
    sources_.pop_back();
    sounding_.pop_back();
}

void AudioSystem::Wake(const AudioSource& source) noexcept {
    const std::size_t i = source.slot_;
    if (i < sources_.size() && sources_[i] == &source) sounding_[i] = 1;
}

void AudioSystem::Add(AudioListener& listener) { listeners_.push_back(&listener); }

// Erasing keeps the order of the rest, so when the front listener leaves, the one that joined next
// becomes the ears.
void AudioSystem::Remove(AudioListener& listener) { std::erase(listeners_, &listener); }

}  // namespace engine
