// The vehicle package: the four car templates driven on flat ground and over the hunt level's
// hills, the controls, the wheels and the engine sound, and the follow camera.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>

#include "engine/audio/audio_module.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input_module.hpp"
#include "engine/physics/physics_module.hpp"
#include "engine/render/render_module.hpp"
#include "engine/scene/blueprint.hpp"
#include "kits/vehicle/car_camera.hpp"
#include "kits/vehicle/car_controller.hpp"
#include "kits/vehicle/car_lamps.hpp"
#include "kits/vehicle/vehicle_module.hpp"
#include "shell/sound_library.hpp"
#include "support/module_engine.hpp"

using namespace engine;
using kits::CarCamera;
using kits::CarController;

namespace {

// Frame counts in the car tests convert through this: 50 frames make one second, so Steps(50) is 1
// s and a limit of 600 is 12 s. The camera tests step by 1/60 s instead where they need frames and
// physics steps to disagree.
constexpr float kStep = 0.02f;  // one physics step per frame
// Names the templates as well as counting them: indices 0 to 3 give "Car0" to "Car3". The set
// sizes expected in FourCarsDifferInMassTopSpeedAndGrip are written as 4 and have to change along
// with it.
constexpr int kCars = 4;

// Yaw of a transform's heading, degrees, positive toward +x.
float Yaw(const Transform& t) {
    // The arguments are x then z, not the usual y then x, so that +z reads 0 and +x reads 90. The
    // result wraps at ±180: a heading turned 190° to the right reads −170.
    const Vec3 f = t.forward();
    return std::atan2(f.x, f.z) * math::kRad2Deg;
}

// The real modules and the game's own templates and materials.
class VehicleTest : public ::testing::Test {
protected:
    // The types are registered before the modules are installed, because the templates asked for
    // below contain vehicle components. The registry is global while a fixture is built for each
    // test, so the registration has to stand being repeated.
    VehicleTest() {
        testing_support::RegisterEngineTypes();
        kits::RegisterVehicleTypes(TypeRegistry::Global());
        input = testing_support::InstallModules(engine, {.input = true,
                                                         .physics = true,
                                                         .render = true,
                                                         .audio = true,
                                                         .templates = true,
                                                         .sounds = game::AddGameSounds})
                    .input;
    }

    // Level ground 3 km across, centred on the origin.
    void Flat() {
        // Nine zero samples, 3 by 3, are enough for a plane. The size matters for the top speed
        // test: a car starting in the middle has 1500 m ahead of it, enough for 22 s at an average
        // of 68 m/s, or 245 km/h.
        auto data = std::make_shared<TerrainData>("flat", Vec3(3000, 1, 3000), 3,
                                                  std::vector<float>(9, 0.0f));
        // A terrain is placed by its corner, so half its size is subtracted to put the origin in
        // the middle.
        Ground(data, Vec3(-1500, 0, -1500));
    }
    // The hunt level's terrain, its corner at the origin.
    std::shared_ptr<TerrainData> Hills() {
        // When the asset isn't found, no ground is made and the null goes back to the caller,
        // which must check it before sampling heights.
        auto data = engine.assets().Find<TerrainData>("hunt");
        if (data) Ground(data, Vec3(0));
        return data;
    }
    // Gives one object both the visible terrain and its collider, sharing the same data, so that
    // the wheels roll on the heights the tests sample.
    void Ground(std::shared_ptr<TerrainData> data, Vec3 corner) {
        GameObject& o = engine.CreateObject("Terrain");
        o.SetTag("Terrain");
        o.transform().SetPosition(corner);
        // This copy of the pointer has to come before the move on the next line, which empties
        // `data`.
        o.AddComponent<Terrain>().terrainData = data;
        o.AddComponent<TerrainCollider>().SetTerrainData(std::move(data));
    }

    // Car `index` of the garage, settled on its wheels.
    CarController& Car(int index, Vec3 at = Vec3(0, 0.8f, 0), float yaw = 0) {
        // The result is a reference and can't signal a missing template, so that case throws; the
        // test framework reports the exception as a failure of the test that asked for the car.
        auto prefab = engine.assets().Find<Template>("Car" + std::to_string(index));
        if (!prefab) throw std::runtime_error("no template Car" + std::to_string(index));
        GameObject& car = Instantiate(prefab, at, math::Euler(0, yaw, 0));
        // One second for the car to drop onto its springs. The whole engine advances, so a car
        // made earlier and input queued earlier also live through this second.
        Steps(50);
        return *car.GetComponent<CarController>();
    }

    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(kStep);
    }
    // Steps until `done` holds (true) or `limit` steps have passed (false).
    template <typename F>
    bool StepsUntil(int limit, F done) {
        // The condition is looked at after a frame, never before the first one, so a condition
        // that already holds still costs one step. `done` runs once per step, which lets callers
        // keep counters and expectations inside it.
        for (int i = 0; i < limit; ++i) {
            engine.Frame(kStep);
            if (done()) return true;
        }
        return false;
    }

