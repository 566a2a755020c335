#include "engine/physics/step_world.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "engine/core/prefetch.hpp"
#include "engine/physics/bullet_prefetch.hpp"

namespace engine::physics_detail {

namespace {
constexpr int kNoSlot = -1;
constexpr std::uint8_t kSavesAfterPlacement = 2;

// How many bodies ahead the passes over the moving bodies ask for the next ones.
constexpr int kBodiesAhead = 8;
// The passes over every object read one line of each and work out little for most of them,
// so they ask farther ahead; the broadphase entry is asked for in a second stage, once the
// object's line (which points at it) has arrived.
constexpr int kObjectsAhead = 16;
constexpr int kProxiesAhead = 8;
constexpr int kLeavesAhead = 4;  // a moving entry's tree leaf, once the entry has arrived

// Whether a body has Bullet's extra damping is a private field without a getter; an explicit
// instantiation may name it.
template <bool btRigidBody::*Field>
struct ExtraDamping {
    friend bool HasExtraDamping(const btRigidBody& body) noexcept { return body.*Field; }
};
template struct ExtraDamping<&btRigidBody::m_additionalDamping>;
bool HasExtraDamping(const btRigidBody& body) noexcept;

}  // namespace

btScalar DampingFactors::Of(btScalar damping, btScalar timeStep) noexcept {
    const btScalar keep = btScalar(1) - damping;
    const auto keepBits = std::bit_cast<std::uint32_t>(keep);
    const auto stepBits = std::bit_cast<std::uint32_t>(timeStep);
    for (const Entry& e : entries_) {
        if (e.used && e.keep == keepBits && e.step == stepBits) return e.factor;
    }
    Entry& e = entries_[next_];
    next_ = (next_ + 1) % kEntries;
    e = {keepBits, stepBits, btPow(keep, timeStep), true};
    return e.factor;
}

// Bullet scales the three parts of each velocity by its factor, the linear one first.
void ApplyDamping(btRigidBody& body, btScalar timeStep, DampingFactors& factors) noexcept {
    if (HasExtraDamping(body)) {
        body.applyDamping(timeStep);
        return;
    }
    const btScalar linear = factors.Of(body.getLinearDamping(), timeStep);
    const btScalar angular = factors.Of(body.getAngularDamping(), timeStep);
    // The body is not const: only its getters are.
    const_cast<btVector3&>(body.getLinearVelocity()) *= linear;
    const_cast<btVector3&>(body.getAngularVelocity()) *= angular;
}

StepWorld::StepWorld(btDispatcher* dispatcher, btDbvtBroadphase* broadphase,
                     btConstraintSolver* solver, btCollisionConfiguration* config)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config), broadphase_(broadphase) {}

// -- Membership -------------------------------------------------------------------------------

void StepWorld::addCollisionObject(btCollisionObject* object, int group, int mask) {
    btDiscreteDynamicsWorld::addCollisionObject(object, group, mask);
    // Bounds with the contact margin at the next pass, as from Bullet's own pass. (Bullet adds a
    // body through here too: a body joins in addRigidBody.)
    if (btRigidBody::upcast(object) == nullptr) Placed(object);
}

void StepWorld::addRigidBody(btRigidBody* body) {
    btDiscreteDynamicsWorld::addRigidBody(body);
    NoteMoving(body);
    Join(body);
}

void StepWorld::addRigidBody(btRigidBody* body, int group, int mask) {
    btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
    NoteMoving(body);
    Join(body);
}

// Bullet's removal: out of the moving bodies (the last one takes its place), then out of the
// world's objects (the same).
void StepWorld::removeRigidBody(btRigidBody* body) {
    Leave(body);
    RemoveMoving(body);
    RemoveFromList(body);
}

void StepWorld::removeCollisionObject(btCollisionObject* object) {
    if (btRigidBody* body = btRigidBody::upcast(object)) {
        removeRigidBody(body);  // as Bullet's own
        return;
    }
    const int slot = object->getUserIndex3();
    if (slot >= 0 && slot < static_cast<int>(objects_.size()) && objects_[slot] == object) {
        objects_[slot] = objects_.back();
        objects_[slot]->setUserIndex3(slot);
        objects_.pop_back();
    }
    object->setUserIndex3(kNoSlot);
    RemoveFromList(object);
}

