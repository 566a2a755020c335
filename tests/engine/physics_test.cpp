// The physics module: trigger notices, bodies, ray casts and terrains, step by step.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>

#include <btBulletDynamicsCommon.h>
#include <unistd.h>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/reflect.hpp"
#include "engine/physics/bullet_access.hpp"
#include "engine/physics/physics_module.hpp"
#include "engine/physics/terrain_snap.hpp"
#include "support/module_engine.hpp"

using namespace engine;

namespace {

// Equal to the fixed step, so a frame of this length advances physics by one step. The distances
// and counts expected below are worked out from it: 5 units a second is 0.1 units a step, and 250
// steps are 5 s.
constexpr float kStep = 0.02f;

// Records every trigger notice its object receives as "enter other", "stay other", "exit other".
class TriggerProbe : public Behaviour {
public:
    void OnTriggerEnter(Collider& other) override { Add("enter", other); }
    void OnTriggerStay(Collider& other) override { Add("stay", other); }
    void OnTriggerExit(Collider& other) override { Add("exit", other); }

    /// Runs of equal events folded: {"enter ball", "stay ball x29", "exit ball"}.
    [[nodiscard]] std::vector<std::string> Summary() const {
        std::vector<std::string> out;
        // The loop header advances nothing; i = j at the end does. j always ends at least one past
        // i, since an event equals itself, so the loop terminates. For {"enter a", "stay a", "stay
        // a"} i goes 0, 1, 3 and the result is {"enter a", "stay a x2"}.
        for (std::size_t i = 0; i < events.size();) {
            std::size_t j = i;
            while (j < events.size() && events[j] == events[i]) ++j;
            out.push_back(j - i == 1 ? events[i] : events[i] + " x" + std::to_string(j - i));
            i = j;
        }
        return out;
    }
    [[nodiscard]] int Count(std::string_view event) const {
        // Matches the whole text, not a prefix: "stay ball" does not count "stay ball2".
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }

    // Public so that a test can clear it between phases and check only what came after.
    std::vector<std::string> events;

private:
    void Add(const char* what, const Collider& other) {
        // Takes the name of the object that holds the other collider, not of the body it belongs
        // to. A car whose collider sits on a child "hull" is therefore recorded as "enter hull".
        events.push_back(std::string(what) + " " + other.gameObject().name());
    }
};

// Fails on purpose while a notice is being delivered, to check that one throwing behaviour is
// counted and logged without stopping delivery to the others.
class ThrowingProbe : public Behaviour {
public:
    void OnTriggerEnter(Collider&) override { throw std::runtime_error("probe failed"); }
};

// Deactivates its own object when something enters (a carcass being collected).
class CollectOnEnter : public Behaviour {
public:
    // Takes the object out of the world while its own enter notice is still being delivered, so
    // the pair ends before the other side may have heard that it began.
    void OnTriggerEnter(Collider&) override { gameObject().SetActive(false); }
};

class PhysicsTest : public ::testing::Test {
protected:
    // Runs anew for each test, so each gets its own engine and world. The type registry is global
    // and outlives them, which means registration is repeated within one process.
    PhysicsTest() : world(*testing_support::InstallModules(engine, {.physics = true}).physics) {
        RegisterPhysicsTypes(TypeRegistry::Global());
    }

    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(kStep);  // one fixed step per frame
    }

    // Adds no Rigidbody, so the result is a static object unless the test adds one. The box is
    // centred on the position: size 2 at the origin covers −1 to 1 on each axis.
    GameObject& Box(const std::string& name, Vec3 position, Vec3 size, bool trigger = false) {
        GameObject& o = engine.CreateObject(name);
        o.transform().SetPosition(position);
        auto& box = o.AddComponent<BoxCollider>();
        box.SetSize(size);
        box.SetIsTrigger(trigger);
        return o;
    }

    // A dynamic ball without gravity unless asked.
    GameObject& Ball(const std::string& name, Vec3 position, float radius,
                     Vec3 velocity = Vec3(0.0f), bool gravity = false) {
        GameObject& o = engine.CreateObject(name);
        o.transform().SetPosition(position);
        auto& rb = o.AddComponent<Rigidbody>();
        rb.SetUseGravity(gravity);
        o.AddComponent<SphereCollider>().SetRadius(radius);
        rb.SetVelocity(velocity);
        return o;
    }

    // Must stay declared before world: members are initialised in declaration order, and world is
    // bound to the physics module installed into this engine.
    Engine engine;
    PhysicsWorld& world;
};

// A 64 × 64 plane rising along x and z, as a terrain at `origin`.
std::shared_ptr<TerrainData> PlaneTerrain() {
    // 33 samples make 32 cells over 64 units, so samples lie 2 units apart. That is why the
    // indices are doubled in the formula, which makes the height 3 + 0.1 x + 0.05 z in units.
    const int n = 33;
    std::vector<float> h(n * n);
    for (int z = 0; z < n; ++z) {
        // Samples are stored row by row along z, with x running fastest; swapping the two would
        // exchange the slopes.
        for (int x = 0; x < n; ++x) h[z * n + x] = 3.0f + 0.1f * (2.0f * x) + 0.05f * (2.0f * z);
    }
    return std::make_shared<TerrainData>("plane", Vec3(64, 10, 64), n, std::move(h));
}

GameObject& TerrainObject(Engine& engine, std::shared_ptr<TerrainData> data, Vec3 origin) {
    GameObject& o = engine.CreateObject("terrain");
    o.SetTag("Terrain");
    o.transform().SetPosition(origin);
    // One data object serves both the sampling component and the collider, so sampled heights and
    // collisions describe the same ground. The copy here has to come before the move in the next
    // line, which leaves data empty.
    o.AddComponent<Terrain>().terrainData = data;
    o.AddComponent<TerrainCollider>().SetTerrainData(std::move(data));
    return o;
}

using Events = std::vector<std::string>;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Trigger notices

TEST_F(PhysicsTest, BodyThroughTriggerEntersOnceStaysEveryStepAndExitsOnce) {
    GameObject& gate = Box("gate", Vec3(0), Vec3(2), true);
    auto& gateProbe = gate.AddComponent<TriggerProbe>();
    // 0.1 units a step, from x = −5.05: it overlaps the gate (|x| < 1.5) at 30 steps.
    GameObject& ball = Ball("ball", Vec3(-5.05f, 0, 0), 0.5f, Vec3(5, 0, 0));
    auto& ballProbe = ball.AddComponent<TriggerProbe>();

    // After k steps the centre is at −5.05 + 0.1 k. It is within 1.5 of the gate from k = 36
    // (−1.45) to k = 65 (1.45), so the exit falls on step 66. The extra 0.05 keeps both crossings
    // half a step away from a sampled position, so rounding cannot shift the counts.
    Steps(100);

    const Events summary = gateProbe.Summary();
    ASSERT_EQ(summary.size(), 3u) << ::testing::PrintToString(summary);
    EXPECT_EQ(summary[0], "enter ball");
    EXPECT_EQ(summary[2], "exit ball");
    // The first of the 30 overlapping steps gives the enter and no stay, which leaves 29.
    EXPECT_EQ(gateProbe.Count("stay ball"), 29);
    EXPECT_EQ(ballProbe.Summary(), (Events{"enter gate", "stay gate x29", "exit gate"}));
    // The exit must also remove the pair from the world's bookkeeping, not just send the notice.
    EXPECT_EQ(world.triggerPairCount(), 0);
}

