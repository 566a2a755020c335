// The small behaviours of a hunting level: timed disabling, tag clearing, the claw overlay,
// state sounds, car paint, the simple damage receiver and the level music.
#include "engine/anim/animation.hpp"
#include "engine/anim/animator.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/renderer.hpp"
#include "engine/ui/widgets.hpp"
#include "hunt/car_settings_level.hpp"
#include "hunt/music_player.hpp"
#include "hunt/status2.hpp"
#include "hunt/status3.hpp"
#include "kits/weapons/ragdoll.hpp"
#include "support/game_fixture.hpp"

using namespace engine;

namespace {

// Checks small components one by one, each in a tiny scene written by the test itself. SetUp only
// writes the build list; Open then writes the scene, starts the engine if needed, registers the
// test's sound clips, loads the scene and runs one frame. A test therefore fills clips and writes
// its templates before it calls Open. After that it steps frames at 60 per second, counting the
// one Open has run, or calls the component directly and checks the result at once.
class PiecesTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        WriteBuildList(R"({"scenes": ["pieces"]})");
    }
    // Loads a scene of the given objects and runs its first frame.
    void Open(const std::string& objects) {
        WriteScene("pieces", R"({"objects": [)" + objects + "]}");
        // Starts the engine on the first call only, so a further Open would reuse the running one.
        if (!runtime_) Start();
        for (const auto& [name, seconds] : clips) {
            // A count of samples, not of game frames: at 1000 samples a second, a clip of 0.4 s
            // has 400. The samples are silent, since only the length matters to the tests.
            const auto frames = static_cast<std::size_t>(seconds * 1000);
            engine().assets().Add(
                AudioClip::FromSamples(name, std::vector<float>(frames, 0.0f), 1000));
        }
        // Comes after the clips are registered, so that the names used in the scene can be found.
        ASSERT_TRUE(scenes().LoadSceneNow("pieces"));
        Frames(1);
    }
    std::vector<std::pair<std::string, float>> clips;
};

}  // namespace

TEST_F(PiecesTest, DisableByTimeGivesEveryEnablingAFreshDelay) {
    Open(R"({"name": "Banner", "components": [{"type": "DisableByTime", "delay": 5}]})");
    GameObject& banner = Object("Banner");
    // With the frame run by Open this makes 180.
    Frames(179);  // 3 s after the first enabling
    // Off and on again with no frame between: the running delay has to be dropped and a new one of
    // 5 s begun.
    banner.SetActive(false);
    banner.SetActive(true);
    Frames(295);  // 4.9 s after the second: the first delay would have run out long ago
    EXPECT_TRUE(banner.activeSelf());
    // 305 frames, or 5.08 s, since the second enabling.
    Frames(10);
    EXPECT_FALSE(banner.activeSelf());
    // Enabling the component alone also starts over.
    banner.SetActive(true);
    // Two seconds into the new delay, before the component is toggled.
    Frames(120);
    // The banner lists a single component, so the first one is the timer.
    auto& timer = *banner.components().front();
    timer.SetEnabled(false);
    timer.SetEnabled(true);
    // Four seconds after the toggle but six after the banner was shown, so the old delay would
    // have hidden it by now.
    Frames(240);
    EXPECT_TRUE(banner.activeSelf());
    // 310 frames after the toggle, just past its full 5 s.
    Frames(70);
    EXPECT_FALSE(banner.activeSelf());
}

TEST_F(PiecesTest, InteractiveTagSetterClearsTheListedTagsOnCreation) {
    Open(
        R"({"name": "Setter", "components": [{"type": "InteractiveTagSetter", "objects": ["Deer", "Rock"]}]},
            {"name": "Deer", "tag": "Enemy"}, {"name": "Rock", "tag": "Stuff"}, {"name": "Tree", "tag": "Stuff"})");
    // The setter comes before these objects in the scene and still reaches them.
    EXPECT_EQ(Object("Deer").tag(), "Untagged");
    EXPECT_EQ(Object("Rock").tag(), "Untagged");
    // Tree shares its tag with Rock but isn't listed: the tags are cleared object by object, not
    // by tag value.
    EXPECT_EQ(Object("Tree").tag(), "Stuff");
    // Looking up by tag has to agree with the objects' own tags after the change.
    EXPECT_EQ(engine().FindWithTag("Enemy"), nullptr);
}

