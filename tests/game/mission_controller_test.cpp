// The mission level controller: driving and walking, pause and statistics, the course's end,
// rewards, game over; the animals of a mission level reporting through the level seam; the
// music player's engine switch on the mission car; the car list that keeps the chosen car.
#include <cmath>

#include "economy/game_car_list.hpp"
#include "economy/player_money.hpp"
#include "economy/settings_keys.hpp"
#include "engine/input/input.hpp"
#include "fixtures/mission_level.hpp"
#include "hunt/enemy2.hpp"
#include "hunt/fps_input_controller.hpp"
#include "hunt/music_player.hpp"
#include "kits/vehicle/car_camera.hpp"
#include "kits/vehicle/car_controller.hpp"
#include "kits/weapons/gun.hpp"
#include "kits/weapons/gun_handler.hpp"

using namespace engine;
using game::GameController;

namespace {

// Plays the small mission level and checks the rules of GameController: whether the player drives
// or walks, what stops time, what pays money and what ends the level. Tests press keys, call the
// controller or let simulated seconds pass, then read the controller, the HUD objects and the
// animals. Many open the level with 70 frames, about 1.17 s, because the controller gathers its
// animals one second in and only then passes targets and shots on to them. Values the level reads
// at its start, such as the stored car index or an edited scene file, must be in place before
// Open.
class MissionControllerTest : public mission_fixture::MissionLevelTest {
protected:
    // Goes through playerCar and not a fixed path, so it reaches whichever car the list kept.
    kits::CarController& Car(GameController& c) {
        return *c.playerCar->GetComponent<kits::CarController>();
    }
    kits::GunHandler& Hands(GameController& c) {
        return *c.playerFirstPerson->GetComponent<kits::GunHandler>();
    }
    game::Enemy2& Animal(const std::string& name) {
        return *Object("Animals/" + name).GetComponent<game::Enemy2>();
    }
    // Heading on the ground in degrees, from -180 to 180: a forward of (0, 0, 1) gives 0 and (1,
    // 0, 0) gives 90. It comes from the forward vector because the Euler angles of a strongly
    // rolled car need not show its heading directly.
    float Yaw(const Transform& t) {
        const Vec3 f = t.forward();
        return glm::degrees(std::atan2(f.x, f.z));
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation, the first second, driving and walking

TEST_F(MissionControllerTest, StartsDrivingTheKeptCarWithTheWalkerWaitingAtTheDoor) {
    Start();
    // Has to be stored before Open, since the car list makes its choice when the level starts.
    Settings::SetInt(game::keys::kSelectedCarIndex, 1);
    GameController& c = Open();
    EXPECT_EQ(c.playerCar.Get(), &Object("CarList/Car1"))
        << "the car list's choice, not the scene's Car0";
    EXPECT_EQ(Object("CarCamera").GetComponent<kits::CarCamera>()->target.Get(),
              &c.playerCar->transform());
    EXPECT_TRUE(c.playerInCar());
    EXPECT_FALSE(c.paused());
    ASSERT_TRUE(c.playerFirstPerson);
    EXPECT_FALSE(c.playerFirstPerson->activeSelf());
    EXPECT_EQ(c.spawnPoint.Get(), Object("CarList/Car1").transform().Find("Door"));
    EXPECT_EQ(Time::TimeScale(), 1.0f);

    // Animals are gathered one second into the level and told to watch the car.
    EXPECT_TRUE(c.enemies.empty());
    Seconds(1.1f);
    EXPECT_EQ(c.enemies.Count(), 2);
    EXPECT_EQ(Field<Ref<GameObject>>(Animal("Wolf"), "player").Get(), c.playerCar.Get());
}

// E while driving and Q while walking change nothing, whereas EnterExitCar switches in either
// direction. Each real switch also moves the animals' target between car and walker.
TEST_F(MissionControllerTest, QAndELeaveAndEnterOnlyFromTheRightSide) {
    GameController& c = Open(70);
    Press(Key::E);  // driving already
    EXPECT_TRUE(c.playerInCar());
    // Leaving faces the car's heading on the ground, whatever its pitch and roll.
    c.playerCar->transform().SetRotation(math::Euler(Vec3(25, 70, 160)));
    const float carYaw = Yaw(c.playerCar->transform());
    Press(Key::Q);
    EXPECT_FALSE(c.playerInCar());
    EXPECT_TRUE(c.playerFirstPerson->activeSelf());
    EXPECT_FALSE(Object("CarCamera").activeSelf());
    EXPECT_TRUE(Shown("HUD/FpsGui"));
    EXPECT_FALSE(Shown("HUD/CarGui"));
    EXPECT_FALSE(Car(c).controlEnabled);
    EXPECT_FALSE(Car(c).engineRunning);
    const Vec3 euler = math::EulerAngles(c.playerFirstPerson->transform().rotation());
    // The remainder folds the difference into -180 to 180, so headings of 179.98 and -179.98 count
    // as 0.04 apart and not as 359.96.
    EXPECT_NEAR(std::remainder(Yaw(c.playerFirstPerson->transform()) - carYaw, 360.0f), 0, 0.1f);
    // Pitch and roll near 0 show that the walker stands upright although the car is pitched by 25
    // and rolled by 160 degrees.
    EXPECT_NEAR(std::remainder(euler.x, 360.0f), 0, 0.01f);
    EXPECT_NEAR(std::remainder(euler.z, 360.0f), 0, 0.01f);
    EXPECT_EQ(Field<Ref<GameObject>>(Animal("Fox"), "player").Get(), c.playerFirstPerson.Get());

    Press(Key::Q);  // walking already
    EXPECT_FALSE(c.playerInCar());
    c.EnterExitCar();
    EXPECT_TRUE(c.playerInCar());
    EXPECT_TRUE(Car(c).controlEnabled);
    EXPECT_TRUE(Car(c).engineRunning);
    EXPECT_FALSE(c.playerFirstPerson->activeSelf());
    EXPECT_EQ(Field<Ref<GameObject>>(Animal("Fox"), "player").Get(), c.playerCar.Get());
}

TEST_F(MissionControllerTest, ALevelWithoutCarEntranceWarnsAndKeepsThePlayerInTheCar) {
    std::string car = mission_fixture::kCar;
    // 13 is the length of the tag with its two quotes. The edited template must be written before
    // Open; with no object tagged CarEntrance no walker is made, and both ways out of the car stay
    // shut.
    car.replace(car.find("\"CarEntrance\""), 13, "\"Untagged\"");
    WriteScene("templates/MissionCar", car);
    GameController& c = Open(70);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "CarEntrance not found !"));
    EXPECT_FALSE(c.playerFirstPerson);
    Press(Key::Q);
    c.EnterExitCar();
    EXPECT_TRUE(c.playerInCar());
    EXPECT_TRUE(Car(c).controlEnabled);
}

// ---------------------------------------------------------------------------------------------
// Pause, statistics and the course's end

TEST_F(MissionControllerTest, EscapePausesAndResumesAndQWaitsForTheResume) {
    GameController& c = Open(70);
    Press(Key::Escape);
    EXPECT_TRUE(c.paused());
    // Stopped time is a scale of 1e-9, not 0, so a test for exactly 0 would miss a paused level.
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1e-9f);
    EXPECT_TRUE(Shown("HUD/Pause"));
    EXPECT_FALSE(Shown("HUD/CarGui/Pedals"));
    EXPECT_FALSE(Hands(c).currentGun()->active);
    Press(Key::Q);
    EXPECT_TRUE(c.playerInCar()) << "Q does nothing while paused";
    Press(Key::Escape);
    EXPECT_FALSE(c.paused());
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_TRUE(Shown("HUD/CarGui/Pedals"));
    EXPECT_TRUE(Hands(c).currentGun()->active);
}