// The ball overlaps both triggers from the first step: they cover −1 to 1 and −0.5 to 1.5 along x.
// The order of its notices must follow the order in which the triggers were made, both for the
// enters and for the stays after them.
TEST_F(PhysicsTest, BodyInTwoTriggersGetsTwoEntersInJoinOrder) {
    auto& first = Box("first", Vec3(0), Vec3(2), true).AddComponent<TriggerProbe>();
    auto& second = Box("second", Vec3(0.5f, 0, 0), Vec3(2), true).AddComponent<TriggerProbe>();
    auto& ball = Ball("ball", Vec3(0.2f, 0, 0), 0.5f).AddComponent<TriggerProbe>();

    Steps(1);

    EXPECT_EQ(ball.events, (Events{"enter first", "enter second"}));
    EXPECT_EQ(first.events, Events{"enter ball"});
    EXPECT_EQ(second.events, Events{"enter ball"});
    Steps(1);
    EXPECT_EQ(ball.Summary(), (Events{"enter first", "enter second", "stay first", "stay second"}));
}

// The boxes do overlap, from x = 0 to 1, but neither object has a Rigidbody. A trigger needs a
// body on at least one side to give notices.
TEST_F(PhysicsTest, TriggerOnStaticObjectsNeverPairsWithoutABody) {
    auto& gate = Box("gate", Vec3(0), Vec3(2), true).AddComponent<TriggerProbe>();
    Box("wall", Vec3(0.5f, 0, 0), Vec3(1));
    Steps(3);
    EXPECT_TRUE(gate.events.empty());
}

// Leaving the world ends pairs at once, before the collider goes.
struct LeaveCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    // A plain function pointer, so the lambdas given for it cannot capture anything; all they work
    // on comes through the two parameters.
    void (*leave)(GameObject& ball, GameObject& gate);
    Events gateSees;
    // Empty where the ball's own object is switched off. It is not compared at all when the ball
    // is destroyed.
    Events ballSees;
};

class PhysicsLeaveTest : public PhysicsTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(PhysicsLeaveTest, LeavingDeliversTheExitAtOnce) {
    GameObject& gate = Box("gate", Vec3(0), Vec3(2), true);
    auto& gateProbe = gate.AddComponent<TriggerProbe>();
    GameObject& ball = Ball("ball", Vec3(0), 0.5f);
    auto& ballProbe = ball.AddComponent<TriggerProbe>();
    // One step forms the pair. The enter notices are then cleared, so whatever the lists hold
    // later was caused by leaving.
    Steps(1);
    gateProbe.events.clear();
    ballProbe.events.clear();

    GetParam().leave(ball, gate);  // between steps: no step runs before the exit

    EXPECT_EQ(gateProbe.events, GetParam().gateSees);
    // The probe belongs to the ball, so its events are read only if the object still exists.
    if (!ball.IsDestroyed()) {
        EXPECT_EQ(ballProbe.events, GetParam().ballSees);
    }
    EXPECT_EQ(world.triggerPairCount(), 0);
    // The exit must not come a second time from the regular step, and no new enter may follow, as
    // the ball has not come back.
    Steps(3);  // nothing more
    EXPECT_EQ(gateProbe.events, GetParam().gateSees);
}

INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsLeaveTest,
    ::testing::Values(LeaveCase{"BallColliderDisabled",
                                [](GameObject& ball, GameObject&) {
                                    // The object stays active and only its collider leaves, so its
                                    // probe can still receive the exit. This is what sets the case
                                    // apart from deactivating the object.
                                    ball.GetComponent<Collider>()->SetEnabled(false);
                                },
                                {"exit ball"},
                                {"exit gate"}},
                      LeaveCase{"TriggerDisabled",
                                [](GameObject&, GameObject& gate) {
                                    gate.GetComponent<Collider>()->SetEnabled(false);
                                },
                                {"exit ball"},
                                {"exit gate"}},
                      // An inactive object receives nothing; the other side still hears of it.
                      LeaveCase{"BallObjectDeactivated",
                                [](GameObject& ball, GameObject&) { ball.SetActive(false); },
                                {"exit ball"},
                                {}},
                      LeaveCase{"BallObjectDestroyed",
                                [](GameObject& ball, GameObject&) { Destroy(ball); },
                                {"exit ball"},
                                {}},
                      LeaveCase{"BallColliderDestroyed",
                                [](GameObject& ball, GameObject&) {
                                    // Destroys the component alone. The object, its body and its
                                    // probe live on, so both sides hear the exit.
                                    Destroy(*ball.GetComponent<Collider>());
                                },
                                {"exit ball"},
                                {"exit gate"}}),
    [](const ::testing::TestParamInfo<LeaveCase>& c) { return c.param.name; });

// Switching off and on again between two steps must not cancel out. The exit is delivered at once
// and the new enter by the next step; had the pair survived, the second step would give a stay
// instead.
TEST_F(PhysicsTest, ColliderEnabledAgainEntersAgain) {
    auto& gate = Box("gate", Vec3(0), Vec3(2), true).AddComponent<TriggerProbe>();
    GameObject& ball = Ball("ball", Vec3(0), 0.5f);
    Steps(1);
    ball.SetActive(false);
    ball.SetActive(true);
    Steps(1);
    EXPECT_EQ(gate.events, (Events{"enter ball", "exit ball", "enter ball"}));
}

TEST_F(PhysicsTest, DeactivatedObjectWithTwoCollidersExitsEveryPair) {
    auto& left = Box("left", Vec3(-2, 0, 0), Vec3(2), true).AddComponent<TriggerProbe>();
    auto& right = Box("right", Vec3(2, 0, 0), Vec3(2), true).AddComponent<TriggerProbe>();
    GameObject& body = Ball("body", Vec3(-2, 0, 0), 0.5f);
    // The arm has a collider but no body of its own, so it is part of the parent's body. Its local
    // offset of 4 from x = −2 puts it at x = 2, inside the right trigger, while the parent's ball
    // is in the left one.
    GameObject& arm = engine.CreateObject("arm");
    arm.transform().SetParent(&body.transform(), false);
    arm.transform().SetLocalPosition(Vec3(4, 0, 0));
    arm.AddComponent<SphereCollider>().SetRadius(0.5f);
    Steps(1);
    ASSERT_EQ(left.events, Events{"enter body"});
    ASSERT_EQ(right.events, Events{"enter arm"});

    // Deactivating the parent takes the child's collider along, so a single call must end two
    // pairs with two different triggers.
    body.SetActive(false);

    EXPECT_EQ(left.events, (Events{"enter body", "exit body"}));
    EXPECT_EQ(right.events, (Events{"enter arm", "exit arm"}));
}

TEST_F(PhysicsTest, BodyAsleepInsideATriggerStaysInIt) {
    // The floor's top is at y = 0 and the zone reaches down to −1, so these two overlap as well.
    // Both are static, which is why the zone's summary names only the crate.
    Box("floor", Vec3(0, -0.5f, 0), Vec3(10, 1, 10));
    auto& zone = Box("zone", Vec3(0, 1, 0), Vec3(4), true).AddComponent<TriggerProbe>();
    GameObject& crate = engine.CreateObject("crate");
    crate.transform().SetPosition(Vec3(0, 0.5f, 0));
    crate.AddComponent<Rigidbody>();
    crate.AddComponent<BoxCollider>();

    Steps(250);  // 5 s: settled and asleep

    EXPECT_TRUE(crate.GetComponent<Rigidbody>()->IsSleeping());
    // The first of the 250 steps gives the enter and the other 249 a stay each, including those
    // after the crate has fallen asleep.
    EXPECT_EQ(zone.Summary(), (Events{"enter crate", "stay crate x249"}));
}

