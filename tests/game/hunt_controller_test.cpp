// The hunt level controller: the chosen car and its paint, driving and walking, the play-time
// counter that lets animals attack, scares, rewards, strikes and the game over.
#include <fstream>

#include <nlohmann/json.hpp>

#include "economy/player_money.hpp"
#include "economy/settings_keys.hpp"
#include "engine/input/input.hpp"
#include "engine/render/renderer.hpp"
#include "fixtures/hunt_level.hpp"
#include "hunt/fps_input_controller.hpp"
#include "hunt/spawn_points.hpp"
#include "kits/vehicle/car_camera.hpp"
#include "kits/vehicle/car_controller.hpp"
#include "kits/weapons/gun.hpp"
#include "kits/weapons/gun_handler.hpp"

using namespace engine;
using game::GameController2;

namespace {

// Level fixture for the controller tests. Its helpers go through the key queue and the object
// tree, so the tests see what a player would see and not just the controller's fields.
class ControllerTest : public hunt_fixture::HuntLevelTest {
protected:
    // Down and up are queued together, then two frames let the input system deliver them and the
    // controller act on them.
    void Press(Key key) {
        auto* input = engine().GetSystem<InputSystem>();
        input->QueueKeyDown(key);
        input->QueueKeyUp(key);
        Frames(2);
    }
    // Asks for the whole chain of parents, so a panel inside a hidden one counts as hidden. Where
    // a test needs the object's own switch, it reads activeSelf instead.
    bool Shown(const std::string& path) { return Object(path).activeInHierarchy(); }
    // The true includes inactive objects, since a gun that isn't in hand must be listed too. The
    // first entry is the gun held at the start. The pointers are good only while this level is
    // loaded.
    std::vector<kits::Gun*> Guns(GameController2& c) {
        std::vector<kits::Gun*> guns;
        for (kits::Gun* g : c.playerFirstPerson->GetComponentsInChildren<kits::Gun>(true))
            guns.push_back(g);
        return guns;
    }
};

}  // namespace