// Time can be stopped by the pause or by the statistics panel. Closing the panel restarts time
// only when the pause flag is clear, and the panel does not set that flag itself.
TEST_F(MissionControllerTest, ClosingTheStatisticsOfAPausedLevelLeavesItPaused) {
    GameController& c = Open(70);
    c.OnBtnStatistic(true);
    EXPECT_TRUE(c.leaderboardShow());
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1e-9f);
    EXPECT_FALSE(c.paused());
    Press(Key::Escape);
    EXPECT_FALSE(c.paused()) << "no pause while the panel is open";
    c.OnBtnStatistic(false);
    EXPECT_EQ(Time::TimeScale(), 1.0f) << "the panel alone stopped time";

    // SetPause toggles: this call pauses the level and the one further down resumes it. The panel
    // opens and closes in between without touching the pause.
    c.SetPause();
    c.OnBtnStatistic(true);
    c.OnBtnStatistic(false);
    EXPECT_TRUE(c.paused());
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1e-9f) << "the level stays paused";
    EXPECT_TRUE(Shown("HUD/Pause"));
    c.SetPause();
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_FALSE(Shown("HUD/Pause"));
}

TEST_F(MissionControllerTest, TheCourseEndPausesFiveSecondsLaterAndNeverUnpauses) {
    GameController& c = Open(70);
    c.PlayerTakeAllCheckpoints();
    // 4.9 s and then 0.2 s bracket the delay, so the pause must come between 4.9 and 5.1 s.
    Seconds(4.9f);
    EXPECT_FALSE(c.paused());
    Seconds(0.2f);
    EXPECT_TRUE(c.paused());
    EXPECT_TRUE(Shown("HUD/Pause"));

    // The timed pause meeting a level the player paused leaves it paused.
    const MethodInfo* timed = c.type()->FindMethod("PauseAfterCourse");
    ASSERT_NE(timed, nullptr);
    // Calls the timed pause a second time, on a level that is paused already. If it toggled as
    // SetPause does, the level would resume here.
    timed->invoke(c, {}, ResolveContext{});
    EXPECT_TRUE(c.paused());
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1e-9f);
}

