// Audio: clips, players that end on time in real seconds (also headless and at time scale 0),
// the global pause, sound resources by name, the mixer, and synthesis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_module.hpp"
#include "engine/core/log.hpp"
#include "engine/core/reflect.hpp"
#include "engine/scene/blueprint.hpp"

using namespace engine;

namespace {

// At this step 60 frames make one second, so a 2 s clip at pitch 1 ends on frame 120; the frame
// counts in the tests below all come from this.
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kRate = synth::kSampleRate;

// A clip whose samples nobody asks for headless; `renders` counts the syntheses.
std::shared_ptr<AudioClip> Silent(float seconds, int* renders = nullptr) {
    // The length is computed in double and rounded to whole sample frames, so 0.5 s gives kRate /
    // 2 frames. The clip keeps the raw `renders` pointer, so the counter has to live for as long
    // as the clip may still be rendered.
    return AudioClip::Generated("silent", std::llround(double(seconds) * kRate), kRate, 1,
                                [renders](std::span<float>, int) {
                                    if (renders != nullptr) ++*renders;
                                });
}

// A mono clip in which every sample is the same, so whatever position the mixer reads, what comes
// out shows the gain alone.
std::shared_ptr<AudioClip> Constant(float value, std::int64_t frames, int rate = kRate) {
    return AudioClip::FromSamples("constant", std::vector<float>(std::size_t(frames), value), rate);
}

// Member order matters here: the log capture is built before the engine and destroyed after it, so
// it covers the engine's whole life, and `audio` can only be bound once the engine exists.
struct AudioTest : ::testing::Test {
    AudioTest() {
        // Sounds by name are the game's to add; these stand in for them.
        for (const char* name : {"click", "coin", "horn"}) {
            // Half a second each, with a generator that writes nothing; the tests need the name
            // and the length, not the sound.
            engine.assets().Add(
                AudioClip::Generated(name, kRate / 2, kRate, 1, [](std::span<float>, int) {}));
        }
    }
    // The registry is global while the fixture is made anew for each test, so registering the same
    // types again must be harmless.
    void SetUp() override { RegisterAudioTypes(TypeRegistry::Global()); }

    void Frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) engine.Frame(dt);
    }
    // A source added at run time: its playOnAwake passes before it has a clip, as in game code.
    AudioSource& AddSource(const std::string& name, std::shared_ptr<AudioClip> clip) {
        // The component is enabled while its clip is still null, so nothing plays until a test
        // calls Play itself.
        AudioSource& s = engine.CreateObject(name).AddComponent<AudioSource>();
        s.clip = std::move(clip);
        return s;
    }

    ScopedLogCapture log;
    Engine engine;
    AudioSystem& audio = InstallAudio(engine);
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Playing ends on time