    // Declared before the engine so that it is built first and destroyed last: messages logged
    // while the engine starts up or shuts down are captured too.
    ScopedLogCapture log;
    Engine engine;
    InputSystem* input = nullptr;
};

// The parameter is the garage index handed to Car(), so each test written against this class runs
// once for each template.
class CarTemplateTest : public VehicleTest, public ::testing::WithParamInterface<int> {};

// Range leaves out its end, which gives the indices 0, 1, 2 and 3.
INSTANTIATE_TEST_SUITE_P(Garage, CarTemplateTest, ::testing::Range(0, kCars));

}  // namespace

// ---------------------------------------------------------------------------------------------
// The templates

TEST_P(CarTemplateTest, TemplateHasTheBodyColliderEntranceAndPaintableParts) {
    Flat();
    CarController& car = Car(GetParam());
    GameObject& root = car.gameObject();
    EXPECT_EQ(root.tag(), "Player");
    ASSERT_NE(root.GetComponent<Rigidbody>(), nullptr);

    // The two counts overlap on purpose. A solid collider must carry the tag "Player", so the one
    // tagged "CarCollider" can pass only if it is a trigger.
    int solids = 0, carColliders = 0;
    for (Collider* c : root.GetComponentsInChildren<Collider>()) {
        const std::string& tag = c->gameObject().tag();
        if (tag == "CarCollider") ++carColliders;
        if (!c->isTrigger()) {
            ++solids;
            EXPECT_EQ(tag, "Player") << c->gameObject().name();
            // Solid parts on child objects have to belong to the root's rigid body; a part
            // attached elsewhere would not move and collide as one with the car.
            EXPECT_EQ(c->attachedRigidbody(), root.GetComponent<Rigidbody>());
        }
    }
    EXPECT_GE(solids, 1);
    EXPECT_EQ(carColliders, 1);

    Transform* entrance = root.transform().Find("Entrance");
    ASSERT_NE(entrance, nullptr);
    EXPECT_EQ(entrance->gameObject().tag(),
              "CarEntrance");  // where a mission level's player gets out
    ASSERT_NE(entrance->gameObject().GetComponent<BoxCollider>(), nullptr);
    EXPECT_TRUE(entrance->gameObject().GetComponent<BoxCollider>()->isTrigger());
    // Beside the driver's door: the left side, outside the body.
    EXPECT_LT(root.transform().InverseTransformPoint(entrance->position()).x, -1.0f);

    Transform* paint = root.transform().Find("Paint");
    ASSERT_NE(paint, nullptr);
    for (const char* part : {"Body", "Hood", "Doors"}) {
        Transform* t = paint->Find(part);
        ASSERT_NE(t, nullptr) << part;
        EXPECT_NE(t->gameObject().GetComponent<MeshRenderer>(), nullptr) << part;
    }
    // Relies on the second of settling in Car(); straight after Instantiate the car still hangs
    // above the ground.
    EXPECT_EQ(car.wheelsOnGround(), 4);
    // The y of the up vector is the cosine of the tilt, so 0.999 allows about 2.6°.
    EXPECT_GT(car.transform().up().y, 0.999f);  // settled level
    EXPECT_EQ(engine.failureCount(), 0);
}

TEST(VehicleTemplates, FourCarsDifferInMassTopSpeedAndGrip) {
    // An engine of its own, without physics or input and without running a frame: the test
    // compares values set by the templates, not behaviour.
    Engine engine;
    testing_support::RegisterEngineTypes();
    kits::RegisterVehicleTypes(TypeRegistry::Global());
    testing_support::InstallModules(
        engine, {.render = true, .audio = true, .templates = true, .sounds = game::AddGameSounds});
    // A set drops duplicates, so a size of 4 means that no two cars share a value. The comparison
    // is exact: two masses that differ by a gram count as different.
    std::set<float> masses, speeds, grips;
    for (int i = 0; i < kCars; ++i) {
        GameObject& car = Instantiate(engine.assets().Find<Template>("Car" + std::to_string(i)));
        masses.insert(car.GetComponent<Rigidbody>()->mass());
        speeds.insert(car.GetComponent<CarController>()->maxSpeedKmh);
        grips.insert(car.GetComponent<CarController>()->grip);
    }
    EXPECT_EQ(masses.size(), 4u);
    EXPECT_EQ(speeds.size(), 4u);
    EXPECT_EQ(grips.size(), 4u);
}

// ---------------------------------------------------------------------------------------------
// Driving