// ---------------------------------------------------------------------------------------------
// Rewards, shots, strikes and game over

TEST_F(MissionControllerTest, RewardsPayTheWalletAndFloatThePlus) {
    GameController& c = Open();
    const int before = c.money->money;
    c.PlayerReward(900);
    EXPECT_EQ(c.money->money, before + 900);
    const Transform& messages = Object("HUD/Messages").transform();
    // An assertion that stops the test, because the next line reads child 0.
    ASSERT_EQ(messages.childCount(), 1);
    EXPECT_EQ(messages.GetChild(0).gameObject().GetComponent<Text>()->text, "+900");
}

TEST_F(MissionControllerTest, ManyStrikesStartOneGameOverThatLeavesTheGunDown) {
    GameController& c = Open(70);
    c.EnterExitCar();
    Frames(1);
    const int gunBefore = Hands(c).currentGunIndex();
    c.PlayerDamaged();
    c.PlayerDamaged();
    c.PlayerDamaged();
    EXPECT_TRUE(c.gameOver());
    EXPECT_TRUE(Shown("HUD/Damaged"));
    // Three strikes move the gun index by one step, and the modulo wraps the last gun to the
    // first: with three guns, index 2 is followed by 0.
    EXPECT_EQ(Hands(c).currentGunIndex(), (gunBefore + 1) % Hands(c).gunCount()) << "switched once";
    // The strike shows its own screen at once, while the game-over screen follows about two
    // seconds later: absent after 1.9 s, present after 2.1 s.
    Seconds(1.9f);
    EXPECT_FALSE(Shown("HUD/GameOver"));
    Seconds(0.2f);
    EXPECT_TRUE(Shown("HUD/GameOver"));
    EXPECT_TRUE(Shown("HUD/Stats"));
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1e-9f);
    // Checks each gun under the walker and not just the one in hand, so that none can fire behind
    // the game-over screen.
    for (kits::Gun* gun : c.playerFirstPerson->GetComponentsInChildren<kits::Gun>(true))
        EXPECT_FALSE(gun->active);
    EXPECT_FALSE(c.playerFirstPerson->GetComponent<game::FPSInputController>()->enabled());
    Press(Key::Escape);
    EXPECT_FALSE(c.paused()) << "no pause after the game over";
    c.EnterExitCar();
    EXPECT_FALSE(c.playerInCar()) << "the game over is final";
}

TEST_F(MissionControllerTest, EveryShotScaresEveryAnimalStillThere) {
    GameController& c = Open(70);
    c.PlayerShoot();
    EXPECT_TRUE(Field<bool>(Animal("Fox"), "panic"));
    EXPECT_TRUE(Field<bool>(Animal("Wolf"), "panic"));
    Destroy(Object("Animals/Fox"));
    // The frame lets the destruction take effect, so the second shot meets a list entry whose
    // animal is gone.
    Frames(1);
    c.PlayerShoot();  // the missing entry is skipped
}

// ---------------------------------------------------------------------------------------------
// The animals of a mission level, through the level seam

