/*
 * Scales each frame by one running gain that drops at once for a peak and creeps back towards 1
 * afterwards.
 */
#include "engine/audio/limiter.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

Limiter::Limiter(float ceiling, float releaseSeconds) noexcept
    : ceiling_(std::clamp(ceiling, 0.01f, 1.0f)),
      releaseSeconds_(std::max(releaseSeconds, 1e-3f)) {}

void Limiter::Process(std::span<float> samples, int channels, int sampleRate) noexcept {
    if (channels < 1 || sampleRate < 1) return;
    const auto ch = static_cast<std::size_t>(channels);
    // One-pole release: the gain closes this share of its distance to 1 per frame.
    const float release =
        1.0f - std::exp(-1.0f / (releaseSeconds_ * static_cast<float>(sampleRate)));
    for (std::size_t f = 0; f + ch <= samples.size(); f += ch) {
        float peak = 0;
        for (std::size_t c = 0; c < ch; ++c) {
            float& s = samples[f + c];
            // Must come before the peak: an infinite sample would pull the gain to 0, and infinity
            // times 0 is NaN.
            if (!std::isfinite(s)) s = 0;
            peak = std::max(peak, std::fabs(s));
        }
        const float wanted = peak > ceiling_ ? ceiling_ / peak : 1.0f;
        // With a ceiling of 0.8, a peak of 1.6 sets the gain to 0.5 immediately; quieter frames
        // then raise it by `release` of the remaining distance.
        gain_ = wanted < gain_ ? wanted : gain_ + (wanted - gain_) * release;
        for (std::size_t c = 0; c < ch; ++c) {
            samples[f + c] = std::clamp(samples[f + c] * gain_, -ceiling_, ceiling_);
        }
    }
}

}  // namespace engine