TEST_P(CarTemplateTest, FullThrottleOnTheFlatReachesItsTopSpeedWithinSeconds) {
    Flat();
    CarController& car = Car(GetParam());
    const float top = car.maxSpeedKmh;
    // A queued axis value stays until another is queued, so this one call holds the throttle down
    // for the whole test.
    input->QueueAxis("Throttle", 1);
    // Kept across both loops: it tells how close a failing car came, and later catches an
    // overshoot at any step, including during the acceleration.
    float fastest = 0;
    const bool reached = StepsUntil(600, [&] {  // 12 s
        fastest = std::max(fastest, car.speedKmh());
        return car.speedKmh() >= 0.9f * top;
    });
    EXPECT_TRUE(reached) << "fastest " << fastest << " of " << top << " km/h";
    for (int i = 0; i < 500; ++i) {  // 10 s more: held at the top speed by the rev limiter
        // One step at a time, so that a peak lasting a single step is still seen.
        Steps(1);
        fastest = std::max(fastest, car.speedKmh());
    }
    EXPECT_LE(fastest, 1.01f * top);
    EXPECT_GE(car.speedKmh(), 0.95f * top);
    // Forward gears count from 1, so the highest gear equals the number of ratios.
    EXPECT_EQ(car.gear(), static_cast<int>(car.gearRatios.size()));
    EXPECT_GT(car.engineRpm(), 0.9f * car.maxRpm);
    EXPECT_NEAR(car.velocity().x, 0.0f, 0.5f);  // straight ahead, along +z
    // Dividing by 3.6 turns km/h into m/s: for a top speed of 180 km/h the car must move at more
    // than 45 m/s along +z.
    EXPECT_GT(car.velocity().z, 0.9f * top / 3.6f);
}

TEST_P(CarTemplateTest, StaysUprightDrivingOverTheHuntHillsFor30Seconds) {
    const auto hills = Hills();
    ASSERT_TRUE(hills);
    // Laps of a circle about the middle of the level, full throttle, across its hills.
    const Vec3 centre(250, 0, 250);
    const float radius = 140;
    // Starts on the circle at its +x side, (390, 250), with yaw 0. Facing +z there is already the
    // tangent of the lap, so the car needn't turn round first.
    CarController& car = Car(
        GetParam(),
        Vec3(centre.x + radius, hills->SampleHeight(centre.x + radius, centre.z) + 1, centre.z));
    Transform& t = car.transform();
    input->QueueAxis("Throttle", 1);
    float lowestUp = 1, travelled = 0, climb = 0;
    Vec3 last = t.position();
    for (int i = 0; i < 1500; ++i) {
        Vec3 radial = t.position() - centre;
        // The aim point runs 0.3 rad ahead of the car on the circle, which is 42 m along the arc
        // at a radius of 140. Aiming at the nearest point of the circle instead would give no
        // direction to drive in.
        const float angle = std::atan2(radial.z, radial.x) + 0.3f;
        Vec3 aim =
            centre + Vec3(radius * std::cos(angle), 0, radius * std::sin(angle)) - t.position();
        // Both vectors are flattened, so the slope under the car doesn't enter the steering angle.
        aim.y = 0;
        Vec3 heading = t.forward();
        heading.y = 0;
        const float off = math::SignedAngle(heading, aim, math::kUp);
        // Proportional steering with full lock from 20° off. At the start the aim point lies 8.6°
        // to the left, which gives a steer of −0.43.
        input->QueueAxis("Steer", math::Clamp(off / 20.0f, -1.0f, 1.0f));
        Steps(1);
        lowestUp = std::min(lowestUp, t.up().y);
        // Path length, summed step by step; the distance between start and end would say little,
        // as the laps lead back to where they began.
        travelled += glm::length(t.position() - last);
        // Height changes count with either sign, so 20 m up and 20 m down add up to 40.
        climb += std::fabs(t.position().y - last.y);
        last = t.position();
    }
    EXPECT_GT(lowestUp, 0.85f);  // never more than about 30° of roll or pitch
    // The 1500 steps are 30 s. For a car with a top speed of 180 km/h, or 50 m/s, this asks for
    // more than 750 m.
    EXPECT_GT(travelled, 0.5f * car.maxSpeedKmh / 3.6f * 30);  // on at half its top speed or more
    EXPECT_GT(climb, 40.0f);                                   // and over hills, up and down
    // A car that had fallen through the terrain would be far below the sampled height; half a
    // metre is left for the difference between the body's origin and the ground.
    EXPECT_GT(t.position().y, hills->SampleHeight(t.position().x, t.position().z) - 0.5f);
    EXPECT_EQ(engine.failureCount(), 0);
}

TEST_F(VehicleTest, KilledEngineRollsToAStopAndStaysThere) {
    Flat();
    CarController& car = Car(1);
    input->QueueAxis("Throttle", 1);
    ASSERT_TRUE(StepsUntil(500, [&] { return car.speedKmh() > 50; }));
    car.KillEngine();  // the throttle stays held: it has no effect now
    EXPECT_FALSE(car.engineRunning);
    // Updated inside the condition below, so each step is compared with the one before it and not
    // with the speed at the moment the engine died.
    float previous = car.speedKmh();
    const bool stopped = StepsUntil(3000, [&] {
        EXPECT_LE(car.speedKmh(), previous + 1e-3f);  // never pushed on
        previous = car.speedKmh();
        return std::fabs(car.speedKmh()) < 0.01f;
    });
    EXPECT_TRUE(stopped);
    // Exact zeros: a killed engine has no idle speed left, and gear 0 is neutral.
    EXPECT_EQ(car.engineRpm(), 0.0f);
    EXPECT_EQ(car.gear(), 0);
    const Vec3 at = car.transform().position();
    // Five more seconds with the throttle still held, to show that the car neither creeps nor
    // starts again.
    Steps(250);
    EXPECT_LT(glm::length(car.transform().position() - at), 0.02f);
}