TEST_F(MissionControllerTest, AShotAnimalIsCollectedForItsAwardAndComesBackFiveSecondsLater) {
    GameController& c = Open(70);
    game::Enemy2& fox = Animal("Fox");
    const int before = c.money->money;
    fox.ApplyDamage(1000, Vec3(0));
    EXPECT_LE(fox.hp, 0);
    // Collecting pays the award and deactivates the fox. The five seconds to its return run on
    // while its object is inactive, and it comes back with 100 hp and a solid body.
    fox.GetAnimal();
    EXPECT_EQ(c.money->money, before + 500);
    EXPECT_FALSE(fox.gameObject().activeSelf());
    Seconds(4.9f);
    EXPECT_FALSE(fox.gameObject().activeSelf());
    Seconds(0.2f);
    EXPECT_TRUE(fox.gameObject().activeSelf());
    EXPECT_EQ(fox.hp, 100);
    EXPECT_FALSE(fox.body->isTrigger());
}

TEST_F(MissionControllerTest, APredatorThatReachesTheWalkerEndsTheLevel) {
    GameController& c = Open(70);
    c.EnterExitCar();
    Frames(1);
    game::Enemy2& wolf = Animal("Wolf");
    // One unit beside the walker is close enough for the wolf to strike within the 0.3 s that
    // follow.
    wolf.transform().SetPosition(c.playerFirstPerson->transform().position() + Vec3(1, 0, 0));
    Seconds(0.3f);
    EXPECT_TRUE(c.gameOver());
    Seconds(2.1f);
    EXPECT_TRUE(Shown("HUD/GameOver"));
}

TEST_F(MissionControllerTest, PauseMusicStopsTheMissionCarsEngineWhileDriving) {
    GameController& c = Open(70);
    auto* music = c.musicPlayer.Get();
    ASSERT_NE(music, nullptr);
    music->PlayPauseMusic(true);
    EXPECT_FALSE(Car(c).engineRunning);
    music->PlayPauseMusic(false);
    EXPECT_TRUE(Car(c).engineRunning);
}

// ---------------------------------------------------------------------------------------------
// The car list

TEST_F(MissionControllerTest, TheCarListKeepsTheChosenCarOnTheStartPoint) {
    struct Case {
        const char* name;
        int stored;  // < 0: nothing stored
        int kept;
        bool warns;
    };
    const Case cases[] = {
        {"nothing stored", -1, 0, false},
        {"car 2 of 3", 2, 2, false},
        {"car 7 of 3", 7, 0, true},
        {"negative", -4, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case starts with a new runtime and an empty log; a warning left by an earlier case
        // would otherwise satisfy the log check at the end.
        runtime_.reset();
        log->Clear();
        Start();
        // Only -1 means that nothing is stored. The -4 of the last case is really written, to show
        // that a negative index falls back to car 0 with a warning, as 7 of 3 does.
        if (k.stored != -1) Settings::SetInt(game::keys::kSelectedCarIndex, k.stored);
        Open();
        const auto& list = *Object("CarList").GetComponent<game::GameCarList>();
        EXPECT_EQ(list.currentCar, k.kept);
        ASSERT_EQ(list.carList.Count(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(list.carList[static_cast<std::size_t>(i)]->gameObject().activeSelf(),
                      i == k.kept);
        const Transform& car = *list.carList[static_cast<std::size_t>(k.kept)];
        // Whichever car is kept ends up at the start point's position and heading, not where the
        // scene placed it.
        EXPECT_NEAR(glm::distance(car.position(), Vec3(10, 0, 10)), 0, 1e-4f);
        EXPECT_NEAR(Yaw(car), 90, 0.01f);
        EXPECT_EQ(log->Contains(LogLevel::Warning, "names none of the 3 cars"), k.warns);
    }
}

TEST_F(MissionControllerTest, WithoutAStartPointTheCarStaysWhereTheSceneHasIt) {
    std::string level = mission_fixture::Level();
    // 12 is the length of the name with its quotes. Without that object the list leaves Car0 at
    // its own place in the scene, (30, 0, 30), and warns.
    level.replace(level.find("\"StartPoint\""), 12, "\"Elsewhere\"");
    WriteScene("mission_level", level);
    Open();
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "StartPoint not found"));
    EXPECT_NEAR(glm::distance(Object("CarList/Car0").transform().position(), Vec3(30, 0, 30)), 0,
                1e-4f);
}