TEST_F(PhysicsTest, KinematicBodyMovedByItsTransformEntersAStaticTriggerAndStaysAwake) {
    auto& gate = Box("gate", Vec3(0), Vec3(2), true).AddComponent<TriggerProbe>();
    GameObject& walker = engine.CreateObject("walker");
    walker.transform().SetPosition(Vec3(-4, 0, 0));
    walker.AddComponent<Rigidbody>().SetIsKinematic(true);
    walker.AddComponent<CapsuleCollider>().SetRadius(0.3f);

    // The walker goes from x = −4 to 0 in steps of 0.2. With its radius of 0.3 it touches the
    // gate, whose side is at −1, beyond −1.3: at the 14th move, when it stands at −1.2.
    for (int i = 0; i < 20; ++i) {
        walker.transform().Translate(Vec3(0.2f, 0, 0), Space::World);
        Steps(1);
    }
    ASSERT_FALSE(gate.events.empty());
    EXPECT_EQ(gate.events.front(), "enter walker");
    Steps(200);  // 4 s standing still, past the time a body falls asleep
    EXPECT_EQ(gate.events.back(), "stay walker");
    EXPECT_EQ(gate.Count("exit walker"), 0);
    // By now the body has stood still for 4 s. A change of its transform must still be picked up
    // and end the pair in the very next step.
    walker.transform().SetPosition(Vec3(10, 0, 0));
    Steps(1);
    EXPECT_EQ(gate.events.back(), "exit walker");
}

TEST_F(PhysicsTest, NoticesReachBothObjectsAndTheBodysObjectAndSurviveAFailingBehaviour) {
    GameObject& gate = Box("gate", Vec3(0), Vec3(2), true);
    // Added before the recording probe, so that an exception ending the delivery early would leave
    // gateProbe without its notice.
    gate.AddComponent<ThrowingProbe>();
    auto& gateProbe = gate.AddComponent<TriggerProbe>();
    // A car: the body on the root, its solid collider on a child.
    GameObject& car = engine.CreateObject("car");
    car.transform().SetPosition(Vec3(0.5f, 0, 0));
    car.AddComponent<Rigidbody>().SetUseGravity(false);
    auto& carProbe = car.AddComponent<TriggerProbe>();
    GameObject& hull = engine.CreateObject("hull");
    hull.transform().SetParent(&car.transform(), false);
    hull.AddComponent<BoxCollider>().SetSize(Vec3(1));
    auto& hullProbe = hull.AddComponent<TriggerProbe>();
    // Keeps the log of the expected failure so that the test can look for the name of the failing
    // method in it.
    ScopedLogCapture log;

    Steps(1);

    // One pair gives the gate one notice, named after the object with the collider. On the other
    // side it is delivered twice, to the hull and to the car that holds the body.
    EXPECT_EQ(gateProbe.events, Events{"enter hull"});
    EXPECT_EQ(hullProbe.events, Events{"enter gate"});
    EXPECT_EQ(carProbe.events, Events{"enter gate"});
    EXPECT_EQ(hull.GetComponent<Collider>()->attachedRigidbody(), car.GetComponent<Rigidbody>());
    // The single enter makes the throwing probe fail once; a second failure would mean the notice
    // was delivered to it twice.
    EXPECT_EQ(engine.failureCount(), 1);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "OnTriggerEnter"));
}

TEST_F(PhysicsTest, ReceiverThatDeactivatesItselfStillLetsTheOtherSideEnterThenExit) {
    GameObject& carcass = Box("carcass", Vec3(0), Vec3(2), true);
    carcass.AddComponent<Rigidbody>().SetIsKinematic(true);
    carcass.AddComponent<CollectOnEnter>();
    GameObject& player = engine.CreateObject("player");
    player.transform().SetPosition(Vec3(0.5f, 0, 0));
    player.AddComponent<Rigidbody>().SetIsKinematic(true);
    player.AddComponent<CapsuleCollider>();
    auto& playerProbe = player.AddComponent<TriggerProbe>();

    // The carcass switches itself off inside its own enter notice. The player must still get the
    // enter, and get it before the exit, so that code pairing the two never sees an exit alone. No
    // stay may come between them.
    Steps(2);

    EXPECT_FALSE(carcass.activeSelf());
    EXPECT_EQ(playerProbe.events, (Events{"enter carcass", "exit carcass"}));
}

TEST_F(PhysicsTest, BodyColliderTurnedTriggerWithADoubledRadiusBecomesAPickUpZone) {
    GameObject& animal = engine.CreateObject("animal");
    auto& rb = animal.AddComponent<Rigidbody>();
    rb.SetUseGravity(false);
    auto& body = animal.AddComponent<CapsuleCollider>();
    body.SetRadius(0.5f);
    auto& animalProbe = animal.AddComponent<TriggerProbe>();
    GameObject& player = engine.CreateObject("player");
    player.transform().SetPosition(Vec3(1.1f, 0, 0));  // beyond 0.5 + 0.3, within 1.0 + 0.3
    player.AddComponent<Rigidbody>().SetIsKinematic(true);
    player.AddComponent<CapsuleCollider>().SetRadius(0.3f);
    Steps(2);
    ASSERT_TRUE(animalProbe.events.empty());

    // Death: kinematic, body a trigger of twice the radius, free of constraints.
    rb.SetIsKinematic(true);
    // Each of these setters changes a body already in the world, and no step runs between them.
    // Together they must lead to one enter in the next step. The capsules now reach 1.0 + 0.3 =
    // 1.3, which is more than the distance of 1.1.
    body.SetIsTrigger(true);
    body.SetRadius(body.radius() * 2.0f);
    rb.SetDrag(10);
    rb.SetConstraints(RigidbodyConstraints::None);
    Steps(1);

    EXPECT_EQ(animalProbe.events, Events{"enter player"});
    // Revival: solid again at the old radius; the pair ends.
    rb.SetIsKinematic(false);
    body.SetIsTrigger(false);
    body.SetRadius(0.5f);
    rb.SetDrag(1);
    rb.SetConstraints(RigidbodyConstraints::FreezeRotationX |
                      RigidbodyConstraints::FreezeRotationZ);
    // The old radius reaches only 0.8, short of 1.1, and neither collider is a trigger any more.
    // Both changes end the pair, yet just one exit may come.
    Steps(1);
    EXPECT_EQ(animalProbe.events, (Events{"enter player", "exit player"}));
    EXPECT_EQ(rb.constraints(),
              RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ);
}

TEST_F(PhysicsTest, TriggerOnADynamicBodyNoticesTheStaticTerrain) {
    TerrainObject(engine, PlaneTerrain(), Vec3(0));
    GameObject& car = Ball("car", Vec3(20, 12, 20), 0.5f, Vec3(0), true);
    car.GetComponent<Rigidbody>()->SetFreezeRotation(true);  // the watch stays underneath
    auto& carProbe = car.AddComponent<TriggerProbe>();
    GameObject& watch = engine.CreateObject("watch");
    watch.transform().SetParent(&car.transform(), false);
    // The watch reaches 0.4 + 0.3 = 0.7 below the car's centre, 0.2 past the ball's radius of 0.5.
    // It therefore dips into the ground while the ball rests on it.
    watch.transform().SetLocalPosition(Vec3(0, -0.4f, 0));
    auto& zone = watch.AddComponent<SphereCollider>();
    zone.SetRadius(0.3f);
    zone.SetIsTrigger(true);
    auto& watchProbe = watch.AddComponent<TriggerProbe>();

    Steps(150);

    ASSERT_FALSE(watchProbe.events.empty());
    EXPECT_EQ(watchProbe.events.front(), "enter terrain");
    EXPECT_EQ(watchProbe.events.back(),
              "stay terrain");  // resting: the body sleeps, the pair stays
    // The car's own ball is solid and so is the terrain, so these two give no trigger notice. What
    // the car hears comes from the trigger on its child, passed on to the object with the body.
    EXPECT_EQ(carProbe.events.front(), "enter terrain");
    EXPECT_EQ(watchProbe.Count("exit terrain"), 0);
}