TEST_F(VehicleTest, CarWithItsEngineKilledHoldsStillOnASlope) {
    // A 15 % slope rising toward +z.
    const int n = 5;
    // Five samples span 400 m, so they stand 100 m apart, and each row is 15 m higher than the
    // last: 15 %. The highest row, 4 × 15 = 60 m, matches the height given in the terrain's size.
    std::vector<float> heights(n * n);
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) heights[z * n + x] = 15.0f * z;
    auto slope = std::make_shared<TerrainData>("slope", Vec3(400, 60, 400), n, std::move(heights));
    Ground(slope, Vec3(-200, 0, -200));
    // SampleHeight takes coordinates from the terrain's corner. The corner is at −200, so world
    // (0, 0) is (200, 200) there, on the third row at 30 m, and the car starts at 30.9.
    CarController& car = Car(2, Vec3(0, slope->SampleHeight(200, 200) + 0.9f, 0));
    car.KillEngine();
    // Taken after the settling in Car(), so the drop onto the springs doesn't count as sliding.
    const Vec3 at = car.transform().position();
    Steps(500);
    EXPECT_LT(glm::length(car.transform().position() - at), 0.15f);
    // Asleep, not merely slow: a body that kept creeping by tiny amounts would stay awake.
    EXPECT_TRUE(car.GetComponent<Rigidbody>()->IsSleeping());
}

TEST_F(VehicleTest, OverturnedCarStaysOnItsRoofAndAJumpingOneLandsOnItsWheels) {
    Flat();
    auto prefab = engine.assets().Find<Template>("Car0");
    // Upside down and 2.5 m up, so it comes down on its roof. The second car stands 20 m to the
    // side, where the two can't touch.
    GameObject& overturned = Instantiate(prefab, Vec3(0, 2.5f, 0), math::Euler(0, 0, 180));
    // Thrown up with a tumble: it levels itself in the air.
    GameObject& thrown = Instantiate(prefab, Vec3(20, 1, 0), math::Identity());
    Steps(1);
    thrown.GetComponent<Rigidbody>()->SetVelocity(Vec3(0, 9, 0));
    thrown.GetComponent<Rigidbody>()->SetAngularVelocity(Vec3(0, 0, 1.5f));
    // Lowest cosine of the tilt over the whole run. The limit of 0.5 below allows 60°, so a car
    // that tumbled right over and happened to land on its wheels would still fail.
    float thrownLowest = 1;
    for (int i = 0; i < 250; ++i) {
        Steps(1);
        thrownLowest = std::min(thrownLowest, thrown.transform().up().y);
    }
    EXPECT_LT(overturned.transform().up().y, -0.95f);  // left for the player to reset
    EXPECT_GT(thrown.transform().up().y, 0.99f);
    EXPECT_GT(thrownLowest, 0.5f);  // 1.5 rad/s for the 1.8 s flight would be 150°
    EXPECT_EQ(thrown.GetComponent<CarController>()->wheelsOnGround(), 4);
}

TEST_F(VehicleTest, WithControlDisabledInputHasNoEffect) {
    Flat();
    CarController& car = Car(0);
    car.controlEnabled = false;
    const Vec3 at = car.transform().position();
    // Input arrives by each route at once: two axes, a key and a button. If one of them bypassed
    // controlEnabled, the car would move or a reading would leave zero.
    input->QueueAxis("Throttle", 1);
    input->QueueAxis("Steer", 1);
    input->QueueKeyDown(Key::S);
    input->QueueButton("Handbrake", true);
    Steps(150);
    EXPECT_LT(glm::length(car.transform().position() - at), 0.05f);
    // Exactly zero, so a disabled car holds its steering and throttle at rest and doesn't ease
    // toward the input.
    EXPECT_EQ(car.steerAngle(), 0.0f);
    EXPECT_EQ(car.throttle(), 0.0f);

    // Enabled, the same input drives it; disabled again, it coasts without being pushed.
    input->QueueKeyUp(Key::S);
    // The steering, the S key and the handbrake are let go before control returns, or they would
    // fight the drive. The throttle queued above is still at 1, and it is what sets the car
    // moving.
    input->QueueAxis("Steer", 0);
    input->QueueButton("Handbrake", false);
    car.controlEnabled = true;
    ASSERT_TRUE(StepsUntil(500, [&] { return car.speedKmh() > 40; }));
    car.controlEnabled = false;
    const float speed = car.speedKmh();
    Steps(100);
    // Two seconds of coasting must cost more than 1 km/h. The engine still runs, which tells this
    // state from the one after KillEngine.
    EXPECT_LT(car.speedKmh(), speed - 1);
    EXPECT_TRUE(car.engineRunning);
}

