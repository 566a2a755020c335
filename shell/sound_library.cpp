/*
 * Holds the game's sounds as data and turns them into clips, so none of them is read from an audio
 * file here. Four tables give the recipes: interface, world, animal calls and music. BuildRecipes
 * joins them into one list, with the music first passed through synth::Compose to get the same
 * form as the rest. GameSoundRecipes builds that list once and keeps it, and both GameSoundNames
 * and AddGameSounds read from it, so a row added to a table shows up in the names and in the asset
 * library without further changes.
 */
#include "shell/sound_library.hpp"

#include <array>

namespace game {
namespace {

using synth::Layer;
using synth::MusicRecipe;
using synth::Scale;
using synth::SoundRecipe;
using synth::Wave;

// Notes used by the jingles, Hz.
constexpr float kE4 = 329.63f, kG4 = 392.0f;
// Equal-tempered pitches with A4 at 440 Hz. C, E and G form a C major chord, so the jingles built
// from them stay in one key and their notes can overlap without clashing.
constexpr float kC5 = 523.25f, kE5 = 659.25f, kG5 = 783.99f;
constexpr float kC6 = 1046.5f, kE6 = 1318.5f, kG6 = 1568.0f;
// One semitone down is a factor of 2^(-1/12). In "lose" it is applied from one repeat to the next:
// 392 Hz, then about 370, then about 349. One more step would give 329.63, which is kE4, so the
// long last note continues the same fall. Change the starting note or the number of repeats and
// that join is lost.
constexpr float kSemitoneDown = 0.943874f;

// The recipes are tables, one layer a line: kept as written.
// clang-format off
// -- Interface and pickups ------------------------------------------------------------------------

std::vector<SoundRecipe> InterfaceSounds() {
    // Each row gives a name, the clip's length in seconds, its layers, a flag and a final number.
    // Layer fields must keep the order in which Layer declares them, or the designated
    // initialisers do not compile; omitted ones take their defaults. Start times and lengths have
    // to be kept in step with the clip: the second note of "coin_bay" starts at 0.08 and lasts
    // 0.37, ending at the clip's 0.45. In "win", C5, E5 and G5 follow each other 0.15 apart, then
    // C6 is held over G5 and E5 from 0.45 to 1.75 of 1.8 seconds.
    return {
        {"click_word", 0.06f, {
            {.wave = Wave::Sine, .length = 0.05f, .freq = 1800, .freqEnd = 1200, .gain = 0.6f, .attack = 0.001f, .decay = 60},
            {.wave = Wave::Noise, .length = 0.008f, .gain = 0.3f, .attack = 0.0005f, .decay = 300, .highpass = 3000},
        }, false, 0.6f},
        {"coin_bay", 0.45f, {
            {.wave = Wave::Square, .length = 0.08f, .freq = 987.77f, .gain = 0.5f, .attack = 0.002f, .lowpass = 6000},
            {.wave = Wave::Square, .at = 0.08f, .length = 0.37f, .freq = kE6, .gain = 0.5f, .attack = 0.002f, .decay = 8, .release = 0.05f, .lowpass = 6000},
            {.wave = Wave::Sine, .at = 0.08f, .length = 0.37f, .freq = kE6 * 2, .gain = 0.15f, .attack = 0.002f, .decay = 10},
        }, false, 0.7f},
        {"checkpoint", 0.7f, {
            {.wave = Wave::Triangle, .length = 0.12f, .freq = kC6, .gain = 0.5f, .decay = 6},
            {.wave = Wave::Triangle, .at = 0.1f, .length = 0.12f, .freq = kE6, .gain = 0.5f, .decay = 6},
            {.wave = Wave::Triangle, .at = 0.2f, .length = 0.5f, .freq = kG6, .gain = 0.55f, .decay = 5, .release = 0.1f},
            {.wave = Wave::Sine, .at = 0.2f, .length = 0.5f, .freq = kG6 * 2, .gain = 0.12f, .decay = 7, .release = 0.1f},
        }, false, 0.75f},
        {"countdown_beep", 0.25f, {
            {.wave = Wave::Square, .length = 0.2f, .freq = 880, .gain = 0.5f, .decay = 3, .release = 0.03f, .lowpass = 4000},
            {.wave = Wave::Sine, .length = 0.2f, .freq = 880, .gain = 0.4f, .decay = 3, .release = 0.03f},
        }, false, 0.7f},
        {"countdown_go", 0.7f, {
            {.wave = Wave::Square, .length = 0.65f, .freq = 1760, .gain = 0.5f, .decay = 2, .release = 0.1f, .lowpass = 5000},
            {.wave = Wave::Sine, .length = 0.65f, .freq = 1760, .gain = 0.4f, .decay = 2, .release = 0.1f},
            {.wave = Wave::Sine, .length = 0.65f, .freq = 880, .gain = 0.2f, .decay = 2, .release = 0.1f},
        }, false, 0.8f},
        {"win", 1.8f, {
            {.wave = Wave::Square, .length = 0.15f, .freq = kC5, .gain = 0.4f, .release = 0.03f, .lowpass = 3500},
            {.wave = Wave::Square, .at = 0.15f, .length = 0.15f, .freq = kE5, .gain = 0.4f, .release = 0.03f, .lowpass = 3500},
            {.wave = Wave::Square, .at = 0.3f, .length = 0.15f, .freq = kG5, .gain = 0.4f, .release = 0.03f, .lowpass = 3500},
            {.wave = Wave::Square, .at = 0.45f, .length = 1.3f, .freq = kC6, .gain = 0.45f, .decay = 1.2f, .release = 0.3f, .vibratoHz = 5.5f, .vibratoDepth = 0.006f, .lowpass = 3500},
            {.wave = Wave::Triangle, .at = 0.45f, .length = 1.3f, .freq = kG5, .gain = 0.3f, .decay = 1.2f, .release = 0.3f},
            {.wave = Wave::Triangle, .at = 0.45f, .length = 1.3f, .freq = kE5, .gain = 0.3f, .decay = 1.2f, .release = 0.3f},
            {.wave = Wave::Noise, .at = 0.45f, .length = 0.3f, .gain = 0.25f, .attack = 0.001f, .decay = 12, .highpass = 4000},
        }, false, 0.8f},
        {"lose", 1.9f, {
            // Three falling steps and a long sagging note, each with a closing "wah".
            {.wave = Wave::Saw, .length = 0.35f, .freq = kG4, .gain = 0.5f, .attack = 0.02f, .release = 0.06f, .lowpass = 1400, .lowpassEnd = 500, .repeat = 3, .every = 0.4f, .repeatPitch = kSemitoneDown},
            {.wave = Wave::Saw, .at = 1.2f, .length = 0.7f, .freq = kE4, .freqEnd = kE4 * 0.94f, .gain = 0.5f, .attack = 0.02f, .release = 0.2f, .vibratoHz = 5, .vibratoDepth = 0.02f, .lowpass = 1400, .lowpassEnd = 350},
            {.wave = Wave::Triangle, .at = 1.2f, .length = 0.7f, .freq = kE4 / 2, .gain = 0.3f, .attack = 0.02f, .release = 0.2f},
        }, false, 0.75f},
    };
}

// -- Weapons, hits and the world ------------------------------------------------------------------

std::vector<SoundRecipe> WorldSounds() {
    // Both shots stack a short high-passed crack, a long noise whose low-pass closes, a falling
    // sine and a quieter late tail; the shotgun's values are lower and longer. The flag is true
    // for "engine_idle" alone, the looping clip. Its layers run from -1 to 1 second, and at 40, 80
    // and 20 Hz a one-second clip holds whole cycles. A layer at 40.5 Hz would end half a cycle
    // off and jump at the loop point. Attack and release are 0 there because a fade would be heard
    // on each pass.
    return {
        {"shot_rifle", 0.9f, {
            {.wave = Wave::Noise, .length = 0.03f, .gain = 0.8f, .attack = 0.0005f, .decay = 150, .highpass = 2000},
            {.wave = Wave::Noise, .length = 0.9f, .gain = 1.0f, .attack = 0.0005f, .decay = 9, .release = 0.1f, .lowpass = 6000, .lowpassEnd = 700},
            {.wave = Wave::Sine, .length = 0.25f, .freq = 150, .freqEnd = 40, .gain = 0.9f, .attack = 0.0005f, .decay = 14},
            {.wave = Wave::Noise, .at = 0.25f, .length = 0.6f, .gain = 0.15f, .attack = 0.02f, .decay = 6, .release = 0.1f, .lowpass = 1200},
        }, false, 0.95f},
        {"shot_shotgun", 1.1f, {
            {.wave = Wave::Noise, .length = 0.05f, .gain = 0.6f, .attack = 0.0005f, .decay = 80, .highpass = 1500},
            {.wave = Wave::Noise, .length = 1.1f, .gain = 1.0f, .attack = 0.0005f, .decay = 6, .release = 0.15f, .lowpass = 4000, .lowpassEnd = 450},
            {.wave = Wave::Sine, .length = 0.35f, .freq = 110, .freqEnd = 35, .gain = 1.0f, .attack = 0.0005f, .decay = 9},
            {.wave = Wave::Noise, .at = 0.3f, .length = 0.7f, .gain = 0.2f, .attack = 0.03f, .decay = 5, .release = 0.15f, .lowpass = 900},
        }, false, 0.95f},
        {"reload", 0.8f, {
            // Magazine out, then the bolt: back and forward.
            {.wave = Wave::Noise, .length = 0.025f, .gain = 0.8f, .attack = 0.0005f, .decay = 150, .highpass = 2500},
            {.wave = Wave::Square, .length = 0.02f, .freq = 700, .gain = 0.3f, .attack = 0.0005f, .decay = 150, .lowpass = 3000},
            {.wave = Wave::Noise, .at = 0.35f, .length = 0.05f, .gain = 0.8f, .attack = 0.0005f, .decay = 80, .lowpass = 6000, .highpass = 1500, .repeat = 2, .every = 0.14f},
            {.wave = Wave::Sine, .at = 0.35f, .length = 0.1f, .freq = 2400, .gain = 0.15f, .attack = 0.0005f, .decay = 40, .repeat = 2, .every = 0.14f, .repeatPitch = 1.2f},
        }, false, 0.8f},
        {"empty_click", 0.08f, {
            {.wave = Wave::Noise, .length = 0.012f, .gain = 0.8f, .attack = 0.0005f, .decay = 300, .highpass = 3000},
            {.wave = Wave::Square, .length = 0.01f, .freq = 1500, .gain = 0.3f, .attack = 0.0005f, .decay = 400},
            {.wave = Wave::Sine, .length = 0.05f, .freq = 3200, .gain = 0.15f, .attack = 0.0005f, .decay = 90},
        }, false, 0.6f},
        {"hit_body", 0.3f, {
            {.wave = Wave::Sine, .length = 0.25f, .freq = 110, .freqEnd = 50, .gain = 1.0f, .attack = 0.001f, .decay = 14},
            {.wave = Wave::Noise, .length = 0.12f, .gain = 0.6f, .attack = 0.001f, .decay = 30, .lowpass = 900},
        }, false, 0.85f},
        {"hit_head", 0.35f, {
            {.wave = Wave::Noise, .length = 0.03f, .gain = 0.8f, .attack = 0.0005f, .decay = 120, .highpass = 1500},
            {.wave = Wave::Sine, .length = 0.2f, .freq = 180, .freqEnd = 70, .gain = 0.9f, .attack = 0.001f, .decay = 18},
            {.wave = Wave::Noise, .length = 0.15f, .gain = 0.5f, .attack = 0.001f, .decay = 25, .lowpass = 1500},
        }, false, 0.9f},
        {"hit_ground", 0.4f, {
            {.wave = Wave::Noise, .length = 0.4f, .gain = 0.9f, .attack = 0.001f, .decay = 12, .lowpass = 1800, .lowpassEnd = 400},
            {.wave = Wave::Sine, .length = 0.15f, .freq = 80, .freqEnd = 45, .gain = 0.5f, .attack = 0.001f, .decay = 25},
            {.wave = Wave::Noise, .at = 0.05f, .length = 0.02f, .gain = 0.2f, .attack = 0.0005f, .decay = 120, .highpass = 3000, .repeat = 4, .every = 0.05f, .repeatGain = 0.6f},
        }, false, 0.8f},
        {"footstep", 0.25f, {
            {.wave = Wave::Noise, .length = 0.18f, .gain = 0.8f, .attack = 0.01f, .decay = 22, .lowpass = 1200},
            {.wave = Wave::Noise, .at = 0.02f, .length = 0.012f, .gain = 0.25f, .attack = 0.0005f, .decay = 200, .lowpass = 6000, .highpass = 2500, .repeat = 4, .every = 0.025f, .repeatGain = 0.7f},
            {.wave = Wave::Sine, .length = 0.08f, .freq = 70, .gain = 0.3f, .attack = 0.002f, .decay = 40},
        }, false, 0.5f},
        {"engine_idle", 1.0f, {
            // Whole numbers of cycles per second and a second of run-in before the clip: the
            // loop point falls on a settled, periodic signal.
            {.wave = Wave::Saw, .at = -1, .length = 2, .freq = 40, .gain = 0.6f, .attack = 0, .release = 0, .tremoloHz = 20, .tremoloDepth = 0.5f, .lowpass = 500},
            {.wave = Wave::Square, .at = -1, .length = 2, .freq = 80, .gain = 0.3f, .attack = 0, .release = 0, .lowpass = 300},
            {.wave = Wave::Sine, .at = -1, .length = 2, .freq = 20, .gain = 0.3f, .attack = 0, .release = 0},
        }, true, 0.7f},
        {"horn", 0.9f, {
            {.wave = Wave::Saw, .length = 0.9f, .freq = 370, .gain = 0.5f, .attack = 0.02f, .release = 0.08f, .lowpass = 2500},
            {.wave = Wave::Saw, .length = 0.9f, .freq = 466, .gain = 0.5f, .attack = 0.02f, .release = 0.08f, .lowpass = 2500},
            {.wave = Wave::Square, .length = 0.9f, .freq = 370, .gain = 0.25f, .attack = 0.02f, .release = 0.08f, .lowpass = 1200},
        }, false, 0.8f},
        {"door", 0.6f, {
            {.wave = Wave::Noise, .length = 0.02f, .gain = 0.6f, .attack = 0.0005f, .decay = 150, .highpass = 2000},
            {.wave = Wave::Sine, .length = 0.3f, .freq = 90, .freqEnd = 55, .gain = 1.0f, .attack = 0.001f, .decay = 12},
            {.wave = Wave::Noise, .length = 0.25f, .gain = 0.6f, .attack = 0.001f, .decay = 18, .lowpass = 700},
            {.wave = Wave::Noise, .at = 0.08f, .length = 0.015f, .gain = 0.15f, .attack = 0.0005f, .decay = 150, .highpass = 1500, .repeat = 3, .every = 0.04f, .repeatGain = 0.5f},
        }, false, 0.85f},
        {"claw", 0.6f, {
            // Three swipes over a growl.
            {.wave = Wave::Noise, .length = 0.12f, .gain = 0.8f, .attack = 0.03f, .decay = 8, .lowpass = 3000, .lowpassEnd = 8000, .highpass = 1500, .repeat = 3, .every = 0.15f, .repeatGain = 0.85f},
            {.wave = Wave::Saw, .length = 0.55f, .freq = 90, .gain = 0.35f, .attack = 0.05f, .release = 0.15f, .grit = 0.6f, .lowpass = 500},
        }, false, 0.85f},
    };
}

// -- Animal calls ---------------------------------------------------------------------------------

std::vector<SoundRecipe> AnimalCalls() {
    // Layers that sound together must share repeat and every, or they drift apart: the voice and
    // the breath of "call_fox" both come 3 times, 0.3 apart. In "call_wolf" the first glide ends
    // at 0.75 and the second starts at 0.6, both at 600 Hz; the 0.15 overlap equals the release of
    // one and the attack of the other, so the howl crosses over without a gap. Repeats count
    // toward the clip's length: the 7 giggles of "call_hyena" start at 0.9, the last at 1.8, and
    // end at 1.89 of 2.2 seconds.
    return {
        {"call_rabbit", 0.5f, {
            {.wave = Wave::Sine, .length = 0.08f, .freq = 1800, .freqEnd = 2400, .gain = 0.6f, .attack = 0.005f, .release = 0.02f, .vibratoHz = 30, .vibratoDepth = 0.03f, .repeat = 2, .every = 0.18f, .repeatPitch = 0.9f},
            {.wave = Wave::Sine, .at = 0.4f, .length = 0.08f, .freq = 90, .freqEnd = 50, .gain = 0.5f, .attack = 0.001f, .decay = 40},
        }, false, 0.7f},
        {"call_fox", 1.2f, {
            {.wave = Wave::Saw, .length = 0.18f, .freq = 900, .freqEnd = 600, .gain = 0.6f, .attack = 0.01f, .decay = 4, .release = 0.04f, .fmRatio = 1.5f, .fmIndex = 1.2f, .lowpass = 3500, .repeat = 3, .every = 0.3f, .repeatPitch = 1.05f},
            {.wave = Wave::Noise, .length = 0.18f, .gain = 0.1f, .attack = 0.01f, .decay = 6, .highpass = 2000, .repeat = 3, .every = 0.3f},
        }, false, 0.8f},
        {"call_wolf", 3.0f, {
            {.wave = Wave::Triangle, .length = 0.75f, .freq = 380, .freqEnd = 600, .gain = 0.6f, .attack = 0.25f, .release = 0.15f},
            {.wave = Wave::Triangle, .at = 0.6f, .length = 2.3f, .freq = 600, .freqEnd = 470, .gain = 0.6f, .attack = 0.15f, .release = 0.9f, .vibratoHz = 5, .vibratoDepth = 0.012f},
            {.wave = Wave::Sine, .at = 0.6f, .length = 2.3f, .freq = 1200, .freqEnd = 940, .gain = 0.12f, .attack = 0.15f, .release = 0.9f, .vibratoHz = 5, .vibratoDepth = 0.012f},
        }, false, 0.8f},
        {"call_stag", 2.0f, {
            {.wave = Wave::Saw, .length = 0.8f, .freq = 140, .freqEnd = 100, .gain = 0.8f, .attack = 0.12f, .release = 0.3f, .fmRatio = 0.5f, .fmIndex = 0.8f, .grit = 0.5f, .lowpass = 900, .repeat = 2, .every = 0.95f, .repeatPitch = 0.95f},
            {.wave = Wave::Noise, .length = 0.8f, .gain = 0.2f, .attack = 0.12f, .release = 0.3f, .lowpass = 600, .repeat = 2, .every = 0.95f},
        }, false, 0.85f},
        {"call_bear", 1.8f, {
            {.wave = Wave::Saw, .length = 1.6f, .freq = 75, .freqEnd = 65, .gain = 0.8f, .attack = 0.1f, .release = 0.4f, .tremoloHz = 22, .tremoloDepth = 0.5f, .grit = 0.8f, .lowpass = 700},
            {.wave = Wave::Noise, .length = 1.6f, .gain = 0.3f, .attack = 0.1f, .release = 0.4f, .grit = 0.7f, .lowpass = 500},
            {.wave = Wave::Square, .length = 1.6f, .freq = 150, .freqEnd = 130, .gain = 0.2f, .attack = 0.1f, .release = 0.4f, .grit = 0.5f, .lowpass = 400},
        }, false, 0.9f},
        {"call_elephant", 1.8f, {
            {.wave = Wave::Saw, .length = 1.4f, .freq = 420, .freqEnd = 560, .gain = 0.7f, .attack = 0.08f, .release = 0.3f, .vibratoHz = 7, .vibratoDepth = 0.02f, .fmRatio = 1, .fmIndex = 1.5f, .grit = 0.3f, .lowpass = 3000, .highpass = 200},
            {.wave = Wave::Square, .length = 1.4f, .freq = 840, .freqEnd = 1120, .gain = 0.25f, .attack = 0.08f, .release = 0.3f, .vibratoHz = 7, .vibratoDepth = 0.02f, .lowpass = 5000},
            {.wave = Wave::Noise, .length = 1.4f, .gain = 0.15f, .attack = 0.08f, .release = 0.3f, .lowpass = 5000, .highpass = 1500},
        }, false, 0.9f},
        {"call_hippopotamus", 1.8f, {
            {.wave = Wave::Saw, .length = 0.25f, .freq = 110, .freqEnd = 95, .gain = 0.8f, .attack = 0.02f, .decay = 2, .release = 0.05f, .grit = 0.6f, .lowpass = 700, .repeat = 4, .every = 0.35f, .repeatPitch = 1.08f},
            {.wave = Wave::Noise, .length = 0.25f, .gain = 0.3f, .attack = 0.02f, .decay = 2, .release = 0.05f, .lowpass = 400, .repeat = 4, .every = 0.35f},
        }, false, 0.85f},
        {"call_lion", 2.5f, {
            {.wave = Wave::Saw, .length = 2.0f, .freq = 210, .freqEnd = 110, .gain = 0.9f, .attack = 0.25f, .release = 0.8f, .fmRatio = 0.5f, .fmIndex = 1.0f, .grit = 0.6f, .lowpass = 1500, .lowpassEnd = 600},
            {.wave = Wave::Noise, .length = 2.0f, .gain = 0.35f, .attack = 0.2f, .release = 0.8f, .grit = 0.5f, .lowpass = 1000, .lowpassEnd = 400},
            {.wave = Wave::Sine, .length = 1.8f, .freq = 70, .freqEnd = 50, .gain = 0.4f, .attack = 0.2f, .release = 0.6f},
            {.wave = Wave::Saw, .at = 1.95f, .length = 0.2f, .freq = 120, .freqEnd = 90, .gain = 0.6f, .attack = 0.02f, .release = 0.08f, .grit = 0.6f, .lowpass = 800, .repeat = 2, .every = 0.25f, .repeatGain = 0.8f},
        }, false, 0.9f},
        {"call_rhinoceros", 1.0f, {
            {.wave = Wave::Noise, .length = 0.35f, .gain = 0.9f, .attack = 0.02f, .decay = 5, .release = 0.05f, .grit = 0.4f, .lowpass = 1500, .lowpassEnd = 500, .highpass = 150, .repeat = 2, .every = 0.45f},
            {.wave = Wave::Saw, .length = 0.3f, .freq = 90, .gain = 0.4f, .attack = 0.02f, .release = 0.05f, .grit = 0.7f, .lowpass = 400, .repeat = 2, .every = 0.45f},
        }, false, 0.85f},
        {"call_zebra", 1.4f, {
            {.wave = Wave::Saw, .length = 0.15f, .freq = 600, .freqEnd = 400, .gain = 0.7f, .attack = 0.01f, .decay = 5, .release = 0.03f, .fmRatio = 2, .fmIndex = 1.2f, .lowpass = 3000, .repeat = 4, .every = 0.28f, .repeatPitch = 0.93f},
            {.wave = Wave::Noise, .length = 0.15f, .gain = 0.15f, .attack = 0.01f, .decay = 5, .release = 0.03f, .lowpass = 5000, .highpass = 1500, .repeat = 4, .every = 0.28f},
        }, false, 0.8f},
        {"call_gazelle", 0.6f, {
            {.wave = Wave::Noise, .length = 0.12f, .gain = 0.6f, .attack = 0.005f, .decay = 10, .lowpass = 5000, .highpass = 800},
            {.wave = Wave::Square, .at = 0.15f, .length = 0.25f, .freq = 900, .freqEnd = 700, .gain = 0.4f, .attack = 0.01f, .release = 0.05f, .vibratoHz = 18, .vibratoDepth = 0.03f, .lowpass = 3500},
        }, false, 0.75f},
        {"call_hyena", 2.2f, {
            // A rising whoop, then the giggle.
            {.wave = Wave::Sine, .length = 0.7f, .freq = 400, .freqEnd = 900, .gain = 0.8f, .attack = 0.05f, .release = 0.15f, .vibratoHz = 6, .vibratoDepth = 0.01f},
            {.wave = Wave::Triangle, .length = 0.7f, .freq = 800, .freqEnd = 1800, .gain = 0.15f, .attack = 0.05f, .release = 0.15f},
            {.wave = Wave::Square, .at = 0.9f, .length = 0.09f, .freq = 800, .freqEnd = 700, .gain = 0.5f, .attack = 0.01f, .decay = 8, .release = 0.02f, .lowpass = 2500, .repeat = 7, .every = 0.15f, .repeatGain = 0.92f, .repeatPitch = 1.03f},
        }, false, 0.8f},
        {"call_buffalo", 1.6f, {
            {.wave = Wave::Saw, .length = 1.3f, .freq = 100, .freqEnd = 85, .gain = 0.9f, .attack = 0.15f, .release = 0.3f, .grit = 0.3f, .lowpass = 600, .lowpassEnd = 900},
            {.wave = Wave::Square, .length = 1.3f, .freq = 200, .freqEnd = 170, .gain = 0.25f, .attack = 0.15f, .release = 0.3f, .lowpass = 500},
        }, false, 0.85f},
        {"call_giraffe", 1.2f, {
            {.wave = Wave::Noise, .length = 0.25f, .gain = 0.5f, .attack = 0.01f, .decay = 6, .lowpass = 900, .highpass = 200},
            {.wave = Wave::Sine, .at = 0.15f, .length = 1.0f, .freq = 90, .gain = 0.6f, .attack = 0.2f, .release = 0.3f, .tremoloHz = 9, .tremoloDepth = 0.4f},
            {.wave = Wave::Triangle, .at = 0.15f, .length = 1.0f, .freq = 180, .gain = 0.15f, .attack = 0.2f, .release = 0.3f, .tremoloHz = 9, .tremoloDepth = 0.4f},
        }, false, 0.7f},
        {"call_cheetah", 1.0f, {
            {.wave = Wave::Sine, .length = 0.12f, .freq = 1900, .freqEnd = 1300, .gain = 0.8f, .attack = 0.01f, .release = 0.03f, .repeat = 3, .every = 0.28f},
            {.wave = Wave::Sine, .length = 0.12f, .freq = 3800, .freqEnd = 2600, .gain = 0.2f, .attack = 0.01f, .release = 0.03f, .repeat = 3, .every = 0.28f},
        }, false, 0.75f},
        {"call_leopard", 1.8f, {
            // The sawing call: rasping breaths in and out.
            {.wave = Wave::Saw, .length = 0.16f, .freq = 130, .freqEnd = 110, .gain = 0.9f, .attack = 0.02f, .decay = 3, .release = 0.04f, .grit = 0.7f, .lowpass = 900, .repeat = 6, .every = 0.28f, .repeatGain = 0.9f},
            {.wave = Wave::Noise, .length = 0.16f, .gain = 0.4f, .attack = 0.02f, .decay = 3, .release = 0.04f, .grit = 0.5f, .lowpass = 1200, .highpass = 200, .repeat = 6, .every = 0.28f, .repeatGain = 0.9f},
        }, false, 0.85f},
    };
}

// -- Music ----------------------------------------------------------------------------------------

std::vector<MusicRecipe> MusicTracks() {
    // Playing time follows from bars and tempo. At four beats a bar, "music_4" lasts 32 × 4 × 60 /
    // 128 = 60 seconds, the full minute its comment speaks of; likewise "music_1" lasts 8 seconds,
    // "music_2" 30 and "music_3" about 26.7. Change bpm and the length changes too, unless bars is
    // adjusted with it. rootMidi is a MIDI note number, where 60 is middle C, so with their scales
    // the tracks are in C major, A minor, F major and D minor. The seeds are fixed constants, not
    // drawn at run time.
    return {
        // A short bright loop for menus.
        {.name = "music_1", .seed = 11, .bpm = 120, .bars = 4, .rootMidi = 60, .scale = Scale::Major,
         .lead = Wave::Square, .bass = Wave::Triangle, .leadBrightness = 3500, .density = 0.5f},
        // Hunting: minor and steady.
        {.name = "music_2", .seed = 23, .bpm = 96, .bars = 12, .rootMidi = 57, .scale = Scale::Minor,
         .lead = Wave::Saw, .bass = Wave::Saw, .leadBrightness = 2200, .density = 0.5f, .drums = 0.9f},
        // Calm, for pauses: soft lead over chords, a light beat.
        {.name = "music_3", .seed = 37, .bpm = 72, .bars = 8, .rootMidi = 65, .scale = Scale::Major,
         .lead = Wave::Triangle, .bass = Wave::Triangle, .leadBrightness = 3000, .density = 0.35f,
         .pad = true, .drums = 0.35f},
        // Racing: fast, a full minute.
        {.name = "music_4", .seed = 53, .bpm = 128, .bars = 32, .rootMidi = 62, .scale = Scale::Minor,
         .lead = Wave::Square, .bass = Wave::Saw, .leadBrightness = 3000, .density = 0.7f},
    };
}
// clang-format on

std::vector<SoundRecipe> BuildRecipes() {
    // The order of this list is what callers see. The seven interface sounds take indices 0 to 6,
    // the twelve world sounds 7 to 18, the sixteen animal calls 19 to 34 and the four music tracks
    // 35 to 38.
    std::vector<SoundRecipe> all;
    // The braces hold pointers to the table functions, so a further group of effects needs the
    // same signature, taking nothing and returning a vector of SoundRecipe, and one more entry
    // here. Without that entry its sounds would reach neither the names nor the library.
    for (auto* group : {&InterfaceSounds, &WorldSounds, &AnimalCalls}) {
        // group() returns a fresh vector that the loop keeps alive until it ends. Nobody else sees
        // that vector, so its recipes can be moved out of it; this is why r is a non-const
        // reference.
        for (SoundRecipe& r : group()) all.push_back(std::move(r));
    }
    // A MusicRecipe describes a piece by tempo, scale and voices, not by layers. Compose turns it
    // into a recipe that can sit in the same list, so the code further down treats music and
    // effects alike.
    for (const MusicRecipe& m : MusicTracks()) all.push_back(synth::Compose(m));
    return all;
}

}  // namespace

// Returns a reference to the one shared list, which stays valid until the program shuts down. It
// is const, so callers cannot add sounds to it at run time; new ones belong in the tables.
const std::vector<synth::SoundRecipe>& GameSoundRecipes() {
    // Initialised on the first call, so that caller bears the cost of building the tables and
    // composing the music. The language makes this initialisation thread-safe: a second thread
    // arriving meanwhile waits for the finished list.
    static const std::vector<SoundRecipe> recipes = BuildRecipes();
    return recipes;
}

// Entry i is the name of entry i in GameSoundRecipes(), so names[7] is "shot_rifle". Asking for
// the names builds the recipes if need be, but makes no clips.
std::span<const std::string_view> GameSoundNames() {
    // The vector is static because the returned span only points into it; a local one would be
    // gone on return. Its initialiser calls GameSoundRecipes, so the recipes are finished first
    // and destroyed later than these views.
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> out;
        // The views own no characters. They are taken from the finished list, after its last
        // push_back, because a recipe that is still being moved about while the list grows could
        // leave a view dangling.
        for (const SoundRecipe& r : GameSoundRecipes()) out.push_back(r.name);
        return out;
    }();
    return names;
}

// Only the recipes are kept between calls, not the clips: each call runs MakeClip again for all 39
// recipes. That makes it work for loading time, done once for a given library, and not something
// to repeat during play.
void AddGameSounds(AssetLibrary& assets) {
    for (const SoundRecipe& r : GameSoundRecipes()) assets.Add(synth::MakeClip(r));
}

}  // namespace game
