// The map pieces of a hunting level: animal markers, the minimap, the car arrow, the car
// entrance, the music's hold on the car, and how they all stay idle without a hunt controller.
#include "fixtures/hunt_level.hpp"
#include "hunt/enemy_icon.hpp"
#include "hunt/mini_map.hpp"
#include "hunt/music_player.hpp"
#include "kits/vehicle/car_controller.hpp"

using namespace engine;
using game::GameController2;

namespace {

// Places the player, the car and the animals by hand in a loaded level, runs a few frames, and
// checks where the map pieces put their indicators and which of them are visible. The minimap
// works from the player's playerFpsTransform, not the root object, so expected positions are
// computed from that. Map objects sit at fixed heights above the world and follow only the x and z
// of what they mark. The last test loads scenes of its own, without a hunt controller, to check
// that the pieces do nothing and cause no failures.
const Vec3 kMeadow{300, 0, 150};

// OpenOnFoot freezes the animals and waits for their markers, for tests that need a still scene.
// The others call Open directly and keep the level as it loads.
class MarkersTest : public hunt_fixture::HuntLevelTest {
protected:
    GameController2& OpenOnFoot() {
        GameController2& controller = Open(1);
        controller.ExitCar();
        for (const char* name : {"Fox", "Wolf", "Fox2"}) {
            Animal(name).walkSpeed = Animal(name).runSpeed = 0;
            Animal(name).timethink = 1000;
            Animal(name).maxRange = 0;  // no flight: they stand where the test puts them
        }
        // Moves the player away from the car, so that the tests start from a known open spot.
        controller.playerFirstPerson->transform().SetPosition(kMeadow);
        Frames(60);  // markers have their indicators
        return controller;
    }
    // Reads the marker's field by name. The result is empty until the marker has created its
    // indicators, and again after they are destroyed.
    Ref<GameObject> Indicator(const char* animal, const char* which) {
        return Field<Ref<GameObject>>(
            *Object(std::string("Animals/") + animal).GetComponent<game::EnemyIcon>(), which);
    }
    // An indicator that doesn't exist counts as not shown, so a null Ref needs no separate check.
    static bool Shown(const Ref<GameObject>& o) { return o && o->activeSelf(); }
};

}  // namespace

TEST_F(MarkersTest, MarkerIsNearAboveTheAnimalFarOnTheRingOrNone) {
    OpenOnFoot();
    // Distances are measured from this transform, so the animal is placed relative to it and not
    // to the player's root.
    const Transform& reference =
        *Object("MiniMap").GetComponent<game::MiniMap>()->playerFpsTransform;
    const Transform& playerIndicator = Object("MiniMap/FpsIndicator").transform();
    struct Case {
        float distance;
        bool near, far;
    };
    // At exactly 50 units the far indicator is already in use, so near means less than 50. At 250
    // both are hidden. The last row comes after that one, so it also checks that a hidden marker
    // comes back.
    const Case cases[] = {
        {30, true, false}, {120, false, true}, {250, false, false}, {50, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " units away");
        Object("Animals/Fox")
            .transform()
            .SetPosition(reference.position() + Vec3(0, 0, c.distance));
        // Three frames contain one placement whatever the counter stood at when the animal was
        // moved.
        Frames(3);  // placement runs on every third frame
        Ref<GameObject> near = Indicator("Fox", "indicatorNear");
        Ref<GameObject> far = Indicator("Fox", "indicatorFar");
        EXPECT_EQ(Shown(near), c.near);
        EXPECT_EQ(Shown(far), c.far);
        const Vec3 animal = Object("Animals/Fox").transform().position();
        if (c.near) {
            // Only the animal's x and z carry over; the height is fixed at 250.
            EXPECT_EQ(near->transform().position(), Vec3(animal.x, 250, animal.z));
            // Pitched a quarter turn so that it lies flat for a camera looking straight down.
            EXPECT_NEAR(near->transform().eulerAngles().x, 90.0f, 1e-3f);
        }
        if (c.far) {
            // The animal is straight ahead along z, so the direction is (0, 0, 1) and the ring's
            // radius is 50. The point is the same for an animal 120 or 50 units away: the far
            // indicator shows direction, not distance.
            const Vec3 expected = playerIndicator.position() + Vec3(0, 0, 50);
            EXPECT_LT(math::Distance(far->transform().position(), expected), 1e-3f);
            // Turned to face the player's indicator.
            EXPECT_LT(math::Distance(far->transform().forward(), Vec3(0, 0, -1)), 1e-4f);
        }
    }
}