TEST_F(VehicleTest, BackBrakesARollingCarThenReversesOnceItHasStopped) {
    Flat();
    CarController& car = Car(1);
    input->QueueAxis("Throttle", 1);
    ASSERT_TRUE(StepsUntil(500, [&] { return car.speedKmh() > 60; }));
    input->QueueAxis("Throttle", 0);
    input->QueueKeyDown(Key::DownArrow);  // "Vertical" −1
    // Counted inside the condition, so it ends up as the number of steps needed to come down from
    // just over 60 km/h to below 1.
    int steps = 0;
    EXPECT_TRUE(StepsUntil(500, [&] {
        ++steps;
        // The gear is left unchecked below 2 km/h, since the car may change into reverse close to
        // standstill.
        if (car.speedKmh() > 2) {
            EXPECT_GE(car.gear(), 0);  // braking, not reversing, while it rolls forward
        }
        return car.speedKmh() < 1;
    }));
    // About 0.6 to 1.2 g of braking from 60 km/h.
    EXPECT_GT(steps * kStep, 60 / 3.6f / (1.2f * 9.81f));
    EXPECT_LT(steps * kStep, 60 / 3.6f / (0.6f * 9.81f));
    // The down key is still held: these five seconds carry the car through the stop and up to its
    // reversing speed.
    Steps(250);
    EXPECT_EQ(car.gear(), -1);
    // speedKmh is signed and turns negative backwards. The velocity against the heading on the
    // next line checks that sign independently.
    EXPECT_NEAR(car.speedKmh(), -car.reverseSpeedKmh, 0.1f * car.reverseSpeedKmh);
    EXPECT_LT(glm::dot(car.velocity(), car.transform().forward()), 0.0f);

    input->QueueKeyUp(Key::DownArrow);
    input->QueueKeyDown(Key::UpArrow);  // forward brakes the reversing car, then drives on
    ASSERT_TRUE(StepsUntil(300, [&] { return car.speedKmh() > 10; }));
    EXPECT_EQ(car.gear(), 1);
}

TEST_F(VehicleTest, SteeringTurnsTowardTheInputWithLessLockAtSpeed) {
    Flat();
    CarController& car = Car(1);
    input->QueueKeyDown(Key::D);  // "Horizontal" +1: right
    // The wheels take time to reach their lock, so a second passes before the angle is read.
    Steps(50);
    EXPECT_NEAR(car.steerAngle(), car.maxSteerAngle, 0.5f);  // full lock at a standstill
    input->QueueAxis("Throttle", 0.5f);
    Steps(100);
    // Yaw wraps at 180, so this holds for a right turn of 45° to 180°; a car that turned further
    // in these two seconds would read negative.
    EXPECT_GT(Yaw(car.transform()), 45.0f);  // turned right, toward +x
    EXPECT_GT(car.transform().position().x, 2.0f);

    input->QueueKeyUp(Key::D);
    input->QueueAxis("Throttle", 1);
    ASSERT_TRUE(StepsUntil(800, [&] { return car.speedKmh() > 0.9f * car.maxSpeedKmh; }));
    input->QueueAxis("Steer", -1);  // the analog axis: left
    // Half a second lets the steering cross from the right to its limit on the left while the
    // speed stays high.
    Steps(25);
    EXPECT_LT(car.steerAngle(), 0.0f);
    // The car is near its top speed but not at it, so 15 % of the range between the two locks is
    // allowed on top. With locks of, say, 30° and 8°, the angle must stay above −11.3°.
    EXPECT_GT(car.steerAngle(),
              -car.highSpeedSteerAngle - 0.15f * (car.maxSteerAngle - car.highSpeedSteerAngle));
}

TEST_F(VehicleTest, HandbrakeStopsTheCarFromSpeed) {
    Flat();
    CarController& car = Car(3);
    input->QueueAxis("Throttle", 1);
    ASSERT_TRUE(StepsUntil(500, [&] { return car.speedKmh() > 60; }));
    input->QueueAxis("Throttle", 0);
    input->QueueKeyDown(Key::Space);  // "Handbrake"
    // Six seconds at most, which from 60 km/h asks for an average of about 2.8 m/s² or more.
    EXPECT_TRUE(StepsUntil(300, [&] { return car.speedKmh() < 1; }));
    EXPECT_GT(car.transform().up().y, 0.99f);
}

TEST_F(VehicleTest, ParkedCarSleepsAndWakesWhenDriven) {
    Flat();
    CarController& car = Car(0);
    Rigidbody& body = *car.GetComponent<Rigidbody>();
    // Four seconds without input, on top of the settling, for the body to come to rest and fall
    // asleep.
    Steps(200);
    EXPECT_TRUE(body.IsSleeping());
    input->QueueAxis("Throttle", 1);
    Steps(50);
    // A sleeping body isn't simulated, so the controller has to wake it when the throttle opens.
    // The speed check shows that the car then really pulls away.
    EXPECT_FALSE(body.IsSleeping());
    EXPECT_GT(car.speedKmh(), 10.0f);
}

// ---------------------------------------------------------------------------------------------
// Wheels and sound