// ---------------------------------------------------------------------------------------------
// Ray casts

TEST_F(PhysicsTest, RayHitsTheNearestSolidColliderAndSkipsTriggers) {
    Box("fog", Vec3(2, 0, 0), Vec3(1), true);
    GameObject& near = Box("near", Vec3(5, 0, 0), Vec3(2));
    Box("far", Vec3(10, 0, 0), Vec3(2));

    // The direction has length 2 on purpose. The distance must still come out in world units: 4 to
    // the near box's side at x = 4, not 2 lengths of the given vector.
    auto hit = Physics::Raycast(Vec3(0), Vec3(2, 0, 0), 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->gameObject(), &near);
    EXPECT_NEAR(hit->distance, 4.0f, 1e-3f);
    EXPECT_NEAR(hit->point.x, 4.0f, 1e-3f);
    EXPECT_NEAR(hit->normal.x, -1.0f, 1e-3f);

    auto withTriggers =
        Physics::Raycast(Vec3(0), Vec3(1, 0, 0), 100, kAllLayers, QueryTriggers::Collide);
    ASSERT_TRUE(withTriggers);
    EXPECT_EQ(withTriggers->collider->gameObject().name(), "fog");

    // Half a unit short of the near box. The fog lies within reach from x = 1.5 but is a trigger,
    // which the default query passes over.
    EXPECT_FALSE(Physics::Raycast(Vec3(0), Vec3(1, 0, 0), 3.5f));  // too short
    EXPECT_FALSE(Physics::Raycast(Vec3(0), Vec3(0, 1, 0), 100));

    // Hits come back nearest first, and the fog is left out here as well.
    const List<RaycastHit> all = Physics::RaycastAll(Vec3(0), Vec3(1, 0, 0), 100);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].collider->gameObject().name(), "near");
    EXPECT_EQ(all[1].collider->gameObject().name(), "far");
    EXPECT_NEAR(all[1].distance, 9.0f, 1e-3f);
}

TEST_F(PhysicsTest, RaySkipsTheIgnoredColliderAndMaskedLayers) {
    GameObject& shooter = engine.CreateObject("shooter");
    shooter.AddComponent<Rigidbody>().SetIsKinematic(true);
    auto& capsule = shooter.AddComponent<CapsuleCollider>();
    GameObject& near = Box("near", Vec3(5, 0, 0), Vec3(2));
    near.SetLayer(8);
    Box("far", Vec3(10, 0, 0), Vec3(2));

    // The ray starts at the origin, inside the shooter's own capsule, so the tests depend on what
    // is ignored. A miss gives "none" rather than an empty pointer, so a failed comparison prints
    // something readable.
    auto fromInside = [&](int mask, QueryIgnore ignore) {
        auto hit =
            Physics::Raycast(Vec3(0), Vec3(1, 0, 0), 100, mask, QueryTriggers::Ignore, ignore);
        return hit ? hit->collider->gameObject().name() : std::string("none");
    };
    EXPECT_EQ(fromInside(kAllLayers, {.collider = &capsule}), "near");
    EXPECT_EQ(fromInside(kAllLayers, {.body = shooter.GetComponent<Rigidbody>()}), "near");
    // The mask holds one bit per layer. Clearing bit 8 hides the near box on layer 8 and lets the
    // ray go on to the far one; setting bit 8 alone does the opposite.
    EXPECT_EQ(fromInside(~(1 << 8), {.collider = &capsule}), "far");
    EXPECT_EQ(fromInside(1 << 8, {.collider = &capsule}), "near");
}

TEST_F(PhysicsTest, RayNamesThePartOfABodyItHits) {
    GameObject& deer = engine.CreateObject("deer");
    deer.transform().SetPosition(Vec3(0, 0, 10));
    deer.AddComponent<Rigidbody>().SetIsKinematic(true);
    deer.AddComponent<CapsuleCollider>();
    GameObject& head = engine.CreateObject("head");
    head.transform().SetParent(&deer.transform(), false);
    head.transform().SetLocalPosition(Vec3(0, 1.6f, 0.5f));
    head.AddComponent<SphereCollider>().SetRadius(0.3f);

    auto body = Physics::Raycast(Vec3(0, 0, 0), Vec3(0, 0, 1), 50);
    // The head's centre is at y = 1.6, z = 10.5 and its radius is 0.3, so a ray at its height
    // meets it at z = 10.2. The hit names the child that owns the collider, while its rigidbody is
    // the one on the parent.
    auto headHit = Physics::Raycast(Vec3(0, 1.6f, 0), Vec3(0, 0, 1), 50);
    ASSERT_TRUE(body && headHit);
    EXPECT_EQ(body->collider->gameObject().name(), "deer");
    EXPECT_EQ(headHit->collider->gameObject().name(), "head");
    EXPECT_NEAR(headHit->point.z, 10.2f, 1e-3f);
    EXPECT_EQ(headHit->rigidbody(), deer.GetComponent<Rigidbody>());

    // A part moved by code relative to its body; SyncTransforms applies it before the step.
    head.transform().SetLocalPosition(Vec3(0, 1.6f, 1.0f));
    world.SyncTransforms();
    headHit = Physics::Raycast(Vec3(0, 1.6f, 0), Vec3(0, 0, 1), 50);
    ASSERT_TRUE(headHit);
    // The head's centre has moved to z = 11, so its front is at 11 − 0.3 = 10.7. Without the sync
    // the ray would have to rely on a step, and none runs here.
    EXPECT_NEAR(headHit->point.z, 10.7f, 1e-3f);
}

TEST_F(PhysicsTest, SphereCastAndOverlapSphereFindColliders) {
    Box("wall", Vec3(5, 0, 0), Vec3(2));
    Box("post", Vec3(0, 0, 3), Vec3(0.5f));
    Box("zone", Vec3(0), Vec3(1), true);

    // The distance is how far the sphere's centre travels before it touches: the wall begins at x
    // = 4, so a radius of 0.5 stops at 3.5.
    auto cast = Physics::SphereCast(Vec3(0), 0.5f, Vec3(1, 0, 0), 20);
    ASSERT_TRUE(cast);
    EXPECT_EQ(cast->collider->gameObject().name(), "wall");
    EXPECT_NEAR(cast->distance, 3.5f, 0.05f);
    EXPECT_NEAR(cast->normal.x, -1.0f, 1e-3f);

    auto names = [](const List<Collider*>& found) {
        std::vector<std::string> out;
        for (Collider* c : found) out.push_back(c->gameObject().name());
        return out;
    };
    // The post's centre is exactly 3 away, but its near side is at z = 2.75, inside the sphere. It
    // is the collider's shape that counts, not its centre. The wall starts at 4 and stays out.
    EXPECT_EQ(names(Physics::OverlapSphere(Vec3(0), 3.0f)), (std::vector<std::string>{"post"}));
    EXPECT_EQ(names(Physics::OverlapSphere(Vec3(0), 3.0f, kAllLayers, QueryTriggers::Collide)),
              (std::vector<std::string>{"post", "zone"}));
}