StepWorld::MovingPlace& StepWorld::PlaceAt(int worldIndex) {
    const auto i = static_cast<std::size_t>(worldIndex);
    if (i >= moving_.size()) moving_.resize(i + 1);
    return moving_[i];
}

// Bullet has just added the body: to the end of the world's objects, and (unless it is static)
// to the end of the moving bodies.
void StepWorld::NoteMoving(btRigidBody* body) {
    if (body->getCollisionShape() == nullptr) return;  // Bullet adds it nowhere
    const int w = body->getWorldArrayIndex();
    if (w < 0 || w >= m_collisionObjects.size() || m_collisionObjects[w] != body) return;
    const int n = m_nonStaticRigidBodies.size();
    if (body->isStaticObject()) {
        PlaceAt(w) = {body, kNotMoving};
    } else if (n > 0 && m_nonStaticRigidBodies[n - 1] == body) {
        PlaceAt(w) = {body, n - 1};
    } else {
        PlaceAt(w) = {};  // unknown: its removal searches as Bullet's does
    }
}

// m_nonStaticRigidBodies.remove(body): Bullet's search gives the first place holding the body
// (the list holds a body once) or none; the place is swapped with the last and the last popped.
void StepWorld::RemoveMoving(btRigidBody* body) {
    const int n = m_nonStaticRigidBodies.size();
    const int w = body->getWorldArrayIndex();
    int index = -1;
    if (w >= 0 && w < m_collisionObjects.size() && m_collisionObjects[w] == body &&
        static_cast<std::size_t>(w) < moving_.size() && moving_[w].object == body) {
        const int known = moving_[w].index;
        if (known == kNotMoving) {
            index = n;  // never joined the list
        } else if (known >= 0 && known < n && m_nonStaticRigidBodies[known] == body) {
            index = known;
        }
    }
    if (index < 0) index = m_nonStaticRigidBodies.findLinearSearch(body);
    if (index >= n) return;
    btRigidBody* last = m_nonStaticRigidBodies[n - 1];
    m_nonStaticRigidBodies.removeAtIndex(index);
    if (index == n - 1) return;
    const int lw = last->getWorldArrayIndex();
    if (lw >= 0 && static_cast<std::size_t>(lw) < moving_.size() && moving_[lw].object == last)
        moving_[lw].index = index;
}

// btCollisionWorld::removeCollisionObject, with the places kept beside the world's objects
// moved as it moves them: an object told its place has the last one put there.
void StepWorld::RemoveFromList(btCollisionObject* object) {
    const int w = object->getWorldArrayIndex();
    const int n = m_collisionObjects.size();
    // What Bullet's own removal calls (its override would come back here for a body).
    btCollisionWorld::removeCollisionObject(object);  // NOLINT(bugprone-parent-virtual-call)
    if (w < 0 || w >= n) return;  // Bullet searched for it; what is kept here is checked on use
    const auto at = static_cast<std::size_t>(w);
    const auto last = static_cast<std::size_t>(n - 1);
    MovingPlace moved;
    if (last < moving_.size()) {
        moved = moving_[last];
        moving_[last] = {};
    }
    if (at == last) return;
    if (moved.object != nullptr || at < moving_.size()) PlaceAt(w) = moved;
}

void StepWorld::Join(btRigidBody* body) {
    body->setUserIndex3(kNoSlot);
    if (body->getCollisionShape() == nullptr || !body->isKinematicObject()) return;
    Placed(body);  // at rest from its first step, whatever velocity it carried
}

void StepWorld::Leave(btRigidBody* body) {
    const int slot = body->getUserIndex3();
    body->setUserIndex3(kNoSlot);
    if (slot >= 0 && slot < static_cast<int>(kinematic_.size()) && kinematic_[slot].body == body) {
        kinematic_[slot] = kinematic_.back();
        kinematic_[slot].body->setUserIndex3(slot);
        kinematic_.pop_back();
    }
}