TEST_F(VehicleTest, WheelObjectsSpinSteerAndRideTheSuspension) {
    Flat();
    CarController& car = Car(1);
    Transform& root = car.transform();
    Transform& frontLeft = *car.frontLeftWheel;
    Transform& rearLeft = *car.rearLeftWheel;
    // Resting on its springs the body sits lower: the wheels ride higher up the body.
    const Vec3 frontAtRest = root.InverseTransformPoint(frontLeft.position());
    EXPECT_GT(frontAtRest.y, 0.05f);
    EXPECT_LT(frontAtRest.y, car.suspensionTravel);

    input->QueueAxis("Throttle", 0.5f);
    input->QueueAxis("Steer", 1);
    Steps(30);
    // Removing the body's rotation leaves what the controller added to the wheel, steering and
    // spin, whatever way the car has turned by now.
    const Quat front = glm::inverse(root.rotation()) * frontLeft.rotation();
    const Quat rear = glm::inverse(root.rotation()) * rearLeft.rotation();
    // Front wheels turn with the steering about the body's up axis; rear wheels only spin.
    const Vec3 frontAxle = front * math::kRight;
    const Vec3 rearAxle = rear * math::kRight;
    // A right turn by an angle a takes +x to (cos a, 0, −sin a), hence the minus sign: at 20° the
    // axle is (0.94, 0, −0.34).
    EXPECT_NEAR(std::atan2(-frontAxle.z, frontAxle.x) * math::kRad2Deg, car.steerAngle(), 0.5f);
    EXPECT_NEAR(rearAxle.x, 1.0f, 1e-3f);
    // The angle of the wheel's top from straight up, growing toward the front, which is the way it
    // turns when rolling forward.
    const float spin = std::atan2((rear * math::kUp).z, (rear * math::kUp).y);
    Steps(1);
    const Quat rearNext = glm::inverse(root.rotation()) * rearLeft.rotation();
    const float spinNext = std::atan2((rearNext * math::kUp).z, (rearNext * math::kUp).y);
    // Rolling forward: the top of the wheel moves ahead by the distance driven over the radius.
    const float expected = car.speedKmh() / 3.6f * kStep / car.wheelRadius;
    // DeltaAngle takes the short way round, needed when the wheel passes ±180° between the two
    // readings. The 20 % leaves room for a driven wheel that slips.
    EXPECT_NEAR(math::DeltaAngle(spin * math::kRad2Deg, spinNext * math::kRad2Deg),
                expected * math::kRad2Deg, 0.2f * expected * math::kRad2Deg);
}

TEST_F(VehicleTest, EngineSoundPlaysWhileTheEngineRunsWithItsPitchFollowingTheRpm) {
    Flat();
    CarController& car = Car(2);
    AudioSource& sound = *car.engineSound;
    ASSERT_TRUE(sound.clip);
    EXPECT_EQ(sound.clip->name(), "engine_idle");
    EXPECT_TRUE(sound.isPlaying());
    EXPECT_NEAR(sound.pitch, car.idlePitch, 0.02f);
    input->QueueAxis("Throttle", 1);
    Steps(100);
    EXPECT_GT(car.engineRpm(), 2 * car.idleRpm);
    EXPECT_GT(sound.pitch, car.idlePitch + 0.3f);

    // Sent by name, which also checks that the message finds the method from the game object.
    car.gameObject().SendMessage("KillEngine");
    // The sound follows the engine's state on the next frame, not inside the call.
    Steps(1);
    EXPECT_FALSE(sound.isPlaying());
    car.engineRunning = true;  // set directly, as the music player does
    // No method is called to restart, so the controller has to read the plain field each frame for
    // this to work.
    Steps(1);
    EXPECT_TRUE(sound.isPlaying());
}

TEST_F(VehicleTest, CarWithoutItsWheelsSaysSoOnceAndStaysPut) {
    Flat();
    GameObject& car = engine.CreateObject("Cart");
    car.transform().SetPosition(Vec3(0, 1, 0));
    car.AddComponent<Rigidbody>().SetMass(500);
    car.AddComponent<BoxCollider>().SetSize(Vec3(1.5f, 0.6f, 3));
    auto& controller = car.AddComponent<CarController>();
    // Full throttle with nothing to drive: without wheel objects the controller must apply no
    // force to the body.
    input->QueueAxis("Throttle", 1);
    Steps(100);
    // Exactly one message in 100 steps, so the complaint isn't repeated every frame.
    EXPECT_EQ(log->Count(LogLevel::Error), 1);
    EXPECT_TRUE(
        log->Contains(LogLevel::Error, "CarController on \"Cart\" needs its four wheel objects"));
    EXPECT_NEAR(controller.speedKmh(), 0.0f, 0.5f);
    EXPECT_EQ(engine.failureCount(), 0);
}

