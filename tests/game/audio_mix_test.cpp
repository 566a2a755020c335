// The final mix: a limiter keeps every sound of the game playing at once under full scale
// without clipping, and lets quiet sound through untouched; music and effects have volumes of
// their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_module.hpp"
#include "engine/audio/limiter.hpp"
#include "engine/core/log.hpp"
#include "engine/core/reflect.hpp"
#include "shell/sound_library.hpp"

using namespace engine;

namespace {

// Drives the audio system and its limiter directly on sample buffers, with no sound device. The
// fixture builds an engine holding the game's sounds, and its helper attaches clips to new objects
// as sources. One test mixes every sound with and without the limiter, one feeds a limiter
// constant levels, and one reads the gain that the volume settings give each source.
constexpr int kRate = 48000;

struct AudioMixTest : ::testing::Test {
    void SetUp() override { RegisterAudioTypes(TypeRegistry::Global()); }
    AudioSource& Source(const std::string& name, std::shared_ptr<AudioClip> clip) {
        AudioSource& s = engine.CreateObject(name).AddComponent<AudioSource>();
        s.clip = std::move(clip);
        return s;
    }
    ScopedLogCapture log;
    Engine engine;
    AudioSystem& audio = InstallAudio(engine);
    // The comma expression runs the call during construction and makes the flag true whatever the
    // call returns. It must stay below the engine and audio members, since members are initialised
    // in declaration order.
    bool sounds = (game::AddGameSounds(engine.assets()), true);
};

}  // namespace

TEST_F(AudioMixTest, EverySoundAtOnceStaysUnderTheCeilingAndNothingClips) {
    const std::vector<std::string> names = engine.assets().Names(AudioClip::kAssetKind);
    ASSERT_GE(names.size(), 10u);
    for (const std::string& name : names) {
        AudioSource& s = Source(name, engine.assets().Find<AudioClip>(name));
        // Looping keeps short clips sounding for the whole run, so they still add to the sum in
        // later blocks.
        s.loop = true;
        s.Play();
    }
    Limiter limiter;
    std::vector<float> block(2 * 1024);
    float peak = 0, rawPeak = 0;
    // Integer division gives 96000 / 1024 = 93 blocks, just under two seconds.
    for (int b = 0; b < 2 * kRate / 1024; ++b) {
        // Both mixes come before Advance, so they measure the same stretch of sound. Clamping
        // holds this one to 1.0, which is why the check below accepts equality.
        audio.Mix(block, kRate, 2);  // clamped only: how loud the sum is
        for (const float v : block) rawPeak = std::max(rawPeak, std::fabs(v));
        audio.Mix(block, kRate, 2, &limiter);
        for (const float v : block) {
            ASSERT_TRUE(std::isfinite(v));
            peak = std::max(peak, std::fabs(v));
        }
        audio.Advance(1024.0 / kRate);
    }
    EXPECT_GE(rawPeak, 1.0f) << "the sum of every sound goes past full scale without the limiter";
    EXPECT_LE(peak, limiter.ceiling() + 1e-6f);
    EXPECT_LT(peak, 1.0f);
    EXPECT_LT(limiter.gain(), 1.0f);
}

TEST_F(AudioMixTest, QuietSoundPassesUntouchedAndTheGainRecoversAfterAPeak) {
    Limiter limiter(0.9f, 0.1f);
    std::vector<float> quiet(2 * 480, 0.5f);
    limiter.Process(quiet, 2, kRate);
    for (const float v : quiet) ASSERT_FLOAT_EQ(v, 0.5f);

    // Holding 1.8 to the 0.9 ceiling takes a gain of 0.9 / 1.8 = 0.5. The limiter carries that
    // gain into the next buffer, so the order of these steps matters.
    std::vector<float> loud(2 * 480, 1.8f);
    limiter.Process(loud, 2, kRate);
    for (const float v : loud) ASSERT_LE(v, 0.9f + 1e-6f);
    EXPECT_NEAR(limiter.gain(), 0.5f, 1e-3f);

    std::vector<float> after(2 * kRate, 0.5f);  // a second of quiet
    limiter.Process(after, 2, kRate);
    EXPECT_LT(after.front(), 0.5f) << "released smoothly, not at once";
    EXPECT_NEAR(after.back(), 0.5f, 1e-3f);
    EXPECT_NEAR(limiter.gain(), 1.0f, 1e-3f);

    std::vector<float> bad = {std::nanf(""), 0.2f};
    limiter.Process(bad, 2, kRate);
    EXPECT_EQ(bad[0], 0.0f) << "a sample that is not a number is dropped";
}

TEST_F(AudioMixTest, MusicAndEffectsHaveTheirOwnVolume) {
    AudioSource& music =
        Source("music", AudioClip::FromSamples("m", std::vector<float>(64, 0.5f), kRate));
    AudioSource& shot =
        Source("shot", AudioClip::FromSamples("s", std::vector<float>(64, 0.5f), kRate));
    // This flag alone puts the source under the music volume; the other source keeps the default
    // and follows the effects volume.
    music.music = true;
    audio.SetMusicVolume(0.25f);
    audio.SetEffectsVolume(0.5f);
    EXPECT_FLOAT_EQ(audio.GainOf(music), 0.25f);
    EXPECT_FLOAT_EQ(audio.GainOf(shot), 0.5f);
    // Too large a volume is cut to 1, and one that is not a number becomes 1 instead of keeping
    // the earlier 0.5.
    audio.SetMusicVolume(3.0f);
    audio.SetEffectsVolume(std::nanf(""));
    EXPECT_FLOAT_EQ(audio.musicVolume(), 1.0f);
    EXPECT_FLOAT_EQ(audio.effectsVolume(), 1.0f);
}
