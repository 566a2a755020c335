/*
 * Holds samples that are given at construction or rendered by a generator on the first call to
 * samples(). Both factories use one constructor, which checks the shape and marks a clip without a
 * generator as ready. ready_ is stored last with release order, so a thread that reads it as true
 * also sees the finished samples.
 */
#include "engine/audio/audio_clip.hpp"

#include <fmt/format.h>

#include <stdexcept>

namespace engine {

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, std::vector<float> samples,
                                                  int sampleRate, int channels) {
    // Division rounds down: 5 samples in 2 channels make 2 frames, and the constructor rejects
    // them because 5 is not 4. Zero channels skip the division and are rejected there as well.
    const std::int64_t frames =
        channels > 0 ? static_cast<std::int64_t>(samples.size()) / channels : 0;
    return std::make_shared<AudioClip>(std::move(name), frames, sampleRate, channels,
                                       std::move(samples), nullptr);
}

std::shared_ptr<AudioClip> AudioClip::Generated(std::string name, std::int64_t frames,
                                                int sampleRate, int channels, Generator generate) {
    return std::make_shared<AudioClip>(std::move(name), frames, sampleRate, channels,
                                       std::vector<float>{}, std::move(generate));
}

AudioClip::AudioClip(std::string name, std::int64_t frames, int sampleRate, int channels,
                     std::vector<float> samples, Generator generate)
    : Asset(std::move(name)),
      frames_(frames),
      sampleRate_(sampleRate),
      channels_(channels),
      samples_(std::move(samples)),
      generate_(std::move(generate)) {
    if (sampleRate_ < 1 || channels_ < 1 || frames_ < 0) {
        throw std::invalid_argument(fmt::format(
            "sound \"{0}\": sample rate {1} Hz, {2} channels and {3} frames are not a clip",
            this->name(), sampleRate_, channels_, frames_));
    }
    if (!generate_) {
        if (static_cast<std::int64_t>(samples_.size()) != frames_ * channels_) {
            throw std::invalid_argument(
                fmt::format("sound \"{0}\": {1} samples do not make whole frames of {2} channels",
                            this->name(), samples_.size(), channels_));
        }
        ready_.store(true, std::memory_order_release);
    }
}

std::span<const float> AudioClip::samples() const {
    if (!ready_.load(std::memory_order_acquire)) {
        // Threads that arrive during rendering wait for it. If the generator throws, the flag
        // stays unset and ready_ false, so the next call starts again from zeroed samples.
        std::call_once(rendered_, [this] {
            samples_.assign(static_cast<std::size_t>(frames_ * channels_), 0.0f);
            generate_(std::span<float>(samples_), sampleRate_);
            generate_ = nullptr;  // whatever it captured is not needed any more
            ready_.store(true, std::memory_order_release);
        });
    }
    return samples_;
}

bool AudioClip::IsRendered() const noexcept { return ready_.load(std::memory_order_acquire); }

}  // namespace engine
