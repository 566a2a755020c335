#include "engine/physics/step_world.hpp"

#include <cstddef>

namespace engine::physics_detail {

namespace {
constexpr int kNoSlot = -1;
constexpr std::uint8_t kSavesAfterPlacement = 2;
}  // namespace

StepWorld::StepWorld(btDispatcher* dispatcher, btDbvtBroadphase* broadphase,
                     btConstraintSolver* solver, btCollisionConfiguration* config)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config), broadphase_(broadphase) {}

// -- Membership -------------------------------------------------------------------------------

void StepWorld::addRigidBody(btRigidBody* body) {
    btDiscreteDynamicsWorld::addRigidBody(body);
    Join(body);
}

void StepWorld::addRigidBody(btRigidBody* body, int group, int mask) {
    btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
    Join(body);
}

void StepWorld::removeRigidBody(btRigidBody* body) {
    Leave(body);
    btDiscreteDynamicsWorld::removeRigidBody(body);
}

void StepWorld::removeCollisionObject(btCollisionObject* object) {
    if (btRigidBody::upcast(object) == nullptr) {
        const int slot = object->getUserIndex3();
        if (slot >= 0 && slot < static_cast<int>(objects_.size()) && objects_[slot] == object) {
            objects_[slot] = objects_.back();
            objects_[slot]->setUserIndex3(slot);
            objects_.pop_back();
        }
        object->setUserIndex3(kNoSlot);
    }
    btDiscreteDynamicsWorld::removeCollisionObject(object);  // a body comes back to Leave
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
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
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