TEST_F(MarkersTest, MarkerIndicatorsComeASecondAfterEnablingAndGoWithTheAnimal) {
    Open(1);
    EXPECT_FALSE(Indicator("Wolf", "indicatorNear"));
    Frames(50);  // 0.85 s
    EXPECT_FALSE(Indicator("Wolf", "indicatorNear"));
    // Just past one second since the level opened, so the two checks bracket the moment the
    // indicators are created.
    Frames(12);
    Ref<GameObject> near = Indicator("Wolf", "indicatorNear");
    Ref<GameObject> far = Indicator("Wolf", "indicatorFar");
    EXPECT_TRUE(near);
    EXPECT_TRUE(far);
    auto& icon = *Object("Animals/Wolf").GetComponent<game::EnemyIcon>();
    // Both Refs turn false within this call; no frame has to run first. The component stays on the
    // animal but is disabled, so it no longer places anything.
    icon.OnDead();
    EXPECT_FALSE(near);
    EXPECT_FALSE(far);
    EXPECT_FALSE(icon.enabled());
}

TEST_F(MarkersTest, MiniMapFollowsThePlayerAndRingsAFarCar) {
    GameController2& controller = Open(2);
    const Transform& car = controller.playerCar->transform();
    const Transform& camera = Object("MiniMap/Camera").transform();
    const Transform& carNear = Object("MiniMap/CarNear").transform();
    // Driving: the car is the player on the map.
    EXPECT_FALSE(Object("MiniMap/FpsIndicator").activeSelf());
    // Indicators lie at height 300 and the camera at 600, so the camera looks down on them from
    // above.
    EXPECT_EQ(carNear.position(), Vec3(car.position().x, 300, car.position().z));
    EXPECT_EQ(camera.position(), Vec3(car.position().x, 600, car.position().z));
    EXPECT_NEAR(camera.eulerAngles().x, 90.0f, 1e-3f);
    EXPECT_NEAR(camera.eulerAngles().y, 90.0f, 1e-3f);

    controller.ExitCar();
    Transform& player = controller.playerFirstPerson->transform();
    struct Case {
        Vec3 offsetFromCar;
        bool far;
    };
    // The player goes west of the car, so the car lies 20 and then 100 units to the east. The
    // first is near enough for the near indicator, and the second swaps it for the far one.
    for (const Case& c : {Case{{-20, 0, 0}, false}, Case{{-100, 0, 0}, true}}) {
        player.SetPosition(car.position() + c.offsetFromCar);
        Frames(1);
        const Transform& fps = Object("MiniMap/FpsIndicator").transform();
        const Transform& carFar = Object("MiniMap/CarFar").transform();
        EXPECT_TRUE(fps.gameObject().activeSelf());
        // The transform the map follows; it can sit apart from the player's root, which is what
        // the test moves.
        const Vec3 head =
            Object("MiniMap").GetComponent<game::MiniMap>()->playerFpsTransform->position();
        EXPECT_EQ(fps.position(), Vec3(head.x, 300, head.z));
        EXPECT_EQ(camera.position(), Vec3(head.x, 600, head.z));
        // One of the car's two indicators is shown at a time, never both.
        EXPECT_EQ(carFar.gameObject().activeSelf(), c.far);
        EXPECT_EQ(carNear.gameObject().activeSelf(), !c.far);
        if (c.far) {  // the car 100 units east: its far indicator 40 units east of the player's
            const Vec3 d = car.position() - head;
            // The direction is normalized with its height difference still in it, and only then is
            // the height replaced by 300. If the head and the car differ in height, the indicator
            // ends up slightly less than 40 units away across the map. Flattening the direction
            // first would give a different point.
            const Vec3 expected = fps.position() + 40.0f * math::Normalized(d);
            EXPECT_LT(math::Distance(carFar.position(), Vec3(expected.x, 300, expected.z)), 1e-3f);
            EXPECT_NEAR(carFar.position().y, 300.0f, 1e-4f);
            // Looking at the player's indicator, then tipped a quarter turn about its own X: it
            // faces down into the map camera with its top toward the player.
            EXPECT_LT(math::Distance(carFar.forward(), Vec3(0, -1, 0)), 1e-3f);
            // The top points from the car back to the player, which is the reverse of d with its
            // height removed.
            EXPECT_LT(math::Distance(carFar.up(), -math::Normalized(Vec3(d.x, 0, d.z))), 1e-3f);
        }
    }
    EXPECT_EQ(engine().failureCount(), 0);
}