TEST_F(AudioTest, PlayingEndsAfterTheClipsLengthInRealTime) {
    struct Case {
        const char* what;
        float timeScale;
        float pitch;
        bool mute;
        // Clip length divided by pitch, in frames: 2 s at pitch 1 is 120, at pitch 2 it is 60. The
        // time scale has no part in it.
        int framesToEnd;
    };
    const Case cases[] = {
        {"normal time", 1, 1, false, 120},
        {"time stopped (game over)", 0, 1, false, 120},
        {"time all but stopped (paused level)", 1e-9f, 1, false, 120},
        {"muted: plays on silently", 1, 1, true, 120},
        {"double pitch plays twice as fast", 1, 2, false, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine.SetTimeScale(c.timeScale);
        AudioSource& s = AddSource(c.what, Silent(2.0f));
        s.pitch = c.pitch;
        s.mute = c.mute;
        s.Play();
        EXPECT_TRUE(s.isPlaying());
        // Stopping one frame short and then stepping once pins the end to an exact frame; a single
        // long run would also pass if the clip ended early.
        Frames(c.framesToEnd - 1);
        EXPECT_TRUE(s.isPlaying());
        // The position is measured in clip seconds, so pitch scales it: 59 frames at pitch 2 stand
        // at about 1.97 s, not 0.98 s.
        EXPECT_NEAR(s.time(), (c.framesToEnd - 1) * kFrame * c.pitch, 1e-4);
        Frames(1);
        EXPECT_FALSE(s.isPlaying());
        // A clip that ran out goes back to position 0 instead of staying at its length.
        EXPECT_EQ(s.time(), 0.0f);
    }
}

TEST_F(AudioTest, GlobalPauseHoldsEverySourceAndReleaseLetsThemFinish) {
    AudioSource& music = AddSource("music", Silent(2.0f));
    AudioSource& click = AddSource("click", Silent(2.0f));
    // Set before the pause begins; this source is the control that shows time still passes for
    // those exempt from the pause.
    click.ignoreListenerPause = true;
    music.Play();
    click.Play();
    Frames(30);
    const float held = music.time();

    AudioListener::SetPaused(true);
    EXPECT_TRUE(AudioListener::IsPaused());
    AudioSource& late = AddSource("late", Silent(2.0f));
    late.Play();  // starts when the pause ends
    // Longer than a whole clip, so a source that wrongly kept advancing would have ended by now.
    // The click has had 230 frames and needed 120.
    Frames(200);
    EXPECT_TRUE(music.isPlaying());
    EXPECT_EQ(music.time(), held);
    // A source started under the pause counts as playing although its position has not moved.
    EXPECT_TRUE(late.isPlaying());
    EXPECT_EQ(late.time(), 0.0f);
    EXPECT_FALSE(click.isPlaying()) << "a source ignoring the pause plays on and ends";

    AudioListener::SetPaused(false);
    // The music had 30 frames before the pause, so 89 more bring it to 119, one short of its end.
    Frames(89);
    EXPECT_TRUE(music.isPlaying());
    Frames(1);  // 120 frames of unpaused play in all
    EXPECT_FALSE(music.isPlaying());
    EXPECT_NEAR(late.time(), 90 * kFrame, 1e-4);
    // The late source has had 89 + 1 = 90 frames since the release; these 30 complete its 120.
    Frames(30);
    EXPECT_FALSE(late.isPlaying());
}

TEST_F(AudioTest, LoopingPlaysOnAndWrapsItsPosition) {
    AudioSource& s = AddSource("engine", Silent(2.0f));
    s.loop = true;
    s.Play();
    Frames(330);  // 5.5 s
    EXPECT_TRUE(s.isPlaying());
    // 5.5 s less two full passes of 2 s leaves 1.5 s.
    EXPECT_NEAR(s.time(), 1.5f, 1e-3);
    // The current pass still has 0.5 s to go, which is the 30 frames that follow; passes already
    // made do not count against the clip.
    s.loop = false;  // takes effect on the running clip
    Frames(30);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioTest, PauseHoldsOneSourceAndPlayRestartsFromTheStart) {
    AudioSource& s = AddSource("s", Silent(2.0f));
    s.Play();
    Frames(30);
    s.Pause();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_TRUE(s.isPaused());
    Frames(300);
    // Still the 0.5 s reached before Pause: the 300 frames in between, more than two clip lengths,
    // did not count.
    EXPECT_NEAR(s.time(), 0.5f, 1e-4);
    s.UnPause();
    EXPECT_TRUE(s.isPlaying());
    Frames(30);
    EXPECT_NEAR(s.time(), 1.0f, 1e-4);
    // Play on a source that is already playing rewinds it, unlike UnPause, which goes on from the
    // held position.
    s.Play();
    EXPECT_EQ(s.time(), 0.0f);
    // 1.75 s plus 15 frames (0.25 s) reaches the 2 s end, so the end follows from the position and
    // not from the time since Play.
    s.SetTime(1.75f);
    Frames(15);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioTest, OneShotsPlayOverTheClipWithoutTouchingIt) {
    std::shared_ptr<AudioClip> main = Silent(2.0f);
    AudioSource& s = AddSource("gun", main);
    s.PlayOneShot(Silent(0.5f), 0.8f);
    EXPECT_TRUE(s.isPlaying());
    // A one-shot has a voice of its own, so isPlaying can be true while the main voice is null.
    EXPECT_EQ(s.mainVoice(), nullptr);
    ASSERT_EQ(s.oneShots().size(), 1u);
    EXPECT_EQ(s.oneShots()[0].volumeScale, 0.8f);
    Frames(29);
    EXPECT_TRUE(s.isPlaying());
    Frames(1);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.clip, main);

    // Both kinds of voice are started here so that Stop has one of each to end.
    s.Play();
    s.PlayOneShot(Silent(0.5f), 1);
    s.Stop();  // ends the one-shots too
    EXPECT_FALSE(s.isPlaying());
    EXPECT_TRUE(s.oneShots().empty());
}

