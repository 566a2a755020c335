// The mission levels as shipped: the lap course of "forestRace_v4" driven through its cubes,
// its animals shot, collected and revived, a predator's strike, the rollover watch and the
// prize packs across a restart; the race of "race" with its countdown, its ordered gates, the
// finish and the time-out, the countdown and the back key played by the headless runner.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/headless.hpp"
#include "app/runtime.hpp"
#include "economy/player_money.hpp"
#include "engine/core/log.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/terrain.hpp"
#include "engine/render/camera.hpp"
#include "engine/settings/settings_module.hpp"
#include "engine/settings/settings_store.hpp"
#include "engine/ui/widgets.hpp"
#include "hunt/enemy2.hpp"
#include "kits/weapons/gun_handler.hpp"
#include "mission/car_watch.hpp"
#include "mission/checkpoint_course.hpp"
#include "mission/checkpoint_voice.hpp"
#include "mission/game_controller.hpp"
#include "mission/mission_hud.hpp"
#include "mission/race_clock.hpp"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Simulated time that passes in each frame. Seconds multiplies by 60 to turn a duration into
// frames, so this step and that factor must change together.
constexpr float kDt = 1.0f / 60.0f;

// Shared ground for the tests. The first Open creates the Runtime, and the helpers reach the scene
// through it, so they need an earlier Open. The settings live in a file, which is removed before
// and after each test so that no money or found pack carries over.
class MissionSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's settings.
        // Tests in one process share the path.
        settings_ =
            fs::temp_directory_path() / ("hunt4x4-mission-" + std::to_string(::getpid()) + ".db");
        RemoveStore();  // one left by an earlier process with the same id
    }
    // An error logged at any time during the test fails it, even where the body never looks at the
    // log. The runtime goes before the store files, so nothing in it still uses them when they are
    // deleted.
    void TearDown() override {
        for (const LogLine& line : log->Lines())
            EXPECT_NE(line.level, LogLevel::Error) << line.text;
        runtime_.reset();
        RemoveStore();
    }
    void RemoveStore() const {
        // SQLite may leave write-ahead and shared-memory files beside the database. Removing a
        // file that does not exist is not an error here.
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(settings_.string() + suffix);
    }
    void Open(const std::string& scene) {
        // A second Open within a test keeps the same runtime and loads the new scene into it.
        if (!runtime_) {
            app::RuntimeOptions options;
            options.seed = 7;
            options.settingsPath = settings_.string();
            runtime_ = std::make_unique<app::Runtime>(options);
        }
        ASSERT_TRUE(runtime_->scenes().LoadSceneNow(scene));
        Frames(1);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime_->engine().Frame(kDt);
    }
    // Rounds to the nearest frame, because a float product just under a whole number would lose a
    // frame if truncated. Seconds(4.8f) runs 288 frames. Frames keep running while the game is
    // paused.
    void Seconds(float s) { Frames(static_cast<int>(std::lround(s * 60))); }
    // Throws on a missing path, which gtest reports as a failure, so callers can use the reference
    // unchecked. A test that expects an object to be gone has to call FindByPath itself.
    GameObject& Object(const std::string& path) {
        GameObject* o = runtime_->engine().FindByPath(path);
        if (o == nullptr) throw std::runtime_error("no object at " + path);
        return *o;
    }
    game::GameController& Controller() { return *game::GameController::Instance(); }
    int Money() { return Controller().money->money; }
    /// Puts the car at `where` (on the ground), at rest, heading along +z.
    void Place(GameObject& car, Vec3 where) {
        // The height in `where` is ignored: the car goes 0.6 above the terrain at that x and z.
        const float ground = Object("Terrain").GetComponent<Terrain>()->SampleHeight(where);
        car.transform().SetPositionAndRotation(Vec3(where.x, ground + 0.6f, where.z),
                                               math::Identity());
        auto* body = car.GetComponent<Rigidbody>();
        // Without this the car would carry its speed and spin from the last spot into the next
        // one.
        body->SetVelocity(Vec3(0));
        body->SetAngularVelocity(Vec3(0));
    }
    /// Drives the car through a trigger by putting it there for a few physics steps.
    void DriveThrough(const std::string& path) {
        // The path must exist when this is called. Leaving for the origin afterwards makes the
        // next visit a fresh entry. The whole pass costs 6 frames, or 0.1 s, which counts towards
        // any delay measured after it.
        GameObject& car = *Controller().playerCar;
        Place(car, Object(path).transform().position());
        Frames(4);
        Place(car, Vec3(0, 0, 0));  // out of every course piece
        Frames(2);
    }

    // Declared before runtime_, so the capture begins before a runtime exists and outlives it.
    ScopedLogCapture log;
    fs::path settings_;
    std::unique_ptr<app::Runtime> runtime_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// forestRace_v4