void StepWorld::Placed(btCollisionObject* object) {
    if (object->getBroadphaseHandle() == nullptr) return;  // not in this world
    const int slot = object->getUserIndex3();
    if (btRigidBody* body = btRigidBody::upcast(object)) {
        if (!body->isKinematicObject()) return;  // Bullet's passes see a dynamic body anyway
        if (slot >= 0) {
            kinematic_[slot].saves = kSavesAfterPlacement;
            kinematic_[slot].bound = true;
            return;
        }
        body->setUserIndex3(static_cast<int>(kinematic_.size()));
        kinematic_.push_back({body, kSavesAfterPlacement, true});
        return;
    }
    if (slot >= 0) return;  // bounded at the next pass already
    object->setUserIndex3(static_cast<int>(objects_.size()));
    objects_.push_back(object);
}

// -- The passes -------------------------------------------------------------------------------

void StepWorld::saveKinematicState(btScalar timeStep) {
    for (Kinematic& k : kinematic_) {
        if (k.saves == 0) continue;
        --k.saves;
        if (k.body->getActivationState() != ISLAND_SLEEPING) k.body->saveKinematicState(timeStep);
    }
}

// Bullet's own pass, object by object in the world's order, with one difference: an awake
// static or kinematic object that nobody placed since the last pass would be given the bounds
// it already has. For that Bullet does nothing but move its broadphase entry to the front of
// the current stage's list, and that is all that is done here (the same moves in the same
// order, so the broadphase's tree and pairs stay exactly as Bullet's own pass leaves them),
// without working out its bounds from its shape again.
void StepWorld::updateAabbs() {
    if (m_forceUpdateAllAabbs) {
        btDiscreteDynamicsWorld::updateAabbs();
        return;
    }
    const int n = m_collisionObjects.size();
    for (int i = 0; i < n; ++i) {
        if (i + kObjectsAhead < n) PrefetchState(m_collisionObjects[i + kObjectsAhead]);
        if (i + kProxiesAhead < n) PrefetchBounds(*m_collisionObjects[i + kProxiesAhead]);
        if (i + kLeavesAhead < n) PrefetchLeaf(*m_collisionObjects[i + kLeavesAhead]);
        btCollisionObject* object = m_collisionObjects[i];
        if (!object->isActive()) continue;
        if (!object->isStaticOrKinematicObject() || WantsBounds(*object)) {
            updateSingleAabb(object);
            continue;
        }
        auto* proxy = static_cast<btDbvtProxy*>(object->getBroadphaseHandle());
        if (proxy == nullptr || proxy->stage == btDbvtBroadphase::STAGECOUNT) {
            updateSingleAabb(object);  // in the set of still ones: Bullet's own path
            continue;
        }
        Restage(*proxy);
    }
    // Kinematic bodies placed since the last pass; those that are done leave the list.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < kinematic_.size(); ++i) {
        Kinematic k = kinematic_[i];
        k.bound = false;
        if (k.saves == 0) {
            k.body->setUserIndex3(kNoSlot);
            continue;
        }
        k.body->setUserIndex3(static_cast<int>(kept));
        kinematic_[kept++] = k;
    }
    kinematic_.resize(kept);
    for (btCollisionObject* object : objects_) object->setUserIndex3(kNoSlot);
    objects_.clear();
}

// What the bounds pass reads of an object past its first line: its broadphase entry, and for
// one whose bounds it works out, its pose and shape.
void StepWorld::PrefetchBounds(const btCollisionObject& object) const noexcept {
    if (!object.isActive()) return;
    Prefetch(object.getBroadphaseHandle(), sizeof(btDbvtProxy));
    if (object.isStaticOrKinematicObject() && object.getUserIndex3() < 0) return;
    Prefetch(&object.getWorldTransform(), sizeof(btTransform));
    Prefetch(object.getCollisionShape(), 128);
}