TEST_F(AudioTest, PlayOnAwakeStartsOnEnablingAndDisablingStops) {
    struct Case {
        const char* what;
        bool withClip;
        bool playOnAwake;
        bool plays;
    };
    const Case cases[] = {
        {"clip and playOnAwake", true, true, true},
        {"no clip", false, true, false},
        {"playOnAwake off", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject& o = engine.CreateObject(c.what);
        // The object is kept inactive while the component is set up, so enabling finds the clip
        // and the flag already in place; AddSource cannot test this, as it enables first.
        o.SetActive(false);
        AudioSource& s = o.AddComponent<AudioSource>();
        if (c.withClip) s.clip = Silent(2.0f);
        s.playOnAwake = c.playOnAwake;
        o.SetActive(true);
        EXPECT_EQ(s.isPlaying(), c.plays);
    }

    GameObject& o = engine.CreateObject("radio");
    o.SetActive(false);
    AudioSource& s = o.AddComponent<AudioSource>();
    s.clip = Silent(2.0f);
    o.SetActive(true);
    Frames(30);
    s.SetEnabled(false);
    EXPECT_FALSE(s.isPlaying());
    s.SetEnabled(true);  // plays again, from the start
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(s.time(), 0.0f);
    o.SetActive(false);
    EXPECT_FALSE(s.isPlaying());
    // The three sources of the table are still enabled and count whether they play or not; the
    // radio left the list when its object was deactivated.
    EXPECT_EQ(audio.sources().size(), 3u) << "only enabled sources are advanced";
}

TEST_F(AudioTest, ASourceOfASceneFileGetsItsClipByName) {
    const Blueprint bp = SceneFiles::Read(
        R"({"objects": [{"name": "Cube", "components": [
              {"type": "AudioSource", "clip": "click", "volume": 0.5}]}]})",
        "cube.json", false);
    // Building by type name relies on the registration in SetUp, and the clip name is resolved to
    // the "click" added by the fixture's constructor.
    const Instance made = Build(bp, engine.CreateScene("level"));
    AudioSource* s = made.root()->GetComponent<AudioSource>();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->clip, nullptr);
    EXPECT_EQ(s->clip->name(), "click");
    EXPECT_EQ(s->volume, 0.5f);
    EXPECT_TRUE(s->isPlaying()) << "playOnAwake is on by default";
}

TEST_F(AudioTest, PlayingRefusesADisabledSource) {
    AudioSource& s = AddSource("s", Silent(1.0f));
    s.SetEnabled(false);
    // Cleared after disabling, so the warning checked below can only come from Play.
    log->Clear();
    s.Play();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "cannot play"));
}

// ---------------------------------------------------------------------------------------------
// Temporary sources, destruction