TEST_F(MissionSceneTest, TheLapCoursePaysTheTableOverTwoLapsThenPauses) {
    Open("forestRace_v4");
    Seconds(1.2f);
    EXPECT_EQ(log->Count(LogLevel::Error), 0);
    const Transform& cubes = Object("Checkpoints").transform();
    const int n = cubes.childCount();
    ASSERT_GE(n, 5);
    // Two laps of 14 cubes use 28 prizes. The comparison at the end reads 2 * n entries, so the
    // table must hold at least that many.
    ASSERT_LE(n, 14);
    const std::vector<int> table =
        Object("Checkpoints").GetComponent<game::Checkpoints2>()->prizeMoney;
    std::vector<int> paid;
    for (int lap = 0; lap < 2; ++lap) {
        for (int i = n - 1; i >= 0; --i) {  // against the ring's order: the count decides
            // The difference isolates what this one cube paid. With 5 cubes, lap one fills paid[0]
            // to paid[4] and lap two paid[5] to paid[9], the first payment coming from the last
            // child.
            const int before = Money();
            DriveThrough("Checkpoints/" + cubes.GetChild(i).gameObject().name());
            paid.push_back(Money() - before);
        }
        if (lap == 0) {
            Seconds(2.6f);  // the cubes come back for the second lap
            for (int i = 0; i < n; ++i) EXPECT_TRUE(cubes.GetChild(i).gameObject().activeSelf());
        }
    }
    EXPECT_EQ(paid, std::vector<int>(table.begin(), table.begin() + 2 * n));
    EXPECT_FALSE(Controller().paused());
    // Brackets the delay before the pause. Counted from the last cube, 6 + 288 frames make 4.9 s
    // with no pause yet, and 18 more make 5.2 s, by which time it must have come.
    Seconds(4.8f);
    EXPECT_FALSE(Controller().paused());
    Seconds(0.3f);
    EXPECT_TRUE(Controller().paused());
    // Paused time is almost stopped, not zero. EXPECT_FLOAT_EQ compares relative to the value, so
    // a scale of 0 would fail here.
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1e-9f);
    EXPECT_TRUE(Object("HUD/PausePanel").activeSelf());
}

TEST_F(MissionSceneTest, AShotAnimalIsCollectedForItsAwardAndComesBack) {
    Open("forestRace_v4");
    Seconds(1.2f);
    game::GameController& c = Controller();
    c.EnterExitCar();
    Frames(2);
    GameObject& walker = *c.playerFirstPerson;
    game::Enemy2* stag = nullptr;
    // Every object tagged Enemy must carry an Enemy2, as the result is used unchecked. With
    // several stags the last one found is taken.
    for (GameObject* a : runtime_->engine().FindGameObjectsWithTag("Enemy")) {
        if (a->GetComponent<game::Enemy2>()->animal == game::Animal::stag)
            stag = a->GetComponent<game::Enemy2>();
    }
    ASSERT_NE(stag, nullptr);
    const Vec3 at = walker.transform().position() + walker.transform().forward() * 9.0f;
    const float ground = Object("Terrain").GetComponent<Terrain>()->SampleHeight(at);
    Camera& aim = *walker.GetComponentInChildren<Camera>();
    // The stag is put back 9 units ahead and stopped before each shot, since it can move in
    // between. The limit of 20 shots ends the loop if none of them bring it down.
    for (int shot = 0; shot < 20 && stag->hp > 0; ++shot) {
        stag->transform().SetPosition(Vec3(at.x, ground, at.z));
        stag->GetComponent<Rigidbody>()->SetVelocity(Vec3(0));
        Frames(1);
        aim.transform().LookAt(stag->transform().position() + Vec3(0, 1.2f, 0));
        walker.GetComponent<kits::GunHandler>()->Shoot();
        Seconds(0.6f);
    }
    ASSERT_LE(stag->hp, 0) << "the rifle brings it down";
    // Read after the kill, so the difference below holds only what collecting the animal pays.
    const int before = Money();
    walker.transform().SetPosition(stag->transform().position());
    Frames(6);
    EXPECT_EQ(Money() - before, stag->moneyAward);
    EXPECT_FALSE(stag->gameObject().activeSelf());
    // The same bracket as for the lap pause: still gone 4.9 s after the walker reaches it, back by
    // 5.2 s.
    Seconds(4.8f);
    EXPECT_FALSE(stag->gameObject().activeSelf());
    Seconds(0.3f);
    EXPECT_TRUE(stag->gameObject().activeSelf());
    EXPECT_GT(stag->hp, 0);
    EXPECT_EQ(log->Count(LogLevel::Error), 0);
}