void StepWorld::PrefetchLeaf(const btCollisionObject& object) const noexcept {
    if (!object.isActive()) return;
    if (object.isStaticOrKinematicObject() && object.getUserIndex3() < 0) return;
    if (const auto* proxy = static_cast<const btDbvtProxy*>(object.getBroadphaseHandle()))
        Prefetch(proxy->leaf, sizeof(btDbvtNode));
}

bool StepWorld::WantsBounds(const btCollisionObject& object) const noexcept {
    const int slot = object.getUserIndex3();
    if (slot < 0) return false;
    if (const btRigidBody* body = btRigidBody::upcast(&object)) {
        return slot < static_cast<int>(kinematic_.size()) && kinematic_[slot].body == body &&
               kinematic_[slot].bound;
    }
    return slot < static_cast<int>(objects_.size()) && objects_[slot] == &object;
}

// What btDbvtBroadphase::setAabb does for an entry in the moving set whose bounds are those it
// has: counted as an update, and moved to the front of the current stage's list.
void StepWorld::Restage(btDbvtProxy& proxy) noexcept {
    btDbvtBroadphase& bp = *broadphase_;
    ++bp.m_updates_call;
    btDbvtProxy*& from = bp.m_stageRoots[proxy.stage];
    if (proxy.links[0] != nullptr) {
        proxy.links[0]->links[1] = proxy.links[1];
    } else {
        from = proxy.links[1];
    }
    if (proxy.links[1] != nullptr) proxy.links[1]->links[0] = proxy.links[0];
    proxy.stage = bp.m_stageCurrent;
    btDbvtProxy*& to = bp.m_stageRoots[bp.m_stageCurrent];
    proxy.links[0] = nullptr;
    proxy.links[1] = to;
    if (to != nullptr) to->links[0] = &proxy;
    to = &proxy;
}

}  // namespace engine::physics_detail

namespace engine::physics_detail {

// -- Bullet's passes over its moving bodies ---------------------------------------------------
// Each is Bullet's own per-body work in Bullet's order; only the memory is asked for ahead.

void StepWorld::applyGravity() {
    const int n = m_nonStaticRigidBodies.size();
    for (int i = 0; i < n; ++i) {
        if (i + kBodiesAhead < n) {
            const btRigidBody* next = m_nonStaticRigidBodies[i + kBodiesAhead];
            PrefetchState(next);
            Prefetch(&next->getGravity(), 64);
            Prefetch(&next->getTotalForce(), sizeof(btVector3));
        }
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body->isActive()) body->applyGravity();
    }
}

void StepWorld::predictUnconstraintMotion(btScalar timeStep) {
    const int n = m_nonStaticRigidBodies.size();
    for (int i = 0; i < n; ++i) {
        if (i + kBodiesAhead < n) PrefetchMotion(m_nonStaticRigidBodies[i + kBodiesAhead]);
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body->isStaticOrKinematicObject()) continue;
        ApplyDamping(*body, timeStep, damping_);
        body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
    }
}

// A body without a swept motion threshold (no continuous collision) gets nothing from Bullet's
// pass but its hit fraction reset: its predicted pose is worked out and not used. Bodies with
// one go through Bullet's own pass, one at a time in the same order.
void StepWorld::createPredictiveContacts(btScalar timeStep) {
    releasePredictiveContacts();
    const bool continuous = getDispatchInfo().m_useContinuous;
    const int n = m_nonStaticRigidBodies.size();
    for (int i = 0; i < n; ++i) {
        if (i + kObjectsAhead < n) PrefetchHit(m_nonStaticRigidBodies[i + kObjectsAhead]);
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (!continuous || body->getCcdSquareMotionThreshold() == btScalar(0)) {
            body->setHitFraction(1.f);
            continue;
        }
        createPredictiveContactsInternal(&m_nonStaticRigidBodies[i], 1, timeStep);
    }
}

