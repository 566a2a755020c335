// The step's passes visit only what can change: dynamic bodies, and the kinematic bodies and
// triggers placed since the last steps. A kinematic body that nothing moves drops out of them;
// these pin what it must still do, and that the step is Bullet's own to the bit.
#include <gtest/gtest.h>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletDynamicsCommon.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/physics/bullet_access.hpp"
#include "engine/physics/physics_module.hpp"
#include "engine/physics/step_world.hpp"

namespace {

using namespace engine;

constexpr float kStep = 0.02f;
constexpr int kLongStand = 150;  // 3 s: out of the passes and asleep, were it dynamic

class Notices : public Behaviour {
public:
    void OnTriggerEnter(Collider& other) override { Add("enter", other); }
    void OnTriggerStay(Collider& other) override { Add("stay", other); }
    void OnTriggerExit(Collider& other) override { Add("exit", other); }
    [[nodiscard]] int Count(const std::string& event) const {
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }
    std::vector<std::string> events;

private:
    void Add(const char* what, const Collider& other) {
        events.push_back(std::string(what) + " " + other.gameObject().name());
    }
};

class StepTest : public ::testing::Test {
protected:
    StepTest() : world(InstallPhysics(engine)) { RegisterPhysicsTypes(TypeRegistry::Global()); }

    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(kStep);
    }

    GameObject& Zone(const std::string& name, Vec3 at) {
        GameObject& o = engine.CreateObject(name);
        o.transform().SetPosition(at);
        auto& box = o.AddComponent<BoxCollider>();
        box.SetSize(Vec3(2));
        box.SetIsTrigger(true);
        return o;
    }

    Rigidbody& Stander(const std::string& name, Vec3 at) {
        GameObject& o = engine.CreateObject(name);
        o.transform().SetPosition(at);
        auto& rb = o.AddComponent<Rigidbody>();
        rb.SetIsKinematic(true);
        o.AddComponent<SphereCollider>().SetRadius(0.4f);
        return rb;
    }

    Engine engine;
    PhysicsWorld& world;
};

TEST_F(StepTest, StandingKinematicBodyKeepsItsStayNoticesAndEntersAndExitsWhenMoved) {
    auto& zone = Zone("zone", Vec3(0)).AddComponent<Notices>();
    Rigidbody& inside = Stander("inside", Vec3(0.5f, 0, 0));
    Rigidbody& outside = Stander("outside", Vec3(8, 0, 0));

    Steps(kLongStand);
    EXPECT_EQ(zone.Count("enter inside"), 1);
    EXPECT_EQ(zone.Count("stay inside"), kLongStand - 1);  // every step, standing still
    EXPECT_EQ(zone.Count("enter outside"), 0);

    // Long unmoved, each is carried into and out of the zone by its transform.
    outside.transform().SetPosition(Vec3(-0.5f, 0, 0));
    inside.transform().SetPosition(Vec3(20, 0, 0));
    Steps(1);
    EXPECT_EQ(zone.events.back(), "exit inside");
    EXPECT_EQ(zone.Count("enter outside"), 1);
    Steps(kLongStand);
    EXPECT_EQ(zone.Count("stay outside"), kLongStand);
    EXPECT_EQ(zone.Count("enter inside"), 1);
}

TEST_F(StepTest, TriggerMovedOntoALongStandingBodyAndABodyWithATriggerPassingItBothNoticeIt) {
    Rigidbody& stander = Stander("stander", Vec3(0));
    auto& notices = stander.gameObject().AddComponent<Notices>();
    GameObject& zone = Zone("zone", Vec3(0, 10, 0));
    Steps(kLongStand);
    ASSERT_TRUE(notices.events.empty());

    zone.transform().SetPosition(Vec3(0.5f, 0, 0));  // the static trigger comes to it
    Steps(2);
    EXPECT_EQ(notices.events, (std::vector<std::string>{"enter zone", "stay zone"}));

    // A dynamic body carrying a trigger sweeps past: 0.1 units a step from x = −5.
    GameObject& sweeper = engine.CreateObject("sweeper");
    sweeper.transform().SetPosition(Vec3(-5, 3, 0));
    auto& rb = sweeper.AddComponent<Rigidbody>();
    rb.SetUseGravity(false);
    GameObject& field = engine.CreateObject("field");
    field.transform().SetParent(&sweeper.transform(), false);
    field.transform().SetLocalPosition(Vec3(0, -3, 0));
    auto& ring = field.AddComponent<SphereCollider>();
    ring.SetRadius(0.5f);
    ring.SetIsTrigger(true);
    rb.SetVelocity(Vec3(5, 0, 0));
    Steps(100);
    EXPECT_EQ(notices.Count("enter field"), 1);
    EXPECT_GT(notices.Count("stay field"), 5);
    EXPECT_EQ(notices.Count("exit field"), 1);
    EXPECT_EQ(notices.Count("exit zone"), 0);
}