TEST_F(MarkersTest, CarArrowFloatsAboveTheCarTurnedWithIt) {
    GameController2& controller = Open(2);
    Transform& car = controller.playerCar->transform();
    // Tilted by 10 degrees as well as turned by 30, to separate the two: the arrow takes over the
    // turn and stays level.
    car.SetPositionAndRotation(Vec3(120, 4, 80), math::Euler(10, 30, 0));
    Frames(2);
    const Transform& arrow = Object("CarArrow").transform();
    // The car's height of 4 plus 20; x and z are the car's own.
    EXPECT_LT(math::Distance(arrow.position(), Vec3(120, 24, 80)), 1e-4f);
    EXPECT_NEAR(arrow.eulerAngles().y, 30.0f, 1e-3f);
    EXPECT_NEAR(arrow.eulerAngles().x, 0.0f, 1e-3f);
}

TEST_F(MarkersTest, EntranceShowsTheEnterButtonOnlyForThePlayerOnFoot) {
    GameController2& controller = Open(2);
    // Looked up once and kept: the button is switched on and off, not destroyed.
    GameObject& button = Object("HUD/FpsGui/EnterCar");
    EXPECT_FALSE(button.activeSelf());  // the car's own body in its entrance counts for nothing
    controller.ExitCar();               // out at the entrance: inside its volume
    // The overlap with the entrance is noticed while frames run, so the button is read only
    // afterwards. The same goes for leaving.
    Frames(2);
    EXPECT_TRUE(button.activeSelf());
    // Far outside the entrance, so the button has to go again.
    controller.playerFirstPerson->transform().SetPosition(Vec3(130, 0, 130));
    Frames(2);
    EXPECT_FALSE(button.activeSelf());
    EXPECT_EQ(engine().failureCount(), 0);
}

TEST_F(MarkersTest, PauseMusicHoldsTheEngineOnlyWhileDriving) {
    GameController2& controller = Open(2);
    auto& music = *Object("Main").GetComponent<game::MusicPlayer>();
    auto& car = *controller.playerCar->GetComponent<kits::CarController>();
    // While driving, starting the pause music stops the engine and ending it starts the engine
    // again. The leaderboard music stops it in the same way.
    music.PlayPauseMusic(true);
    EXPECT_FALSE(car.engineRunning);
    music.PlayPauseMusic(false);
    EXPECT_TRUE(car.engineRunning);
    music.PlayLeaderboardMusic(true);
    EXPECT_FALSE(car.engineRunning);
    music.PlayLeaderboardMusic(false);
    controller.ExitCar();  // the engine is off on foot; the music leaves it so
    // Ending the pause music is what started the engine above. On foot the same call must leave it
    // off, or an empty car would start running.
    music.PlayPauseMusic(false);
    EXPECT_FALSE(car.engineRunning);
    EXPECT_EQ(engine().failureCount(), 0);
}