TEST_F(MissionSceneTest, APredatorStrikingTheWalkerEndsTheLevel) {
    Open("forestRace_v4");
    Seconds(1.2f);
    game::GameController& c = Controller();
    c.EnterExitCar();
    Frames(2);
    game::Enemy2* predator = nullptr;
    for (GameObject* a : runtime_->engine().FindGameObjectsWithTag("Enemy")) {
        // A predator is recognised by having an attack animation; other animals leave the name
        // empty.
        if (!a->GetComponent<game::Enemy2>()->attackAnimName.empty())
            predator = a->GetComponent<game::Enemy2>();
    }
    ASSERT_NE(predator, nullptr) << "the level holds predators";
    predator->transform().SetPosition(c.playerFirstPerson->transform().position() +
                                      Vec3(1.0f, 0.3f, 0));
    Seconds(0.4f);
    EXPECT_TRUE(c.gameOver());
    // The flag is due within 0.4 s of the strike, while the panel and the stopped time have until
    // 2.5 s.
    Seconds(2.1f);
    EXPECT_TRUE(Object("HUD/GameOver").activeSelf());
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1e-9f);
}

TEST_F(MissionSceneTest, ARolledCarShowsTheResetButtonAndTheResetRightsIt) {
    Open("forestRace_v4");
    Seconds(0.5f);
    GameObject& car = *Controller().playerCar;
    const Vec3 where = car.transform().position() + Vec3(0, 0, 15);
    const float ground = Object("Terrain").GetComponent<Terrain>()->SampleHeight(where);
    // Half a turn about z lays the car on its roof, with its up vector pointing down.
    car.transform().SetPositionAndRotation(Vec3(where.x, ground + 1.45f, where.z),
                                           math::Euler(Vec3(0, 0, 180)));
    Seconds(2);
    EXPECT_TRUE(game::Perevorot::IsTriggered());
    EXPECT_TRUE(Object("HUD/Buttons/ResetCarBtn").activeSelf());
    EXPECT_FALSE(Object("HUD/Buttons/EnterExitBtn").activeSelf());
    Object("HUD/Buttons/ResetCarBtn").GetComponent<Button>()->Click();
    Seconds(2);
    // An up.y above 0.9 means the car leans less than about 26 degrees.
    EXPECT_GT(car.transform().up().y, 0.9f);
    EXPECT_FALSE(Object("HUD/Buttons/ResetCarBtn").activeSelf());
    EXPECT_TRUE(Object("HUD/Buttons/EnterExitBtn").activeSelf());
}

TEST_F(MissionSceneTest, AFoundPrizePackStaysFoundAfterARestart) {
    Open("forestRace_v4");
    Seconds(0.2f);
    const int before = Money();
    DriveThrough("Packs/Pack2");
    EXPECT_EQ(Money() - before, Object("PrizeMoney").GetComponent<game::PrizeMoney>()->prizeAmount);
    // One character per pack: finding Pack2 turns the second from 1 to 0 and leaves the others.
    EXPECT_EQ(Settings::GetString("moneyPack"), "1011");
    Object("HUD/PausePanel/RestartBtn").GetComponent<Button>()->Click();
    Frames(3);
    // The pack still exists after the restart but is switched off, so it is fetched through its
    // parent and its flag is read.
    EXPECT_FALSE(Object("Packs").transform().Find("Pack2")->gameObject().activeSelf());
    EXPECT_TRUE(Object("Packs/Pack1").activeSelf());
    EXPECT_EQ(Settings::GetString("moneyPack"), "1011");
}

TEST_F(MissionSceneTest, SingleCheckpointsAreAnnouncedWithTheirCount) {
    Open("forestRace_v4");
    Seconds(0.2f);
    auto& voice = *Object("Main Camera").GetComponent<game::soundPlayer>();
    const int all = voice.cpAmount;
    ASSERT_GE(all, 3);
    // CheckPoints, with a capital P, is a different group from the Checkpoints cubes of the lap
    // course. The count follows the passes, not the number in the name, so CheckPoint2 driven
    // first reads "1 of".
    DriveThrough("CheckPoints/CheckPoint2");
    EXPECT_EQ(voice.count->text, "1 of " + std::to_string(all));
    EXPECT_EQ(voice.LastCPname(), "CheckPoint2");
    EXPECT_EQ(runtime_->engine().FindByPath("CheckPoints/CheckPoint2"), nullptr);
}