// ---------------------------------------------------------------------------------------------
// Bodies

TEST_F(PhysicsTest, TransformMovedByCodeTeleportsTheBodyAndKeepsItsVelocity) {
    GameObject& ball = Ball("ball", Vec3(0), 0.5f, Vec3(1, 0, 0));
    Steps(10);
    EXPECT_NEAR(ball.transform().position().x, 0.2f, 1e-4f);

    ball.transform().SetPosition(Vec3(50, 0, 0));
    Steps(1);
    // The body is put at 50 and then flies one step at its old speed: 50 + 1 × 0.02. The jump of
    // almost 50 units must not be turned into velocity.
    EXPECT_NEAR(ball.transform().position().x, 50.02f, 1e-4f);
    EXPECT_NEAR(ball.GetComponent<Rigidbody>()->velocity().x, 1.0f, 1e-5f);
}

TEST_F(PhysicsTest, BulletBodyIsKeptThroughRebuildsAndSitsAtTheCentreOfMass) {
    GameObject& car = Ball("car", Vec3(0, 5, 0), 0.5f);
    auto& rb = *car.GetComponent<Rigidbody>();
    btRigidBody* body = BulletBody(rb);
    ASSERT_NE(body, nullptr);
    rb.SetCenterOfMass(Vec3(0, -0.5f, 0));
    GameObject& roof = engine.CreateObject("roof");
    roof.transform().SetParent(&car.transform(), false);
    roof.AddComponent<BoxCollider>();
    // Code that holds the Bullet pointer relies on this: changing the centre of mass or adding a
    // collider must not replace the body.
    EXPECT_EQ(BulletBody(rb), body);  // rebuilt in place
    const btVector3 com = body->getCenterOfMassPosition();
    // The object is at y = 5 and the centre of mass was set 0.5 below it. The value set by code
    // must hold even after the roof has added a shape to the body. Bullet's body transform is at
    // this centre, not at the object's position.
    EXPECT_FLOAT_EQ(com.y(), 4.5f);
    EXPECT_FLOAT_EQ(com.x(), 0.0f);
    rb.SetEnabled(false);
    // A disabled Rigidbody has no Bullet body to hand out, so callers have to check for null.
    EXPECT_EQ(BulletBody(rb), nullptr);
}

TEST_F(PhysicsTest, BodyMadeKinematicStopsAndStartsFromRestWhenDynamicAgain) {
    GameObject& ball = Ball("ball", Vec3(0), 0.5f, Vec3(3, 0, 0));
    auto& rb = *ball.GetComponent<Rigidbody>();
    Steps(5);
    rb.SetIsKinematic(true);
    Steps(5);
    const float x = ball.transform().position().x;
    // Five steps at 3 units a second make 0.3. The next five must add nothing, as the old velocity
    // no longer moves a kinematic body.
    EXPECT_NEAR(x, 0.3f, 1e-4f);  // held where it was made kinematic
    rb.SetIsKinematic(false);
    Steps(5);
    // Exactly zero: the 3 units a second from before must not come back when the body turns
    // dynamic.
    EXPECT_EQ(rb.velocity(), Vec3(0.0f));
    EXPECT_FLOAT_EQ(ball.transform().position().x, x);
}

TEST_F(PhysicsTest, KinematicMovePositionMovesTheTransformAndPushesABox) {
    GameObject& crate = engine.CreateObject("crate");
    crate.transform().SetPosition(Vec3(1.2f, 0, 0));
    crate.AddComponent<Rigidbody>().SetUseGravity(false);
    crate.AddComponent<BoxCollider>();
    GameObject& pusher = engine.CreateObject("pusher");
    auto& rb = pusher.AddComponent<Rigidbody>();
    rb.SetIsKinematic(true);
    pusher.AddComponent<BoxCollider>();

    // Each move is 0.05 units in a step of 0.02 s, so the pusher acts on the crate like a body
    // going 2.5 units a second. Asking for one move per step is what gives it that speed; a single
    // jump to the end would not push in this way.
    for (int i = 1; i <= 20; ++i) {
        rb.MovePosition(Vec3(0.05f * static_cast<float>(i), 0, 0));
        Steps(1);
    }

    EXPECT_NEAR(pusher.transform().position().x, 1.0f, 1e-5f);
    EXPECT_GT(crate.transform().position().x, 1.9f);
    EXPECT_GT(crate.GetComponent<Rigidbody>()->velocity().x, 0.5f);
}

TEST_F(PhysicsTest, DragSlowsABodyAsTheStepFormulaSays) {
    GameObject& ball = Ball("ball", Vec3(0), 0.5f, Vec3(10, 0, 0));
    ball.GetComponent<Rigidbody>()->SetDrag(10);  // 20 % less speed each step
    Steps(3);
    // Each step multiplies the speed by 1 − drag × step = 1 − 10 × 0.02 = 0.8, so 10 becomes 8,
    // 6.4 and then 5.12.
    EXPECT_NEAR(ball.GetComponent<Rigidbody>()->velocity().x, 10.0f * 0.8f * 0.8f * 0.8f, 1e-3f);
}

struct UprightCase {
    RigidbodyConstraints constraints;
    bool staysUpright;
};

class PhysicsUprightTest : public PhysicsTest, public ::testing::WithParamInterface<UprightCase> {};