TEST_F(PiecesTest, ClawOverlayFlashesRedThenShowsBothMarks) {
    Open(
        R"({"name": "Overlay", "active": false, "components": [{"type": "Image", "color": [1, 0, 0, 0.5]},
                {"type": "LionClaw", "image": ["Claw0", "Claw1"]}]},
            {"name": "Claw0", "active": false}, {"name": "Claw1", "active": false})");
    GameObject& overlay = Object("Overlay");
    // The overlay is inactive in the scene, so its sequence starts here and not at loading.
    overlay.SetActive(true);
    const Image& red = *overlay.GetComponent<Image>();
    struct Step {
        int frames;  // run this many frames, then look
        bool red, claw0, claw1;
    };
    // Something changes every half second, and each change is bracketed by a look 0.05 s before
    // and after it. At 0.5 s red and the first claw appear, at 1.0 s red goes, and at 1.5 s it
    // returns with the second claw. The last row checks that this state then holds for another ten
    // seconds.
    const Step steps[] = {
        {0, false, false, false}, {27, false, false, false}, {6, true, true, false},  // 0.55 s
        {24, true, true, false},  {6, false, true, false},                            // 1.05 s
        {24, false, true, false}, {6, true, true, true},                              // 1.55 s
        {600, true, true, true},
    };
    // Running total, used only to name the moment in a failure message.
    int frame = 0;
    for (const Step& s : steps) {
        Frames(s.frames);
        frame += s.frames;
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        // The image is enabled in the scene, yet the first row expects it off before any frame has
        // run: activating the overlay switches it off at once.
        EXPECT_EQ(red.enabled(), s.red);
        EXPECT_EQ(Object("Claw0").activeSelf(), s.claw0);
        EXPECT_EQ(Object("Claw1").activeSelf(), s.claw1);
    }
    EXPECT_EQ(engine().failureCount(), 0);
}

TEST_F(PiecesTest, StateSoundPlaysWhenItsStateIsEntered) {
    clips = {{"growl", 0.4f}, {"old", 1.0f}};
    // The source already has another clip, so the test can see that entering the state replaces
    // it.
    Open(R"({"name": "Lion", "components": [
        {"type": "Animator", "states": [{"name": "idle"}, {"name": "attack", "length": 0.5, "loop": false}]},
        {"type": "AudioSource", "clip": "old", "playOnAwake": false},
        {"type": "PlaySoundScript", "stateName": "attack", "soundClip": "growl"}]})");
    auto& animator = *Object("Lion").GetComponent<Animator>();
    auto& source = *Object("Lion").GetComponent<AudioSource>();
    Frames(10);
    EXPECT_FALSE(source.isPlaying());  // entering the default state plays nothing
    // With no fade time the state is entered inside this call, so the sound is checked without
    // running a frame.
    animator.CrossFade("attack", 0);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_EQ(source.clip->name(), "growl");
    EXPECT_EQ(source.time(), 0.0f);
}