// ---------------------------------------------------------------------------------------------
// race

TEST_F(MissionSceneTest, TheRaceCountsItsGatesInOrderAndEndsAtTheFinish) {
    Open("race");
    Seconds(3.8f);  // GO
    // The car is held kinematic during the countdown, so driving before GO would prove nothing.
    ASSERT_FALSE(Controller().playerCar->GetComponent<Rigidbody>()->isKinematic());
    auto& finish = *Object("Finish").GetComponent<game::FinishTrigger>();
    const int gates = finish.checkpoint.Count();
    ASSERT_GE(gates, 3);
    DriveThrough("RaceCourse/Checkpoint2");
    // Gate names start at 1 and the flags at 0, so index 1 is Checkpoint2. Its early pass is
    // ignored, and the loop below drives it again in turn.
    EXPECT_FALSE(std::vector<bool>(finish.checkpoint)[1]) << "out of order";
    DriveThrough("Finish");
    EXPECT_FALSE(Object("GUIController/LabelYouWin").activeSelf());
    for (int i = 1; i <= gates; ++i) DriveThrough("RaceCourse/Checkpoint" + std::to_string(i));
    EXPECT_TRUE(finish.AllCheckPointsChecked());
    EXPECT_EQ(Object("GUIController/MissionStatus").GetComponent<Text>()->text,
              "Checkpoints " + std::to_string(gates) + " of " + std::to_string(gates));
    DriveThrough("Finish");
    EXPECT_TRUE(Object("GUIController").GetComponent<game::RaceMission>()->complete);
    EXPECT_TRUE(Object("GUIController/LabelYouWin").activeSelf());
    auto& timer = *Object("GUIController/Timer").GetComponent<game::Timer>();
    EXPECT_TRUE(timer.isSaveTime);
    const std::string frozen = Object("GUIController/Timer").GetComponent<Text>()->text;
    Seconds(1);
    EXPECT_EQ(Object("GUIController/Timer").GetComponent<Text>()->text, frozen);
    EXPECT_EQ(log->Count(LogLevel::Error), 0);
}

TEST_F(MissionSceneTest, TheHeadlessRunnerPlaysTheCountdownTheBackKeyAndTheTimeOut) {
    const fs::path script =
        fs::temp_directory_path() / ("hunt4x4-race-" + std::to_string(::getpid()) + ".txt");
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the runner reads it. A race time of 3 still shows in full during the countdown. The
    // first Escape pauses after a delay, the second resumes, and the one pressed after the
    // time-out no longer pauses.
    std::ofstream(script) << R"(frame 1 set GUIController RaceMission.raceTime 3
at 0.2 expect GUIController/Countdown Text.text "4"
at 0.2 expect CarList/Car0 Rigidbody.isKinematic true
at 0.2 expect GUIController/Timer Text.text "Time: 3.00"
at 1.0 expect GUIController/Countdown Text.text "3"
at 2.0 expect GUIController/Countdown Text.text "2"
at 3.0 expect GUIController/Countdown Text.text "1"
at 3.6 expect GUIController/Countdown Text.text "GO !!!"
at 3.6 expect CarList/Car0 Rigidbody.isKinematic false
at 4.0 key press Escape
at 4.1 expect GUIController Paused.paused false
frame 260 expect GUIController Paused.paused true
frame 300 expect GUIController Paused.paused true
frame 300 key press Escape
frame 303 expect GUIController Paused.paused false
at 6.9 expect GUIController/Timer Text.text "Time is out "
at 6.9 expect GUIController/Countdown Countdown.stopTimer true
frame 500 key press Escape
frame 560 expect GUIController/Timer Timer.msgSend true
frame 560 expect GUIController Paused.paused false
frame 561 quit
)";
    app::RunOptions o;
    o.headless = true;
    o.scene = "race";
    // An in-memory database, so this run leaves the fixture's settings file alone. The fixture's
    // runtime_ stays empty here, as Open is not called.
    o.settingsPath = ":memory:";
    o.scriptPath = script.string();
    o.seed = 7;
    EXPECT_EQ(app::RunHeadless(o), 0);
    fs::remove(script);
    EXPECT_EQ(log->Count(LogLevel::Error), 0);
}