TEST_P(PhysicsUprightTest, FrozenRotationKeepsAPushedBodyUpright) {
    Box("ground", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
    GameObject& animal = engine.CreateObject("animal");
    auto& rb = animal.AddComponent<Rigidbody>();
    rb.SetConstraints(GetParam().constraints);
    auto& capsule = animal.AddComponent<CapsuleCollider>();
    // Raises the capsule so that the object's position is at its feet, level with the top of the
    // ground at y = 0.
    capsule.SetCenter(Vec3(0, 1, 0));
    capsule.SetRadius(0.3f);
    Steps(5);

    // The push acts at y = 1.9, well above the capsule's centre at y = 1, so it both drives the
    // body along x and turns it over. Only the frozen axes keep the second effect away.
    rb.AddForceAtPosition(Vec3(3, 0, 0), Vec3(0, 1.9f, 0),
                          ForceMode::Impulse);  // a shove at the top
    Steps(100);

    // The y part of the up vector is the cosine of the tilt: 1 is upright, and below 0.5 the body
    // leans by more than 60 degrees.
    const float up = animal.transform().up().y;
    if (GetParam().staysUpright) {
        EXPECT_GT(up, 0.9999f);
        EXPECT_GT(animal.transform().position().x, 0.5f);  // it slid instead
    } else {
        EXPECT_LT(up, 0.5f);
    }
}

INSTANTIATE_TEST_SUITE_P(Physics, PhysicsUprightTest,
                         ::testing::Values(UprightCase{RigidbodyConstraints::FreezeRotationX |
                                                           RigidbodyConstraints::FreezeRotationZ,
                                                       true},
                                           UprightCase{RigidbodyConstraints::None, false}));

TEST(PhysicsDeterminism, TwoIdenticalRunsGiveIdenticalPoses) {
    // Builds everything anew, engine included, so the second run can inherit nothing from the
    // first. The poses are copied out as bits before the engine and its transforms go away.
    auto run = [] {
        Engine engine;
        testing_support::InstallModules(engine, {.physics = true});
        TerrainDescription d;
        d.size = Vec3(64, 8, 64);
        d.resolution = 65;
        d.seed = 11;
        d.frequency = 0.04f;
        TerrainObject(engine, GenerateTerrain("hills", d), Vec3(0));
        std::vector<Transform*> bodies;
        for (int i = 0; i < 12; ++i) {
            GameObject& o = engine.CreateObject("body" + std::to_string(i));
            // A grid of four columns and three rows, each body one unit higher than the last. The
            // integer division i / 4 gives the row: body 5 starts at x = 22.5, y = 15, z = 22.
            o.transform().SetPosition(Vec3(20 + 2.5f * static_cast<float>(i % 4),
                                           10 + static_cast<float>(i),
                                           20 + 2.0f * static_cast<float>(i / 4)));
            o.transform().SetEulerAngles(Vec3(10.0f * static_cast<float>(i), 0, 5));
            auto& rb = o.AddComponent<Rigidbody>();
            if (i % 3 == 0) {
                o.AddComponent<BoxCollider>().SetSize(Vec3(1, 0.6f, 2));
            } else {
                o.AddComponent<CapsuleCollider>().SetRadius(0.4f);
                rb.SetConstraints(RigidbodyConstraints::FreezeRotationX |
                                  RigidbodyConstraints::FreezeRotationZ);
            }
            rb.SetVelocity(Vec3(static_cast<float>(i % 3) - 1.0f, 0, 0.5f));
            bodies.push_back(&o.transform());
        }
        for (int f = 0; f < 300; ++f) engine.Frame(kStep);
        // Poses are compared as raw bits, with no tolerance. Even a difference in the last digit,
        // or 0 against −0, counts as a difference between the runs.
        std::vector<std::uint32_t> bits;
        for (Transform* t : bodies) {
            const Vec3 p = t->position();
            const Quat q = t->rotation();
            for (float v : {p.x, p.y, p.z, q.w, q.x, q.y, q.z})
                bits.push_back(std::bit_cast<std::uint32_t>(v));
        }
        return bits;
    };
    const auto first = run();
    const auto second = run();
    EXPECT_EQ(first, second);
}

// ---------------------------------------------------------------------------------------------
// Terrains

TEST(PhysicsTerrainData, SamplesAreBilinearAndNormalsFollowTheSlope) {
    // 3 × 3 samples over 10 × 10 units.
    TerrainData t("t", Vec3(10, 5, 10), 3, {0, 1, 2, 1, 2, 3, 4, 4, 4});
    // Samples are 5 units apart, in rows along z: 0 1 2 at z = 0, 1 2 3 at z = 5 and 4 4 4 at z =
    // 10.
    EXPECT_FLOAT_EQ(t.SampleHeight(5, 0), 1.0f);        // a sample
    EXPECT_FLOAT_EQ(t.SampleHeight(2.5f, 0), 0.5f);     // along x
    // The middle of the first cell is the mean of its four corners: (0 + 1 + 1 + 2) / 4 = 1.
    EXPECT_FLOAT_EQ(t.SampleHeight(2.5f, 2.5f), 1.0f);  // inside a cell
    // On the edge at x = 10, halfway from 3 at z = 5 to 4 at z = 10. The last column must work
    // without reading a sample beyond it.
    EXPECT_FLOAT_EQ(t.SampleHeight(10, 7.5f), 3.5f);
    EXPECT_FLOAT_EQ(t.SampleHeight(-3, 40), 4.0f);  // clamped to the edges
    // The arguments are column, then row. Swapped, they would give 4.
    EXPECT_FLOAT_EQ(t.HeightAt(2, 1), 3.0f);
    EXPECT_FLOAT_EQ(t.minHeight(), 0.0f);
    EXPECT_FLOAT_EQ(t.maxHeight(), 4.0f);
    // The arguments are a position, here inside the first cell, where the height rises by 1 over 5
    // units both ways. The normal is (−0.2, 1, −0.2) divided by its length, the root of 0.04 + 1 +
    // 0.04.
    const Vec3 n = t.Normal(1, 1);  // slope 0.2 along x and along z
    EXPECT_NEAR(n.x, -0.2f / std::sqrt(1.08f), 1e-5f);
    EXPECT_NEAR(n.z, -0.2f / std::sqrt(1.08f), 1e-5f);
    EXPECT_THROW(TerrainData("bad", Vec3(10, 1, 10), 3, {1, 2}), TerrainError);
}

TEST(PhysicsTerrainData, GenerationIsSeededAndLevelsFlats) {
    TerrainDescription d = ParseTerrainDescription(R"({
        "size": [100, 20, 100], "resolution": 51, "seed": 5, "baseHeight": 2,
        "flats": [ { "center": [50, 50], "radius": 10, "falloff": 5, "height": 7.5 } ] })",
                                                   "test");
    const auto a = GenerateTerrain("a", d);
    const auto b = GenerateTerrain("b", d);
    // Equal heights under different names: the result depends on the description alone.
    EXPECT_EQ(a->heights(), b->heights());
    // The base height of 2 is the lower bound, and the vertical size of 20 on top of it makes 22
    // the upper one.
    EXPECT_GE(a->minHeight(), 2.0f);
    EXPECT_LE(a->maxHeight(), 22.0f);
    EXPECT_GT(a->maxHeight() - a->minHeight(), 3.0f);  // hills, not a plain
    // All three points are within the flat's radius of 10; the farthest, (56, 44), is about 8.5
    // from the centre. There the flat's height must replace the hills completely, with no
    // blending.
    for (Vec2 p : {Vec2(50, 50), Vec2(56, 44), Vec2(42, 52)})
        EXPECT_FLOAT_EQ(a->SampleHeight(p.x, p.y), 7.5f);
    d.seed = 6;
    EXPECT_NE(GenerateTerrain("c", d)->heights(), a->heights());
}

TEST(PhysicsTerrainData, TracksMarkTheGroundAlongTheirLineAndLeaveTheHeights) {
    // Left without its braces so that the same hills can be built alone or with tracks appended.
    const std::string hills = R"("size": [100, 20, 100], "resolution": 51, "seed": 5)";
    const auto plain = GenerateTerrain("plain", ParseTerrainDescription("{" + hills + "}", "test"));
    EXPECT_TRUE(plain->track().empty());
    EXPECT_FLOAT_EQ(plain->SampleTrack(50, 50), 0.0f);
    // An L from (10, 20) to (80, 20) to (80, 90), 6 wide; closed, it also runs back diagonally.
    const auto marked =
        GenerateTerrain("marked", ParseTerrainDescription("{" + hills + R"(, "tracks": [
            { "points": [[10, 20], [80, 20], [80, 90]], "width": 6, "closed": true } ] })",
                                                          "test"));
    EXPECT_EQ(marked->heights(), plain->heights());
    ASSERT_EQ(marked->track().size(), marked->heights().size());
    // (45, 55) is the middle of the diagonal from (80, 90) back to (10, 20), which exists only
    // because the track is closed. (30, 21.5) is off the line but within the half width of 3.
    for (Vec2 on : {Vec2(10, 20), Vec2(44, 20), Vec2(80, 56), Vec2(45, 55), Vec2(30, 21.5f)})
        EXPECT_FLOAT_EQ(marked->SampleTrack(on.x, on.y), 1.0f) << on.x << ", " << on.y;
    for (Vec2 off : {Vec2(44, 30), Vec2(70, 50), Vec2(90, 20), Vec2(5, 90)})
        EXPECT_FLOAT_EQ(marked->SampleTrack(off.x, off.y), 0.0f) << off.x << ", " << off.y;
    // This point is 4.5 from the line, between samples 4 and 6 away. Both are beyond the half
    // width of 3, so a value above 0 shows that the weight fades out instead of stopping there.
    const float edge = marked->SampleTrack(44, 24.5f);  // past the half width, inside a cell
    EXPECT_GT(edge, 0.0f);
    EXPECT_LT(edge, 1.0f);
    // Four heights but one track weight: a track that is given must have one weight per height
    // sample.
    EXPECT_THROW(TerrainData("bad", Vec3(10, 1, 10), 2, {1, 2, 3, 4}, {1}), TerrainError);
    // A track running far past the map, and one wider than the map, mark only what they cross;
    // ends near the float range give no result worth having, but no fault and no weight off 0…1.
    const auto far = GenerateTerrain("far", ParseTerrainDescription("{" + hills + R"(, "tracks": [
            { "points": [[-1e6, 50], [1e6, 50]], "width": 2 },
            { "points": [[1e6, 1e6], [2e6, 2e6]], "width": 1e7 } ] })",
                                                                    "test"));
    EXPECT_FLOAT_EQ(far->SampleTrack(50, 50), 1.0f);
    EXPECT_FLOAT_EQ(far->SampleTrack(50, 10), 1.0f);  // the second one's width covers it all
    const auto absurd =
        GenerateTerrain("absurd", ParseTerrainDescription("{" + hills + R"(, "tracks": [
            { "points": [[-3e38, 50], [3e38, 50]], "width": 3e38 } ] })",
                                                          "test"));
    // Not-a-number fails both comparisons, so this also catches overflow that would end in an
    // undefined weight.
    for (float w : absurd->track()) {
        EXPECT_GE(w, 0.0f);
        EXPECT_LE(w, 1.0f);
    }
}

