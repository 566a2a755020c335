// The hunt level as a new player meets it: a stag at 70 m bagged with at most two body shots
// and every hit shown; the walker out beside the car, the parked car still on a slope; touch
// controls only for touch; the pause panel; options stored and applied; first-run hints once;
// and a HUD whose widgets never overlap, from 800 × 600 to 1920 × 1080 and in portrait.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "app/runtime.hpp"
#include "economy/game_options.hpp"
#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/terrain.hpp"
#include "engine/render/render_system.hpp"
#include "engine/settings/settings_module.hpp"
#include "engine/settings/settings_store.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/ui/widgets.hpp"
#include "hunt/enemy2.hpp"
#include "hunt/first_run_hints.hpp"
#include "hunt/fps_input_controller.hpp"
#include "hunt/game_controller2.hpp"
#include "hunt/hit_feedback.hpp"
#include "hunt/hit_zones.hpp"
#include "hunt/music_player.hpp"
#include "hunt/pause_panel.hpp"
#include "hunt/spawn_points.hpp"
#include "hunt/touch_controls.hpp"
#include "kits/vehicle/car_controller.hpp"
#include "kits/weapons/fps_motor.hpp"
#include "kits/weapons/gun.hpp"
#include "kits/weapons/gun_handler.hpp"
#include "shell/options_panel.hpp"
#include "support/hud_rects.hpp"

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr float kDt = 1.0f / 60.0f;