TEST_F(PiecesTest, CarPaintReachesEveryPartWithARenderer) {
    // Four situations: Body has a material to replace, Hood has a renderer with none, Frame is
    // listed but has no renderer and must be passed over, and Wheel has a renderer but isn't
    // listed.
    Open(
        R"({"name": "Car", "components": [{"type": "CarSettingsLevel", "colorableParts": ["Car/Body", "Car/Hood", "Car/Frame"]}],
             "children": [
                {"name": "Body", "components": [{"type": "MeshFilter"}, {"type": "MeshRenderer", "materials": ["White"]}]},
                {"name": "Hood", "components": [{"type": "MeshFilter"}, {"type": "MeshRenderer"}]},
                {"name": "Frame"},
                {"name": "Wheel", "components": [{"type": "MeshFilter"}, {"type": "MeshRenderer", "materials": ["Black"]}]}]})");
    auto red = engine().assets().Find<Material>("Red");
    ASSERT_TRUE(red);
    Object("Car").GetComponent<game::CarSettingsLevel>()->InitMaterial(red);
    EXPECT_EQ(Object("Car/Body").GetComponent<Renderer>()->material(), red);
    EXPECT_EQ(Object("Car/Hood").GetComponent<Renderer>()->material(), red);
    // Keeps its own material, because painting goes by the list and not by the car's children.
    EXPECT_EQ(Object("Car/Wheel").GetComponent<Renderer>()->material()->name(), "Black");
    EXPECT_EQ(engine().failureCount(), 0);
}

TEST_F(PiecesTest, SimpleDamageReceiverDiesOnceAndStops) {
    Open(
        R"({"name": "Crate", "components": [{"type": "Rigidbody"}, {"type": "Status2", "Myself": "Crate/Model", "hp": 100}],
             "children": [{"name": "Model", "components": [{"type": "Animation",
                 "clips": [{"name": "idle"}, {"name": "death", "loop": false, "length": 2}]}]}]})");
    auto& status = *Object("Crate").GetComponent<game::Status2>();
    const auto& model = *Object("Crate/Model").GetComponent<Animation>();
    const auto& body = *Object("Crate").GetComponent<Rigidbody>();
    struct Hit {
        int damage, hp;
        bool dead;
    };
    // 100 - 60 leaves 40; the next hit gives -20, which isn't raised to zero, and kills. The third
    // is ignored, so health stays at -20 and does not fall to -80.
    for (const Hit& h : {Hit{60, 40, false}, Hit{60, -20, true}, Hit{60, -20, true}}) {
        status.ApplyDamage(h.damage, Vec3(0, 0, 1));
        EXPECT_EQ(status.hp, h.hp);
        EXPECT_EQ(model.IsPlaying("death"), h.dead);
        // Becomes kinematic on death, so physics forces no longer move the body.
        EXPECT_EQ(body.isKinematic(), h.dead);
    }
    EXPECT_EQ(engine().failureCount(), 0);
}

TEST_F(PiecesTest, PlaylistLoopsInOrderAndGoesOnWhileMuted) {
    // One pass through the three tracks lasts 1.0 s, about 60 frames. The fifth entry is due after
    // roughly 1.5 s, and the loop below gives up after 150 frames, or 2.5 s.
    clips = {{"t0", 0.5f}, {"t1", 0.3f}, {"t2", 0.2f}, {"pause", 2.0f}};
    Open(R"({"name": "Music", "components": [
        {"type": "AudioSource", "playOnAwake": false}, {"type": "AudioSource", "playOnAwake": false},
        {"type": "MusicPlayer", "audioClipGame": ["t0", "t1", "t2"], "audioClipPause": "pause",
         "gameMusic": "Music#0", "pauseMusic": "Music#1"}]})");
    auto sources = Object("Music").GetComponents<AudioSource>();
    // The sources come in the order they are listed, which matches Music#0 and Music#1 in the
    // scene.
    AudioSource& game = *sources[0];
    AudioSource& pause = *sources[1];
    auto& player = *Object("Music").GetComponent<game::MusicPlayer>();
    std::vector<std::string> order{game.clip->name()};
    // Muted before the first track ends, so the changes below show that muting doesn't hold the
    // playlist up.
    player.MuteNatureSound(true);
    for (int i = 0; i < 150 && order.size() < 5; ++i) {
        Frames(1);
        // Also records a frame in which nothing plays. A gap between tracks would thus add a
        // repeated name and fail the comparison.
        if (game.clip->name() != order.back() || !game.isPlaying())
            order.push_back(game.clip->name());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"t0", "t1", "t2", "t0", "t1"}));
    EXPECT_TRUE(game.mute);

    // Pause music plays over the muted game music, outside a hunt level without touching a car.
    player.MuteNatureSound(false);
    // Game music was unmuted just before, so the mute found below comes from this call. Ending the
    // pause music lifts it again.
    player.PlayPauseMusic(true);
    EXPECT_TRUE(pause.isPlaying());
    EXPECT_EQ(pause.clip->name(), "pause");
    EXPECT_TRUE(game.mute);
    player.PlayPauseMusic(false);
    EXPECT_FALSE(pause.isPlaying());
    EXPECT_FALSE(game.mute);
    EXPECT_EQ(engine().failureCount(), 0);
}