TEST_F(AudioTest, ClipAtAPointDestroysItsObjectWhenTheClipEnds) {
    // With game time stopped, the temporary object can only go away if its lifetime is counted in
    // real time.
    engine.SetTimeScale(0);
    AudioSource::PlayClipAtPoint(Silent(2.0f), Vec3(3, 0, 4), 0.7f);
    GameObject* o = engine.Find("One shot audio");
    ASSERT_NE(o, nullptr);
    // The raw pointer dangles once the object is destroyed, so the later checks go through the
    // Ref, which then reads as none.
    const Ref<GameObject> temporary(o);
    AudioSource* s = o->GetComponent<AudioSource>();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(s->volume, 0.7f);
    EXPECT_EQ(s->spatialBlend, 1.0f);
    EXPECT_EQ(o->transform().position(), Vec3(3, 0, 4));
    Frames(119);
    EXPECT_FALSE(temporary.IsNone());
    Frames(1);
    EXPECT_TRUE(temporary.IsNone());

    // Without a clip there is no end to wait for, so no object may be left behind.
    AudioSource::PlayClipAtPoint(nullptr, Vec3(0), 1);
    EXPECT_EQ(engine.Find("One shot audio"), nullptr);
}

TEST_F(AudioTest, DestroyedSourcesLeaveTheSystem) {
    AudioSource& a = AddSource("a", Silent(2.0f));
    AddSource("b", Silent(2.0f)).Play();
    a.Play();
    EXPECT_EQ(audio.sources().size(), 2u);
    engine.Destroy(a.gameObject());
    // Checked before any frame has run: the source leaves the list inside Destroy, not at the next
    // advance.
    EXPECT_EQ(audio.sources().size(), 1u);
    Frames(130);  // the survivor is advanced and ends; nothing touches the destroyed one
    EXPECT_FALSE(audio.sources()[0]->isPlaying());
}

// The advance skips a source it found silent until something starts it again; the mark that
// says so moves with the source when another one leaves the list.
TEST_F(AudioTest, SilentSourcesWakeWhenStartedAndKeepTheirTurnWhenTheListChanges) {
    AudioSource& quiet = AddSource("quiet", Silent(1.0f));
    AudioSource& shot = AddSource("shot", Silent(1.0f));
    AudioSource& last = AddSource("last", Silent(1.0f));
    // Lets the advance mark all three as silent, so that the Play below has to wake a source that
    // was being skipped.
    Frames(10);  // all three found silent
    last.Play();
    Frames(5);
    EXPECT_NEAR(last.time(), 5 * kFrame, 1e-5);
    // The first entry goes while the last one plays. If the silent mark stayed with the place
    // instead of moving with the source, `last` would be skipped and stay at 5 frames.
    engine.Destroy(quiet.gameObject());  // the playing one takes its place in the list
    Frames(5);
    EXPECT_NEAR(last.time(), 10 * kFrame, 1e-5);
    shot.PlayOneShot(Silent(0.5f), 1);
    Frames(29);
    EXPECT_TRUE(shot.isPlaying());
    Frames(1);
    EXPECT_FALSE(shot.isPlaying());
    // `last` has had 5 + 5 + 29 + 1 = 40 frames of its 60; this brings it to 59, and the next
    // frame ends it.
    Frames(59 - 40);
    EXPECT_TRUE(last.isPlaying());
    Frames(1);
    EXPECT_FALSE(last.isPlaying());
    last.Play();  // found silent once more, and started again
    Frames(60);
    EXPECT_FALSE(last.isPlaying());
}

// ---------------------------------------------------------------------------------------------
// Sound resources by name

TEST_F(AudioTest, AMissingSoundWarnsOnceAndLeavesThePlayerSilent) {
    // Drops whatever was logged during setup, so the counts below start from zero.
    log->Clear();
    std::shared_ptr<AudioClip> clip = Sounds::Load("no_such_sound");
    EXPECT_EQ(clip, nullptr);
    EXPECT_EQ(log->Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "\"no_such_sound\""));

    AudioSource& coin = AddSource("coin", clip);
    coin.Play();
    coin.PlayOneShot(nullptr, 1);
    Frames(1);
    EXPECT_FALSE(coin.isPlaying());
    // The one warning is still the one from Load; neither Play nor PlayOneShot adds to it when the
    // clip is null.
    EXPECT_EQ(log->Count(LogLevel::Warning), 1) << "playing without a clip is quiet";

    // Loading hands out the very clip held by the assets, not a copy, so its rendered samples are
    // shared by those who use it.
    EXPECT_EQ(Sounds::Load("coin"), engine.assets().Find<AudioClip>("coin"));
}