TEST_F(VehicleTest, TypesAreRegisteredAndTheCarsInputIsDefined) {
    const TypeRegistry& registry = TypeRegistry::Global();
    const TypeInfo* controller = registry.Find("CarController");
    ASSERT_NE(controller, nullptr);
    // These names are what scene files and templates set fields by, so renaming a field in the
    // class alone would break them.
    for (const char* field : {"controlEnabled", "engineRunning", "maxSpeedKmh", "motorTorque",
                              "brakeTorque", "maxSteerAngle", "grip", "frontLeftWheel"})
        EXPECT_NE(controller->FindField(field), nullptr) << field;
    ASSERT_NE(registry.Find("CarCamera"), nullptr);
    EXPECT_NE(registry.Find("CarCamera")->FindField("target"), nullptr);

    // No car exists in this test, so the actions and axes are defined explicitly before they are
    // used.
    kits::DefineVehicleInput(*input);
    input->QueueKeyDown(Key::Space);
    input->QueueAxis("Throttle", 0.4f);
    engine.Frame(kStep);
    EXPECT_TRUE(input->GetButton("Handbrake"));
    EXPECT_FLOAT_EQ(input->GetAxis("Throttle"), 0.4f);
    EXPECT_EQ(input->GetAxis("Brake"), 0.0f);
    EXPECT_EQ(input->GetAxis("Steer"), 0.0f);
}

// ---------------------------------------------------------------------------------------------
// The follow camera

TEST_F(VehicleTest, FollowCameraEndsUpBehindAndAboveTheCarAndGlidesAt60Fps) {
    Flat();
    CarController& car = Car(1);
    GameObject& cameraObject = engine.CreateObject("CarCamera");
    auto& camera = cameraObject.AddComponent<CarCamera>();
    // Places the camera in the call itself: the distance is checked below without a frame in
    // between.
    camera.SetTarget(&car.transform());
    Transform& cam = cameraObject.transform();
    const Transform& body = car.transform();
    // The offset from the car projected on its heading: negative behind it. It captures by
    // reference, so each call measures the current positions.
    auto behind = [&] { return glm::dot(cam.position() - body.position(), body.forward()); };
    EXPECT_NEAR(behind(), -camera.distance, 0.01f);  // placed at once

    const float frame = 1.0f / 60.0f;
    // A drive with turns: left, then right, then straight.
    input->QueueAxis("Throttle", 1);
    input->QueueAxis("Steer", -0.6f);
    for (int i = 0; i < 180; ++i) engine.Frame(frame);
    input->QueueAxis("Steer", 0.6f);
    for (int i = 0; i < 180; ++i) engine.Frame(frame);
    input->QueueAxis("Steer", 0);
    // Five straight seconds let the camera swing back in line after the two turns.
    for (int i = 0; i < 300; ++i) engine.Frame(frame);

    // Behind and above, at about its distance, looking at the car.
    EXPECT_LT(behind(), -0.8f * camera.distance);
    EXPECT_GT(behind(), -1.4f * camera.distance);
    EXPECT_GT(cam.position().y - body.position().y, 0.5f * camera.height);
    const Vec3 toCar = math::Normalized(body.position() - cam.position());
    // A cosine of 0.93 allows about 21° between the view direction and the car.
    EXPECT_GT(glm::dot(cam.forward(), toCar), 0.93f);  // it aims a little ahead of the car

    // The body moves in 50 Hz physics steps, so at 60 frames a second one frame in six it
    // stands still; the camera glides on evenly.
    float camLow = 1e9f, camHigh = 0, carLow = 1e9f, carHigh = 0;
    Vec3 lastCam = cam.position(), lastCar = body.position();
    for (int i = 0; i < 60; ++i) {
        engine.Frame(frame);
        const float c = glm::length(cam.position() - lastCam);
        const float b = glm::length(body.position() - lastCar);
        camLow = std::min(camLow, c);
        camHigh = std::max(camHigh, c);
        carLow = std::min(carLow, b);
        carHigh = std::max(carHigh, b);
        lastCam = cam.position();
        lastCar = body.position();
    }
    // Must be exactly zero: it proves that frames without a physics step did occur, 10 in 60 at
    // these rates, so the evenness asked of the camera below is a real test.
    EXPECT_EQ(carLow, 0.0f);
    // A camera copied straight from the body would stand still in those frames as well. Being
    // above zero also makes the division below valid.
    EXPECT_GT(camLow, 0.0f);
    EXPECT_LT(camHigh / camLow, 1.1f) << camLow << " .. " << camHigh;
    EXPECT_EQ(engine.failureCount(), 0);
}

TEST_F(VehicleTest, FollowCameraSwingsRoundBehindANewTargetAtOnce) {
    Flat();
    CarController& first = Car(0);
    // Turned by 90° it faces +x, so behind it means a smaller x, while behind the first car means
    // a smaller z. The two checks can't be mixed up.
    CarController& second = Car(3, Vec3(30, 0.8f, 0), 90);
    GameObject& cameraObject = engine.CreateObject("CarCamera");
    auto& camera = cameraObject.AddComponent<CarCamera>();
    // Writing the field runs no code of the camera's, so a frame is needed before it notices;
    // SetTarget below needs none.
    camera.target = &first.transform();  // set as a scene file or script sets the field
    engine.Frame(1.0f / 60.0f);
    Transform& cam = cameraObject.transform();
    EXPECT_NEAR(cam.position().z, first.transform().position().z - camera.distance, 0.05f);
    camera.SetTarget(&second.transform());
    EXPECT_NEAR(cam.position().x, second.transform().position().x - camera.distance, 0.05f);
    camera.SetTarget(nullptr);
    engine.Frame(1.0f / 60.0f);  // no target: stays where it is
    EXPECT_NEAR(cam.position().x, second.transform().position().x - camera.distance, 0.05f);
}