void StepWorld::integrateTransforms(btScalar timeStep) {
    if (m_applySpeculativeContactRestitution) {
        btDiscreteDynamicsWorld::integrateTransforms(timeStep);
        return;
    }
    const int n = m_nonStaticRigidBodies.size();
    for (int i = 0; i < n; ++i) {
        if (i + kBodiesAhead < n) {
            const btRigidBody* next = m_nonStaticRigidBodies[i + kBodiesAhead];
            PrefetchMotion(next);
            PrefetchHit(next);
            Prefetch(&next->getInvInertiaTensorWorld(), sizeof(btMatrix3x3));
            Prefetch(&next->getInvInertiaDiagLocal(), sizeof(btVector3));
        }
        integrateTransformsInternal(&m_nonStaticRigidBodies[i], 1, timeStep);
    }
}

// Bullet's rules for falling asleep and waking, body by body.
void StepWorld::updateActivationState(btScalar timeStep) {
    const int n = m_nonStaticRigidBodies.size();
    for (int i = 0; i < n; ++i) {
        if (i + kBodiesAhead < n) {
            const btRigidBody* next = m_nonStaticRigidBodies[i + kBodiesAhead];
            PrefetchState(next);
            Prefetch(&next->getLinearVelocity(), 2 * sizeof(btVector3));
            Prefetch(&next->getTotalForce(), 128);  // the sleeping thresholds follow the forces
        }
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body == nullptr) continue;
        body->updateDeactivation(timeStep);
        if (!body->wantsSleeping()) {
            if (body->getActivationState() != DISABLE_DEACTIVATION)
                body->setActivationState(ACTIVE_TAG);
            continue;
        }
        if (body->isStaticOrKinematicObject()) {
            body->setActivationState(ISLAND_SLEEPING);
            continue;
        }
        if (body->getActivationState() == ACTIVE_TAG) body->setActivationState(WANTS_DEACTIVATION);
        if (body->getActivationState() == ISLAND_SLEEPING) {
            body->setAngularVelocity(btVector3(0, 0, 0));
            body->setLinearVelocity(btVector3(0, 0, 0));
        }
    }
}

void StepWorld::synchronizeMotionStates() {
    if (m_synchronizeAllMotionStates) {
        btDiscreteDynamicsWorld::synchronizeMotionStates();
        return;
    }
    const int n = m_nonStaticRigidBodies.size();
    for (int i = 0; i < n; ++i) {
        if (i + kObjectsAhead < n) {
            const btRigidBody* next = m_nonStaticRigidBodies[i + kObjectsAhead];
            PrefetchState(next);
            Prefetch(&next->getTotalForce(), 128);  // the motion state lies past the forces
        }
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body->isActive()) synchronizeSingleMotionState(body);
    }
}

void StepWorld::clearForces() {
    const int n = m_nonStaticRigidBodies.size();
    for (int i = 0; i < n; ++i) {
        if (i + kObjectsAhead < n)
            Prefetch(&m_nonStaticRigidBodies[i + kObjectsAhead]->getTotalForce(),
                     2 * sizeof(btVector3));
        m_nonStaticRigidBodies[i]->clearForces();
    }
}

// -- The solver's conversion of its bodies ---------------------------------------------------

// The turn is the spin in body axes after one Newton step, back in world axes, less the spin:
// every factor on the way is the spin, or the inertia or the rotation times it. The rotation
// comes from the basis; its elements bounded by 2 keep every quaternion part finite, and the
// inertia bounded by 1e12 keeps the solve's determinant and its cofactors finite (a cofactor
// of infinity times a zero would give not a number).
namespace {
// Inlined into the solver's conversion: it runs once per moving body per step.
[[gnu::always_inline]] inline bool TurnLeaves(const btRigidBody& body,
                                              const btVector3& torqueImpulse) noexcept {
    const btVector3& spin = body.getAngularVelocity();
    if (spin.x() != 0 || spin.y() != 0 || spin.z() != 0) return false;
    // On the bits: a negative zero is the sign bit alone; a magnitude's bits grow with it, and
    // those of a number that is not one lie above infinity's.
    constexpr std::uint32_t kSign = 0x80000000u;
    constexpr std::uint32_t kMagnitude = 0x7fffffffu;
    auto bits = [](btScalar f) { return std::bit_cast<std::uint32_t>(f); };
    if (bits(torqueImpulse.x()) == kSign || bits(torqueImpulse.y()) == kSign ||
        bits(torqueImpulse.z()) == kSign)
        return false;
    const btMatrix3x3& basis = body.getWorldTransform().getBasis();
    std::uint32_t largest = 0;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) largest = std::max(largest, bits(basis[r][c]) & kMagnitude);
    }
    if (largest > bits(2.0f)) return false;
    // Bullet's local inertia is the inverse's inverse, or zero where the inverse is zero.
    const btVector3& inverse = body.getInvInertiaDiagLocal();
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t m = bits(inverse[i]) & kMagnitude;
        if (m != 0 && (m < bits(btScalar(1e-12)) || m > bits(SIMD_INFINITY))) return false;
    }
    return true;
}
}  // namespace