// ---------------------------------------------------------------------------------------------
// Clips and synthesis

TEST_F(AudioTest, AGeneratedClipRendersOnceAndOnlyWhenAskedFor) {
    int renders = 0;
    AudioSource& s = AddSource("s", Silent(0.5f, &renders));
    s.Play();
    // Past the clip's 30 frames, so it has played to its end before the counter is looked at.
    Frames(40);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(renders, 0) << "headless playback times the clip without its samples";
    // The first request for samples runs the generator; the repeated call below must get the
    // stored result, which keeps the count at 1.
    EXPECT_EQ(s.clip->samples().size(), std::size_t(kRate / 2));
    (void)s.clip->samples();
    EXPECT_EQ(renders, 1);
    EXPECT_TRUE(s.clip->IsRendered());
}

TEST_F(AudioTest, ClipsRefuseImpossibleShapes) {
    // Five samples cannot be divided into whole two-channel frames.
    EXPECT_THROW((void)AudioClip::FromSamples("odd", std::vector<float>(5), kRate, 2),
                 std::invalid_argument);
    // With a rate of 0 the length in seconds would be a division by zero.
    EXPECT_THROW((void)AudioClip::FromSamples("rate", std::vector<float>(4), 0, 1),
                 std::invalid_argument);
    // Eight samples over two channels are 4 frames, and at 4 frames a second that is 1 s: frames
    // count once per channel group, not per sample.
    const auto stereo = AudioClip::FromSamples("stereo", std::vector<float>(8), 4, 2);
    EXPECT_EQ(stereo->frames(), 4);
    EXPECT_EQ(stereo->length(), 1.0f);
}

// A plain TEST in its own suite, as composing needs no engine.
TEST(AudioSynthesis, MusicIsANoteSequenceWithBassAndBeat) {
    const synth::MusicRecipe piece{.name = "piece", .seed = 7, .bpm = 120, .bars = 8};
    const synth::SoundRecipe a = synth::Compose(piece);
    EXPECT_FLOAT_EQ(a.length, 16.0f);  // 8 bars of 4 beats at 120 a minute
    EXPECT_TRUE(a.loopable);
    int kicks = 0, bassNotes = 0, hats = 0;
    for (const synth::Layer& l : a.layers) {
        // The piece loops, so a note running past its length would not fit before the jump back;
        // the tolerance covers float rounding of the summed times.
        EXPECT_LE(l.at + l.length, a.length + 1e-4f) << "every note ends inside the loop";
        // Layers carry no instrument name, so they are told apart by their shape: a sine with an
        // end frequency is a kick, a long note on the bass wave is bass, and high-passed noise is
        // a hat.
        if (l.wave == synth::Wave::Sine && l.freqEnd > 0) ++kicks;
        if (l.wave == piece.bass && l.length > 0.2f) ++bassNotes;  // not the snare's tone
        if (l.wave == synth::Wave::Noise && l.highpass >= 7000) ++hats;
    }
    // Bass has four notes a bar and hats eight, in each of the 8 bars. Kicks get a lower bound of
    // two a bar, as their pattern may add more.
    EXPECT_EQ(bassNotes, 8 * 4);
    EXPECT_EQ(hats, 8 * 8);
    EXPECT_GE(kicks, 8 * 2);

    // Everything but the seed stays equal, so a different tune can only come from the seed.
    synth::MusicRecipe other = piece;
    other.seed = 8;
    auto freqs = [](const synth::SoundRecipe& r) {
        std::vector<float> out;
        for (const synth::Layer& l : r.layers) {
            // Compares the pitches of the square-wave layers in order and leaves the other layers
            // out.
            if (l.wave == synth::Wave::Square) out.push_back(l.freq);
        }
        return out;
    };
    EXPECT_EQ(freqs(synth::Compose(piece)), freqs(a)) << "the same seed, the same tune";
    EXPECT_NE(freqs(synth::Compose(other)), freqs(a)) << "another seed, another tune";
}

