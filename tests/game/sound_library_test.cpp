// The game's sounds: every one synthesized from its recipe, there by name before anything is
// rendered, audible, bounded and the same every time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/audio_module.hpp"
#include "engine/core/log.hpp"
#include "shell/sound_library.hpp"

using namespace engine;
using game::GameSoundNames;
using game::GameSoundRecipes;

namespace {

// Checks the game's sounds from two sides. The fixture registers them with an engine and looks
// them up by name, reading only what is known before rendering. The synthesis tests need no
// engine: they build clips straight from the recipes and examine the samples for level,
// repeatability and the seam of a loop.
constexpr int kRate = synth::kSampleRate;

struct GameSoundsTest : ::testing::Test {
    // The constructor body runs after the members are initialised, so the audio system is
    // installed before the sounds are added.
    GameSoundsTest() { game::AddGameSounds(engine.assets()); }

    // Declared before the engine, so it captures from before the engine is built until after it is
    // destroyed.
    ScopedLogCapture log;
    Engine engine;
    AudioSystem& audio = InstallAudio(engine);
};

}  // namespace

TEST_F(GameSoundsTest, EveryGameSoundIsThereWithItsLengthBeforeAnyRendering) {
    // Kept by hand: a sound added to the recipes must be added here too, or the size comparison at
    // the end of the test fails.
    const char* const names[] = {"click_word",
                                 "coin_bay",
                                 "horn",
                                 "shot_rifle",
                                 "shot_shotgun",
                                 "reload",
                                 "empty_click",
                                 "hit_body",
                                 "hit_head",
                                 "hit_ground",
                                 "footstep",
                                 "engine_idle",
                                 "door",
                                 "checkpoint",
                                 "countdown_beep",
                                 "countdown_go",
                                 "win",
                                 "lose",
                                 "claw",
                                 "call_rabbit",
                                 "call_fox",
                                 "call_wolf",
                                 "call_stag",
                                 "call_bear",
                                 "call_elephant",
                                 "call_hippopotamus",
                                 "call_lion",
                                 "call_rhinoceros",
                                 "call_zebra",
                                 "call_gazelle",
                                 "call_hyena",
                                 "call_buffalo",
                                 "call_giraffe",
                                 "call_cheetah",
                                 "call_leopard",
                                 "music_1",
                                 "music_2",
                                 "music_3",
                                 "music_4"};
    // Drops whatever the setup logged, so the warning count below covers the lookups alone.
    log->Clear();
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::shared_ptr<AudioClip> clip = Sounds::Load(name);
        ASSERT_NE(clip, nullptr);
        EXPECT_GT(clip->length(), 0.0f);
        EXPECT_EQ(clip->frequency(), kRate);
        EXPECT_EQ(clip->channels(), 1);
        // Checked after length, frequency and channels were read, so it also shows that asking for
        // them renders nothing.
        EXPECT_FALSE(clip->IsRendered()) << "nothing is synthesized until someone listens";
        // Compares the six characters of the prefix: music lasts from 4 to 60 seconds, any other
        // sound less than 4.
        if (std::strncmp(name, "music_", 6) == 0) {
            EXPECT_GE(clip->length(), 4.0f);
            EXPECT_LE(clip->length(), 60.0f);
        } else {
            EXPECT_LT(clip->length(), 4.0f);
        }
    }
    EXPECT_EQ(log->Count(LogLevel::Warning), 0);
    EXPECT_EQ(GameSoundNames().size(), std::size(names));
}

TEST(GameSoundsSynthesis, EverySoundRendersAudibleBoundedAndDeterministic) {
    for (const synth::SoundRecipe& recipe : GameSoundRecipes()) {
        SCOPED_TRACE(recipe.name);
        const auto a = synth::MakeClip(recipe);
        const auto b = synth::MakeClip(recipe);
        const std::span<const float> sa = a->samples();
        const std::span<const float> sb = b->samples();
        ASSERT_EQ(sa.size(), std::size_t(a->frames()));
        // Must stop the test on a mismatch, because memcmp reads the byte count of the first clip
        // from both buffers.
        ASSERT_EQ(sa.size(), sb.size());
        // A comparison of bits, stricter than ==: even 0.0 against -0.0 would fail.
        EXPECT_EQ(std::memcmp(sa.data(), sb.data(), sa.size_bytes()), 0) << "same samples twice";
        float peak = 0;
        double energy = 0;
        bool finite = true;
        for (const float v : sa) {
            // Tracked apart from the peak because std::max(peak, NaN) returns peak, so a NaN
            // sample would leave no trace there.
            finite = finite && std::isfinite(v);
            peak = std::max(peak, std::abs(v));
            energy += double(v) * v;
        }
        EXPECT_TRUE(finite);
        EXPECT_NEAR(peak, recipe.peak, 1e-3) << "normalised to its peak";
        // The root mean square weighs the whole clip: one full-scale sample among 40,000 silent
        // ones gives 0.005 and fails, though its peak is 1.
        EXPECT_GT(std::sqrt(energy / double(sa.size())), 0.01) << "audible, not a lone click";
    }
}

TEST(GameSoundsSynthesis, LoopableSoundsJoinWithoutAJump) {
    for (const synth::SoundRecipe& recipe : GameSoundRecipes()) {
        if (!recipe.loopable) continue;
        SCOPED_TRACE(recipe.name);
        const auto clip = synth::MakeClip(recipe);
        const std::span<const float> s = clip->samples();
        // The steepest step between neighbouring samples is the yardstick for the seam, so a noisy
        // sound is allowed a larger one than a smooth sound.
        float largestStep = 0;
        for (std::size_t i = 1; i < s.size(); ++i)
            largestStep = std::max(largestStep, std::abs(s[i] - s[i - 1]));
        // Playback goes from the last sample to the first. With a largest step of 0.05, ends at
        // 0.02 and -0.02 pass, while 0.1 and -0.1 would jump by 0.2 and fail. The small addition
        // absorbs rounding.
        EXPECT_LE(std::abs(s.front() - s.back()), largestStep + 1e-6f);
    }
}
