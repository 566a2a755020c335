/*
 * Renders sounds from recipes of layers, and writes music as such a recipe. Compose turns a seed
 * and a few settings into notes and drum hits, each a Layer; MakeClip wraps a recipe in a clip
 * whose samples come from Render. Render adds up the layers through RenderLayer, fades the ends
 * unless the sound loops, and scales the result to the recipe's peak. Randomness comes from seeded
 * generators, so the same recipe and sample rate repeat the same sound. Their draws happen in a
 * fixed order, and an extra draw changes what follows.
 */
#include "engine/audio/synth.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace engine::synth {
namespace {

constexpr double kTwoPi = 6.283185307179586476925;

// -- Deterministic noise -------------------------------------------------------------------------

std::uint64_t Fnv1a(std::string_view text) noexcept {
    std::uint64_t h = 1469598103934665603ull;
    for (const char c : text) {
        // The cast keeps bytes above 127 from being sign-extended, which would make the hash
        // depend on whether char is signed.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

std::uint64_t Mix64(std::uint64_t x) noexcept {  // splitmix64 finaliser
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

class NoiseSource {
public:
    // The lowest bit is forced on because this xorshift generator would stay at zero forever from
    // a zero state.
    explicit NoiseSource(std::uint64_t seed) noexcept : state_(Mix64(seed) | 1u) {}
    /// White noise in [-1, 1).
    float Next() noexcept {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        // The top 53 bits fit a double exactly; scaled by 2^-52 they span 0 to just under 2, and
        // subtracting 1 centres them.
        return static_cast<float>(static_cast<double>(state_ >> 11) * 0x1.0p-52 - 1.0);
    }

private:
    std::uint64_t state_;
};

// -- Oscillators ---------------------------------------------------------------------------------

// Band-limited step correction, so saw and square waves do not alias into a hiss.
double PolyBlep(double t, double dt) noexcept {
    // `t` is the phase in 0..1 and `dt` the phase step per frame. Only phases within one step of
    // the wrap are corrected. With dt 0.1, t = 0.05 gives -0.25 and t = 0.95 gives 0.25, which
    // rounds off a jump of height 2.
    if (dt <= 0) return 0;
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0;
}

double Oscillate(Wave wave, double phase, double dt) noexcept {
    switch (wave) {
        case Wave::Sine: return std::sin(kTwoPi * phase);
        case Wave::Triangle: return 1.0 - 4.0 * std::abs(phase - 0.5);
        case Wave::Square: {
            // The square jumps up at phase 0 and down at 0.5, so the second correction is taken
            // half a cycle on and with the opposite sign.
            double v = phase < 0.5 ? 1.0 : -1.0;
            v += PolyBlep(phase, dt);
            v -= PolyBlep(std::fmod(phase + 0.5, 1.0), dt);
            return v;
        }
        // The saw drops from 1 to -1 at the wrap, hence the subtraction: with dt 0.1, phase 0.95
        // gives 0.9 - 0.25 = 0.65.
        case Wave::Saw: return 2.0 * phase - 1.0 - PolyBlep(phase, dt);
        // RenderLayer draws noise from its own generator and does not come here for it.
        case Wave::Noise: return 0;
    }
    return 0;
}

double OnePoleCoefficient(double cutoffHz, int sampleRate) noexcept {
    // The share of the distance to its input that a one-pole filter closes per frame, about 0.133
    // for 1000 Hz at 44100 Hz. It stays below 1, so the filter cannot overshoot.
    return 1.0 - std::exp(-kTwoPi * cutoffHz / sampleRate);
}

double Wrap(double phase) noexcept { return phase - std::floor(phase); }

// -- Layers --------------------------------------------------------------------------------------

void RenderLayer(const Layer& layer, std::uint64_t seed, double start, float gainScale,
                 float pitchScale, int sampleRate, std::span<float> out) {
    const auto total = static_cast<std::int64_t>(out.size());
    // May be negative. At 1000 Hz a start of -0.1 s gives -100, and a long layer in a 500-frame
    // clip then runs 600 frames, the first 100 unheard.
    const auto first = static_cast<std::int64_t>(std::llround(start * sampleRate));
    const auto n = static_cast<std::int64_t>(std::llround(double(layer.length) * sampleRate));
    if (n <= 0 || first >= total) return;
    // A layer may start before the clip: the part before 0 runs unheard, which lets a loopable
    // sound enter the clip with its filters and phases already settled.
    const std::int64_t count = std::min(n, total - first);
    const double sr = sampleRate;

    const double f0 = double(layer.freq) * pitchScale;
    const double f1 = layer.freqEnd > 0 ? double(layer.freqEnd) * pitchScale : f0;
    // A constant ratio per frame, so pitch glides evenly to the ear and reaches f1 at the last
    // frame, n - 1. Equal ends give a ratio of 1.
    const double glide = n > 1 && f0 > 0 ? std::pow(f1 / f0, 1.0 / double(n - 1)) : 1.0;
    const double lp0 = layer.lowpass;
    const double lp1 = layer.lowpassEnd > 0 ? double(layer.lowpassEnd) : lp0;
    // A fixed cutoff keeps one coefficient; only a gliding one pays for an exponential per frame.
    const bool lpGlides = lp0 > 0 && lp1 != lp0;
    const double lpGlide =
        lpGlides ? std::pow(lp1 / lp0, 1.0 / double(std::max<std::int64_t>(n - 1, 1))) : 1.0;
    const double hpA = layer.highpass > 0 ? OnePoleCoefficient(layer.highpass, sampleRate) : 0;
    // Multiplying by this each frame gives exp(-decay × t) without calling exp in the loop; a
    // decay of 9 leaves about 8% after 0.28 s.
    const double decayStep = std::exp(-double(layer.decay) / sr);
    const double attackN = std::max(1.0, double(layer.attack) * sr);
    const double releaseN = std::max(1.0, double(layer.release) * sr);
    // The roughness follows noise held at 60 Hz and smoothed, so it reads as a rasp, not a hiss.
    const std::int64_t gritHold = std::max<std::int64_t>(1, sampleRate / 60);
    const double gritA = OnePoleCoefficient(45.0, sampleRate);

    NoiseSource noise(seed);
    // A separate stream, so turning grit on does not shift the noise the layer itself plays.
    NoiseSource gritNoise(seed ^ 0xA5A5A5A5A5A5A5A5ull);
    double freq = f0, cutoff = lp0;
    double lpA = lp0 > 0 ? OnePoleCoefficient(lp0, sampleRate) : 0;
    double phase = 0, modPhase = 0, lp = 0, hp = 0, env = 1;
    double gritTarget = 0, gritLevel = 0;

    for (std::int64_t i = 0; i < count; ++i) {
        const double t = double(i) / sr;
        double f = freq;
        // Vibrato bends this frame's copy only; `freq` carries the glide and must not pick up the
        // wobble.
        if (layer.vibratoDepth > 0)
            f *= 1.0 + layer.vibratoDepth * std::sin(kTwoPi * layer.vibratoHz * t);
        const double dt = f / sr;

        double x;
        if (layer.wave == Wave::Noise) {
            x = noise.Next();
        } else {
            double p = phase;
            // The modulator shifts the phase that is read, not the running phase, so the carrier
            // stays in tune. fmIndex is in radians, and dividing by 2π turns it into cycles.
            if (layer.fmIndex > 0)
                p = Wrap(p + layer.fmIndex * std::sin(kTwoPi * modPhase) / kTwoPi);
            x = Oscillate(layer.wave, p, dt);
        }
        phase = Wrap(phase + dt);
        if (layer.fmIndex > 0) modPhase = Wrap(modPhase + dt * layer.fmRatio);

        if (lp0 > 0) {
            if (lpGlides) lpA = OnePoleCoefficient(cutoff, sampleRate);
            lp += lpA * (x - lp);
            x = lp;
        }
        if (hpA > 0) {
            // `hp` follows the slow part of the signal, and taking it away leaves the highs. It
            // runs after the low-pass, so both together pass a band.
            hp += hpA * (x - hp);
            x -= hp;
        }

        double amp = gainScale * layer.gain * env;
        if (layer.attack > 0 && double(i) < attackN) amp *= double(i) / attackN;
        // Counted from the layer's full length, not from `count`: a layer cut off by the end of
        // the clip does not release early. The last frame gets 0.
        const double remaining = double(n - 1 - i);
        if (layer.release > 0 && remaining < releaseN) amp *= remaining / releaseN;
        if (layer.tremoloDepth > 0) {
            // Swings between 1 and 1 - tremoloDepth, starting at full level; a depth of 0.25 dips
            // to 0.75.
            amp *= 1.0 - layer.tremoloDepth * 0.5 * (1.0 - std::cos(kTwoPi * layer.tremoloHz * t));
        }
        if (layer.grit > 0) {
            // The target lies in 0..1 around 0.5, and the doubled level below averages about 1, so
            // grit roughens the sound without making it much quieter overall.
            if (i % gritHold == 0) gritTarget = 0.5 + 0.5 * gritNoise.Next();
            gritLevel += gritA * (gritTarget - gritLevel);
            amp *= 1.0 - layer.grit + layer.grit * 2.0 * gritLevel;
        }
        // The check comes after the filters, phases and noise have moved on, so frames before the
        // clip still settle them.
        if (first + i >= 0) out[static_cast<std::size_t>(first + i)] += static_cast<float>(amp * x);

        freq *= glide;
        env *= decayStep;
        if (lpGlides) cutoff *= lpGlide;
    }
}

// -- Music ---------------------------------------------------------------------------------------

class SeededDice {
public:
    explicit SeededDice(std::uint32_t seed) noexcept : state_(Mix64(seed)) {}
    std::uint32_t Next() noexcept {
        state_ = Mix64(state_);
        return static_cast<std::uint32_t>(state_ >> 32);
    }
    /// [0, n)
    int Below(int n) noexcept { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }
    /// [0, 1)
    float Chance() noexcept { return static_cast<float>(Next() >> 8) * 0x1.0p-24f; }

private:
    std::uint64_t state_;
};

// Semitones above the root for the seven scale degrees; DegreeToMidi adds the octaves.
constexpr std::array<int, 7> kMajor{0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> kMinor{0, 2, 3, 5, 7, 8, 10};
// Chord roots as scale degrees, one chord per bar.
constexpr std::array<std::array<int, 4>, 4> kMajorProgressions{
    {{0, 4, 5, 3}, {0, 5, 3, 4}, {0, 3, 4, 3}, {5, 3, 0, 4}}};
constexpr std::array<std::array<int, 4>, 4> kMinorProgressions{
    {{0, 5, 2, 6}, {0, 3, 4, 0}, {0, 6, 5, 4}, {0, 5, 3, 4}}};
// Kick drum onsets over the eight eighths of a bar, as bit masks.
constexpr std::array<unsigned, 4> kKickPatterns{0b00010001u, 0b00011001u, 0b01010001u, 0b00010101u};

struct Note {
    int slot;    // eighth of the bar, 0..7
    int slots;   // duration in eighths
    int degree;  // scale degree above the melody's root
};
using BarNotes = std::vector<Note>;

// Rounds down where plain division rounds towards zero: -1 over 7 gives -1, not 0. `b` must be
// positive.
int FloorDiv(int a, int b) noexcept { return a >= 0 ? a / b : -((-a + b - 1) / b); }

float DegreeToMidi(int root, Scale scale, int degree) noexcept {
    const auto& steps = scale == Scale::Major ? kMajor : kMinor;
    // Degrees may be negative or beyond 6. In major on root 60, degree -3 is octave -1, index 4,
    // so 60 - 12 + 7 = 55; degree 9 is octave 1, index 2, so 76.
    const int octave = FloorDiv(degree, 7);
    const int index = degree - octave * 7;
    return static_cast<float>(root + 12 * octave + steps[static_cast<std::size_t>(index)]);
}

// One bar of melody over the chord on `chord`, walking on from `previous`.
BarNotes MelodyBar(SeededDice& dice, int chord, int& previous, float density, bool cadence) {
    std::vector<int> onsets;
    for (int slot = 0; slot < 8; ++slot) {
        const float chance = slot == 0       ? 1.0f
                             : slot == 4     ? 0.85f
                             : slot % 2 == 0 ? 0.55f
                                             : density * 0.6f;
        // Slot 0 has a chance of 1 and the draw stays below it, so a bar is never empty.
        if (dice.Chance() < chance) onsets.push_back(slot);
    }
    // Replaces the drawn onsets after the draws were made, so a cadence uses up as many of them as
    // an ordinary bar.
    if (cadence) onsets = {0, 2, 4};  // a phrase ends on a long note
    BarNotes bar;
    for (std::size_t k = 0; k < onsets.size(); ++k) {
        const int slot = onsets[k];
        // A note lasts until the next onset, or until the end of the bar at 8.
        const int next = k + 1 < onsets.size() ? onsets[k + 1] : 8;
        int degree;
        if (cadence && k + 1 == onsets.size()) {
            // Both 0 and 7 are the root, an octave apart; the one nearer the line avoids a large
            // leap.
            degree = previous >= 4 ? 7 : 0;  // home
        } else if (slot % 4 == 0) {
            // Strong beats land on a chord tone near the line.
            int best = chord, bestDistance = 99;
            for (int octave = -7; octave <= 14; octave += 7) {
                for (const int tone : {0, 2, 4}) {
                    const int candidate = chord + tone + octave;
                    // The random 0 to 3 lets a slightly farther chord tone win now and then. On
                    // chord 4 with the line at 5, tones 4 and 6 are 1 away and 8 is 3 away, so 8
                    // wins only on a lucky draw.
                    const int distance = std::abs(candidate - previous) + dice.Below(4);
                    if (candidate >= 0 && candidate <= 11 && distance < bestDistance) {
                        best = candidate;
                        bestDistance = distance;
                    }
                }
            }
            degree = best;
        } else {
            // Half of the entries move by a single degree, so small steps dominate. None is 0: a
            // note repeats here only when the clamp holds it at the edge of the range.
            static constexpr std::array<int, 8> kSteps{-3, -2, -1, -1, 1, 1, 2, 3};
            degree = std::clamp(previous + kSteps[static_cast<std::size_t>(dice.Below(8))], 0, 11);
        }
        // `previous` belongs to the caller, so the next bar walks on from this bar's last note.
        previous = degree;
        // Capped at half a bar, so a lone onset leaves a rest instead of droning on.
        bar.push_back(Note{slot, std::min(next - slot, 4), degree});
    }
    return bar;
}

}  // namespace

// Note 69 is 440 Hz, and 12 more doubles it: 81 is 880 Hz.
float MidiToHz(float note) noexcept { return 440.0f * std::exp2((note - 69.0f) / 12.0f); }

std::int64_t FrameCount(const SoundRecipe& recipe, int sampleRate) {
    return std::max<std::int64_t>(0, std::llround(double(recipe.length) * sampleRate));
}

void Render(const SoundRecipe& recipe, int sampleRate, std::span<float> out) {
    std::fill(out.begin(), out.end(), 0.0f);
    // The name seeds the noise, so renaming a recipe changes how its noise layers sound.
    const std::uint64_t base = Fnv1a(recipe.name);
    for (std::size_t li = 0; li < recipe.layers.size(); ++li) {
        const Layer& layer = recipe.layers[li];
        float gain = 1, pitch = 1;
        for (int r = 0; r < std::max(layer.repeat, 1); ++r) {
            // Layer index and repeat both enter the seed, so repeated noise hits differ from one
            // another.
            const std::uint64_t seed = Mix64(base + li * 7919u + static_cast<std::uint64_t>(r));
            RenderLayer(layer, seed, double(layer.at) + double(layer.every) * r, gain, pitch,
                        sampleRate, out);
            // The changes compound: with at 0.1, every 0.2 and repeatGain 0.5, three repeats start
            // at 0.1, 0.3 and 0.5 s with gains 1, 0.5 and 0.25.
            gain *= layer.repeatGain;
            pitch *= layer.repeatPitch;
        }
    }

    // A loopable sound is left alone, since a fade would be heard as a dip at each pass. At 44100
    // Hz the fade is 220 frames, with the start at full level after 55; half the clip is the
    // limit, so the two ends never overlap.
    if (!recipe.loopable) {
        // A few milliseconds of fade at both ends: a cut waveform clicks.
        const auto fade =
            std::min<std::size_t>(out.size() / 2, static_cast<std::size_t>(sampleRate / 200));
        for (std::size_t i = 0; i < fade; ++i) {
            const float g = static_cast<float>(i) / static_cast<float>(fade);
            out[i] *= std::min(1.0f, 4 * g);  // a quicker fade-in keeps the attack sharp
            out[out.size() - 1 - i] *= g;
        }
    }
    float peak = 0;
    for (const float s : out) peak = std::max(peak, std::abs(s));
    // Scaling to the peak makes layer gains count only relative to each other. Pure silence is
    // skipped, as it would divide by zero.
    if (peak > 0) {
        const float scale = recipe.peak / peak;
        for (float& s : out) s *= scale;
    }
}

std::shared_ptr<AudioClip> MakeClip(SoundRecipe recipe, int sampleRate) {
    const std::int64_t frames = FrameCount(recipe, sampleRate);
    // Copied before the call: the lambda's capture moves the recipe away, and the order in which
    // arguments are evaluated is not fixed.
    std::string name = recipe.name;
    return AudioClip::Generated(std::move(name), frames, sampleRate, 1,
                                [recipe = std::move(recipe)](std::span<float> out, int rate) {
                                    Render(recipe, rate, out);
                                });
}

SoundRecipe Compose(const MusicRecipe& music) {
    SeededDice dice(music.seed);
    // At 120 bpm a beat is 0.5 s and a bar of four beats 2 s. The lower bound on bpm keeps the
    // division finite.
    const float beat = 60.0f / std::max(music.bpm, 1.0f);
    const float eighth = beat / 2;
    const float barLength = beat * 4;
    const int bars = std::max(music.bars, 1);

    SoundRecipe recipe;
    recipe.name = music.name;
    recipe.length = barLength * static_cast<float>(bars);
    recipe.loopable = true;
    recipe.peak = 0.8f;

    const auto& progressions =
        music.scale == Scale::Major ? kMajorProgressions : kMinorProgressions;
    // These two draws come before the melody's, so all of them hang on the seed in this order.
    const auto& progression = progressions[static_cast<std::size_t>(dice.Below(4))];
    const unsigned kicks = kKickPatterns[static_cast<std::size_t>(dice.Below(4))];

    // The melody: phrase A, A with a closing bar, a contrasting B, and A again.
    int line = 4;
    std::array<BarNotes, 4> phraseA, phraseA2, phraseB;
    for (int b = 0; b < 4; ++b)
        phraseA[b] = MelodyBar(dice, progression[b], line, music.density, false);
    // Copied once phrase A is complete; only its fourth bar is then replaced.
    phraseA2 = phraseA;
    // The walk over phrase A has left the line at its fourth bar, so it is set back to the end of
    // the third, where the closing bar takes over.
    line = phraseA[2].empty() ? 4 : phraseA[2].back().degree;
    phraseA2[3] = MelodyBar(dice, progression[3], line, music.density, true);
    line = 6;
    for (int b = 0; b < 4; ++b)
        phraseB[b] = MelodyBar(dice, progression[b], line, music.density, b == 3);
    // Rounded up, so 5 bars count as 2 phrases, the second cut short.
    const int phrases = (bars + 3) / 4;
    auto phraseOf = [&](int p) -> const std::array<BarNotes, 4>& {
        // A single phrase takes the version with the closing bar, so the piece still comes home
        // before it loops. Longer pieces cycle A, closed A, B, closed A.
        if (phrases == 1) return phraseA2;
        switch (p % 4) {
            case 0: return phraseA;
            case 2: return phraseB;
            default: return phraseA2;
        }
    };

    const int melodyRoot = music.rootMidi;
    const int bassRoot = music.rootMidi - 24;
    for (int bar = 0; bar < bars; ++bar) {
        const float t0 = barLength * static_cast<float>(bar);
        const int chord = progression[static_cast<std::size_t>(bar % 4)];
        const bool phraseEnd = bar % 4 == 3;

        for (const Note& note : phraseOf(bar / 4)[static_cast<std::size_t>(bar % 4)]) {
            // Notes stop a little early, so neighbours stay apart. Only those of three eighths or
            // more get vibrato.
            const float len = eighth * static_cast<float>(note.slots) * 0.92f;
            recipe.layers.push_back(
                Layer{.wave = music.lead,
                      .at = t0 + eighth * static_cast<float>(note.slot),
                      .length = len,
                      .freq = MidiToHz(DegreeToMidi(melodyRoot, music.scale, note.degree)),
                      .gain = 0.4f,
                      .attack = 0.01f,
                      .decay = 1.2f,
                      .release = 0.05f,
                      .vibratoHz = 5.5f,
                      .vibratoDepth = note.slots >= 3 ? 0.004f : 0.0f,
                      .lowpass = music.leadBrightness});
        }

        // Bass: root, fifth, root, and the octave or the fifth to lead into the next bar.
        for (int b = 0; b < 4; ++b) {
            // A fifth up and an octave down is chord - 3. On chord 0 the bar plays degrees 0, -3,
            // 0, 7, and the last bar of a phrase ends on -3 instead of 7.
            const int degree = b == 1   ? chord + 4 - 7
                               : b == 3 ? (phraseEnd ? chord + 4 - 7 : chord + 7)
                                        : chord;
            recipe.layers.push_back(
                Layer{.wave = music.bass,
                      .at = t0 + beat * static_cast<float>(b),
                      .length = beat * 0.85f,
                      .freq = MidiToHz(DegreeToMidi(bassRoot, music.scale, degree)),
                      .gain = 0.45f,
                      .attack = 0.008f,
                      .decay = 2.5f,
                      .release = 0.06f,
                      .lowpass = 900});
        }

        if (music.pad) {
            // Every second scale degree from the chord root makes a triad; degrees past 6 fold
            // into the next octave in DegreeToMidi.
            for (const int tone : {0, 2, 4}) {
                recipe.layers.push_back(Layer{
                    .wave = Wave::Triangle,
                    .at = t0,
                    .length = barLength * 0.98f,
                    .freq = MidiToHz(DegreeToMidi(music.rootMidi - 12, music.scale, chord + tone)),
                    .gain = 0.09f,
                    .attack = 0.3f,
                    .release = 0.4f,
                    .tremoloHz = 3.0f,
                    .tremoloDepth = 0.25f,
                    .lowpass = 1800});
            }
        }

        // Skips the rest of this bar, so anything added for pieces without drums must go above
        // this line.
        if (music.drums <= 0) continue;
        const float d = music.drums;
        for (int slot = 0; slot < 8; ++slot) {
            const float at = t0 + eighth * static_cast<float>(slot);
            // Bit 0 is the first eighth: the mask 0b00010001 hits slots 0 and 4, the first and
            // third beats.
            if ((kicks >> slot) & 1u) {
                recipe.layers.push_back(Layer{.wave = Wave::Sine,
                                              .at = at,
                                              .length = 0.28f,
                                              .freq = 115,
                                              .freqEnd = 42,
                                              .gain = 0.7f * d,
                                              .attack = 0.001f,
                                              .decay = 9,
                                              .release = 0.03f});
            }
            // The second and fourth beats, with one more hit on the last eighth to close a phrase.
            const bool snare = slot == 2 || slot == 6 || (phraseEnd && slot == 7);
            if (snare) {
                recipe.layers.push_back(Layer{.wave = Wave::Noise,
                                              .at = at,
                                              .length = 0.18f,
                                              .gain = 0.35f * d,
                                              .attack = 0.001f,
                                              .decay = 20,
                                              .lowpass = 7000,
                                              .highpass = 1200});
                // A short falling tone beneath the noise gives the hit its body.
                recipe.layers.push_back(Layer{.wave = Wave::Triangle,
                                              .at = at,
                                              .length = 0.08f,
                                              .freq = 185,
                                              .freqEnd = 160,
                                              .gain = 0.3f * d,
                                              .attack = 0.001f,
                                              .decay = 30});
            }
            // A very short burst of high noise on each eighth, louder on the beats than between
            // them.
            recipe.layers.push_back(Layer{.wave = Wave::Noise,
                                          .at = at,
                                          .length = 0.045f,
                                          .gain = (slot % 2 == 0 ? 0.12f : 0.08f) * d,
                                          .attack = 0.001f,
                                          .decay = 70,
                                          .highpass = 7000});
        }
    }
    return recipe;
}

}  // namespace engine::synth