// ---------------------------------------------------------------------------------------------
// Mixing and loudness

TEST_F(AudioTest, MixingReadsFromEachPositionWithItsGain) {
    struct Case {
        const char* what;
        bool mute;
        bool globalPause;
        bool ignorePause;
        float expected;  // per output sample
    };
    const Case cases[] = {
        {"audible", false, false, false, 0.5f * 0.5f * 0.8f},
        {"muted", true, false, false, 0},
        {"under the global pause", false, true, false, 0},
        {"a click through the pause", false, true, true, 0.5f * 0.5f * 0.8f},
    };
    audio.SetVolume(0.8f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudioSource& s = AddSource(c.what, Constant(0.5f, kRate));
        s.volume = 0.5f;
        s.mute = c.mute;
        s.ignoreListenerPause = c.ignorePause;
        s.Play();
        audio.SetPaused(c.globalPause);
        // Filled with -1 so that a silent case has to write zeros; a mix that skipped or added to
        // the buffer would fail. The 256 frames are well inside the one-second clip.
        std::vector<float> out(2 * 256, -1.0f);
        audio.Mix(out, kRate, 2);
        for (const float v : out) ASSERT_NEAR(v, c.expected, 1e-6);
        EXPECT_EQ(s.time(), 0.0f) << "mixing does not move the position";
        // The source stays in the engine, so it is stopped and the pause lifted, or it would sound
        // in the next case's mix.
        s.Stop();
        audio.SetPaused(false);
    }
}

TEST_F(AudioTest, MixingEndsAClipOrWrapsALoopAndFollowsPitch) {
    std::vector<float> ramp(100);
    // Sample i holds i / 100, so an output value tells which clip position it was read from.
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i) / 100.0f;
    AudioSource& s = AddSource("ramp", AudioClip::FromSamples("ramp", ramp, kRate));
    s.Play();
    // 50 samples longer than the clip, so one mix crosses its end.
    std::vector<float> out(150);
    audio.Mix(out, kRate, 1);
    EXPECT_FLOAT_EQ(out[99], 0.99f);
    EXPECT_EQ(out[100], 0.0f) << "a clip that ends stops sounding";

    s.loop = true;
    // No frame has run, so the source is still playing from position 0 and this mix starts there
    // again. Output 120 wraps to sample 20, which is 0.2.
    audio.Mix(out, kRate, 1);
    EXPECT_FLOAT_EQ(out[120], 0.2f);

    s.pitch = 0.5f;  // half speed: every second output sample falls between two clip samples
    audio.Mix(out, kRate, 1);
    // Output 3 reads position 1.5, halfway between 0.01 and 0.02, hence 0.015; output 4 lands on
    // sample 2 exactly.
    EXPECT_NEAR(out[3], 0.015f, 1e-6);
    EXPECT_NEAR(out[4], 0.02f, 1e-6);
}

TEST_F(AudioTest, MixingMapsClipChannelsOntoTheOutput) {
    std::vector<float> frames;
    // Interleaved, left 0.2 and right 0.6; different values show up swapped or doubled channels.
    for (int i = 0; i < 64; ++i) frames.insert(frames.end(), {0.2f, 0.6f});
    AudioSource& s = AddSource("stereo", AudioClip::FromSamples("stereo", frames, kRate, 2));
    s.Play();
    std::vector<float> stereo(2 * 32), mono(32);
    audio.Mix(stereo, kRate, 2);
    audio.Mix(mono, kRate, 1);
    // Indices 10 and 11 are the left and right of output frame 5. The mono output averages the
    // two: (0.2 + 0.6) / 2 = 0.4.
    EXPECT_FLOAT_EQ(stereo[10], 0.2f);
    EXPECT_FLOAT_EQ(stereo[11], 0.6f);
    EXPECT_FLOAT_EQ(mono[5], 0.4f) << "folded to mono";
}