TEST_F(ControllerTest, PlayTimeCounterWritesWholeSecondsUntilFive) {
    struct Case {
        const char* name;
        float stored;                               // < 0: absent
        std::vector<std::pair<int, float>> writes;  // frame of 0.25 s → value written
    };
    // Four frames of 0.25 s make one second, and each full second adds 1 to the stored value. The
    // count therefore goes from 4.5 to 5.5 without stopping at 5, and then ends because five is
    // passed.
    const Case cases[] = {
        {"first run ever", -1, {{4, 1}, {8, 2}, {12, 3}, {16, 4}, {20, 5}}},
        {"already at five", 5, {}},
        {"four and a half", 4.5f, {{4, 5.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runtime_.reset();
        Start();
        if (c.stored >= 0) Settings::SetFloat(game::keys::kPlayTime, c.stored);
        GameController2& controller = Open(0);
        // The counter runs on real time: a paused game counts too.
        engine().SetTimeScale(0);
        std::vector<std::pair<int, float>> writes;
        // The default of -1 marks an absent key, so even a first write of 0 would show up as a
        // change.
        float last = Settings::GetFloat(game::keys::kPlayTime, -1);
        // 40 frames are 10 s, twice what the longest case needs, so a counter that didn't stop
        // would add extra entries.
        for (int frame = 1; frame <= 40; ++frame) {
            Frames(1, 0.25f);
            const float now = Settings::GetFloat(game::keys::kPlayTime, -1);
            if (now != last) writes.emplace_back(frame, now);
            last = now;
            // Frame 19 is 4.75 s, the last frame before the fifth write. The flag must still be
            // off here and on by the end.
            if (frame == 19 && c.stored < 0) {
                EXPECT_FALSE(Field<bool>(controller, "moreFive"));
            }
        }
        EXPECT_EQ(writes, c.writes);
        EXPECT_TRUE(Field<bool>(controller, "moreFive"));
    }
}

TEST_F(ControllerTest, AttacksNeedFiveSecondsOfPlayAndMoreThanThreeKills) {
    struct Case {
        float playTime;
        int kills;
        bool canAttack;
    };
    // Both limits are tested from each side. Five seconds is enough but 4.9 isn't, even with 10
    // kills; four kills are enough but three aren't, even with the time reached.
    const Case cases[] = {
        {5, 3, false}, {5, 4, true}, {0, 4, false}, {4.9f, 10, false}, {12, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "play time " << c.playTime << ", kills " << c.kills);
        runtime_.reset();
        Start();
        // Has to come after Start and before Open, so that the new controller finds the stored
        // time.
        Settings::SetFloat(game::keys::kPlayTime, c.playTime);
        GameController2& controller = Open(1);
        // Kills belong to the level and begin at 0 every time, while the play time is carried over
        // in the settings.
        EXPECT_EQ(controller.kills, 0);
        controller.kills = c.kills;
        EXPECT_EQ(controller.CanAttack(), c.canAttack);
    }
}

TEST_F(ControllerTest, StoredCarAndColourPickTheTemplateAndPaint) {
    struct Case {
        const char* name;
        int car;    // < -100: absent
        int color;  // < -100: absent
        const char* created;
        const char* paint;
        bool warned;
    };
    // Colours 0, 1 and 2 are Red, Green and Blue. A bad car index falls back to car 0 and a bad
    // colour to Red, each with a warning; a bad colour leaves the car choice alone. Absent values
    // take the same defaults silently.
    const Case cases[] = {
        {"nothing stored", -999, -999, "Car0", "Red", false},
        {"third car in the second colour", 2, 1, "Car2", "Green", false},
        {"car index past the list", 7, 2, "Car0", "Blue", true},
        {"negative car index", -1, -999, "Car0", "Red", true},
        {"colour index past the list", 1, 9, "Car1", "Red", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runtime_.reset();
        // The log outlives the runtime, so a warning from an earlier case would otherwise be
        // counted in this one.
        log->Clear();
        Start();
        if (c.car > -100) Settings::SetInt(game::keys::kSelectedCarIndex, c.car);
        // An out-of-range car falls back to car 0, whose colour is then the one read.
        const int paintedCar = (c.car >= 0 && c.car < 3) ? c.car : 0;
        // Colours are stored per car. For car index 7 the colour 2 goes under car 0's key, which
        // is why that row expects Blue.
        if (c.color > -100) Settings::SetInt(game::keys::CarColor(paintedCar), c.color);
        GameController2& controller = Open(1);
        GameObject& car = *controller.playerCar;
        EXPECT_EQ(car.name(), c.created);
        EXPECT_TRUE(car.activeSelf());
        EXPECT_EQ(car.transform().position(), Vec3(100, 0, 100));
        EXPECT_NEAR(car.transform().eulerAngles().y, 90.0f, 1e-3f);
        EXPECT_EQ(
            car.transform().Find("Body")->gameObject().GetComponent<Renderer>()->material()->name(),
            c.paint);
        // Matches part of the warning's text, so a new wording there has to keep these words or be
        // changed here too.
        EXPECT_EQ(log->Contains(LogLevel::Warning, "is used"), c.warned);
        EXPECT_EQ(engine().failureCount(), 0);
    }
}

TEST_F(ControllerTest, LevelStartsDrivingAndSwitchesWithTheKeys) {
    GameController2& controller = Open(1);
    auto& car = *controller.playerCar->GetComponent<kits::CarController>();
    GameObject& player = *controller.playerFirstPerson;
    // The same point serves both ways: the player waits there, inactive, during the drive and
    // steps out there.
    const Vec3 entrance = controller.playerCar->transform().Find("Entrance")->position();
    EXPECT_TRUE(controller.playerInCar);
    EXPECT_EQ(controller.exitPoint.Get(), controller.playerCar->transform().Find("Entrance"));
    EXPECT_EQ(Object("CarCamera").GetComponent<kits::CarCamera>()->target.Get(),
              &controller.playerCar->transform());
    EXPECT_EQ(controller.playerCarController.Get(), &car);
    EXPECT_FALSE(player.activeSelf());
    EXPECT_TRUE(Shown("HUD/CarGui"));
    EXPECT_FALSE(Shown("HUD/FpsGui"));
    EXPECT_NEAR(math::Distance(player.transform().position(), entrance), 0.0f, 1e-4f);

    // Q leaves the car and E gets back in. Each switch has to change the player, the camera, the
    // panels and the car's control and engine together, so they are checked as a group.
    Press(Key::Q);
    EXPECT_FALSE(controller.playerInCar);
    EXPECT_TRUE(player.activeSelf());
    EXPECT_FALSE(Object("CarCamera").activeSelf());
    EXPECT_FALSE(Shown("HUD/CarGui"));
    EXPECT_TRUE(Shown("HUD/FpsGui"));
    EXPECT_FALSE(car.controlEnabled);
    EXPECT_FALSE(car.engineRunning);
    controller.ExitCar();  // leaving again repeats the same settings
    EXPECT_FALSE(controller.playerInCar);

    Press(Key::E);
    EXPECT_TRUE(controller.playerInCar);
    EXPECT_FALSE(player.activeSelf());
    EXPECT_TRUE(Object("CarCamera").activeSelf());
    EXPECT_TRUE(car.controlEnabled);
    EXPECT_TRUE(car.engineRunning);
    EXPECT_EQ(engine().failureCount(), 0);
}

TEST_F(ControllerTest, EveryProjectileScaresEveryLivingAnimal) {
    GameController2& controller = Open(1);
    // Killed before the shot, so that one animal in the level must not react.
    Animal("Fox2").ApplyDamage(100, Vec3(0));
    // The gun handler sits on the on-foot player, which is inactive during the drive.
    controller.ExitCar();
    Frames(1);
    // A shot of the gun reaches the controller through the gun handler.
    controller.playerFirstPerson->GetComponent<kits::GunHandler>()->Shoot();
    for (const char* name : {"Fox", "Wolf"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Field<bool>(Animal(name), "panic"));
        EXPECT_EQ(Field<std::string>(Animal(name), "currentAnimation"), "run");
        // No frame has run since the shot, so the countdown is still at its full value.
        EXPECT_FLOAT_EQ(Animal(name).timethink, 10.0f);
    }
    EXPECT_FALSE(Field<bool>(Animal("Fox2"), "panic"));  // the dead ignore it
    EXPECT_EQ(engine().failureCount(), 0);
}

TEST_F(ControllerTest, RewardIsStoredAndFloatsUp) {
    GameController2& controller = Open(1);
    controller.PlayerReward(10000);
    EXPECT_EQ(Settings::GetInt(game::keys::kMoney, 0), 10000);
    EXPECT_EQ(Object("Main").GetComponent<game::PlayerMoney>()->GetMoney(), 10000);
    const Transform& layer = Object("HUD/Messages").transform();
    // Checked at once, with no frame in between, while the message is still there. The assertion
    // stops the test before the child is read if there is none.
    ASSERT_EQ(layer.childCount(), 1);
    EXPECT_EQ(layer.GetChild(0).gameObject().GetComponent<Text>()->text, "+10000");
}

TEST_F(ControllerTest, TwoStrikesGiveOneGameOverAfterTheFirst) {
    GameController2& controller = Open(1);
    controller.ExitCar();
    Frames(1);
    const std::vector<kits::Gun*> guns = Guns(controller);
    ASSERT_EQ(guns.size(), 2u);

    controller.PlayerDamaged();
    EXPECT_TRUE(Shown("HUD/Damaged"));
    // Hidden by hand, so that seeing it again proves the second strike showed it.
    Object("HUD/Damaged").SetActive(false);
    Frames(60);
    controller.PlayerDamaged();  // within the delay: the overlay again, nothing more
    EXPECT_TRUE(Shown("HUD/Damaged"));
    // There are two guns, so a second switch would have brought the first one back.
    EXPECT_FALSE(guns[0]->active);  // switched once: the second gun is in hand
    EXPECT_TRUE(guns[1]->active);
    Frames(63);  // 2.05 s after the first strike
    EXPECT_FALSE(Shown("HUD/GameOver"));
    // 60 + 63 + 6 = 129 frames, or 2.15 s after the first strike. Had the second strike restarted
    // the delay, only 1.15 s of it would have passed and the screen would still be closed.
    Frames(6);
    EXPECT_TRUE(Shown("HUD/GameOver"));
    EXPECT_TRUE(Shown("HUD/StatPanel"));
    EXPECT_FALSE(Object("HUD/StatPanel/Back").activeSelf());
    EXPECT_FALSE(Shown("HUD/Damaged"));
    EXPECT_EQ(engine().clock().timeScale, 0.0f);
    EXPECT_FALSE(guns[1]->active);  // its crosshair is gone
    EXPECT_FALSE(controller.playerFirstPerson->GetComponent<game::FPSInputController>()->enabled());

    // Nothing else was waiting: with time running again the screen stays closed.
    Object("HUD/GameOver").SetActive(false);
    // The game over stopped the clock, and a leftover delayed call would be stuck with it. Three
    // seconds of running time are longer than the delay, so such a call would open the screen
    // again.
    engine().SetTimeScale(1);
    Frames(180);
    EXPECT_FALSE(Shown("HUD/GameOver"));
    EXPECT_TRUE(controller.playerDamaged);
    EXPECT_EQ(engine().failureCount(), 0);
}

TEST_F(ControllerTest, LevelAddedBesideAnotherKeepsItsPlayerAndCar) {
    Start();
    ASSERT_TRUE(scenes().LoadSceneNow("empty"));
    ASSERT_TRUE(scenes().LoadSceneNow("hunt_level", LoadSceneMode::Additive));
    GameController2& controller = *GameController2::Instance();
    // The level is the second scene loaded, hence index 1. The player and the car are created
    // while it loads and have to belong to it, not to the scene that was there first.
    Scene& level = scenes().GetSceneAt(1);
    EXPECT_EQ(level.name(), "hunt_level");
    EXPECT_EQ(controller.playerFirstPerson->scene(), &level);
    EXPECT_EQ(controller.playerCar->scene(), &level);
    // Unloading takes effect over the following frames. A player or car created in the wrong scene
    // would disappear along with it.
    scenes().UnloadSceneAsync("empty");
    Frames(2);
    EXPECT_TRUE(controller.playerFirstPerson);
    EXPECT_TRUE(controller.playerCar);
    EXPECT_EQ(engine().failureCount(), 0);
}

TEST_F(ControllerTest, SecondControllerRemovesItsOwnObject) {
    GameController2& controller = Open(1);
    GameObject& second = engine().CreateObject("Second");
    second.AddComponent<GameController2>();
    // The second controller gives way as soon as it is added, with no frame needed, and takes its
    // whole object with it. The first one stays the instance.
    EXPECT_TRUE(second.IsDestroyed());
    EXPECT_EQ(GameController2::Instance(), &controller);
    // Leaving the level leaves no controller behind.
    ASSERT_TRUE(scenes().LoadSceneNow("empty"));
    EXPECT_EQ(GameController2::Instance(), nullptr);
    EXPECT_EQ(engine().failureCount(), 0);
}

// The game's own car and on-foot templates, given the hunt's components the way a hunting
// level's templates carry them.
TEST_F(ControllerTest, GameTemplatesWithTheHuntComponentsDriveAndWalk) {
    auto read = [](const char* name) {
        std::ifstream in(app::DataRoot() / "scenes" / "templates" / (std::string(name) + ".json"));
        return nlohmann::json::parse(in);
    };
    nlohmann::json car = read("Car0");
    nlohmann::json paint = nlohmann::json::array();
    // Taken by reference, because the entrance gets its component inside the loaded document
    // itself. The paint parts are only collected, as paths from the car's root such as Paint/Body.
    for (auto& child : car["children"]) {
        if (child["name"] == "Paint") {
            for (auto& part : child["children"])
                paint.push_back("Paint/" + part["name"].get<std::string>());
        }
        if (child["name"] == "Entrance") child["components"].push_back({{"type", "CarEntrance"}});
    }
    car["components"].push_back({{"type", "CarSettingsLevel"}, {"colorableParts", paint}});
    nlohmann::json player = read("PlayerFPS");
    player["components"].push_back({{"type", "FPSInputController"},
                                    {"touchMove", "TouchMove"},
                                    {"touchAim", "TouchAim"},
                                    {"touchShoot", "TouchShoot"},
                                    {"touchZoom", "TouchZoom"},
                                    {"touchZoomUp", "TouchZoomUp"},
                                    {"touchZoomDown", "TouchZoomDown"}});
    // All three car slots get the same template, so the level finds a complete car under every
    // index.
    for (int i = 0; i < 3; ++i) WriteScene("templates/HuntCar" + std::to_string(i), car.dump());
    WriteScene("templates/HuntPlayer", player.dump());

    Start();
    // No car is stored, so car 0 is used and its colour 2 is Blue, as in the paint table above.
    Settings::SetInt(game::keys::CarColor(0), 2);
    GameController2& controller = Open(120);  // the car settles on its wheels
    GameObject& body = controller.playerCar->transform().Find("Paint/Body")->gameObject();
    EXPECT_EQ(body.GetComponent<Renderer>()->material()->name(), "Blue");
    controller.ExitCar();
    Frames(30);
    // The hint to get in is shown because the player steps out right at the entrance, so this also
    // tests the component added to it.
    EXPECT_TRUE(Object("HUD/FpsGui/EnterCar").activeSelf());  // out at the door
    EXPECT_FALSE(controller.playerCarController->engineRunning);
    controller.EnterCar();
    Frames(30);
    EXPECT_TRUE(controller.playerCarController->engineRunning);
    EXPECT_FALSE(controller.playerFirstPerson->activeSelf());
    EXPECT_EQ(engine().failureCount(), 0);
}
