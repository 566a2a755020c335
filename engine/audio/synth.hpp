// A small additive synthesizer: a sound is a recipe, a list of layers (a tone or a noise burst
// with an envelope, a pitch glide, modulation and filters) mixed into one mono buffer.
//
//   SoundRecipe beep{"beep", 0.2f, {{.wave = Wave::Square, .length = 0.2f, .freq = 880}}};
//   std::shared_ptr<AudioClip> clip = synth::MakeClip(beep);   // rendered on first request
//
// Music is composed into the same kind of recipe (one layer per note and drum hit) from a small
// seeded description: see MusicRecipe. Rendering is deterministic: noise comes from generators
// seeded by the recipe's name, never from the game's random numbers or the clock.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.hpp"

namespace engine::synth {

inline constexpr int kSampleRate = 44100;

enum class Wave { Sine, Triangle, Square, Saw, Noise };

/// One voice of a recipe. Times in seconds from the start of the clip, frequencies in Hz.
struct Layer {
    Wave wave = Wave::Sine;
    float at = 0;         // start; may be negative (the part before the clip is not heard)
    float length = 0.1f;  // duration
    float freq = 440;     // pitch at the start (noise ignores it)
    float freqEnd = 0;    // pitch at the end, an exponential glide; 0 keeps `freq`
    float gain = 0.5f;
    // Envelope: linear attack, exponential decay (per second, 0 holds), linear release at the
    // end. An attack or release of 0 leaves that end unshaped (loopable tones need that).
    float attack = 0.005f;
    float decay = 0;
    float release = 0.02f;
    // Modulation.
    float vibratoHz = 0, vibratoDepth = 0;  // pitch wobble, depth as a fraction of the pitch
    float tremoloHz = 0, tremoloDepth = 0;  // loudness wobble, depth 0..1
    float fmRatio = 0, fmIndex = 0;         // phase modulation by a sine at freq × ratio
    float grit = 0;                         // 0..1: loudness roughened by slow noise (growls)
    // One-pole filters; 0 leaves the band open. The low-pass cutoff may glide.
    float lowpass = 0, lowpassEnd = 0;
    float highpass = 0;
    // Copies of the layer, `every` seconds apart, each scaled in loudness and pitch.
    int repeat = 1;
    float every = 0;
    float repeatGain = 1;
    float repeatPitch = 1;
};

struct SoundRecipe {
    std::string name;
    float length = 0;  // seconds; layers are cut there
    std::vector<Layer> layers;
    bool loopable = false;  // no fade at the ends, so the clip loops without a click
    float peak = 0.9f;      // the rendered clip is normalised to this peak
};

enum class Scale { Major, Minor };

/// A short piece of music: a chord progression with a bass line, a melody built from a seeded
/// motif in an A A' B A form, and a drum beat. Its length is `bars` bars of four beats.
struct MusicRecipe {
    std::string name;
    std::uint32_t seed = 1;
    float bpm = 120;
    int bars = 8;
    int rootMidi = 60;  // the key's root note (60 = middle C)
    Scale scale = Scale::Major;
    Wave lead = Wave::Square;
    Wave bass = Wave::Triangle;
    float leadBrightness = 4000;  // lead low-pass cutoff, Hz
    float density = 0.6f;         // chance of a melody note on an off-beat eighth
    bool pad = false;             // soft sustained chords under the melody
    float drums = 1;              // loudness of the beat, 0 for none
};

/// The recipe of a piece of music, one layer per note and drum hit. Loopable.
[[nodiscard]] SoundRecipe Compose(const MusicRecipe& music);

/// Number of frames a recipe renders at `sampleRate`.
[[nodiscard]] std::int64_t FrameCount(const SoundRecipe& recipe, int sampleRate = kSampleRate);

/// Renders a recipe into `out` (mono, FrameCount frames), replacing what was there.
void Render(const SoundRecipe& recipe, int sampleRate, std::span<float> out);

/// A mono clip of the recipe, rendered on first request of its samples.
[[nodiscard]] std::shared_ptr<AudioClip> MakeClip(SoundRecipe recipe, int sampleRate = kSampleRate);

/// Frequency in Hz of a MIDI note number (69 = A 440 Hz).
[[nodiscard]] float MidiToHz(float note) noexcept;

}  // namespace engine::synth