bool GyroscopicTurnLeaves(const btRigidBody& body, const btVector3& torqueImpulse) noexcept {
    return TurnLeaves(body, torqueImpulse);
}

// What Bullet's conversion does: every body's solver index cleared, the pool of solver bodies
// emptied, then each body made a solver body and its gyroscopic turn added, in order. A body
// is read nearly whole here.
void StepSolver::convertBodies(btCollisionObject** bodies, int numBodies,
                               const btContactSolverInfo& infoGlobal) {
    for (int i = 0; i < numBodies; ++i) {
        if (i + kObjectsAhead < numBodies) PrefetchState(bodies[i + kObjectsAhead]);
        bodies[i]->setCompanionId(-1);
    }
    m_kinematicBodyUniqueIdToSolverBodyTable.resizeNoInitialize(0);  // threaded builds only
    m_tmpSolverBodyPool.reserve(numBodies + 1);
    m_tmpSolverBodyPool.resizeNoInitialize(0);
    const btScalar dt = infoGlobal.m_timeStep;
    for (int i = 0; i < numBodies; ++i) {
        if (i + kBodiesAhead < numBodies) Prefetch(bodies[i + kBodiesAhead], sizeof(btRigidBody));
        const int id = getOrInitSolverBody(*bodies[i], dt);
        btRigidBody* body = btRigidBody::upcast(bodies[i]);
        if (body == nullptr || body->getInvMass() == btScalar(0)) continue;
        btSolverBody& solverBody = m_tmpSolverBodyPool[id];
        const int flags = body->getFlags();
        if (flags & BT_ENABLE_GYROSCOPIC_FORCE_EXPLICIT) {
            const btVector3 turn =
                body->computeGyroscopicForceExplicit(infoGlobal.m_maxGyroscopicForce);
            solverBody.m_externalTorqueImpulse -= turn * body->getInvInertiaTensorWorld() * dt;
        }
        if (flags & BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_WORLD)
            solverBody.m_externalTorqueImpulse += body->computeGyroscopicImpulseImplicit_World(dt);
        if ((flags & BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY) &&
            !TurnLeaves(*body, solverBody.m_externalTorqueImpulse))
            solverBody.m_externalTorqueImpulse += body->computeGyroscopicImpulseImplicit_Body(dt);
    }
}

// Bullet writes back the contacts' impulses, the joints' and then the bodies' velocities; the
// three touch different objects (a joint reads only its bodies' fixed factors), so the bodies
// come first here, one at a time through Bullet's own write-back, and Bullet's finish then
// finds none left.
btScalar StepSolver::solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                                   const btContactSolverInfo& infoGlobal) {
    const int count = m_tmpSolverBodyPool.size();
    for (int i = 0; i < count; ++i) {
        if (i + kBodiesAhead < count) {
            if (const btRigidBody* next = m_tmpSolverBodyPool[i + kBodiesAhead].m_originalBody) {
                PrefetchState(next);
                Prefetch(&next->getLinearVelocity(), 2 * sizeof(btVector3));
                if (infoGlobal.m_splitImpulse)
                    Prefetch(&next->getWorldTransform(), sizeof(btTransform));
            }
        }
        writeBackBodies(i, i + 1, infoGlobal);
    }
    m_tmpSolverBodyPool.resizeNoInitialize(0);
    return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyFinish(bodies, numBodies,
                                                                              infoGlobal);
}

}  // namespace engine::physics_detail