TEST(PhysicsTerrainData, BadDescriptionsNameTheField) {
    // Each pair is a faulty description and the piece of the message that must point to the fault.
    // The misspelt "hieght" shows that unknown keys are refused, not skipped, and 1e39 is beyond
    // what a float can hold.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{", "not valid JSON"},
        {R"([1, 2])", "JSON object"},
        {R"({"size": [1, 2]})", "\"size\""},
        {R"({"resolution": 1})", "\"resolution\""},
        {R"({"resolution": 2.5})", "\"resolution\""},
        {R"({"octaves": 0})", "\"octaves\""},
        {R"({"persistence": 2})", "\"persistence\""},
        {R"({"flats": [ {"radius": 3} ]})", "flats[0].center"},
        {R"({"flats": [ {"center": [1, 1], "radius": -1} ]})", "flats[0].radius"},
        {R"({"hieght": 3})", "\"hieght\""},
        {R"({"tracks": [ {"width": 4} ]})", "tracks[0].points"},
        {R"({"tracks": [ {"points": [[1, 1]]} ]})", "tracks[0].points"},
        {R"({"tracks": [ {"points": [[1, 1], [2, 2]], "width": 0} ]})", "tracks[0].width"},
        {R"({"tracks": [ {"points": [[1, 1], [2, 2]], "closed": 1} ]})", "tracks[0].closed"},
        {R"({"tracks": [ {"points": [[1e39, 1], [2, 2]]} ]})", "tracks[0].points[0]"},
    };
    for (const auto& [json, fragment] : cases) {
        try {
            (void)ParseTerrainDescription(json, "levels/x.json");
            // Without this, a description that is accepted would pass the test in silence, as the
            // checks run only in the catch block.
            ADD_FAILURE() << json << " was accepted";
        } catch (const TerrainError& e) {
            EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("levels/x.json"), std::string::npos) << e.what();
        }
    }
}

TEST(PhysicsTerrainData, LoaderReadsTerrainFilesByNameAndReportsBadOnes) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // files.
    const auto root =
        std::filesystem::temp_directory_path() / ("physics_test_" + std::to_string(::getpid()));
    const auto folder = TerrainFolder(root);
    std::filesystem::create_directories(folder);
    // The stream is a temporary, so it is closed at the end of the statement and the file is
    // complete before the loader opens it.
    std::ofstream(folder / "field.json") << R"({"size": [40, 4, 40], "resolution": 9})";
    std::ofstream(folder / "broken.json") << R"({"size": "big"})";
    Engine engine;
    InstallPhysics(engine, root);
    ScopedLogCapture log;

    const auto field = engine.assets().Find<TerrainData>("field");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->name(), "field");
    EXPECT_EQ(field->resolution(), 9);
    // Compares the pointers, not the contents: the second lookup must give the object already
    // loaded.
    EXPECT_EQ(engine.assets().Find<TerrainData>("field"), field);  // loaded once
    // A bad file gives an empty pointer and an error in the log; no exception reaches the caller.
    EXPECT_FALSE(engine.assets().Find<TerrainData>("broken"));
    EXPECT_TRUE(log->Contains(LogLevel::Error, "\"size\""));
    EXPECT_FALSE(engine.assets().Find<TerrainData>("missing"));
    EXPECT_TRUE(log->Contains(LogLevel::Error, "terrain \"missing\" not found"));
    EXPECT_FALSE(engine.assets().Find<TerrainData>("../field"));
    std::filesystem::remove_all(root);
}

TEST(PhysicsTerrainData, ShippedTerrainsLoad) {
    Engine engine;
    testing_support::InstallModules(engine, {.physics = true});
    // Goes over the real folder, so a terrain added there is tested without a change here.
    // Everything in it has to load under its file name without the extension.
    for (const auto& entry :
         std::filesystem::directory_iterator(TerrainFolder(testing_support::SourceRoot()))) {
        const std::string name = entry.path().stem().string();
        const auto data = engine.assets().Find<TerrainData>(name);
        ASSERT_TRUE(data) << name;
        EXPECT_GT(data->maxHeight(), data->minHeight()) << name;
    }
}

TEST_F(PhysicsTest, HeightfieldLiesWhereTheTerrainSamplesSay) {
    // Different from zero on every axis, so an offset that is left out or applied to the wrong
    // axis shows up as a wrong height.
    const Vec3 origin(10, 5, -20);
    GameObject& ground = TerrainObject(engine, PlaneTerrain(), origin);
    const Terrain& terrain = *ground.GetComponent<Terrain>();
    for (Vec2 p :
         {Vec2(0.5f, 0.5f), Vec2(32, 32), Vec2(63.5f, 1), Vec2(5, 60), Vec2(47.3f, 12.9f)}) {
        const Vec3 above = origin + Vec3(p.x, 50, p.y);
        auto hit = Physics::Raycast(above, Vec3(0, -1, 0), 100);
        ASSERT_TRUE(hit) << p.x << ", " << p.y;
        // The component takes a world position and returns a world height, with the object's
        // origin already added. The next check works out the same height by hand, so an error
        // shared by sampling and collider cannot hide.
        EXPECT_NEAR(hit->point.y, terrain.SampleHeight(above), 1e-3f) << p.x << ", " << p.y;
        EXPECT_NEAR(hit->point.y, origin.y + 3.0f + 0.1f * p.x + 0.05f * p.y, 1e-3f);
        // A dot product of 1 means that both unit normals point the same way.
        EXPECT_NEAR(glm::dot(hit->normal, terrain.SampleNormal(above)), 1.0f, 1e-4f);
        EXPECT_EQ(hit->collider->gameObject().tag(), "Terrain");
    }
    EXPECT_FALSE(Physics::Raycast(origin + Vec3(-1, 50, 10), Vec3(0, -1, 0), 100));  // off the edge
}