TEST_F(MarkersTest, WithoutAHuntControllerEverythingStaysIdle) {
    // The level's pieces without the controller, and a second scene without a minimap.
    WriteScene("no_controller", R"({"objects": [
        {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [100, 1, 100]}]},
        {"name": "Animals", "children": [{"template": "HuntAnimal", "name": "Deer"}]},
        {"name": "Spawns", "components": [{"type": "SpawnPoints", "animals": "Animals"}], "children": [{"name": "S0"}]},
        {"name": "MiniMap", "components": [{"type": "MiniMap", "playerFpsIndicatorTransform": "MiniMap/Fps",
            "playerCarIndicatorTransformNear": "MiniMap/Near", "playerCarIndicatorTransformFar": "MiniMap/Far",
            "miniMapCamera": "MiniMap/Camera", "carDistance": 40}],
         "children": [{"name": "Fps"}, {"name": "Near"}, {"name": "Far"}, {"name": "Camera"}]},
        {"name": "CarArrow", "components": [{"type": "CarArrow"}]},
        {"name": "Entrance", "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 4, 4]}, {"type": "CarEntrance"}]},
        {"name": "Walker", "tag": "PlayerFPS", "position": [0, 0, 30], "components": [
            {"type": "Rigidbody", "isKinematic": true}, {"type": "CapsuleCollider"}]},
        {"name": "Music", "components": [{"type": "AudioSource", "playOnAwake": false}, {"type": "AudioSource", "playOnAwake": false},
            {"type": "MusicPlayer", "audioClipGame": ["win"], "gameMusic": "Music#0", "pauseMusic": "Music#1"}]}]})");
    // Holds a single animal and nothing else, so its marker finds no minimap to draw on.
    WriteScene(
        "no_minimap",
        R"({"objects": [{"name": "Animals", "children": [{"template": "HuntAnimal", "name": "Deer"}]}]})");
    // Both scenes are written before the engine starts, and the second is loaded later in the same
    // run.
    Start();
    ASSERT_TRUE(scenes().LoadSceneNow("no_controller"));
    Frames(1);
    GameObject& deer = Object("Animals/Deer");
    const Vec3 where = deer.transform().position();
    auto& animal = *deer.GetComponent<game::Enemy2>();
    // Real speeds, so that an animal that did wander would be seen: two seconds at 10 units per
    // second is up to 20 units.
    animal.runSpeed = animal.walkSpeed = 10;
    Frames(120);
    EXPECT_EQ(deer.transform().position(), where);  // no wandering
    // Still empty, so no animation has been chosen either.
    EXPECT_EQ(Field<std::string>(animal, "currentAnimation"), "");
    // Five times the animal's health. The check further down still finds 100, so without a
    // controller the hit is ignored and not merely survived.
    animal.ApplyDamage(500, Vec3(0));
    Object("Walker").transform().SetPosition(where);  // touches the animal and the entrance
    // Gives the contacts with the animal and the entrance time to be reported before the results
    // are read.
    Frames(60);
    // This scene has no car, so the music has no engine to hold and must cope with that.
    Object("Music").GetComponent<game::MusicPlayer>()->PlayPauseMusic(true);
    Frames(60);
    EXPECT_EQ(animal.hp, 100);
    EXPECT_TRUE(deer.activeSelf());
    auto* icon = deer.GetComponent<game::EnemyIcon>();
    // With a minimap in the scene the marker stays on the animal, even without a controller.
    ASSERT_NE(icon, nullptr);
    for (const char* which : {"indicatorNear", "indicatorFar"}) {
        Ref<GameObject> indicator = Field<Ref<GameObject>>(*icon, which);
        // Passes whether the indicator was never created or was created and left hidden.
        EXPECT_FALSE(indicator && indicator->activeSelf()) << which;
    }
    EXPECT_EQ(engine().failureCount(), 0);

    // Without a minimap the marker takes itself off; the animal stays.
    ASSERT_TRUE(scenes().LoadSceneNow("no_minimap"));
    // The first scene is gone, and with it the references taken above, so the animal is looked up
    // afresh below.
    Frames(2);
    EXPECT_EQ(Object("Animals/Deer").GetComponent<game::EnemyIcon>(), nullptr);
    EXPECT_NE(Object("Animals/Deer").GetComponent<game::Enemy2>(), nullptr);
    EXPECT_EQ(engine().failureCount(), 0);
}