TEST_F(StepTest, KinematicBodyMovedByCodeHasTheMovesVelocityAndComesToRestAfterIt) {
    Rigidbody& mover = Stander("mover", Vec3(0));
    const btRigidBody* body = BulletBody(mover);
    ASSERT_NE(body, nullptr);
    Steps(kLongStand);
    for (int i = 1; i <= 5; ++i) {
        mover.MovePosition(Vec3(0.05f * static_cast<float>(i), 0, 0));
        Steps(1);
    }
    // Bullet derives it from the last move: 0.05 units in a step.
    EXPECT_NEAR(body->getLinearVelocity().x(), 0.05f / kStep, 1e-3f);
    Steps(1);  // no move asked: at rest from the next step on
    EXPECT_NEAR(body->getLinearVelocity().length(), 0.0f, 1e-4f);
    EXPECT_NEAR(mover.transform().position().x, 0.25f, 1e-5f);
}

TEST_F(StepTest, DynamicBallRollsIntoALongStandingKinematicBodyAndIsStopped) {
    Stander("post", Vec3(0));
    Steps(kLongStand);
    GameObject& ball = engine.CreateObject("ball");
    ball.transform().SetPosition(Vec3(-4, 0, 0));
    auto& rb = ball.AddComponent<Rigidbody>();
    rb.SetUseGravity(false);
    ball.AddComponent<SphereCollider>().SetRadius(0.4f);
    rb.SetVelocity(Vec3(4, 0, 0));
    Steps(100);
    EXPECT_LT(ball.transform().position().x, -0.7f);  // never through the post
    EXPECT_LT(rb.velocity().x, 0.5f);
}

}  // namespace

namespace {

// A walker samples the ground through a cache of its cell: the same heights, bit for bit,
// wherever the point goes and whichever terrain it asks.
TEST(TerrainCellCacheTest, GivesTheSameHeightsAsASampleAcrossCellsAndTerrains) {
    using engine::TerrainData;
    const int n = 9;
    std::vector<float> a(n * n), b(n * n);
    for (int i = 0; i < n * n; ++i) {
        a[i] = 0.37f * static_cast<float>((i * 7919) % 13);
        b[i] = 5.0f - 0.21f * static_cast<float>((i * 104729) % 17);
    }
    const TerrainData first("a", engine::Vec3(16, 10, 16), n, a);
    const TerrainData second("b", engine::Vec3(16, 10, 16), n, b);
    engine::TerrainCellCache cache;
    int checked = 0;
    for (float t = -1.0f; t < 18.0f; t += 0.173f) {
        const float x = t, z = 0.6f * t + 1.3f;
        const TerrainData& terrain = static_cast<int>(t * 3.0f) % 4 == 0 ? second : first;
        EXPECT_EQ(terrain.SampleHeight(x, z, cache), terrain.SampleHeight(x, z)) << x << ", " << z;
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

}  // namespace

namespace {

// The world (and solver) under the physics world against Bullet's own, side by side: dynamic balls falling
// on kinematic boxes that are moved now and then, balls made kinematic on the way and dynamic
// again later (they leave and join again), an awake static object that never moves, crates that
// fall asleep, damped and swept balls, one with a motion state. Every pose, velocity, force,
// activation, bound and pair, and the order of the world's lists, is the same to the bit after
// every step.
struct Scene {
    explicit Scene(bool trimmed)
        : solver(trimmed ? new engine::physics_detail::StepSolver
                         : new btSequentialImpulseConstraintSolver),
          world(trimmed
                    ? static_cast<btDiscreteDynamicsWorld*>(new engine::physics_detail::StepWorld(
                          &dispatcher, &broadphase, solver.get(), &config))
                    : new btDiscreteDynamicsWorld(&dispatcher, &broadphase, solver.get(), &config)),
          step(trimmed ? static_cast<engine::physics_detail::StepWorld*>(world.get()) : nullptr) {
        world->setGravity(btVector3(0, -9.81f, 0));
        world->setForceUpdateAllAabbs(false);
        auto add = [&](btCollisionShape* shape, btVector3 at, float mass, bool kinematic) {
            btVector3 inertia(0, 0, 0);
            if (mass > 0) shape->calculateLocalInertia(mass, inertia);
            auto body = std::make_unique<btRigidBody>(
                btRigidBody::btRigidBodyConstructionInfo(mass, nullptr, shape, inertia));
            body->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
            if (kinematic) {
                body->setCollisionFlags(body->getCollisionFlags() |
                                        btCollisionObject::CF_KINEMATIC_OBJECT);
                body->forceActivationState(DISABLE_DEACTIVATION);
            }
            world->addRigidBody(body.get());
            bodies.push_back(std::move(body));
        };
        add(&ground, btVector3(0, -1, 0), 0, false);
        for (int i = 0; i < 10; ++i)
            add(&box, btVector3(static_cast<float>(i % 5) * 2.5f, 1, (i / 5) * 2.5f), 0, true);
        for (int i = 0; i < 20; ++i) {
            add(&ball,
                btVector3(static_cast<float>(i % 5) * 2.5f + 0.1f * i, 3.0f + i * 0.7f,
                          static_cast<float>((i / 5) % 2) * 2.5f),
                1, false);
            btRigidBody& b = *bodies.back();
            if (i % 3 == 0) b.setDamping(0.2f, 0.4f);
            if (i % 4 == 1) {  // swept against what it would pass through in a step
                b.setCcdMotionThreshold(0.01f);
                b.setCcdSweptSphereRadius(0.3f);
            }
            if (i == 5) b.setMotionState(&motion);
        }
        for (int i = 0; i < 3; ++i)  // crates that settle on the ground and fall asleep
            add(&box, btVector3(20.0f + 2.0f * static_cast<float>(i), 1.0f, 10.0f), 2, false);
        marker.setCollisionShape(&box);
        marker.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                 btCollisionObject::CF_NO_CONTACT_RESPONSE);
        marker.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(5, 1, 1)));
        world->addCollisionObject(&marker);  // awake: Bullet re-bounds it every step
    }
    ~Scene() {
        world->removeCollisionObject(&marker);
        for (auto& b : bodies) world->removeRigidBody(b.get());
    }