float Flat(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

class HuntExperienceTest : public ::testing::Test {
protected:
    void TearDown() override {
        runtime_.reset();
        std::error_code ec;
        for (const fs::path& dir : storeDirs_) fs::remove_all(dir, ec);
    }
    /// A fresh runtime on the hunt level; `keepStore` keeps the settings file of the last one.
    void Start(bool keepStore = false, int car = 0) {
        runtime_.reset();
        if (!keepStore || store_.empty()) {
            const fs::path dir =
                fs::temp_directory_path() / ("hunt4x4-experience-" + std::to_string(::getpid()) +
                                             "-" + std::to_string(++runs_));
            // A folder left by an earlier process with the same id would hand this run its
            // hints and options: start from nothing.
            fs::remove_all(dir);
            fs::create_directories(dir);
            storeDirs_.push_back(dir);
            store_ = dir / "settings.db";
        }
        app::RuntimeOptions options;
        options.seed = 7;
        options.settingsPath = store_.string();
        runtime_ = std::make_unique<app::Runtime>(options);
        Settings::SetInt("SelectedCarIndex", car);
        ASSERT_TRUE(runtime_->scenes().LoadSceneNow("hunt"));
        Frames(2);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime_->engine().Frame(kDt);
    }
    InputSystem& Input() { return *runtime_->engine().GetSystem<InputSystem>(); }
    GameObject& Object(const std::string& path) {
        GameObject* o = runtime_->engine().FindByPath(path);
        if (o == nullptr) throw std::runtime_error("no object at " + path);
        return *o;
    }
    game::GameController2& Controller() { return *game::GameController2::Instance(); }
    void Press(Key key) {
        Input().QueueKeyDown(key);
        Input().QueueKeyUp(key);
        Frames(3);
    }
    void GetOut() {
        Press(Key::Q);
        ASSERT_FALSE(Controller().playerInCar);
    }
    kits::FirstPersonMotor& Motor() {
        return *Controller().playerFirstPerson->GetComponent<kits::FirstPersonMotor>();
    }
    kits::Gun& Rifle() {
        return *Controller().playerFirstPerson->GetComponent<kits::GunHandler>()->currentGun();
    }
    Transform& Camera() { return Controller().playerFirstPerson->transform().GetChild(0); }
    void SetScreen(int w, int h) {
        runtime_->engine().GetSystem<UiSystem>()->SetScreenSize(w, h);
        runtime_->engine().GetSystem<RenderSystem>()->SetScreenSize(w, h);
    }
    /// Turns the view onto `point` over a frame.
    void Aim(Vec3 point) {
        const Vec3 d = point - Camera().position();
        const float yaw = math::DeltaAngle(Motor().yaw(), glm::degrees(std::atan2(d.x, d.z)));
        const float pitch =
            -glm::degrees(std::atan2(d.y, glm::length(Vec2(d.x, d.z)))) - Motor().pitch();
        Motor().SetLookInput({yaw, pitch});
        Frames(1);
    }
    /// Fire1 through the on-foot controls, as the mouse's left button does.
    void Fire() {
        Input().QueueButton("Fire1", true);
        Frames(1);
        Input().QueueButton("Fire1", false);
        Frames(1);
    }

    template <typename T>
    void SetField(Component& c, const std::string& name, const T& value) {
        const FieldInfo* f = c.type()->FindField(name);
        if (f == nullptr) throw std::runtime_error("no field " + name);
        f->set(c, ToValue(value), ResolveContext{});
    }

    ScopedLogCapture log;
    std::unique_ptr<app::Runtime> runtime_;
    fs::path store_;
    std::vector<fs::path> storeDirs_;
    int runs_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Hunting that can be won

// The designer's values, per kind: body shots of the rifle to kill on a first life, and the
// head shot. A stag falls to two body shots or one to the head; a bear takes a few.
TEST_F(HuntExperienceTest, ShotsPerKillFollowTheLevelsValues) {
    Start();
    const int damage = Rifle().damage;
    std::map<game::Animal, int> bodyShots;
    for (const Ref<Transform>& t :
         Object("SpawnPoints").GetComponent<game::SpawnPoints>()->animalList) {
        const game::Enemy2& e = *t->gameObject().GetComponent<game::Enemy2>();
        bodyShots[e.animal] = (e.hp + damage - 1) / damage;
        EXPECT_LE(e.hp, 3 * damage * 2) << "no kind needs more than two head shots";
    }
    EXPECT_LE(bodyShots[game::Animal::stag], 2);
    EXPECT_GE(bodyShots[game::Animal::bear], 3);
    EXPECT_LE(bodyShots[game::Animal::bear], 4);
    for (const auto& [kind, shots] : bodyShots) EXPECT_LE(shots, 4);
    const auto zoom = Rifle().zoomFov;
    ASSERT_FALSE(zoom.empty());
    EXPECT_LE(zoom.back(), 8.0f) << "the scope's last level brings 70 m close";
}

// A stag 70 m away, standing; the player aims at its body (never its head) and fires, and fires
// again at its running body if it still lives: it falls within two shots, each one shown.
TEST_F(HuntExperienceTest, AStagSeventyMetresAwayFallsToAtMostTwoAimedBodyShots) {
    Start();
    GetOut();
    Frames(30);
    game::Enemy2* stag = nullptr;
    for (const Ref<Transform>& t :
         Object("SpawnPoints").GetComponent<game::SpawnPoints>()->animalList) {
        auto* e = t->gameObject().GetComponent<game::Enemy2>();
        if (e->animal == game::Animal::stag) stag = e;
    }
    ASSERT_NE(stag, nullptr);
    const Terrain& terrain = *Object("Terrain").GetComponent<Terrain>();
    const Vec3 eye = Camera().position();
    const QueryIgnore me{nullptr, Controller().playerFirstPerson->GetComponent<Rigidbody>()};

    // A spot 70 m off that the player can see, tried around the compass.
    bool placed = false;
    for (int i = 0; i < 24 && !placed; ++i) {
        const float a = glm::radians(15.0f * static_cast<float>(i));
        Vec3 spot = Controller().playerFirstPerson->transform().position() +
                    Vec3(std::sin(a), 0, std::cos(a)) * 70.0f;
        if (spot.x < 20 || spot.z < 20 || spot.x > 480 || spot.z > 480) continue;
        spot.y = terrain.SampleHeight(spot) + 0.1f;
        stag->transform().SetPosition(spot);
        SetField(*stag, "currentAnimation", stag->idle1AnimName);
        stag->timethink = 1000;
        SetField(*stag, "panic", false);
        Frames(20);
        SetField(*stag, "currentAnimation", stag->idle1AnimName);
        Frames(2);
        const Vec3 centre = stag->body->bounds().center;
        const auto hit =
            Physics::Raycast(eye, centre - eye, 90, kAllLayers, QueryTriggers::Ignore, me);
        placed = hit && &hit->collider->gameObject() == &stag->gameObject() &&
                 hit->collider->GetComponent<game::Hit_Body>() != nullptr && Flat(centre, eye) > 69;
    }
    ASSERT_TRUE(placed) << "no spot 70 m away in sight of the player";

    Input().QueueButton("Fire2", true);  // the scope
    Frames(1);
    Input().QueueButton("Fire2", false);
    Frames(2);
    ASSERT_TRUE(Rifle().zooming());

    game::HitFeedback& feedback = *Object("HUD").GetComponent<game::HitFeedback>();
    int shots = 0;
    for (; shots < 2 && stag->hp > 0; ++shots) {
        // The body's middle, the first frame's lead for a running animal.
        for (int settle = 0; settle < 3; ++settle) Aim(stag->body->bounds().center);
        while (!Rifle().CanFire()) {
            Aim(stag->body->bounds().center);
        }
        const int before = stag->hp;
        const int hitsBefore = feedback.hits;
        Fire();
        EXPECT_LT(stag->hp, before) << "shot " << shots + 1 << " missed";
        EXPECT_EQ(feedback.hits, hitsBefore + 1);
        const GameObject* puff = runtime_->engine().FindByPath("HitPuff");
        ASSERT_NE(puff, nullptr) << "a puff where the bullet struck";
        EXPECT_LT(glm::distance(puff->transform().position(), stag->body->bounds().center), 3.0f);
        EXPECT_TRUE(feedback.lastHit == 1 || feedback.lastHit == 3) << "a body hit";
    }
    EXPECT_LE(stag->hp, 0) << "still standing after " << shots << " body shots";
    EXPECT_LE(shots, 2);
    EXPECT_EQ(feedback.lastHit, 3);
    EXPECT_TRUE(feedback.markerShown());
    EXPECT_NE(Object("HUD/HuntMessage").GetComponent<Text>()->text.find("Stag down"),
              std::string::npos);
    EXPECT_NE(
        Object("HUD/HuntMessage").GetComponent<Text>()->text.find(std::to_string(stag->moneyAward)),
        std::string::npos);
    EXPECT_EQ(Controller().kills, 1);
    Frames(60);
    EXPECT_FALSE(feedback.markerShown()) << "the marker is a moment";
    EXPECT_EQ(runtime_->engine().FindByPath("HitPuff"), nullptr) << "and so is the puff";
    EXPECT_EQ(log->Count(LogLevel::Error), 0);
}

TEST_F(HuntExperienceTest, PlayersAreToldWhenPredatorsStartToAttack) {
    Start();
    Settings::SetFloat("PlayTime", 10);
    Start(true);
    game::HitFeedback& feedback = *Object("HUD").GetComponent<game::HitFeedback>();
    Frames(5);
    EXPECT_FALSE(feedback.predatorsWarned);
    Controller().kills = 4;
    Frames(2);
    EXPECT_TRUE(feedback.predatorsWarned);
    EXPECT_EQ(Object("HUD/HuntMessage").GetComponent<Text>()->text, feedback.predatorMessage);
}

// The level's own loudness: a rifle shot with the car's engine running beside the player and
// the music playing keeps 3 dB of headroom before any limiter (the shot alone used to peak at
// −0.7 dBFS).
TEST_F(HuntExperienceTest, AShotOverTheEngineAndTheMusicLeavesHeadroom) {
    Start();
    GetOut();
    AudioSystem& audio = *runtime_->engine().GetSystem<AudioSystem>();
    AudioSource& engineSound = *Controller().playerCar->GetComponent<AudioSource>();
    engineSound.Play();  // as if still idling
    Controller().playerCar->transform().SetPosition(
        Controller().playerFirstPerson->transform().position() + Vec3(2, 0, 0));
    for (AudioSource* m : Object("Music").GetComponents<AudioSource>()) {
        m->clip = m->clip ? m->clip : runtime_->engine().assets().Find<AudioClip>("music_1");
        m->Play();
    }
    Frames(2);
    Fire();
    std::vector<float> block(2 * 1024);
    float peak = 0;
    for (int b = 0; b < 24; ++b) {
        audio.Mix(block, 48000, 2);
        for (const float v : block) peak = std::max(peak, std::fabs(v));
        audio.Advance(1024.0 / 48000);
    }
    RecordProperty("peak_dBFS", std::to_string(20 * std::log10(std::max(peak, 1e-6f))));
    EXPECT_GT(peak, 0.05f) << "something sounds";
    EXPECT_LT(peak, 0.708f) << "less than 3 dB of headroom";
}

// ---------------------------------------------------------------------------------------------
// Getting out of the car

// Every car of the garage: the walker gets out beside it, its capsule and its eye clear of the
// car's solid body; after a while on its parking brake the car has not moved.
TEST_F(HuntExperienceTest, TheWalkerGetsOutClearOfEveryCarsBody) {
    for (int car = 0; car < 4; ++car) {
        SCOPED_TRACE("car " + std::to_string(car));
        Start(false, car);
        Frames(60);
        GetOut();
        Frames(2);
        const GameObject& player = *Controller().playerFirstPerson;
        const GameObject& body = *Controller().playerCar;
        const auto* capsule = player.GetComponent<CapsuleCollider>();
        ASSERT_NE(capsule, nullptr);
        const Vec3 feet = player.transform().position();
        auto touchesCar = [&](Vec3 at, float radius) {
            for (Collider* c :
                 Physics::OverlapSphere(at, radius, kAllLayers, QueryTriggers::Ignore)) {
                for (const Transform* t = &c->transform(); t != nullptr; t = t->parent()) {
                    if (&t->gameObject() == &body) return true;
                }
            }
            return false;
        };
        for (float up = capsule->radius(); up <= capsule->height() - capsule->radius(); up += 0.2f)
            EXPECT_FALSE(touchesCar(feet + Vec3(0, up, 0), capsule->radius())) << "at " << up;
        EXPECT_FALSE(touchesCar(Camera().position(), 0.2f)) << "the eye is inside the car";
        EXPECT_TRUE(Object("HUD/FpsControls/EnterCarBtn").activeInHierarchy()) << "at the door";
        const Vec3 ahead = body.transform().forward();
        EXPECT_NEAR(math::DeltaAngle(Motor().yaw(), glm::degrees(std::atan2(ahead.x, ahead.z))),
                    0.0f, 1.0f)
            << "looks where the car was heading";
        EXPECT_NEAR(Motor().pitch(), 0.0f, 1.0f);
    }
}

// The steepest slope the level starts anything on (the car park and the spawn points the
// player drives to): a car left there, nose down the hill, stays put for 10 s.
TEST_F(HuntExperienceTest, AParkedCarStaysStillOnTheLevelsSteepestStartSlope) {
    Start();
    const Terrain& terrain = *Object("Terrain").GetComponent<Terrain>();
    Vec3 steepest{0.0f};
    float slope = -1;
    std::vector<Vec3> starts = {Object("CarSpawnPoint").transform().position()};
    for (const Ref<Transform>& s :
         Object("SpawnPoints").GetComponent<game::SpawnPoints>()->spawnPoints)
        starts.push_back(s->position());
    for (const Vec3& p : starts) {
        const float s = std::acos(std::clamp(terrain.SampleNormal(p).y, -1.0f, 1.0f));
        if (s > slope) {
            slope = s;
            steepest = p;
        }
    }
    ASSERT_GT(glm::degrees(slope), 5.0f) << "a slope worth the name";
    const Vec3 n = terrain.SampleNormal(steepest);
    const Vec3 downhill = glm::normalize(Vec3(n.x, 0, n.z));
    kits::CarController& car = *Controller().playerCarController;
    const Vec3 start(steepest.x, terrain.SampleHeight(steepest) + 1.0f, steepest.z);
    car.transform().SetPositionAndRotation(start, math::LookRotation(downhill));
    car.GetComponent<Rigidbody>()->SetVelocity(Vec3(0.0f));
    Frames(120);  // settles on its wheels, driver aboard
    GetOut();
    Frames(30);
    const Vec3 parked = car.transform().position();
    Frames(600);
    EXPECT_LT(glm::length(car.transform().position() - parked), 0.1f)
        << "rolled on a " << glm::degrees(slope) << "° slope";
}

// ---------------------------------------------------------------------------------------------
// Touch controls only for touch

TEST_F(HuntExperienceTest, TouchControlsHideAfterAKeyAndComeBackAtTheFirstTouch) {
    Start();
    const auto& pedals = *Object("HUD").GetComponent<game::TouchControls>();
    ASSERT_TRUE(pedals.shown);
    EXPECT_TRUE(Object("HUD/CarControls/Gas").activeSelf());
    Press(Key::W);
    EXPECT_FALSE(pedals.shown);
    EXPECT_FALSE(Object("HUD/CarControls/Gas").activeSelf());
    EXPECT_TRUE(Object("HUD/CarControls/ExitCarBtn").activeInHierarchy()) << "the mouse needs it";

    GetOut();  // a key: the on-foot zones stay hidden
    auto drawn = [&](std::string_view label) {
        const GuiDrawList& gui = runtime_->engine().GetSystem<UiSystem>()->guiDrawList();
        for (const GuiCommand& c : gui.commands())
            if (gui.TextOf(c) == label) return true;
        return false;
    };
    EXPECT_FALSE(drawn("FIRE"));
    EXPECT_FALSE(drawn("MOVE"));
    EXPECT_TRUE(drawn("")) << "the crosshair stays";

    Input().QueueTouch(0, TouchPhase::Began, Vec2(600, 500));
    Frames(2);
    Input().QueueTouch(0, TouchPhase::Ended, Vec2(600, 500));
    Frames(2);
    EXPECT_TRUE(drawn("FIRE"));
    EXPECT_TRUE(drawn("MOVE"));
    EXPECT_TRUE(drawn("ZOOM"));
    Press(Key::E);  // back in the car, and a key again
    EXPECT_FALSE(Object("HUD/CarControls/Gas").activeSelf());
    Input().QueueTouch(0, TouchPhase::Began, Vec2(600, 500));
    Frames(2);
    EXPECT_TRUE(Object("HUD/CarControls/Gas").activeSelf());
}

// ---------------------------------------------------------------------------------------------
// Pause

TEST_F(HuntExperienceTest, EscapePausesWithThePauseMusicAndEscapeResumes) {
    Start();
    GetOut();
    game::PausePanel& pause = *Object("HUD").GetComponent<game::PausePanel>();
    const AudioSource& pauseMusic = *Object("Music").GetComponents<AudioSource>()[1];
    Press(Key::Escape);
    EXPECT_TRUE(pause.paused);
    EXPECT_TRUE(Object("HUD/PausePanel").activeSelf());
    EXPECT_FLOAT_EQ(Time::TimeScale(), game::PausePanel::kPausedTimeScale);
    EXPECT_TRUE(pauseMusic.isPlaying());
    EXPECT_FALSE(
        Controller().playerFirstPerson->GetComponent<game::FPSInputController>()->enabled())
        << "clicks on the panel do not shoot";
    const Vec3 stag = Object("Animals/Stag1").transform().position();
    Frames(120);
    EXPECT_LT(glm::length(Object("Animals/Stag1").transform().position() - stag), 1e-3f)
        << "time stands";

    Object("HUD/PausePanel/OptionsBtn").GetComponent<Button>()->Click();
    Frames(1);
    EXPECT_TRUE(Object("HUD").GetComponent<game::OptionsPanel>()->shown);
    EXPECT_FALSE(Object("HUD/PausePanel").activeSelf()) << "the options take its place";
    Press(Key::Escape);  // closes the options first
    EXPECT_FALSE(Object("HUD").GetComponent<game::OptionsPanel>()->shown);
    EXPECT_TRUE(Object("HUD/PausePanel").activeSelf());
    EXPECT_TRUE(pause.paused);
    Press(Key::Escape);
    EXPECT_FALSE(pause.paused);
    EXPECT_FALSE(Object("HUD/PausePanel").activeSelf());
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_FALSE(pauseMusic.isPlaying());
    EXPECT_TRUE(
        Controller().playerFirstPerson->GetComponent<game::FPSInputController>()->enabled());

    // The pause button does the same for a mouse.
    Object("HUD/PauseBtn").GetComponent<Button>()->Click();
    Frames(1);
    EXPECT_TRUE(pause.paused);
    Object("HUD/PausePanel/ResumeBtn").GetComponent<Button>()->Click();
    Frames(1);
    EXPECT_FALSE(pause.paused);
}

TEST_F(HuntExperienceTest, NoPauseOverTheGameOverScreen) {
    Start();
    GetOut();
    Controller().PlayerDamaged();
    Frames(200);
    ASSERT_EQ(Time::TimeScale(), 0.0f);
    Press(Key::Escape);
    EXPECT_FALSE(Object("HUD").GetComponent<game::PausePanel>()->paused);
    EXPECT_EQ(Time::TimeScale(), 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Options

TEST_F(HuntExperienceTest, OptionsAreStoredAppliedAndKeptForTheNextRun) {
    Start();
    game::OptionsPanel& options = *Object("HUD").GetComponent<game::OptionsPanel>();
    options.SetMusicVolume(0.3f);
    options.SetEffectsVolume(0.8f);
    options.SetMouseSensitivity(2.0f);
    options.SetInvertY(true);
    options.BindKey(5, Key::G);  // get out of the car
    EXPECT_FLOAT_EQ(Settings::GetFloat(game::GameOptions::kMusicVolume, 0), 0.3f);
    EXPECT_EQ(Settings::GetString("optKeyGetOut", ""), "G");
    EXPECT_EQ(Settings::GetInt(game::GameOptions::kInvertY, 0), 1);

    // Applied at once: the music's loudness, the mouse axes, G gets out of the car and Q no more.
    auto check = [&] {
        const AudioSystem& audio = *runtime_->engine().GetSystem<AudioSystem>();
        EXPECT_FLOAT_EQ(audio.musicVolume(), 0.3f);
        EXPECT_FLOAT_EQ(audio.effectsVolume(), 0.8f);
        const AudioSource& music = *Object("Music").GetComponent<AudioSource>();
        EXPECT_NEAR(audio.GainOf(music), music.volume * 0.3f, 1e-6);
        Input().QueueMouseMove(Vec2(100, 100));
        Frames(1);
        Input().QueueMouseMove(Vec2(110, 120));
        Frames(1);
        EXPECT_NEAR(Input().GetAxis("Mouse X"), 10 * 0.1f * 2, 1e-4);
        EXPECT_NEAR(Input().GetAxis("Mouse Y"), -20 * 0.1f * 2, 1e-4) << "inverted";
        Press(Key::Q);
        EXPECT_TRUE(Controller().playerInCar) << "Q is not the get-out key any more";
        Press(Key::G);
        EXPECT_FALSE(Controller().playerInCar);
    };
    check();

    // A new run with the same stored settings starts with them.
    Start(true);
    check();
    EXPECT_FLOAT_EQ(Object("HUD").GetComponent<game::OptionsPanel>()->options().mouseSensitivity,
                    2.0f);
}

TEST_F(HuntExperienceTest, KeysAreReboundByPressingThemAndBadStoredOptionsAreIgnored) {
    Start();
    game::OptionsPanel& options = *Object("HUD").GetComponent<game::OptionsPanel>();
    options.Show();
    options.capturing = 6;  // get in, as its button does
    Press(Key::T);
    EXPECT_EQ(options.capturing, -1);
    EXPECT_EQ(options.options().keys[6], Key::T);
    options.capturing = 6;
    Press(Key::Escape);  // keeps T
    EXPECT_EQ(options.options().keys[6], Key::T);
    options.BindKey(6, Key::Q);  // the get-out key: the two swap
    EXPECT_EQ(options.options().keys[5], Key::T);
    EXPECT_EQ(options.options().keys[6], Key::Q);

    // The gamepad: X made to get out (Y, which did, takes what X did: get in); stored and applied.
    options.BindPad(5, PadButton::X);
    EXPECT_EQ(options.options().PadFor(5), PadButton::X);
    EXPECT_EQ(options.options().PadFor(6), PadButton::Y);
    EXPECT_EQ(Settings::GetString("optPadX", ""), "Q");
    EXPECT_EQ(Input().PadBinding(PadButton::X), Key::Q);
    options.capturingPad = 7;  // zoom in, as its button does: the next pad button
    Input().QueuePadButton(PadButton::Back, true);
    Input().QueuePadButton(PadButton::Back, false);
    Frames(3);
    EXPECT_EQ(options.capturingPad, -1);
    EXPECT_EQ(options.options().PadFor(7), PadButton::Back);

    Settings::SetFloat(game::GameOptions::kMusicVolume, 7.0f);
    Settings::SetString("optKeyJump", "NoSuchKey");
    const game::GameOptions loaded = game::GameOptions::Load();
    EXPECT_FLOAT_EQ(loaded.musicVolume, 0.7f);
    EXPECT_EQ(loaded.keys[4], Key::Space);
}

// ---------------------------------------------------------------------------------------------
// First-run hints

TEST_F(HuntExperienceTest, EachHintShowsOnceAndIsRemembered) {
    Start();
    const game::FirstRunHints& hints = *Object("HUD").GetComponent<game::FirstRunHints>();
    const Text& line = *Object("HUD/Hint").GetComponent<Text>();
    EXPECT_EQ(hints.current, "hintDrive");
    EXPECT_NE(line.text.find("Drive"), std::string::npos);
    EXPECT_EQ(Settings::GetInt("hintDrive", 0), 1);
    GetOut();  // the drive hint goes with the car, the aim hint comes
    Frames(2);
    EXPECT_EQ(hints.current, "hintAim");
    EXPECT_NE(line.text.find("Aim"), std::string::npos);
    Frames(static_cast<int>(hints.seconds / kDt) + 5);
    EXPECT_TRUE(hints.current.empty());
    EXPECT_TRUE(line.text.empty());
    EXPECT_EQ(hints.shownCount, 2);

    // The next run: what was shown is not shown again.
    Start(true);
    const game::FirstRunHints& again = *Object("HUD").GetComponent<game::FirstRunHints>();
    GetOut();
    Frames(30);
    EXPECT_NE(again.current, "hintDrive");
    EXPECT_NE(again.current, "hintAim");
    EXPECT_EQ(again.shownCount, 0);
    Controller().kills = 1;
    Frames(2);
    EXPECT_EQ(again.current, "hintCollect");
}

// ---------------------------------------------------------------------------------------------
// The HUD's layout

struct Screen {
    int width, height;
};

class HudLayoutTest : public HuntExperienceTest, public ::testing::WithParamInterface<Screen> {};

// On foot with the scope, by keys and by touch, and in the car by touch: no widget covers
// another and every one is on the screen.
TEST_P(HudLayoutTest, NoWidgetOverlapsAnother) {
    const Screen s = GetParam();
    Start();
    SetScreen(s.width, s.height);
    auto check = [&](const std::string& what) {
        SCOPED_TRACE(what);
        Object("HUD").GetComponent<game::HitFeedback>()->ShowMessage(
            "Stag down! Walk into it to collect +10000");
        Object("HUD/Hint").GetComponent<Text>()->text =
            game::FirstRunHints::TextOf(game::FirstRunHints::kAim, false);
        Frames(1);
        const auto elements = hud_rects::Collect(runtime_->engine());
        EXPECT_GE(elements.size(), 8u);
        for (const std::string& pair : hud_rects::Overlaps(elements))
            ADD_FAILURE() << "overlap: " << pair;
        for (const std::string& name : hud_rects::OffScreen(elements, Vec2(s.width, s.height)))
            ADD_FAILURE() << "off the screen: " << name;
    };
    Input().QueueTouch(0, TouchPhase::Began, Vec2(5, static_cast<float>(s.height) - 5));
    Frames(1);
    Input().QueueTouch(0, TouchPhase::Ended, Vec2(5, static_cast<float>(s.height) - 5));
    Frames(2);
    check("in the car, by touch");
    GetOut();
    Frames(5);
    ASSERT_TRUE(Object("HUD/FpsControls/EnterCarBtn").activeInHierarchy());
    Input().QueueButton("Fire2", true);
    Frames(1);
    Input().QueueButton("Fire2", false);
    Frames(2);
    ASSERT_TRUE(Rifle().zooming());
    check("on foot with the scope, by keys");
    Input().QueueTouch(0, TouchPhase::Began, Vec2(5, static_cast<float>(s.height) - 5));
    Frames(1);
    Input().QueueTouch(0, TouchPhase::Ended, Vec2(5, static_cast<float>(s.height) - 5));
    Frames(2);
    ASSERT_TRUE(Rifle().zooming());
    check("on foot with the scope, by touch");
}

INSTANTIATE_TEST_SUITE_P(Screens, HudLayoutTest,
                         ::testing::Values(Screen{800, 600}, Screen{1280, 720}, Screen{1920, 1080},
                                           Screen{600, 800}, Screen{1080, 1920}),
                         [](const ::testing::TestParamInfo<Screen>& p) {
                             return std::to_string(p.param.width) + "x" +
                                    std::to_string(p.param.height);
                         });

}  // namespace
