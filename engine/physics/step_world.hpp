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
// so Bullet's solver never moves it. Static objects moved get their bounds from the caller at
// once (updateSingleAabb), as before.
//
// The passes over every moving body (gravity, damping and prediction, integration, activation,
// forces) are Bullet's own per-body calls in Bullet's order, asked for from memory a few bodies
// ahead: a large herd's bodies no longer stay in the caches from one pass to the next.
#pragma once
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <vector>

namespace engine::physics_detail {

class StepWorld final : public btDiscreteDynamicsWorld {
public:
    StepWorld(btDispatcher* dispatcher, btDbvtBroadphase* broadphase, btConstraintSolver* solver,
              btCollisionConfiguration* config);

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

    btDbvtBroadphase* broadphase_;

    std::vector<Kinematic> kinematic_;
    std::vector<btCollisionObject*> objects_;
};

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