    void Step(int n) {
        if (n % 7 == 0) {  // a kinematic box moved by code
            btRigidBody& b = *bodies[1 + (n / 7) % 10];
            btTransform t = b.getWorldTransform();
            t.setOrigin(t.getOrigin() + btVector3(0.05f, 0, 0.02f));
            b.setWorldTransform(t);
            if (step != nullptr) step->Placed(&b);
        }
        if (n % 13 == 0) {  // a ball made kinematic where it is
            btRigidBody& b = *bodies[11 + (n / 13) % 20];
            if (!b.isKinematicObject()) {
                world->removeRigidBody(&b);
                b.setCollisionFlags(b.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
                b.setMassProps(0, btVector3(0, 0, 0));
                b.updateInertiaTensor();  // as the physics world does: no mass, no turn
                b.forceActivationState(DISABLE_DEACTIVATION);
                world->addRigidBody(&b);
            }
        }
        if (n % 17 == 0) {  // a kinematic ball made dynamic again, removed the other way
            btRigidBody& b = *bodies[11 + (n / 17) % 20];
            if (b.isKinematicObject()) {
                world->removeCollisionObject(&b);
                b.setCollisionFlags(b.getCollisionFlags() &
                                    ~btCollisionObject::CF_KINEMATIC_OBJECT);
                btVector3 inertia(0, 0, 0);
                ball.calculateLocalInertia(1, inertia);
                b.setMassProps(1, inertia);
                b.updateInertiaTensor();
                b.forceActivationState(ACTIVE_TAG);
                world->addRigidBody(&b);
            }
        }
        world->stepSimulation(0.02f, 0, 0.02f);
    }

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    engine::physics_detail::StepWorld* step;
    btBoxShape ground{btVector3(50, 1, 50)};
    btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
    btSphereShape ball{0.4f};
    btCollisionObject marker;
    btDefaultMotionState motion;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};

bool Same(const btVector3& a, const btVector3& b) {
    return std::memcmp(&a, &b, 3 * sizeof(btScalar)) == 0;
}

// The same bounds in the broadphase, and the same fat bounds in its tree.
bool SameLeaf(const btCollisionObject& a, const btCollisionObject& b) {
    const auto* pa = static_cast<const btDbvtProxy*>(a.getBroadphaseHandle());
    const auto* pb = static_cast<const btDbvtProxy*>(b.getBroadphaseHandle());
    return pa->stage == pb->stage && Same(pa->m_aabbMin, pb->m_aabbMin) &&
           Same(pa->leaf->volume.Mins(), pb->leaf->volume.Mins()) &&
           Same(pa->leaf->volume.Maxs(), pb->leaf->volume.Maxs());
}

TEST(StepWorldTest, StepsExactlyAsBulletsOwnWorld) {
    Scene bullet(false), trimmed(true);
    for (int n = 1; n <= 300; ++n) {
        bullet.Step(n);
        trimmed.Step(n);
        for (std::size_t i = 0; i < bullet.bodies.size(); ++i) {
            const btRigidBody& a = *bullet.bodies[i];
            const btRigidBody& b = *trimmed.bodies[i];
            ASSERT_TRUE(Same(a.getWorldTransform().getOrigin(), b.getWorldTransform().getOrigin()))
                << "body " << i << " at step " << n;
            ASSERT_TRUE(Same(a.getLinearVelocity(), b.getLinearVelocity()))
                << "body " << i << " at step " << n;
            ASSERT_TRUE(Same(a.getAngularVelocity(), b.getAngularVelocity()))
                << "body " << i << " at step " << n;
            ASSERT_TRUE(
                Same(a.getBroadphaseHandle()->m_aabbMin, b.getBroadphaseHandle()->m_aabbMin))
                << "bounds of body " << i << " at step " << n;
            ASSERT_TRUE(
                Same(a.getBroadphaseHandle()->m_aabbMax, b.getBroadphaseHandle()->m_aabbMax))
                << "bounds of body " << i << " at step " << n;
            ASSERT_TRUE(SameLeaf(a, b)) << "tree leaf of body " << i << " at step " << n;
            ASSERT_EQ(a.getActivationState(), b.getActivationState()) << "body " << i;
            ASSERT_EQ(a.getDeactivationTime(), b.getDeactivationTime()) << "body " << i;
            ASSERT_EQ(a.getHitFraction(), b.getHitFraction()) << "body " << i;
            ASSERT_TRUE(Same(a.getInterpolationWorldTransform().getOrigin(),
                             b.getInterpolationWorldTransform().getOrigin()))
                << "body " << i << " at step " << n;
            ASSERT_TRUE(Same(a.getTotalForce(), b.getTotalForce())) << "body " << i;
        }
        ASSERT_TRUE(SameLeaf(bullet.marker, trimmed.marker)) << "the marker at step " << n;
        btTransform drawnA, drawnB;
        bullet.motion.getWorldTransform(drawnA);
        trimmed.motion.getWorldTransform(drawnB);
        ASSERT_TRUE(Same(drawnA.getOrigin(), drawnB.getOrigin())) << "at step " << n;
        const btBroadphasePairArray& pa =
            bullet.broadphase.getOverlappingPairCache()->getOverlappingPairArray();
        const btBroadphasePairArray& pb =
            trimmed.broadphase.getOverlappingPairCache()->getOverlappingPairArray();
        ASSERT_EQ(pa.size(), pb.size()) << "at step " << n;
        auto index = [](const Scene& scene, const btBroadphaseProxy* p) {
            for (std::size_t i = 0; i < scene.bodies.size(); ++i) {
                if (scene.bodies[i].get() == p->m_clientObject) return static_cast<int>(i);
            }
            return -1;  // the marker
        };
        for (int k = 0; k < pa.size(); ++k) {  // the same pairs in the same order
            ASSERT_EQ(index(bullet, pa[k].m_pProxy0), index(trimmed, pb[k].m_pProxy0)) << n;
            ASSERT_EQ(index(bullet, pa[k].m_pProxy1), index(trimmed, pb[k].m_pProxy1)) << n;
        }
        ASSERT_EQ(bullet.dispatcher.getNumManifolds(), trimmed.dispatcher.getNumManifolds());
        // Bodies and objects listed in the same order (the passes go over them in it).
        auto indexOf = [](const Scene& scene, const btCollisionObject* o) {
            for (std::size_t i = 0; i < scene.bodies.size(); ++i) {
                if (scene.bodies[i].get() == o) return static_cast<int>(i);
            }
            return -1;  // the marker
        };
        const auto& ma = bullet.world->getNonStaticRigidBodies();
        const auto& mb = trimmed.world->getNonStaticRigidBodies();
        ASSERT_EQ(ma.size(), mb.size()) << "at step " << n;
        for (int k = 0; k < ma.size(); ++k)
            ASSERT_EQ(indexOf(bullet, ma[k]), indexOf(trimmed, mb[k])) << "at step " << n;
        const auto& oa = bullet.world->getCollisionObjectArray();
        const auto& ob = trimmed.world->getCollisionObjectArray();
        ASSERT_EQ(oa.size(), ob.size()) << "at step " << n;
        for (int k = 0; k < oa.size(); ++k) {
            ASSERT_EQ(indexOf(bullet, oa[k]), indexOf(trimmed, ob[k])) << "at step " << n;
            ASSERT_EQ(oa[k]->getWorldArrayIndex(), ob[k]->getWorldArrayIndex()) << n;
        }
    }
    int resting = 0, asleep = 0;  // the balls came down on the boxes and the ground
    for (std::size_t i = 11; i < bullet.bodies.size(); ++i) {
        resting += bullet.bodies[i]->getWorldTransform().getOrigin().y() < 3.0f ? 1 : 0;
        asleep += bullet.bodies[i]->getActivationState() == ISLAND_SLEEPING ? 1 : 0;
    }
    EXPECT_GT(resting, 15);
    EXPECT_GT(asleep, 0);  // and some fell asleep there
}

}  // namespace
