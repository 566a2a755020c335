// A scripted headless hunt: out of the car, a stag brought to stand 70 m away, the scope, and
// aimed body shots — at most two — from a script made while the level runs, then the same script
// played by the headless runner: the stag lies dead in its dump too.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/command_line.hpp"
#include "app/headless.hpp"
#include "app/runtime.hpp"
#include "app/script.hpp"
#include "app/script_runner.hpp"
#include "engine/core/log.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/terrain.hpp"
#include "engine/settings/settings_store.hpp"
#include "hunt/enemy2.hpp"
#include "hunt/game_controller2.hpp"
#include "kits/weapons/fps_motor.hpp"
#include "kits/weapons/gun.hpp"
#include "kits/weapons/gun_handler.hpp"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Plays the hunt level live and builds its input script from what it measures there. Each stage
// reads positions from the running level, appends steps to text_ for frames still to come, calls
// Script() to hand the grown text to a new runner, and lets RunTo() play it. That order matters,
// because a step whose frame has already run is dropped from the live run but stays in text_. At
// the end the whole text goes to the headless runner with the same scene, seed and frame numbers,
// and its dump is checked for the same outcome.
constexpr float kDt = 1.0f / 60.0f;

// Holds one live runtime with its script and frame counter. SetUp uses a fatal assertion, so if
// the level fails to load, gtest skips the test body and no test touches a half-built runtime.
class ScriptedStagTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::RuntimeOptions options;
        // The same seed goes to the headless run at the end. The aim angles in the script are
        // measured in this run, so they only fit a run that unfolds identically.
        options.seed = 7;
        options.settingsPath = SettingsStore::kInMemory;
        runtime_ = std::make_unique<app::Runtime>(options);
        ASSERT_TRUE(runtime_->scenes().LoadSceneNow("hunt"));
    }
    /// The script so far drives the frames to come; steps due before now have run.
    void Script() {
        app::ScriptParse parsed = app::ParseScript(text_, "stag");
        ASSERT_EQ(parsed.error, "");
        // The text is parsed from its first line each time, so steps already played must go. With
        // frame_ at 60, "frame 30 key press Q" is erased and a "frame 61" step stays.
        std::erase_if(parsed.script.steps, [&](const app::ScriptStep& s) {
            return s.when == app::When::Frame && s.at <= static_cast<double>(frame_);
        });
        runner_.emplace(std::move(parsed.script));
    }
    void RunTo(long long frame) {
        while (frame_ < frame) {
            ++frame_;
            // Script steps go in before the engine's frame, so a step for frame 61 takes part in
            // frame 61 itself.
            if (runner_) runner_->BeforeFrame(frame_);
            runtime_->engine().Frame(kDt);
        }
    }
    /// Look input that turns the view from where it is onto `point`.
    std::string LookAt(Vec3 point) {
        const auto& motor = *game::GameController2::Instance()
                                 ->playerFirstPerson->GetComponent<kits::FirstPersonMotor>();
        const Vec3 eye = game::GameController2::Instance()
                             ->playerFirstPerson->transform()
                             .GetChild(0)
                             .position();
        // The result is a turn relative to the motor's present yaw and pitch, so it holds only for
        // the moment it is computed; callers put it into the very next frame.
        const Vec3 d = point - eye;
        const float yaw = math::DeltaAngle(motor.yaw(), glm::degrees(std::atan2(d.x, d.z)));
        // Pitch grows downwards, hence the minus sign. For a point 70 m ahead and 7 m below the
        // eye, atan2(-7, 70) is about -5.7 degrees, so the wanted pitch is +5.7, less what the
        // motor already has.
        const float pitch =
            -glm::degrees(std::atan2(d.y, glm::length(Vec2(d.x, d.z)))) - motor.pitch();
        return fmt::format("[{0}, {1}]", yaw, pitch);
    }

    // Declared before the runtime, so it is destroyed after it and outlives whatever the runtime
    // logs.
    ScopedLogCapture log;
    std::unique_ptr<app::Runtime> runtime_;
    std::optional<app::ScriptRunner> runner_;
    // The whole script since frame 1, never trimmed, because the headless run needs the early
    // steps too.
    std::string text_;
    // Number of the last frame run; 0 before the first.
    long long frame_ = 0;
};

}  // namespace