TEST_F(VehicleTest, FollowCameraStaysAboveAHillBehindTheCarAndSnapsBackWhenEnabledAgain) {
    // A 45 % slope rising toward +z; the target faces down it, so the ground behind it is high.
    const int n = 5;
    // Rows 100 m apart rise 45 m each, up to 180 m. The marker in the middle stands at 90 m, and
    // each metre behind it is 0.45 m higher.
    std::vector<float> heights(n * n);
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) heights[z * n + x] = 45.0f * z;
    auto slope = std::make_shared<TerrainData>("steep", Vec3(400, 180, 400), n, std::move(heights));
    Ground(slope, Vec3(-200, 0, -200));
    GameObject& marker = engine.CreateObject("Marker");  // any transform can be followed
    marker.transform().SetPositionAndRotation(Vec3(0, slope->SampleHeight(200, 200), 0),
                                              math::Euler(0, 180, 0));
    GameObject& cameraObject = engine.CreateObject("CarCamera");
    auto& camera = cameraObject.AddComponent<CarCamera>();
    camera.target = &marker.transform();
    Transform& cam = cameraObject.transform();
    for (int i = 0; i < 60; ++i) engine.Frame(1.0f / 60.0f);
    // Adding 200 turns world coordinates into the terrain's own, whose corner is at −200.
    const float ground = slope->SampleHeight(cam.position().x + 200, cam.position().z + 200);
    EXPECT_GT(cam.position().z, 5.0f);  // behind it, up the slope
    EXPECT_GT(cam.position().y, ground + 0.9f * camera.groundClearance);

    // Off while the player walks; the target moves; back on, it is behind the target at once.
    cameraObject.SetActive(false);
    // 50 m sideways along a contour, so the height stays the same and only x tells whether the
    // camera followed.
    marker.transform().SetPosition(Vec3(50, slope->SampleHeight(250, 200), 0));
    engine.Frame(1.0f / 60.0f);
    cameraObject.SetActive(true);
    engine.Frame(1.0f / 60.0f);
    // One frame after it is switched on the camera has crossed all 50 m; gliding there would leave
    // it far short.
    EXPECT_NEAR(cam.position().x, 50.0f, 0.01f);
}

TEST_F(VehicleTest, LampsLightWhileBrakingAndReversingAndGoBackToTheirOwnLook) {
    Flat();
    CarController& car = Car(0);
    // Headless runs build no model: give the lamps the renderers a model would.
    auto own = std::make_shared<Material>("Lamp glass");
    // The path must exist in the template, as the result of Find is used unchecked.
    auto lamp = [&](const char* path) {
        GameObject& o = car.transform().Find(path)->gameObject();
        o.AddComponent<MeshRenderer>().SetMaterial(own);
        return o.GetComponent<MeshRenderer>();
    };
    MeshRenderer* brake = lamp("Lamps/BrakeLampL");
    MeshRenderer* reverse = lamp("Lamps/ReverseLampR");
    const auto* lamps = car.GetComponent<kits::CarLamps>();
    ASSERT_NE(lamps, nullptr);
    // The renderers appear after the car has already run for a second, so the lamps have to pick
    // them up late and leave them alone while unlit.
    Steps(2);
    EXPECT_EQ(brake->material(), own);
    EXPECT_EQ(reverse->material(), own);

    input->QueueAxis("Throttle", 1);
    ASSERT_TRUE(StepsUntil(300, [&] { return car.speedKmh() > 30; }));
    EXPECT_EQ(brake->material(), own);
    input->QueueAxis("Throttle", 0);
    input->QueueKeyDown(Key::DownArrow);
    // A tenth of a second after more than 30 km/h: the car is still rolling forward, so the back
    // key means braking and the reversing lamp must stay dark.
    Steps(5);
    EXPECT_TRUE(lamps->braking());
    EXPECT_EQ(brake->material()->name(), "BrakeLampOn");
    EXPECT_EQ(reverse->material(), own);
    ASSERT_TRUE(StepsUntil(600, [&] { return car.gear() == -1; }));
    // Two steps for the lamps to follow the gear.
    Steps(2);
    EXPECT_EQ(reverse->material()->name(), "ReverseLampOn");
    EXPECT_EQ(brake->material(), own) << "reversing is not braking";
    input->QueueKeyUp(Key::DownArrow);
    // Killing the engine leaves reverse, which puts out the reversing lamp although the car may
    // still be rolling backwards.
    car.KillEngine();
    Steps(2);
    EXPECT_EQ(reverse->material(), own);
    EXPECT_EQ(brake->material(), own);
}
