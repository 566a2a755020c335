// Shortcuts the step takes past Bullet's own calls, each pinned to Bullet's result to the bit:
// the solver leaves out the implicit gyroscopic turn of a body that does not spin (adding
// Bullet's turn would have left the torque impulse exactly as it was), and the damping works
// out Bullet's power once per damping.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/physics/step_world.hpp"

namespace {

using engine::physics_detail::ApplyDamping;
using engine::physics_detail::DampingFactors;
using engine::physics_detail::GyroscopicTurnLeaves;

std::uint32_t Bits(float f) {
    std::uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

struct Case {
    const char* name;
    btVector3 spin;
    btQuaternion rotation;
    btVector3 inertia;
    btVector3 impulse;
    bool skipped;  // what the skip is expected to decide
};

TEST(GyroscopicSkipTest, SkipsOnlyWhereBulletsTurnChangesNoBit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const btQuaternion turned(btVector3(0.3f, 1, -0.2f).normalized(), 2.7f);
    const btQuaternion flipped(btVector3(1, 0, 0), SIMD_PI);
    const btQuaternion still = btQuaternion::getIdentity();
    const btVector3 zero(0, 0, 0);
    const btVector3 animal(12.5f, 40.0f, 31.25f);
    const std::vector<Case> cases = {
        {"at rest", zero, still, animal, zero, true},
        {"at rest, turned", zero, turned, animal, zero, true},
        {"at rest, upside down", zero, flipped, animal, zero, true},
        {"negative zero spin", btVector3(-0.0f, 0.0f, -0.0f), turned, animal, zero, true},
        {"torque impulse kept", zero, turned, animal, btVector3(0.25f, -3, 1e-30f), true},
        {"flat inertia", zero, turned, btVector3(0, 5, 0), zero, true},
        {"no inertia", zero, turned, zero, zero, true},
        {"large inertia", zero, turned, btVector3(9e11f, 9e11f, 9e11f), zero, true},
        {"negative zero impulse", zero, turned, animal, btVector3(0, -0.0f, 0), false},
        {"negative zero impulse, still", zero, still, animal, btVector3(-0.0f, 0, 0), false},
        {"spinning", btVector3(0, 0.5f, 0), turned, animal, zero, false},
        {"barely spinning", btVector3(1e-38f, 0, 0), still, animal, zero, false},
        {"spin not a number", btVector3(nan, 0, 0), still, animal, zero, false},
        {"huge inertia", zero, turned, btVector3(1e20f, 1e20f, 1e20f), zero, false},
        {"infinite inertia", zero, still, btVector3(inf, 1, 1), zero, true},  // none to Bullet
        {"tiny inertia", zero, still, btVector3(1e-30f, 1e-30f, 1e-30f), zero, true},
    };
    const btScalar steps[] = {0.02f, 1.0f / 60.0f};
    btSphereShape shape(0.5f);
    for (const Case& c : cases) {
        for (const btScalar dt : steps) {
            SCOPED_TRACE(c.name);
            btRigidBody body(
                btRigidBody::btRigidBodyConstructionInfo(1.0f, nullptr, &shape, c.inertia));
            body.setWorldTransform(btTransform(c.rotation, btVector3(3, 1, -2)));
            body.updateInertiaTensor();
            body.setAngularVelocity(c.spin);
            const bool skipped = GyroscopicTurnLeaves(body, c.impulse);
            EXPECT_EQ(skipped, c.skipped);
            if (!skipped) continue;
            btVector3 bullet = c.impulse;
            bullet += body.computeGyroscopicImpulseImplicit_Body(dt);
            for (int i = 0; i < 3; ++i) EXPECT_EQ(Bits(bullet[i]), Bits(c.impulse[i])) << i;
        }
    }
}

// Bullet's turn of a body at rest is a positive zero here, which makes a negative zero in the
// impulse positive: leaving the call out would keep a bit Bullet changes.
TEST(GyroscopicSkipTest, ANegativeZeroInTheImpulseIsLeftToBullet) {
    btSphereShape shape(0.5f);
    btRigidBody body(btRigidBody::btRigidBodyConstructionInfo(1.0f, nullptr, &shape,
                                                              btVector3(12.5f, 40.0f, 31.25f)));
    body.setAngularVelocity(btVector3(0, 0, 0));
    const btVector3 impulse(-0.0f, 0.0f, 0.0f);
    btVector3 bullet = impulse;
    bullet += body.computeGyroscopicImpulseImplicit_Body(0.02f);
    ASSERT_NE(Bits(bullet.x()), Bits(impulse.x()));
    EXPECT_FALSE(GyroscopicTurnLeaves(body, impulse));
}

// A basis out of bounds (a broken pose) is never skipped: Bullet's turn of it may be anything.
TEST(GyroscopicSkipTest, ABrokenBasisIsLeftToBullet) {
    btSphereShape shape(0.5f);
    btRigidBody body(
        btRigidBody::btRigidBodyConstructionInfo(1.0f, nullptr, &shape, btVector3(1, 1, 1)));
    for (const float bad :
         {3.0f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()}) {
        btTransform pose = btTransform::getIdentity();
        pose.getBasis()[1][2] = bad;
        body.setWorldTransform(pose);
        body.setAngularVelocity(btVector3(0, 0, 0));
        EXPECT_FALSE(GyroscopicTurnLeaves(body, btVector3(0, 0, 0))) << bad;
    }
}

// Both velocities, all four floats of each (Bullet's padding included), as Bullet's own
// damping leaves them; the factors shared across bodies and kept across steps.
TEST(DampingShortcutTest, DampsExactlyAsBullet) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Damped {
        float linear, angular;
        bool extra;  // Bullet's extra damping
    };
    const std::vector<Damped> dampings = {{0.02f, 0.01f, false}, {0.0f, 0.0f, false},
                                          {0.95f, 0.5f, false},  {1.0f, 1.0f, false},
                                          {0.3f, 0.7f, true},    {0.02f, 0.01f, true}};
    const std::vector<btVector3> velocities = {
        {0, 0, 0},      {-0.0f, 0, -0.0f}, {1.5f, -2.25f, 3.125f}, {1e-40f, -1e-39f, 0},
        {inf, -inf, 1}, {nan, 2, -3},      {1e30f, -1e30f, 7},     {0.001f, 0.002f, 0.003f},
    };
    const float steps[] = {0.02f, 1.0f / 60.0f, 0.1f};
    btSphereShape shape(0.5f);
    DampingFactors factors;
    for (const Damped& d : dampings) {
        for (const float dt : steps) {
            for (std::size_t i = 0; i < velocities.size(); ++i) {
                btRigidBody::btRigidBodyConstructionInfo info(2.0f, nullptr, &shape,
                                                              btVector3(1, 1, 1));
                info.m_linearDamping = d.linear;
                info.m_angularDamping = d.angular;
                info.m_additionalDamping = d.extra;
                btRigidBody ours(info);
                btRigidBody bullet(info);
                const btVector3& v = velocities[i];
                const btVector3 w = velocities[(i + 3) % velocities.size()];
                for (btRigidBody* b : {&ours, &bullet}) {
                    b->setLinearVelocity(v);
                    b->setAngularVelocity(w);
                }
                ApplyDamping(ours, dt, factors);
                bullet.applyDamping(dt);
                SCOPED_TRACE(testing::Message() << "damping " << d.linear << "/" << d.angular
                                                << " step " << dt << " velocity " << i);
                EXPECT_EQ(std::memcmp(&ours.getLinearVelocity(), &bullet.getLinearVelocity(),
                                      sizeof(btVector3)),
                          0);
                EXPECT_EQ(std::memcmp(&ours.getAngularVelocity(), &bullet.getAngularVelocity(),
                                      sizeof(btVector3)),
                          0);
            }
        }
    }
}

// Two dampings in turn with more steps than the factors keep: each asked again gets its own.
TEST(DampingShortcutTest, FactorsFollowTheDampingAndTheStep) {
    DampingFactors factors;
    for (int round = 0; round < 3; ++round) {
        for (const float damping : {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}) {
            for (const float dt : {0.02f, 0.05f}) {
                EXPECT_EQ(Bits(factors.Of(damping, dt)), Bits(btPow(1.0f - damping, dt)))
                    << damping << " " << dt;
            }
        }
    }
}

}  // namespace