TEST_F(ScriptedStagTest, AimedBodyShotsBagAStagSeventyMetresAwayInTwoAtMost) {
    text_ = "frame 30 key press Q\n";
    Script();
    RunTo(60);
    game::GameController2& controller = *game::GameController2::Instance();
    ASSERT_FALSE(controller.playerInCar);
    const Transform& player = controller.playerFirstPerson->transform();
    const Vec3 eye = player.GetChild(0).position();
    const Terrain& terrain = *runtime_->engine().FindByPath("Terrain")->GetComponent<Terrain>();
    game::Enemy2& stag =
        *runtime_->engine().FindByPath("Animals/Stag1")->GetComponent<game::Enemy2>();
    // Height of the body collider's middle above the stag's origin, used to test the line of sight
    // to where the body will be rather than to the ground.
    const float bodyHeight = stag.body->bounds().center.y - stag.transform().position().y;
    // The sight ray starts at the player's own eye, so the player's body must not count as a hit.
    const QueryIgnore me{nullptr, controller.playerFirstPerson->GetComponent<Rigidbody>()};

    // A spot 70 m away in plain sight of the player's eye.
    std::optional<Vec3> spot;
    // Tries a full circle in 24 steps of 15 degrees, beginning along +z; i = 6 gives 90 degrees,
    // which is +x. The first spot that passes wins, which keeps the choice repeatable.
    for (int i = 0; i < 24 && !spot; ++i) {
        const float a = glm::radians(15.0f * static_cast<float>(i));
        Vec3 p = player.position() + Vec3(std::sin(a), 0, std::cos(a)) * 70.0f;
        // Keeps the spot at least 20 m inside a 500 m square level.
        if (p.x < 20 || p.z < 20 || p.x > 480 || p.z > 480) continue;
        p.y = terrain.SampleHeight(p) + bodyHeight;
        const auto hit = Physics::Raycast(eye, p - eye, 75, kAllLayers, QueryTriggers::Ignore, me);
        // A hit beyond 69 m lies at or behind the spot and hides nothing; a tree at 40 m rules the
        // direction out.
        if (!hit || glm::distance(hit->point, eye) > 69.0f) spot = p;
    }
    ASSERT_TRUE(spot.has_value()) << "nowhere in sight 70 m away";
    // At 100000 m/s one frame of 1/60 s covers about 1667 m, more than the level's diagonal, so
    // the walk reaches any spot at once. Frame 63 then puts back an idle animation and a slow
    // walk, so that the stag stands there.
    text_ += fmt::format(
        "frame 61 set Animals/Stag1 Enemy2.panic true\n"
        "frame 61 set Animals/Stag1 Enemy2.timethink 10000\n"
        "frame 61 set Animals/Stag1 Enemy2.walkSpeed 100000\n"
        "frame 61 set Animals/Stag1 Enemy2.currentAnimation \"walk\"\n"
        "frame 61 set Animals/Stag1 Enemy2.targetPosition [{0}, 0, {1}]\n"
        "frame 63 set Animals/Stag1 Enemy2.currentAnimation \"idle1\"\n"
        "frame 63 set Animals/Stag1 Enemy2.walkSpeed 2\n"
        "frame 90 button Fire2 press\n",
        spot->x, spot->z);
    Script();
    RunTo(120);
    ASSERT_LT(glm::length(Vec2(stag.transform().position().x - spot->x,
                               stag.transform().position().z - spot->z)),
              0.5f);
    // The 70 m were laid out on the flat from the player's origin, while this distance runs from
    // the eye and includes height: a 10 m difference makes it about 70.7.
    ASSERT_NEAR(glm::distance(stag.body->bounds().center, eye), 70.0f, 1.5f);
    const kits::Gun& rifle =
        *controller.playerFirstPerson->GetComponent<kits::GunHandler>()->currentGun();
    ASSERT_TRUE(rifle.zooming());

    // Up to two shots, each aimed at the body's middle as it is (led by a frame when running).
    int shots = 0;
    Vec3 last = stag.body->bounds().center;
    // The first shot falls on the frame right after the 120 already run. last was taken at frame
    // 120 too, so the first aim has no lead.
    long long at = 121;
    while (shots < 2 && stag.hp > 0) {
        RunTo(at - 1);
        const Vec3 now = stag.body->bounds().center;
        // Adds one frame's movement to the present position, which is where the body should be
        // when the shot's frame runs.
        const Vec3 aim = now + (now - last);
        text_ += fmt::format(
            "frame {0} call PlayerFPS FirstPersonMotor.SetLookInput {1}\nframe {0} button Fire1 "
            "press\n",
            at, LookAt(aim));
        Script();
        const int before = stag.hp;
        // Leaves the shot's own frame and two more for the hit to show in hp.
        RunTo(at + 2);
        ++shots;
        EXPECT_LT(stag.hp, before) << "shot " << shots << " missed";
        at += 62;  // the rifle's fire rate, a second
        last = stag.body->bounds().center;
        // Stops two frames before the next shot. The loop then runs one more frame, so now - last
        // spans exactly one: for a shot at 183, last is from 181 and now from 182.
        RunTo(at - 2);
        last = stag.body->bounds().center;
    }
    EXPECT_LE(stag.hp, 0) << "standing after " << shots << " shots";
    EXPECT_EQ(controller.kills, 1);
    const long long end = frame_ + 10;
    text_ += fmt::format("frame {0} quit\n", end);
    EXPECT_EQ(log->Count(LogLevel::Error), 0);

    // The headless runner, from the script file: the same hunt.
    const fs::path dir = fs::temp_directory_path() / ("hunt4x4-stag-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // runner opens it.
    std::ofstream(dir / "stag.txt") << text_;
    // The stag, controller and rifle references die with this runtime, so the checks on them stand
    // above and those below read only the dump.
    runtime_.reset();
    app::RunOptions o;
    o.headless = true;
    o.scene = "hunt";
    o.seed = 7;
    o.settingsPath = SettingsStore::kInMemory;
    o.scriptPath = (dir / "stag.txt").string();
    o.dumpPath = (dir / "dump.json").string();
    EXPECT_EQ(app::RunHeadless(o), 0);
    std::ifstream in(o.dumpPath);
    const auto dump = nlohmann::json::parse(in);
    fs::remove_all(dir);
    // Without this flag a dump lacking the stag would pass, since the hp check inside the loop
    // would not run.
    bool seen = false;
    for (const auto& object : dump["objects"]) {
        for (const auto& c : object["components"]) {
            if (object["path"] == "Animals/Stag1" && c["type"] == "Enemy2") {
                seen = true;
                EXPECT_LE(c["fields"]["hp"].get<int>(), 0) << "alive in the runner";
            }
            if (c["type"] == "GameController2") {
                EXPECT_EQ(c["fields"]["kills"], 1);
            }
        }
    }
    EXPECT_TRUE(seen);
}