TEST_F(PhysicsTest, CapsuleDroppedOnTheHeightfieldRestsAtTheSampledHeight) {
    TerrainDescription d;
    d.size = Vec3(64, 6, 64);
    d.resolution = 65;
    d.seed = 3;
    d.frequency = 0.03f;
    GameObject& ground = TerrainObject(engine, GenerateTerrain("hills", d), Vec3(0));
    const Terrain& terrain = *ground.GetComponent<Terrain>();
    std::vector<GameObject*> animals;
    for (Vec2 p : {Vec2(12, 15), Vec2(30, 40), Vec2(50, 22)}) {
        GameObject& o = engine.CreateObject("animal");
        o.transform().SetPosition(Vec3(p.x, terrain.SampleHeight(Vec3(p.x, 0, p.y)) + 2.0f, p.y));
        o.AddComponent<Rigidbody>().SetConstraints(RigidbodyConstraints::FreezeRotationX |
                                                   RigidbodyConstraints::FreezeRotationZ);
        auto& capsule = o.AddComponent<CapsuleCollider>();
        // Half the height of 1.8, so the capsule's lowest point is at the object's position and
        // position().y can be read as the feet.
        capsule.SetCenter(Vec3(0, 0.9f, 0));
        capsule.SetRadius(0.4f);
        capsule.SetHeight(1.8f);
        animals.push_back(&o);
    }

    Steps(150);

    for (GameObject* o : animals) {
        const Vec3 feet = o->transform().position();
        // Samples the ground where the animal ended up, which need not be where it was dropped. On
        // a slope a round end touches beside its lowest point, so the feet hang slightly above the
        // surface; the tolerance covers that.
        EXPECT_NEAR(feet.y, terrain.SampleHeight(feet), 0.03f) << feet.x << ", " << feet.z;
        EXPECT_LT(glm::length(o->GetComponent<Rigidbody>()->velocity()), 0.05f);
        EXPECT_GT(o->transform().up().y, 0.9999f);
    }
}

// ---------------------------------------------------------------------------------------------
// Reflection

TEST_F(PhysicsTest, TypesAreRegisteredWithTheirFields) {
    const TypeRegistry& registry = TypeRegistry::Global();
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"Rigidbody",
         {"mass", "drag", "angularDrag", "useGravity", "isKinematic", "constraints", "velocity"}},
        {"BoxCollider", {"isTrigger", "center", "size"}},
        {"SphereCollider", {"isTrigger", "center", "radius"}},
        {"CapsuleCollider", {"isTrigger", "center", "radius", "height", "direction"}},
        {"TerrainCollider", {"isTrigger", "terrainData"}},
        {"Terrain", {"terrainData"}},
    };
    for (const auto& [type, fields] : expected) {
        const TypeInfo* info = registry.Find(type);
        // Stops here if the type is unknown, as info is dereferenced in the loop below.
        ASSERT_NE(info, nullptr) << type;
        for (const std::string& f : fields)
            EXPECT_NE(info->FindField(f), nullptr) << type << "." << f;
    }
    EXPECT_EQ(registry.Find("TerrainCollider")->FindField("terrainData")->type->assetKind,
              "terrain");

    // A field set by name reaches the world at once.
    GameObject& o = engine.CreateObject("zone");
    Component& capsule = o.AddComponent(*registry.Find("CapsuleCollider"));
    registry.Find("CapsuleCollider")
        ->FindField("radius")
        ->set(capsule, Value(2.0f), ResolveContext{});
    // No step or frame has run since the field was set, so the bounds must follow the setter
    // directly.
    EXPECT_NEAR(static_cast<Collider&>(capsule).bounds().extents.x, 2.0f, 0.01f);
}

TEST(TerrainSnapTest, PlacesObjectsOnTheSurfaceWhenCreated) {
    Engine engine;
    ScopedLogCapture log;
    // A plane rising toward +x and +z: height = 0.1 x + 0.05 z over 100 × 100 units.
    const int n = 65;
    std::vector<float> heights(n * n);
    for (int z = 0; z < n; ++z) {
        for (int x = 0; x < n; ++x)
            heights[z * n + x] = 0.1f * (100.0f * x / (n - 1)) + 0.05f * (100.0f * z / (n - 1));
    }
    auto data = std::make_shared<TerrainData>("hills", Vec3(100, 20, 100), n, heights);
    GameObject& ground = CreateObject("Ground");
    ground.transform().SetPosition({-10, 2, -10});
    ground.AddComponent<Terrain>().terrainData = data;
    GameObject& rock = CreateObject("Rock");
    // TerrainSnap acts when its object becomes active. Switched off here, the object can get its
    // component and heightOffset first; on an active one the snap would run during AddComponent,
    // before the offset is set.
    rock.SetActive(false);
    rock.transform().SetPosition({20, 500, 30});
    auto& snap = rock.AddComponent<TerrainSnap>();
    snap.heightOffset = 0.5f;
    rock.SetActive(true);
    // The ground's origin is at (−10, 2, −10), so the rock stands at local (30, 40). The surface
    // there is 2 + 3 + 2 = 7, and the offset makes it 7.5.
    EXPECT_NEAR(rock.transform().position().y,
                ground.GetComponent<Terrain>()->SampleHeight({20, 0, 30}) + 0.5f, 1e-3f);
    EXPECT_EQ(rock.transform().position().x, 20.0f);
    // Without a terrain the object stays put, with a warning.
    Destroy(ground);
    // Runs a frame after the destruction, so that no terrain is left when the next object looks
    // for one.
    engine.Frame(0.01f);
    GameObject& lone = CreateObject("Lone");
    lone.transform().SetPosition({1, 7, 1});
    lone.AddComponent<TerrainSnap>();
    EXPECT_EQ(lone.transform().position().y, 7.0f);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "cannot be placed on the terrain"));
}

TEST_F(PhysicsTest, DrawingPoseLiesBetweenTheLastTwoStepsAndGoesBack) {
    // 1/60 s frames against 0.02 s steps: the drawing pose blends the last two step poses.
    GameObject& ball = Ball("ball", {0, 0, 0}, 0.5f, {10, 0, 0});
    // Seven frames make about 0.1167 s: five steps of 0.02 s and a rest of 0.0167 s, an alpha of
    // about 0.83. The ball is then at x = 1 after its last step and is drawn at about 0.967.
    for (int i = 0; i < 7; ++i) engine.Frame(1.0f / 60.0f);
    const Vec3 stepped = ball.transform().position();
    const float alpha = engine.fixedStepAlpha();
    // At exactly 0 or 1 the drawn pose would be that of a step, and the test would show nothing
    // about blending.
    ASSERT_GT(alpha, 0.0f);
    ASSERT_LT(alpha, 1.0f);
    world.BeginPresent(alpha);
    const Vec3 drawn = ball.transform().position();
    // Between the two calls the transform itself holds the drawn pose, so the calls must come in
    // pairs and the step's pose be put back before physics runs on.
    world.EndPresent();
    EXPECT_NEAR(drawn.x, stepped.x - 10.0f * 0.02f * (1.0f - alpha), 1e-3f);
    EXPECT_EQ(ball.transform().position(), stepped);  // back where physics put it
    // Going back is not a teleport: the ball flies on undisturbed.
    engine.Frame(0.02f);
    // The rest of 0.0167 s and the new 0.02 s make room for one more step, which adds 10 × 0.02 =
    // 0.2.
    EXPECT_NEAR(ball.transform().position().x, stepped.x + 0.2f, 1e-3f);

    // A body moved by code since its step is drawn where the code put it.
    ball.transform().SetPosition({50, 0, 0});
    // Blending here would draw the ball somewhere between its old place and x = 50, where it has
    // never been.
    world.BeginPresent(0.5f);
    EXPECT_EQ(ball.transform().position(), Vec3(50, 0, 0));
    world.EndPresent();
}
