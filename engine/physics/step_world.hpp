// The Bullet world under the physics world. A standing herd is mostly kinematic bodies that
// nothing moves. Bullet's passes over its dynamic bodies already leave those out (a body
// without mass is flagged static), but two passes go over every collision object each step:
// the kinematic velocities, and the bounds. Here the velocities are saved only for the
// kinematic bodies the caller says it has placed, and the bounds pass works out bounds only
// for what can have moved. The step's results are Bullet's own, to the bit.
//
// What the caller owes: Placed() for every kinematic body or kinematic object (a trigger on a
// body) whose pose it sets, in or out of a step. A kinematic body is seen by two steps after a
// placement: the first derives its velocity from the move, the second brings it back to rest,
// as Bullet's own pass over every kinematic body would. Bodies made kinematic while in the
// world are not followed: a body changes kind only by leaving and joining again. A kinematic
// body carries no mass and no inverse inertia (updateInertiaTensor after setMassProps(0, 0)),
// so Bullet's solver never moves it. An object added gets its bounds at the next pass, as from
// Bullet's own (its broadphase entry was made from its shape's bounds alone, without Bullet's
// contact margin). Static objects moved get their bounds from the caller at once
// (updateSingleAabb), as before.
//
// The passes over every moving body (gravity, damping and prediction, integration, activation,
// forces) are Bullet's own per-body calls in Bullet's order (the damping Bullet's arithmetic with
// its power worked out once per damping), asked for from memory a few bodies
// ahead: a large herd's bodies no longer stay in the caches from one pass to the next.
//
// A body leaving the world leaves Bullet's list of moving bodies exactly as Bullet's own removal
// leaves it (the last one takes its place), but its place is known: Bullet searches the whole
// list for it, and a herd's animals leave and join again each time they stop or start walking.
// Bodies join that list only through addRigidBody.
#pragma once
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <vector>

namespace engine::physics_detail {

/// Bullet's damping factors (pow(1 - damping, step)) for the few dampings a world's bodies use,
/// worked out once by the same call; a herd's animals share one.
class DampingFactors {
public:
    [[nodiscard]] btScalar Of(btScalar damping, btScalar timeStep) noexcept;

private:
    struct Entry {
        std::uint32_t keep = 0;  // bits of 1 - damping
        std::uint32_t step = 0;  // bits of the step
        btScalar factor = 0;
        bool used = false;
    };
    static constexpr int kEntries = 4;
    Entry entries_[kEntries];
    int next_ = 0;
};

/// Bullet's btRigidBody::applyDamping to the bit, its factors from `factors`: both velocities
/// scaled in place (the velocity setters would count a change Bullet does not), and Bullet's own
/// call for a body with its extra damping.
void ApplyDamping(btRigidBody& body, btScalar timeStep, DampingFactors& factors) noexcept;

class StepWorld final : public btDiscreteDynamicsWorld {
public:
    StepWorld(btDispatcher* dispatcher, btDbvtBroadphase* broadphase, btConstraintSolver* solver,
              btCollisionConfiguration* config);

    void addCollisionObject(btCollisionObject* object, int group = btBroadphaseProxy::StaticFilter,
                            int mask = btBroadphaseProxy::AllFilter ^
                                       btBroadphaseProxy::StaticFilter) override;
    void addRigidBody(btRigidBody* body) override;
    void addRigidBody(btRigidBody* body, int group, int mask) override;
    void removeRigidBody(btRigidBody* body) override;
    void removeCollisionObject(btCollisionObject* object) override;

    /// A kinematic body or object of this world was given a new pose (or velocity).
    void Placed(btCollisionObject* object);

    void updateAabbs() override;
    void applyGravity() override;
    void synchronizeMotionStates() override;
    void clearForces() override;

protected:
    void saveKinematicState(btScalar timeStep) override;
    void predictUnconstraintMotion(btScalar timeStep) override;
    void createPredictiveContacts(btScalar timeStep) override;
    void integrateTransforms(btScalar timeStep) override;
    void updateActivationState(btScalar timeStep) override;

private:
    struct Kinematic {
        btRigidBody* body;
        std::uint8_t saves;  // steps that still save its velocity
        bool bound;          // bounds wanted at the next pass
    };
    // Where a body or object sits in these lists: btCollisionObject user index 3 (−1: none).
    void Join(btRigidBody* body);
    void Leave(btRigidBody* body);
    [[nodiscard]] bool WantsBounds(const btCollisionObject& object) const noexcept;
    void PrefetchBounds(const btCollisionObject& object) const noexcept;
    void PrefetchLeaf(const btCollisionObject& object) const noexcept;
    void Restage(btDbvtProxy& proxy) noexcept;

    // Where a body lies in Bullet's list of moving bodies (m_nonStaticRigidBodies), kept by the
    // body's place in the world's list of objects; trusted only while both still say so.
    static constexpr int kNotMoving = -1;
    struct MovingPlace {
        const btCollisionObject* object = nullptr;
        int index = kNotMoving;
    };
    void NoteMoving(btRigidBody* body);
    void RemoveMoving(btRigidBody* body);
    void RemoveFromList(btCollisionObject* object);
    MovingPlace& PlaceAt(int worldIndex);

    btDbvtBroadphase* broadphase_;
    DampingFactors damping_;

    std::vector<MovingPlace> moving_;  // by world list index
    std::vector<Kinematic> kinematic_;
    std::vector<btCollisionObject*> objects_;
};

/// Whether Bullet's implicit gyroscopic turn of `body` (computeGyroscopicImpulseImplicit_Body)
/// added to `torqueImpulse` would leave it exactly as it is, so the call can be left out. With
/// no spin every term of the turn is a product with a zero, so the turn is a zero of some sign:
/// true when the spin is zero, the body's basis and inertia are small enough that no product
/// on the way overflows or is not a number, and no part of `torqueImpulse` is a negative zero
/// (which adding a positive zero would turn positive).
[[nodiscard]] bool GyroscopicTurnLeaves(const btRigidBody& body,
                                        const btVector3& torqueImpulse) noexcept;

/// Bullet's sequential impulse solver whose conversion of the bodies to solve and whose
/// write-back of their velocities (Bullet's own per-body calls, in Bullet's order) ask for the
/// next bodies from memory ahead.
class StepSolver final : public btSequentialImpulseConstraintSolver {
protected:
    void convertBodies(btCollisionObject** bodies, int numBodies,
                       const btContactSolverInfo& infoGlobal) override;
    btScalar solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                           const btContactSolverInfo& infoGlobal) override;
};

}  // namespace engine::physics_detail