TEST_F(AudioTest, DistanceToTheListenerAttenuatesSpatialSources) {
    AudioSource& s = AddSource("bird", Silent(1.0f));
    s.transform().SetPosition(Vec3(0, 0, 10));
    s.spatialBlend = 1;
    EXPECT_FLOAT_EQ(audio.GainOf(s), 1.0f) << "no listener: nothing to be far from";

    engine.CreateObject("Main Camera").AddComponent<AudioListener>();
    ASSERT_NE(audio.listener(), nullptr);
    EXPECT_NEAR(audio.GainOf(s), 0.1f, 1e-6);  // minDistance 1 / distance 10
    s.spatialBlend = 0.5f;
    // The blend mixes the unattenuated gain with the distance gain: 0.5 * 1 + 0.5 * 0.1 = 0.55.
    EXPECT_NEAR(audio.GainOf(s), 0.55f, 1e-6);
    s.maxDistance = 5;
    // Beyond maxDistance the gain stops falling: distance 10 counts as 5, giving 1 / 5 = 0.2 for
    // the spatial half, not silence.
    EXPECT_NEAR(audio.GainOf(s), 0.5f + 0.5f * 0.2f, 1e-6);
}

TEST_F(AudioTest, TheListenersStaticsAndFieldsAreTheGlobalState) {
    // Called before any listener exists: the volume belongs to the system, not to the component.
    AudioListener::SetVolume(2.0f);
    EXPECT_EQ(AudioListener::Volume(), 1.0f) << "clamped to 0..1";
    AudioListener& ears = engine.CreateObject("Main Camera").AddComponent<AudioListener>();
    const TypeInfo* type = TypeRegistry::Global().Find("AudioListener");
    ASSERT_NE(type, nullptr);
    // Setting the field on one listener changes the global pause, so a scene file can drive it
    // through the component.
    type->FindField("pause")->set(ears, Value(true), ResolveContext{});
    EXPECT_TRUE(AudioListener::IsPaused());
    EXPECT_TRUE(audio.paused());
    type->FindField("volume")->set(ears, Value(0.25f), ResolveContext{});
    EXPECT_EQ(audio.volume(), 0.25f);
    const Value volume = type->FindField("volume")->get(ears);
    ASSERT_NE(volume.As<double>(), nullptr);
    // The float field reads back as a double; 0.25 is exact in binary, so an exact comparison
    // holds.
    EXPECT_DOUBLE_EQ(*volume.As<double>(), 0.25);
}

// ---------------------------------------------------------------------------------------------
// Reflection

TEST_F(AudioTest, AudioSourceIsReflectedUnderItsNames) {
    const TypeInfo* type = TypeRegistry::Global().Find("AudioSource");
    ASSERT_NE(type, nullptr);
    for (const char* field : {"clip", "volume", "pitch", "loop", "mute", "playOnAwake",
                              "spatialBlend", "ignoreListenerPause", "isPlaying", "time"}) {
        EXPECT_NE(type->FindField(field), nullptr) << field;
    }
    // The kind marks the field as an asset reference, so a name in a scene file can be turned into
    // a clip.
    EXPECT_EQ(type->FindField("clip")->type->assetKind, "sound");
    for (const char* method : {"Play", "Stop", "Pause", "UnPause", "PlayOneShot"}) {
        EXPECT_NE(type->FindMethod(method), nullptr) << method;
    }

    AudioSource& s = AddSource("horn", Sounds::Load("horn"));
    EXPECT_TRUE(engine.CallMethod(s, "Play", {}));
    EXPECT_TRUE(s.isPlaying());
    const Value playing = type->FindField("isPlaying")->get(s);
    ASSERT_NE(playing.As<bool>(), nullptr);
    EXPECT_TRUE(*playing.As<bool>());
    // isPlaying can be written as well as read: setting it to false stops the source.
    type->FindField("isPlaying")->set(s, Value(false), ResolveContext{});
    EXPECT_FALSE(s.isPlaying());
}