TEST_F(PiecesTest, RagdollExchangeCopiesThePoseAndHandsTheCameraOver) {
    // The copy shares Spine and Head with the animal, but Tail has no partner there and the
    // animal's Leg none here. The pose is matched by name, and parts without a partner are left
    // alone.
    WriteScene("templates/Ragdoll",
               R"({"name": "Ragdoll", "components": [{"type": "Ragdoll", "lookAt": "Spine"}],
        "children": [{"name": "Spine", "children": [{"name": "Head"}]}, {"name": "Tail"}]})");
    Open(R"({"name": "Deer", "position": [5, 0, 7], "rotation": [0, 45, 0],
             "components": [{"type": "Status3", "deadbody": ["Ragdoll"]}],
             "children": [{"name": "Spine", "position": [0, 1, 0], "rotation": [10, 0, 0],
                           "children": [{"name": "Head", "position": [0, 0.5, 0.5]}]},
                          {"name": "Leg", "position": [0, 0.5, 0]}]},
            {"name": "Plain", "components": [{"type": "Status3", "hp": 50}]},
            {"name": "Camera", "components": [{"type": "ActionCamera", "lookAtRoot": "Deer"}]})");
    // Taken by value before the fatal hit, because the animal no longer exists when they are
    // compared.
    const Vec3 head = Object("Deer/Spine/Head").transform().position();
    const Quat spine = Object("Deer/Spine").transform().rotation();
    auto& status = *Object("Deer").GetComponent<game::Status3>();
    status.ApplyDamage(60, Vec3(0), 0);
    // No health is given in the scene, so it starts from the default of 100.
    EXPECT_EQ(status.hp, 40);
    // The remaining 40 minus 60 falls below zero, and the exchange happens inside this call, with
    // no frame run.
    status.ApplyDamage(60, Vec3(0), 0);
    EXPECT_EQ(engine().Find("Deer"), nullptr);  // gave way to its copy
    GameObject* copy = engine().Find("Ragdoll");
    ASSERT_NE(copy, nullptr);
    // A world position, so it matches only if the root's place and turn were copied along with the
    // bones.
    EXPECT_LT(math::Distance(copy->transform().Find("Spine/Head")->position(), head), 1e-4f);
    EXPECT_LT(math::Angle(copy->transform().Find("Spine")->rotation(), spine), 1e-2f);
    auto& camera = *Object("Camera").GetComponent<kits::ActionCamera>();
    // The camera was following the animal as its root, and now looks at the part the ragdoll names
    // as its lookAt.
    EXPECT_EQ(camera.lookAt.Get(), &copy->transform().Find("Spine")->gameObject());

    // Without ragdoll copies the receiver only loses health.
    auto& plain = *Object("Plain").GetComponent<game::Status3>();
    plain.ApplyDamage(80, Vec3(0));
    // 50 - 80 gives -30. The second hit is ignored, or health would be -110.
    plain.ApplyDamage(80, Vec3(0));
    EXPECT_EQ(plain.hp, -30);
    EXPECT_NE(engine().Find("Plain"), nullptr);
    EXPECT_EQ(engine().failureCount(), 0);
}
