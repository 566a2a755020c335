// The physics world on Bullet.
//
// Sections: helpers · membership (bodies, colliders, placement) · the step (sync, write-back,
// trigger scan, delivery) · queries · PhysicsWorld and the Physics facade.
#include "engine/physics/physics_world.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/prefetch.hpp"
#include "engine/physics/bullet_memory.hpp"
#include "engine/physics/bullet_prefetch.hpp"
#include "engine/physics/physics_internal.hpp"
#include "engine/physics/still_batch.hpp"
#include "engine/physics/trigger_ground.hpp"

namespace engine {
namespace physics_detail {
namespace {

// While the program starts, before any Bullet object exists.
[[maybe_unused]] const bool kBulletMemory = InstallBulletMemory();

constexpr float kMinExtent = 1.0e-3f;      // smallest shape dimension, world units
constexpr float kBoxMargin = 0.04f;        // Bullet's usual convex margin
constexpr float kMaxQueryLength = 1.0e5f;  // longer rays are cut here (float precision)
constexpr float kBoundsPrediction = 1.0f;  // of a body's half size, see the constructor
constexpr float kMaxWalkPerStep = 1.0f;    // a ground follower moved farther is teleported
constexpr float kGroundSlack = 1.0e-5f;    // a ground follower this close is left where it is
// Below these speeds for Bullet's deactivation time (2 s) a body falls asleep. Bullet's own
// defaults (0.8, 1.0) would freeze a slowly rolling body.
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;

std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) noexcept {
    return a < b ? (std::uint64_t{a} << 32) | b : (std::uint64_t{b} << 32) | a;
}

btTransform Translation(const btVector3& v) noexcept {
    return btTransform(btQuaternion::getIdentity(), v);
}

btTransform FrameOf(const Transform& t) {
    Vec3 position;
    Quat rotation;
    t.GetPositionAndRotation(position, rotation);
    return btTransform(ToBt(glm::normalize(rotation)), ToBt(position));
}

bool NearlyIdentity(const btTransform& t) noexcept {
    return t.getOrigin().length2() < 1e-12f &&
           std::fabs(std::fabs(t.getRotation().w()) - 1.0f) < 1e-7f;
}

bool SameTransform(const btTransform& a, const btTransform& b) noexcept {
    return (a.getOrigin() - b.getOrigin()).length2() < 1e-12f &&
           std::fabs(std::fabs(a.getRotation().dot(b.getRotation())) - 1.0f) < 1e-7f;
}

float MaxOf(const Vec3& v) noexcept { return std::max(v.x, std::max(v.y, v.z)); }
float MinOf(const Vec3& v) noexcept { return std::min(v.x, std::min(v.y, v.z)); }

Rigidbody* BodyOf(const ColliderEntry& ce) noexcept {
    return ce.body != nullptr ? ce.body->rigidbody : nullptr;
}

void InsertBySerial(std::vector<ColliderEntry*>& list, ColliderEntry* ce) {
    auto at = std::lower_bound(
        list.begin(), list.end(), ce,
        [](const ColliderEntry* a, const ColliderEntry* b) { return a->serial < b->serial; });
    list.insert(at, ce);
}

void EraseFrom(std::vector<ColliderEntry*>& list, const ColliderEntry* ce) {
    list.erase(std::remove(list.begin(), list.end(), ce), list.end());
}

bool LayerAllowed(const ColliderEntry& ce, int layerMask) noexcept {
    const int layer = ce.collider->gameObject().layer();
    return layer >= 0 && layer < 32 && ((static_cast<unsigned>(layerMask) >> layer) & 1u) != 0;
}

// The local change counts from a collider's transform up to its body's, summed: it changes
// whenever the part moves relative to the body. False when the body is not above it any more.
bool ChainStamp(const Transform& part, const Transform& body, std::uint32_t& stamp) {
    std::uint32_t sum = 0;
    for (const Transform* t = &part; t != &body; t = t->parent()) {
        if (t == nullptr) return false;
        sum += t->localChangeCount();
    }
    stamp = sum;
    return true;
}

// Filters shared by every query: layers, triggers, the ignored collider and body.
struct QueryFilter {
    int layerMask = kAllLayers;
    const Collider* ignoreCollider = nullptr;
    int ignoreBody = -1;  // body serial

    QueryFilter(int mask, const QueryIgnore& ignore)
        : layerMask(mask),
          ignoreCollider(ignore.collider),
          ignoreBody(WorldImpl::BodySerial(ignore.body)) {}
    bool ObjectAllowed(const btCollisionObject* o) const noexcept {
        if (ignoreBody >= 0 && o->getUserIndex2() == ignoreBody) return false;
        if (o->getUserIndex() == kKindBody) return true;  // decided per part
        const auto* ce = static_cast<const ColliderEntry*>(o->getUserPointer());
        return ce->collider != ignoreCollider && LayerAllowed(*ce, layerMask);
    }
    bool PartAllowed(const ColliderEntry& ce) const noexcept {
        return ce.collider != ignoreCollider && LayerAllowed(ce, layerMask);
    }
};

int QueryMask(QueryTriggers triggers) noexcept {
    return kGroupSolids | (triggers == QueryTriggers::Collide ? kGroupTriggers : 0);
}

// Collects the nearest hit, or the nearest hit of every collider.
struct RayCallback final : btCollisionWorld::RayResultCallback {
    RayCallback(const QueryFilter& f, bool all) : filter(f), collectAll(all) {
        m_collisionFilterGroup = kGroupAll;
        m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return RayResultCallback::needsCollision(proxy) &&
               filter.ObjectAllowed(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r,
                             bool normalInWorldSpace) override {
        const int child = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderEntry* ce = WorldImpl::Resolve(r.m_collisionObject, child);
        if (ce == nullptr || !filter.PartAllowed(*ce)) return m_closestHitFraction;
        const btVector3 n =
            normalInWorldSpace
                ? r.m_hitNormalLocal
                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (collectAll) {
            auto it = std::find_if(hits.begin(), hits.end(),
                                   [ce](const Hit& h) { return h.entry == ce; });
            if (it == hits.end()) {
                hits.push_back({ce, r.m_hitFraction, n});
            } else if (r.m_hitFraction < it->fraction) {
                *it = {ce, r.m_hitFraction, n};
            }
            m_collisionObject = r.m_collisionObject;
            return m_closestHitFraction;  // keep looking past this hit
        }
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        best = {ce, r.m_hitFraction, n};
        return r.m_hitFraction;
    }

    struct Hit {
        ColliderEntry* entry;
        btScalar fraction;
        btVector3 normal;
    };
    const QueryFilter& filter;
    bool collectAll;
    Hit best{nullptr, 1.0f, btVector3(0, 0, 0)};
    std::vector<Hit> hits;
};

struct SweepCallback final : btCollisionWorld::ConvexResultCallback {
    explicit SweepCallback(const QueryFilter& f) : filter(f) { m_collisionFilterGroup = kGroupAll; }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (skipTerrains && o->getUserIndex() == kKindSolid &&
            o->getCollisionShape()->getShapeType() == TERRAIN_SHAPE_PROXYTYPE)
            return false;
        return ConvexResultCallback::needsCollision(proxy) && filter.ObjectAllowed(o);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r,
                             bool normalInWorldSpace) override {
        const int child = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderEntry* ce = WorldImpl::Resolve(r.m_hitCollisionObject, child);
        if (ce == nullptr || !filter.PartAllowed(*ce)) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        entry = ce;
        point = r.m_hitPointLocal;  // world space for sweeps
        normal = normalInWorldSpace
                     ? r.m_hitNormalLocal
                     : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
    const QueryFilter& filter;
    bool skipTerrains = false;  // every solid heightfield lies well clear of the sweep
    ColliderEntry* entry = nullptr;
    btVector3 point{0, 0, 0};
    btVector3 normal{0, 0, 0};
};

struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
    OverlapCallback(const QueryFilter& f, const btCollisionObject* p) : filter(f), probe(p) {
        m_collisionFilterGroup = kGroupAll;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ContactResultCallback::needsCollision(proxy) &&
               filter.ObjectAllowed(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int /*part0*/,
                             int index0, const btCollisionObjectWrapper* w1, int /*part1*/,
                             int index1) override {
        if (cp.getDistance() > 0) return 0;
        const bool probeFirst = w0->getCollisionObject() == probe;
        const btCollisionObject* other =
            probeFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        ColliderEntry* ce = WorldImpl::Resolve(other, probeFirst ? index1 : index0);
        if (ce != nullptr && filter.PartAllowed(*ce) &&
            std::find(found.begin(), found.end(), ce) == found.end()) {
            found.push_back(ce);
        }
        return 0;
    }
    const QueryFilter& filter;
    const btCollisionObject* probe;
    std::vector<ColliderEntry*> found;
};

RaycastHit MakeHit(const ColliderEntry& ce, const Vec3& origin, const Vec3& dir, float distance,
                   const btVector3& normal) {
    RaycastHit hit;
    hit.collider = ce.collider;
    hit.distance = distance;
    hit.point = origin + dir * distance;
    hit.normal = math::Normalized(FromBt(normal));
    return hit;
}

// Direction and length of a query; false for a degenerate one.
bool PrepareRay(const Vec3& direction, float maxDistance, Vec3& unit, float& length) {
    const float len = glm::length(direction);
    if (!(len > 1e-12f) || !std::isfinite(len) || !(maxDistance > 0)) return false;
    unit = direction / len;
    length = std::min(maxDistance, kMaxQueryLength);
    return true;
}

// The per-body walks read the first line of each entry, the transforms, and for a body that
// moves, its Bullet body and more of its entry, all in separate allocations. Asked for in stages
// ahead of the walk (an entry's own line arrives before its pointers are followed), the waits
// overlap. A body that nothing moves (kinematic, no move asked) needs only its transforms in
// the sync and nothing past its entry in the write-back. The walks do little for a standing
// body, so they ask this far ahead: an entry, then what it points at, then what that points at
// (a part's transform behind its entry).
constexpr std::size_t kBodyWalkAhead = 16, kBodyWalkNear = 8, kBodyWalkClose = 4;

void PrefetchMoving(const BodyEntry& be) {
    if (be.kinematic && !be.movePosition && !be.moveRotation) return;
    const btRigidBody* body = be.body.get();
    Prefetch(&body->getWorldTransform(), sizeof(btTransform));
    Prefetch(&body->getLinearVelocity(), sizeof(btVector3));
    // Walked and grounded: the entry's walk, terrain cell, drag and ground offset.
    if (!be.kinematic) Prefetch(&be.walk, sizeof(btVector3) + sizeof(TerrainCellCache) + 8);
}

void PrefetchSync(const std::vector<std::unique_ptr<BodyEntry>>& bodies, std::size_t i) {
    const std::size_t n = bodies.size();
    if (i + kBodyWalkAhead < n) Prefetch(bodies[i + kBodyWalkAhead].get(), 64);
    if (i + kBodyWalkNear < n) {
        if (const BodyEntry* be = bodies[i + kBodyWalkNear].get()) {
            Prefetch(be->transform, sizeof(Transform));
            Prefetch(be->remote.data(), sizeof(BodyEntry::Remote));
            PrefetchMoving(*be);
        }
    }
    if (i + kBodyWalkClose < n) {
        // The head's transform: its change count is read every step.
        if (const BodyEntry* be = bodies[i + kBodyWalkClose].get();
            be != nullptr && !be->remote.empty())
            Prefetch(be->remote.front().transform, sizeof(Transform));
    }
}

void PrefetchWriteBack(const std::vector<std::unique_ptr<BodyEntry>>& bodies, std::size_t i) {
    const std::size_t n = bodies.size();
    if (i + kBodyWalkAhead < n) Prefetch(bodies[i + kBodyWalkAhead].get(), 64);
    if (i + kBodyWalkNear < n) {
        if (const BodyEntry* be = bodies[i + kBodyWalkNear].get();
            be != nullptr && !be->kinematic) {
            PrefetchMoving(*be);
            Prefetch(be->transform, sizeof(Transform));
            Prefetch(&be->lastWritten, sizeof(btTransform));
        }
    }
}

}  // namespace

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0 ||
        (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0) {
        return false;
    }
    const int b0 = static_cast<const btCollisionObject*>(p0->m_clientObject)->getUserIndex2();
    const int b1 = static_cast<const btCollisionObject*>(p1->m_clientObject)->getUserIndex2();
    return b0 < 0 || b0 != b1;  // parts of one body never pair
}

// ---------------------------------------------------------------------------------------------
// Construction

WorldImpl::WorldImpl()
    : config_(std::make_unique<TriggerGroundConfiguration>()),
      dispatcher_(std::make_unique<btCollisionDispatcher>(config_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      solver_(std::make_unique<StepSolver>()),
      world_(std::make_unique<StepWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                         config_.get())) {
    world_->setGravity(ToBt(gravity));
    // Static objects get their bounds refreshed when they are moved, not every step.
    world_->setForceUpdateAllAabbs(false);
    // A moving body's bounds in the broadphase reach half its size ahead in the way it moves,
    // so a walking animal is re-sorted every few steps rather than every step.
    broadphase_->setVelocityPrediction(kBoundsPrediction);
    world_->getPairCache()->setOverlapFilterCallback(&filter_);
    // Group and mask 0: every query's and pair's filter refuses it (no collider has them).
    retiredProxy_.m_clientObject = &retiredStandIn_;
    retiredProxy_.m_collisionFilterGroup = 0;
    retiredProxy_.m_collisionFilterMask = 0;
    retiredStandIn_.setBroadphaseHandle(&retiredProxy_);
    retiredStandIn_.setUserIndex(kKindRetired);
}

WorldImpl::~WorldImpl() {
    RemoveRetired();
    // Components still joined are alive (they leave in OnDisable); unhook them.
    for (auto& ce : colliders) {
        if (!ce) continue;
        if (ce->object && !ce->pending) world_->removeCollisionObject(ce->object.get());
        if (ce->watched) ce->collider->transform().SetWatcher(nullptr);
        ce->collider->entry_ = nullptr;
    }
    for (auto& be : bodies) {
        if (!be) continue;
        world_->removeRigidBody(be->body.get());
        be->rigidbody->entry_ = nullptr;
    }
    world_.reset();
    solver_.reset();
    broadphase_.reset();
    dispatcher_.reset();
    config_.reset();
    colliders.clear();
    bodies.clear();
}

// ---------------------------------------------------------------------------------------------
// Bodies

void WorldImpl::AddBody(Rigidbody& rb) {
    if (rb.entry_ != nullptr) return;
    auto owned = std::make_unique<BodyEntry>();
    BodyEntry& be = *owned;
    be.rigidbody = &rb;
    be.transform = &rb.transform();
    be.serial = nextSerial_++;
    btRigidBody::btRigidBodyConstructionInfo info(rb.mass_, nullptr, &be.empty, btVector3(1, 1, 1));
    be.body = MakePooled<btRigidBody>(info);
    be.body->setUserPointer(&be);
    be.body->setUserIndex(kKindBody);
    be.body->setUserIndex2(static_cast<int>(be.serial));
    be.body->setSleepingThresholds(kSleepLinear, kSleepAngular);
    const btTransform frame = FrameOf(rb.transform());
    be.body->setWorldTransform(frame);
    be.body->setInterpolationWorldTransform(frame);
    be.seenChange = rb.transform().changeCount();
    be.index = bodies.size();
    bodies.push_back(std::move(owned));
    rb.entry_ = &be;
    RebuildBody(be);
    if (!rb.isKinematic_) {
        be.body->setLinearVelocity(ToBt(rb.velocity_) * be.body->getLinearFactor());
        be.body->setAngularVelocity(ToBt(rb.angularVelocity_) * be.body->getAngularFactor());
    }
    // Colliders below that now move with this body.
    for (Collider* c : rb.gameObject().GetComponentsInChildren<Collider>()) {
        ColliderEntry* ce = c->entry_;
        if (ce == nullptr || ce->isTerrain || FindBody(*c) == ce->body) continue;
        Unplace(*ce, true);
        Place(*ce);
    }
}

void WorldImpl::RemoveBody(Rigidbody& rb) {
    BodyEntry* be = rb.entry_;
    if (be == nullptr) return;
    rb.velocity_ = FromBt(be->body->getLinearVelocity());
    rb.angularVelocity_ = FromBt(be->body->getAngularVelocity());
    // When the body's object is going inactive its colliders leave right after it.
    const bool leaving = !rb.gameObject().activeInHierarchy();
    world_->removeRigidBody(be->body.get());
    std::vector<ColliderEntry*> detached;
    DetachColliders(*be, detached);
    rb.entry_ = nullptr;
    bodies[be->index].reset();
    ++bodyHoles;
    CompactBodies();
    for (ColliderEntry* ce : detached) {
        if (leaving) {
            ce->stranded = true;
            stranded_.push_back(ce);
        } else {
            Place(*ce);
        }
    }
}

void WorldImpl::CompactBodies() {
    if (bodyHoles * 2 <= bodies.size()) return;
    std::erase_if(bodies, [](const auto& p) { return !p; });
    for (std::size_t i = 0; i < bodies.size(); ++i) bodies[i]->index = i;
    bodyHoles = 0;
}

void WorldImpl::CompactColliders() {
    if (colliderHoles * 2 <= colliders.size()) return;
    std::erase_if(colliders, [](const auto& p) { return !p; });
    for (std::size_t i = 0; i < colliders.size(); ++i) colliders[i]->index = i;
    colliderHoles = 0;
}

void WorldImpl::DetachColliders(BodyEntry& be, std::vector<ColliderEntry*>& out) {
    for (ColliderEntry* ce : be.triggers) {
        world_->removeCollisionObject(ce->object.get());
        ce->object.reset();
    }
    out.insert(out.end(), be.solids.begin(), be.solids.end());
    out.insert(out.end(), be.triggers.begin(), be.triggers.end());
    for (ColliderEntry* ce : out) {
        ce->role = Role::None;
        ce->body = nullptr;
    }
    be.solids.clear();
    be.triggers.clear();
    be.remote.clear();
    be.hasTriggers = false;
    std::sort(out.begin(), out.end(),
              [](const ColliderEntry* a, const ColliderEntry* b) { return a->serial < b->serial; });
}

void WorldImpl::BodyChanged(BodyEntry& be) { RebuildBody(be); }

void WorldImpl::RebuildBody(BodyEntry& be) {
    btRigidBody& body = *be.body;
    const Rigidbody& rb = *be.rigidbody;
    const btTransform frame = BodyFrame(be);
    if (body.isInWorld()) world_->removeRigidBody(&body);

    // Centre of mass: set by code, or the volume-weighted centre of the solid parts.
    btVector3 com(0, 0, 0);
    if (rb.centerOfMassSet_) {
        com = ToBt(rb.centerOfMass_);
    } else if (!be.solids.empty()) {
        btScalar total = 0;
        for (const ColliderEntry* ce : be.solids) {
            const btScalar w = std::max(ce->volume, 1e-9f);
            com += ce->local.getOrigin() * w;
            total += w;
        }
        com /= total;
    }
    be.com = Translation(com);

    // Shape: the only part itself when it sits at the centre of mass, else a compound.
    PoolPtr<btCompoundShape> old = std::move(be.compound);
    const btTransform toCom = be.com.inverse();
    btCollisionShape* shape = &be.empty;
    be.direct = be.solids.size() == 1 && NearlyIdentity(toCom * be.solids[0]->local);
    if (be.direct) {
        shape = be.solids[0]->shape.get();
    } else if (!be.solids.empty()) {
        be.compound =
            MakePooled<btCompoundShape>(be.solids.size() > 4, static_cast<int>(be.solids.size()));
        for (ColliderEntry* ce : be.solids)
            be.compound->addChildShape(toCom * ce->local, ce->shape.get());
        shape = be.compound.get();
    }
    body.setCollisionShape(shape);

    be.kinematic = rb.isKinematic_;
    be.follower = rb.followGround_;
    if (rb.isKinematic_) {
        be.groundPending = rb.followGround_;
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setMassProps(0, btVector3(0, 0, 0));
        // Kept awake, or it would never meet a static trigger.
        body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        btVector3 inertia(1, 1, 1);
        if (shape != &be.empty) shape->calculateLocalInertia(rb.mass_, inertia);
        body.setMassProps(rb.mass_, inertia);
        if (body.getActivationState() == DISABLE_DEACTIVATION)
            body.forceActivationState(ACTIVE_TAG);
        body.activate(true);
    }
    body.updateInertiaTensor();

    const btTransform pose = CentrePose(be, frame);
    body.setWorldTransform(pose);
    body.setInterpolationWorldTransform(pose);
    be.lastWritten = pose;
    ApplyBodySettings(be);
    AddBodyToWorld(be);
    body.updateInertiaTensor();
    RefreshRemote(be);
}

void WorldImpl::RefreshRemote(BodyEntry& be) {
    be.remote.clear();
    be.hasTriggers = !be.triggers.empty();
    const Transform& own = *be.transform;
    for (ColliderEntry* ce : be.solids) {
        if (&ce->collider->transform() != &own)
            be.remote.push_back({ce, &ce->collider->transform(), ce->seenLocal, true});
    }
    for (ColliderEntry* ce : be.triggers) {
        if (&ce->collider->transform() != &own)
            be.remote.push_back({ce, &ce->collider->transform(), ce->seenLocal, false});
    }
}

void WorldImpl::AddBodyToWorld(BodyEntry& be) {
    const bool follower = be.rigidbody->followGround_;
    if (be.rigidbody->isKinematic_) {
        world_->addRigidBody(be.body.get(), follower ? kGroupKinematicFollower : kGroupKinematic,
                             follower ? kMaskKinematicFollower : kMaskKinematic);
    } else {
        world_->addRigidBody(be.body.get(), follower ? kGroupFollower : kGroupDynamic,
                             follower ? kMaskGroundFollower : kMaskDynamic);
    }
}

void WorldImpl::ApplyBodySettings(BodyEntry& be) {
    const Rigidbody& rb = *be.rigidbody;
    btRigidBody& body = *be.body;
    auto free = [&](RigidbodyConstraints flag) {
        return HasAll(rb.constraints_, flag) ? 0.0f : 1.0f;
    };
    const btVector3 linear(free(RigidbodyConstraints::FreezePositionX),
                           free(RigidbodyConstraints::FreezePositionY),
                           free(RigidbodyConstraints::FreezePositionZ));
    const btVector3 angular(free(RigidbodyConstraints::FreezeRotationX),
                            free(RigidbodyConstraints::FreezeRotationY),
                            free(RigidbodyConstraints::FreezeRotationZ));
    body.setLinearFactor(linear);
    body.setAngularFactor(angular);
    body.setLinearVelocity(body.getLinearVelocity() * linear);
    body.setAngularVelocity(body.getAngularVelocity() * angular);
    if (rb.useGravity_ && !rb.isKinematic_ && !rb.followGround_) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(ToBt(gravity));
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    SetDamping(be);
    be.drag = rb.drag_;
    be.groundOffset = rb.groundOffset_;
    if (!rb.isKinematic_) body.activate(true);
}

void WorldImpl::SetDamping(BodyEntry& be) const {
    // Bullet scales velocity by (1 − d)^dt each step; drag wants max(0, 1 − drag·dt).
    const float dt = stepDt_;
    auto damping = [dt](float drag) {
        const float factor = 1.0f - drag * dt;
        if (factor <= 0.0f) return 1.0f;
        return 1.0f - std::pow(factor, 1.0f / dt);
    };
    be.body->setDamping(damping(be.rigidbody->drag_), damping(be.rigidbody->angularDrag_));
}

// ---------------------------------------------------------------------------------------------
// Colliders

void WorldImpl::AddCollider(Collider& c) {
    if (c.entry_ != nullptr) return;
    auto owned = std::make_unique<ColliderEntry>();
    ColliderEntry& ce = *owned;
    ce.collider = &c;
    ce.serial = nextSerial_++;
    ce.index = colliders.size();
    colliders.push_back(std::move(owned));
    c.entry_ = &ce;
    Place(ce);
}

void WorldImpl::RemoveCollider(Collider& c) {
    ColliderEntry* ce = c.entry_;
    if (ce == nullptr) return;
    QueueExits(*ce);
    Unplace(*ce, true);
    Unstrand(*ce);
    c.entry_ = nullptr;
    colliders[ce->index].reset();
    ++colliderHoles;
    // An unload's removals leave their holes to its end: a compaction halfway would rewrite
    // the place of every collider still to go, each long out of the cache.
    if (batchDepth_ == 0) CompactColliders();
    Flush();
}

void WorldImpl::ColliderChanged(Collider& c) {
    ColliderEntry* ce = c.entry_;
    if (ce == nullptr) return;
    Unplace(*ce, true);
    Place(*ce);
}

BodyEntry* WorldImpl::FindBody(const Collider& c) const {
    if (dynamic_cast<const TerrainCollider*>(&c) != nullptr) return nullptr;
    for (const Transform* t = &c.transform(); t != nullptr; t = t->parent()) {
        for (const auto& comp : t->gameObject().components()) {
            auto* rb = dynamic_cast<const Rigidbody*>(comp.get());
            if (rb != nullptr && rb->entry_ != nullptr) return rb->entry_;
        }
    }
    return nullptr;
}

btTransform WorldImpl::ColliderWorldPose(const ColliderEntry& ce) const {
    const Transform& t = ce.collider->transform();
    if (ce.isTerrain) return Translation(ToBt(t.position())) * ce.centerPose;
    return FrameOf(t) * ce.centerPose;
}

void WorldImpl::UpdateLocal(ColliderEntry& ce, const btTransform& bodyFrame) {
    const Transform& bodyTransform = ce.body->rigidbody->transform();
    const Transform* t = &ce.collider->transform();
    if (t == &bodyTransform) {
        ce.local = ce.centerPose;  // exact: a part on the body's own object
        return;
    }
    // Down the chain of local poses rather than through world poses: no large world numbers, so
    // a part that only moved along with its body gets exactly the same local pose again.
    glm::mat4 chain(1.0f);
    Quat turn = math::Identity();
    for (; t != nullptr && t != &bodyTransform; t = t->parent()) {
        glm::mat4 local = glm::mat4_cast(t->localRotation());
        local[0] *= t->localScale().x;
        local[1] *= t->localScale().y;
        local[2] *= t->localScale().z;
        local[3] = glm::vec4(t->localPosition(), 1.0f);
        chain = local * chain;
        turn = t->localRotation() * turn;
    }
    if (t == nullptr) {  // not below the body's transform after all
        ce.local = bodyFrame.inverse() * ColliderWorldPose(ce);
        return;
    }
    const Vec3 offset = bodyTransform.lossyScale() * Vec3(chain[3]);
    ce.local = btTransform(ToBt(glm::normalize(turn)), ToBt(offset)) * ce.centerPose;
}

bool WorldImpl::BuildShape(ColliderEntry& ce) {
    Collider& c = *ce.collider;
    const Vec3 scale = glm::abs(c.transform().lossyScale());
    SizedPoolPtr<btCollisionShape> shape;
    std::shared_ptr<const TerrainData> terrain;
    btTransform centerPose = btTransform::getIdentity();
    float volume = 0.0f;
    bool isTerrain = false;

    if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
        const Vec3 half = glm::max(box->size() * scale * 0.5f, Vec3(kMinExtent));
        auto b = MakePooledSized<btBoxShape>(ToBt(half));
        b->setMargin(std::min(kBoxMargin, 0.25f * MinOf(half)));
        shape = std::move(b);
        volume = 8.0f * half.x * half.y * half.z;
        centerPose = Translation(ToBt(box->center() * scale));
    } else if (auto* sphere = dynamic_cast<SphereCollider*>(&c)) {
        const float r = std::max(sphere->radius() * MaxOf(scale), kMinExtent);
        shape = MakePooledSized<btSphereShape>(r);
        volume = 4.0f / 3.0f * math::kPi * r * r * r;
        centerPose = Translation(ToBt(sphere->center() * scale));
    } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(&c)) {
        const int axis = capsule->direction();
        const float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
        const float r = std::max(capsule->radius() * across, kMinExtent);
        const float cylinder = std::max(capsule->height() * scale[axis] - 2.0f * r, 0.0f);
        if (axis == 0) {
            shape = MakePooledSized<btCapsuleShapeX>(r, cylinder);
        } else if (axis == 2) {
            shape = MakePooledSized<btCapsuleShapeZ>(r, cylinder);
        } else {
            shape = MakePooledSized<btCapsuleShape>(r, cylinder);
        }
        volume = math::kPi * r * r * cylinder + 4.0f / 3.0f * math::kPi * r * r * r;
        centerPose = Translation(ToBt(capsule->center() * scale));
    } else if (auto* tc = dynamic_cast<TerrainCollider*>(&c)) {
        std::shared_ptr<const TerrainData> data = tc->terrainData();
        if (!data) {
            if (const Terrain* t = c.GetComponent<Terrain>()) data = t->terrainData;
        }
        if (!data) {
            if (!ce.warned) {
                Log::Warning(
                    "TerrainCollider on \"{0}\" has no terrain data: it stays out of the world",
                    c.gameObject().Path());
                ce.warned = true;
            }
            return false;
        }
        const float lo = data->minHeight();
        const float hi = std::max(data->maxHeight(), lo + 1e-3f);
        const int n = data->resolution();
        // The heights are not copied: `terrain` below keeps them alive with the shape.
        auto hf = MakePooledSized<btHeightfieldTerrainShape>(n, n, data->heights().data(), lo, hi,
                                                             1, false);
        hf->setLocalScaling(btVector3(data->cellSizeX(), 1.0f, data->cellSizeZ()));
        hf->buildAccelerator();
        shape = std::move(hf);
        // Bullet centres a heightfield on its middle sample and on the middle of its height range.
        const Vec3 size = data->size();
        centerPose = Translation(btVector3(size.x * 0.5f, (lo + hi) * 0.5f, size.z * 0.5f));
        terrain = std::move(data);
        isTerrain = true;
    } else {
        return false;
    }
    ce.shape = std::move(shape);  // the old shape is out of Bullet by now (see Unplace)
    ce.terrain = std::move(terrain);
    ce.centerPose = centerPose;
    ce.volume = volume;
    ce.isTerrain = isTerrain;
    ce.warned = false;
    return true;
}

void WorldImpl::Unstrand(ColliderEntry& ce) {
    if (!ce.stranded) return;
    ce.stranded = false;
    auto it = std::find(stranded_.rbegin(), stranded_.rend(), &ce);  // strands are recent
    if (it != stranded_.rend()) stranded_.erase(std::next(it).base());
}

void WorldImpl::Place(ColliderEntry& ce) {
    Unstrand(ce);
    if (!BuildShape(ce)) {
        ce.role = Role::None;
        return;
    }
    Collider& c = *ce.collider;
    ce.seenChange = c.transform().changeCount();
    BodyEntry* be = ce.isTerrain ? nullptr : FindBody(c);
    ce.body = be;
    if (be != nullptr) ChainStamp(c.transform(), be->rigidbody->transform(), ce.seenLocal);

    if (c.isTrigger_) {
        auto object = MakePooledSized<btCollisionObject>();
        object->setCollisionShape(ce.shape.get());
        object->setUserPointer(&ce);
        object->setUserIndex(kKindTrigger);
        int group, mask;
        if (be != nullptr) {
            object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                      btCollisionObject::CF_NO_CONTACT_RESPONSE);
            object->setUserIndex2(static_cast<int>(be->serial));
            const btTransform frame = BodyFrame(*be);
            UpdateLocal(ce, frame);
            object->setWorldTransform(frame * ce.local);
            object->forceActivationState(DISABLE_DEACTIVATION);
            InsertBySerial(be->triggers, &ce);
            RefreshRemote(*be);
            group = kGroupBodyTrigger;
            mask = kMaskBodyTrigger;
        } else {
            object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                      btCollisionObject::CF_NO_CONTACT_RESPONSE);
            object->setWorldTransform(ColliderWorldPose(ce));
            group = kGroupStaticTrigger;
            mask = kMaskStaticTrigger;
        }
        world_->addCollisionObject(object.get(), group, mask);
        ce.object = std::move(object);
        ce.role = Role::Trigger;
    } else if (be != nullptr) {
        UpdateLocal(ce, BodyFrame(*be));
        InsertBySerial(be->solids, &ce);
        ce.role = Role::CompoundChild;
        RebuildBody(*be);
    } else {
        auto object = MakePooledSized<btCollisionObject>();
        object->setCollisionShape(ce.shape.get());
        object->setUserPointer(&ce);
        object->setUserIndex(kKindSolid);
        object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        object->setWorldTransform(ColliderWorldPose(ce));
        ce.object = std::move(object);
        ce.role = Role::StaticSolid;
        if (ce.isTerrain) {
            AddStatic(ce);
        } else {
            // Joins Bullet with the others made before the next step or query (see FlushStatics).
            ce.pending = true;
            ce.pendingIndex = pendingStatics_.size();
            pendingStatics_.push_back(&ce);
        }
        if (ce.isTerrain) {
            ce.terrainOrigin = c.transform().position();
            InsertBySerial(terrains_, &ce);
            ForgetGroundCells();
        }
    }
    if (ce.body == nullptr) Watch(ce);
}

void WorldImpl::AddStatic(ColliderEntry& ce) const {
    world_->addCollisionObject(ce.object.get(), ce.isTerrain ? kGroupTerrain : kGroupStatic,
                               kMaskStatic);
    // Asleep: bodies asleep on it are not tested against it every step.
    ce.object->setActivationState(ISLAND_SLEEPING);
}

void WorldImpl::FlushStatics() const {
    if (pendingStatics_.empty()) return;
    // Bullet adds each object to its tree without rebalancing it: a scene's props added in the
    // order of the file (row after row) would make a deep tree that every later one walks down.
    // Added in a scrambled order (the same every run) the tree stays shallow.
    std::vector<ColliderEntry*> batch;
    batch.swap(pendingStatics_);
    std::erase(batch, nullptr);  // left before they joined
    auto scramble = [](std::uint32_t x) {
        x ^= x >> 16;
        x *= 0x7feb352dU;
        x ^= x >> 15;
        x *= 0x846ca68bU;
        return x ^ (x >> 16);
    };
    auto byKey = [](const auto& x, const auto& y) { return x.first < y.first; };
    if (batch.size() >= kStillBatchMin) {
        // Each entry is read once, in the order they lie; the batch then goes by its objects.
        std::vector<std::pair<std::uint32_t, btCollisionObject*>> order;
        order.reserve(batch.size());
        for (ColliderEntry* ce : batch) {
            ce->pending = false;
            order.emplace_back(scramble(ce->serial), ce->object.get());
        }
        std::sort(order.begin(), order.end(), byKey);
        std::vector<btCollisionObject*> objects;
        objects.reserve(order.size());
        for (const auto& [key, object] : order) objects.push_back(object);
        AddStillBatch(*world_, *broadphase_, objects.data(), objects.size(), kGroupStatic,
                      kMaskStatic);
        return;
    }
    // Sorted by key beside the pointer, not by a visit of two entries per comparison (the
    // scramble is one to one: no two keys are equal).
    std::vector<std::pair<std::uint32_t, ColliderEntry*>> order;
    order.reserve(batch.size());
    for (ColliderEntry* ce : batch) order.emplace_back(scramble(ce->serial), ce);
    std::sort(order.begin(), order.end(), byKey);
    for (const auto& [key, ce] : order) {
        ce->pending = false;
        AddStatic(*ce);
    }
}

void WorldImpl::Watch(ColliderEntry& ce) {
    ce.watched = true;
    ce.collider->transform().SetWatcher(this);
}

void WorldImpl::Unwatch(ColliderEntry& ce) {
    if (!ce.watched) return;
    ce.watched = false;
    if (ce.queued) {
        ce.queued = false;
        EraseFrom(movedStatics_, &ce);
    }
    Transform& t = ce.collider->transform();
    for (const auto& comp : t.gameObject().components()) {
        auto* other = dynamic_cast<Collider*>(comp.get());
        if (other != nullptr && other->entry_ != nullptr && other->entry_->watched) return;
    }
    if (t.watcher() == this) t.SetWatcher(nullptr);
}

void WorldImpl::TransformMoved(Transform& t) {
    for (const auto& comp : t.gameObject().components()) {
        auto* c = dynamic_cast<Collider*>(comp.get());
        if (c == nullptr || c->entry_ == nullptr) continue;
        ColliderEntry& ce = *c->entry_;
        if (ce.watched && !ce.queued) {
            ce.queued = true;
            movedStatics_.push_back(&ce);
        }
    }
}

// A heightfield came or went: a kept cell may name a freed one's address.
void WorldImpl::ForgetGroundCells() {
    for (auto& be : bodies) {
        if (be) be->ground = {};
    }
}

bool WorldImpl::GroundHeight(float x, float z, float& height, TerrainCellCache* cache) const {
    if (terrains_.size() != 1) cache = nullptr;
    bool found = false;
    for (const ColliderEntry* ce : terrains_) {
        const Vec3 size = ce->terrain->size();
        const float lx = x - ce->terrainOrigin.x, lz = z - ce->terrainOrigin.z;
        if (!(lx >= 0.0f && lz >= 0.0f && lx <= size.x && lz <= size.z)) continue;
        const float h =
            ce->terrainOrigin.y + (cache != nullptr ? ce->terrain->SampleHeight(lx, lz, *cache)
                                                    : ce->terrain->SampleHeight(lx, lz));
        if (!found || h > height) height = h;
        found = true;
    }
    return found;
}

void WorldImpl::Unplace(ColliderEntry& ce, bool rebuildBody) {
    Unwatch(ce);
    switch (ce.role) {
        case Role::StaticSolid:
        case Role::Trigger:
            if (ce.pending) {
                ce.pending = false;
                pendingStatics_[ce.pendingIndex] = nullptr;
            } else if (batchDepth_ > 0 && ce.role == Role::StaticSolid && !ce.isTerrain) {
                Retire(ce);
            } else {
                world_->removeCollisionObject(ce.object.get());
            }
            ce.object.reset();
            if (ce.body != nullptr) {
                EraseFrom(ce.body->triggers, &ce);
                RefreshRemote(*ce.body);
            }
            if (ce.isTerrain) {
                EraseFrom(terrains_, &ce);
                ForgetGroundCells();
            }
            break;
        case Role::CompoundChild:
            EraseFrom(ce.body->solids, &ce);
            if (rebuildBody) RebuildBody(*ce.body);
            break;
        case Role::None: break;
    }
    ce.role = Role::None;
    ce.body = nullptr;
}

// Bullet removes an object from the broadphase tree alone, from its leaf up: a scene's worth of
// props removed one by one in the scene's order jumps all over a big tree. A retired static is
// taken out of everything else exactly as a removal would, in the same order (its pairs, the
// world's list), and its object goes now, while its lines are in the cache; its leaf stays in
// the tree, invisible to queries and new pairs, until the unload ends.
void WorldImpl::Retire(ColliderEntry& ce) {
    btCollisionObject* object = ce.object.get();
    btBroadphaseProxy* proxy = object->getBroadphaseHandle();
    if (proxy == nullptr) {
        world_->removeCollisionObject(object);
        return;
    }
    btOverlappingPairCache* pairs = broadphase_->getOverlappingPairCache();
    pairs->cleanProxyFromPairs(proxy, dispatcher_.get());
    pairs->removeOverlappingPairsContainingProxy(proxy, dispatcher_.get());
    proxy->m_collisionFilterGroup = 0;  // as the stand-in's: refused by every pair's filter
    proxy->m_collisionFilterMask = 0;
    proxy->m_clientObject = &retiredStandIn_;
    object->setBroadphaseHandle(nullptr);
    // The removal puts the world's last object in this one's place; in an unload the last ones
    // go there one after another, each long out of the cache.
    const btCollisionObjectArray& list = world_->getCollisionObjectArray();
    if (list.size() > static_cast<int>(kPrefetchAhead)) {
        const btCollisionObject* last = list[list.size() - 1 - static_cast<int>(kPrefetchAhead)];
        PrefetchState(last);  // its place in the world's list
        PrefetchHit(last);    // and in the step's
    }
    world_->removeCollisionObject(object);  // now only from the world's list
    retired_.push_back(proxy);
}

namespace {
// btDbvt::clear frees a tree depth first, each node read only once its parent has been: one
// wait on memory after another in a big tree. Here the nodes go in the order they are found,
// level by level, each asked for well before its turn, so the waits overlap.
void FreeTree(btDbvt& tree) {
    std::vector<btDbvtNode*> nodes;
    nodes.reserve(2 * static_cast<std::size_t>(std::max(tree.m_leaves, 0)));
    if (tree.m_root != nullptr) nodes.push_back(tree.m_root);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (i + 2 * kPrefetchAhead < nodes.size()) Prefetch(nodes[i + 2 * kPrefetchAhead]);
        btDbvtNode* node = nodes[i];
        if (node->isinternal()) {
            nodes.push_back(node->childs[0]);
            nodes.push_back(node->childs[1]);
        }
        btAlignedFree(node);
    }
    btAlignedFree(tree.m_free);
    tree.m_free = nullptr;
    tree.m_root = nullptr;
    tree.m_lkhd = -1;
    tree.m_opath = 0;
    tree.m_stkStack.clear();
    tree.m_leaves = 0;  // which clear() keeps
}
}  // namespace

void WorldImpl::EndBatch() {
    if (batchDepth_ > 0 && --batchDepth_ == 0) {
        RemoveRetired();
        CompactColliders();
    }
}

// What btDbvtBroadphase::destroyProxy does, less its scan of the pairs (done at retirement).
void WorldImpl::RemoveRetired() {
    if (retired_.empty()) return;
    btDbvtBroadphase& bp = *broadphase_;
    const auto leaves = static_cast<std::size_t>(bp.m_sets[0].m_leaves) +
                        static_cast<std::size_t>(bp.m_sets[1].m_leaves);
    if (retired_.size() == leaves) {
        // Every leaf left (the whole world was the scene): the trees go at once, each node
        // visited once, instead of a removal and a walk up the tree per leaf; the entries go in
        // the order they were made, which is also the order they lie in.
        for (btDbvt& set : bp.m_sets) FreeTree(set);
        for (btDbvtProxy*& list : bp.m_stageRoots) list = nullptr;
        bp.m_needcleanup = true;
        const std::size_t n = retired_.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (i + kPrefetchAhead < n) Prefetch(retired_[i + kPrefetchAhead]);
            btAlignedFree(retired_[i]);
        }
        retired_.clear();
        return;
    }
    std::vector<btDbvtProxy*> order;
    order.reserve(retired_.size());
    if (retired_.size() * 8 >= leaves) {
        // Many: in tree order, so each removal walks up nodes the one before it has just walked.
        std::vector<const btDbvtNode*> stack;
        for (const btDbvt& set : bp.m_sets) {
            if (set.m_root != nullptr) stack.push_back(set.m_root);
            while (!stack.empty()) {
                const btDbvtNode* node = stack.back();
                stack.pop_back();
                if (node->isinternal()) {
                    stack.push_back(node->childs[1]);
                    stack.push_back(node->childs[0]);
                    continue;
                }
                auto* proxy = static_cast<btDbvtProxy*>(node->data);
                if (proxy->m_clientObject == &retiredStandIn_) order.push_back(proxy);
            }
        }
    } else {
        for (btBroadphaseProxy* proxy : retired_) order.push_back(static_cast<btDbvtProxy*>(proxy));
    }
    for (btDbvtProxy* proxy : order) {
        bp.m_sets[proxy->stage == btDbvtBroadphase::STAGECOUNT ? 1 : 0].remove(proxy->leaf);
        btDbvtProxy*& list = bp.m_stageRoots[proxy->stage];
        if (proxy->links[0] != nullptr) {
            proxy->links[0]->links[1] = proxy->links[1];
        } else {
            list = proxy->links[1];
        }
        if (proxy->links[1] != nullptr) proxy->links[1]->links[0] = proxy->links[0];
        btAlignedFree(proxy);
    }
    bp.m_needcleanup = true;
    retired_.clear();
}

void WorldImpl::PlaceFollowers(BodyEntry& be) {
    if (be.triggers.empty()) return;
    const btTransform frame = BodyFrame(be);
    for (ColliderEntry* ce : be.triggers) {
        ce->object->setWorldTransform(frame * ce->local);
        world_->Placed(ce->object.get());
        if (!stepping_) world_->updateSingleAabb(ce->object.get());
    }
}

ColliderEntry* WorldImpl::Resolve(const btCollisionObject* object, int childIndex) noexcept {
    switch (object->getUserIndex()) {
        case kKindSolid:
        case kKindTrigger: return static_cast<ColliderEntry*>(object->getUserPointer());
        case kKindBody: {
            auto* be = static_cast<BodyEntry*>(object->getUserPointer());
            if (be->direct) return be->solids.front();
            if (childIndex >= 0 && childIndex < static_cast<int>(be->solids.size())) {
                return be->solids[static_cast<std::size_t>(childIndex)];
            }
            return nullptr;
        }
        default: return nullptr;
    }
}

Bounds WorldImpl::ColliderBounds(const ColliderEntry& ce) const {
    btVector3 lo, hi;
    if (ce.object) {
        ce.shape->getAabb(ce.object->getWorldTransform(), lo, hi);
    } else if (ce.role == Role::CompoundChild) {
        ce.shape->getAabb(BodyFrame(*ce.body) * ce.local, lo, hi);
    } else {
        return Bounds(ce.collider->transform().position(), Vec3(0.0f));
    }
    return Bounds::FromMinMax(FromBt(lo), FromBt(hi));
}

// ---------------------------------------------------------------------------------------------
// The step

void WorldImpl::Step(float dt) {
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;
    if (dt != stepDt_) {
        stepDt_ = dt;
        for (auto& be : bodies) {
            if (be) SetDamping(*be);
        }
    }
    // The step refreshes the bounds of every awake body itself.
    stepping_ = true;
    SyncTransforms();
    stepping_ = false;
    world_->stepSimulation(dt, 0, dt);  // no substeps: exactly one step of dt
    WriteBack();
    ScanTriggers();
    Flush();
}

void WorldImpl::SyncTransforms() {
    FlushStatics();
    SyncBodies();
    SyncStatics();
}

void WorldImpl::Teleport(BodyEntry& be, const btTransform& frame) {
    btRigidBody& body = *be.body;
    const btTransform pose = CentrePose(be, frame);
    body.setWorldTransform(pose);
    body.setInterpolationWorldTransform(pose);  // no velocity from a teleport
    if (be.kinematic) {
        world_->Placed(&body);
    } else {
        body.activate(true);
    }
    if (!stepping_) world_->updateSingleAabb(&body);
    be.lastWritten = pose;
    be.seenChange = be.transform->changeCount();
    be.stepPoses = false;  // no blending across a teleport
}

void WorldImpl::SyncBodies() {
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        PrefetchSync(bodies, i);
        if (!bodies[i]) continue;
        BodyEntry& be = *bodies[i];
        Transform& t = *be.transform;
        const bool walker = be.follower && !be.kinematic;
        bool placed = false;
        if (t.changeCount() != be.seenChange) {
            const btTransform target = FrameOf(t);
            if (!(stepping_ && walker && Walk(be, target))) Teleport(be, target);
            placed = true;
        }
        if (be.movePosition || be.moveRotation) {
            btTransform frame = BodyFrame(be);
            if (be.movePosition) frame.setOrigin(ToBt(be.movePositionTo));
            if (be.moveRotation) frame.setRotation(ToBt(be.moveRotationTo));
            if (be.kinematic) {
                // Only the target: Bullet derives the kinematic velocity from the move.
                be.body->setWorldTransform(CentrePose(be, frame));
                world_->Placed(be.body.get());
                if (!stepping_) world_->updateSingleAabb(be.body.get());
            } else {
                Teleport(be, frame);
                be.movePosition = be.moveRotation = false;
            }
        }
        // Put on the ground before the step: a body walked by code then stays exactly there.
        if (walker) {
            Ground(be);
        } else if (be.follower && (placed || be.groundPending)) {
            GroundKinematic(be);
        }
        be.groundPending = false;
        // Parts on other objects moved by code relative to the body.
        bool reshape = false;
        for (BodyEntry::Remote& part : be.remote) {
            std::uint32_t stamp = 0;
            if (!ChainStamp(*part.transform, t, stamp)) {
                reshape = true;  // moved out from under this body: placed again below
                continue;
            }
            if (stamp == part.seenLocal) continue;  // only carried along by the body
            ColliderEntry& ce = *part.entry;
            part.seenLocal = stamp;
            ce.seenLocal = stamp;
            const btTransform before = ce.local;
            UpdateLocal(ce, BodyFrame(be));
            if (part.solid && !SameTransform(before, ce.local)) reshape = true;
        }
        if (reshape) {
            std::vector<ColliderEntry*> moved;
            for (ColliderEntry* ce : be.solids) {
                if (FindBody(*ce->collider) != &be) moved.push_back(ce);
            }
            for (ColliderEntry* ce : be.triggers) {
                if (FindBody(*ce->collider) != &be) moved.push_back(ce);
            }
            for (ColliderEntry* ce : moved) Unplace(*ce, false);
            RebuildBody(be);
            for (ColliderEntry* ce : moved) Place(*ce);
        }
        if (be.hasTriggers) PlaceFollowers(be);
    }
}

void WorldImpl::SyncStatics() {
    if (!stranded_.empty()) {
        std::vector<ColliderEntry*> strands;
        strands.swap(stranded_);
        std::sort(
            strands.begin(), strands.end(),
            [](const ColliderEntry* a, const ColliderEntry* b) { return a->serial < b->serial; });
        for (ColliderEntry* ce : strands) {
            ce->stranded = false;                    // out of the list already
            if (ce->role == Role::None) Place(*ce);  // its body left without it
        }
    }
    if (movedStatics_.empty()) return;
    std::vector<ColliderEntry*> moved;
    moved.swap(movedStatics_);
    std::sort(moved.begin(), moved.end(),
              [](const ColliderEntry* a, const ColliderEntry* b) { return a->serial < b->serial; });
    for (ColliderEntry* ce : moved) ce->queued = false;
    for (ColliderEntry* ce : moved) {
        if (ce->role == Role::None || ce->body != nullptr) continue;
        const Transform& t = ce->collider->transform();
        if (t.changeCount() == ce->seenChange) continue;
        ce->seenChange = t.changeCount();
        if (!ce->isTerrain && FindBody(*ce->collider) != nullptr) {
            Unplace(*ce, true);  // moved under a body
            Place(*ce);
            continue;
        }
        if (ce->isTerrain) ce->terrainOrigin = t.position();
        ce->object->setWorldTransform(ColliderWorldPose(*ce));
        world_->updateSingleAabb(ce->object.get());
    }
}

void WorldImpl::Ground(BodyEntry& be) {
    btRigidBody& body = *be.body;
    btTransform frame = BodyFrame(be);
    btVector3 origin = frame.getOrigin();
    // A body walking this step is measured where the walk takes it.
    const btVector3 at = be.walking ? origin + be.walk * stepDt_ : origin;
    float height = 0.0f;
    if (!GroundHeight(at.x(), at.z(), height, &be.ground)) return;
    const btVector3 v = body.getLinearVelocity();
    if (v.y() != 0.0f) body.setLinearVelocity(btVector3(v.x(), 0.0f, v.z()));
    const float y = height + be.groundOffset;
    if (std::fabs(origin.y() - y) < kGroundSlack) return;
    origin.setY(y);
    frame.setOrigin(origin);
    body.setWorldTransform(CentrePose(be, frame));
    if (!stepping_) world_->updateSingleAabb(&body);
}

bool WorldImpl::Walk(BodyEntry& be, const btTransform& target) {
    btRigidBody& body = *be.body;
    const btTransform now = BodyFrame(be);
    btVector3 d = target.getOrigin() - now.getOrigin();
    d.setY(0);
    if (d.length2() > kMaxWalkPerStep * kMaxWalkPerStep) return false;  // a jump: a teleport
    // Turned at once; moved by the step with a velocity that covers the way, so what stands
    // in it stops the body instead of being walked into. The step's drag is made up for.
    const btTransform pose = CentrePose(be, btTransform(target.getBasis(), now.getOrigin()));
    body.setWorldTransform(pose);
    body.setInterpolationWorldTransform(pose);
    const float keep = std::max(1.0f - be.drag * stepDt_, 1e-3f);
    be.walk = d / stepDt_;
    be.walking = true;
    body.setLinearVelocity(body.getLinearVelocity() + be.walk / keep);
    body.activate(true);
    be.lastWritten = pose;
    be.seenChange = be.transform->changeCount();
    return true;
}

void WorldImpl::GroundKinematic(BodyEntry& be) {
    btTransform frame = BodyFrame(be);
    btVector3 origin = frame.getOrigin();
    float height = 0.0f;
    if (!GroundHeight(origin.x(), origin.z(), height)) return;
    const float y = height + be.groundOffset;
    if (origin.y() == y) return;
    origin.setY(y);
    frame.setOrigin(origin);
    const btTransform pose = CentrePose(be, frame);
    be.body->setWorldTransform(pose);
    be.body->setInterpolationWorldTransform(pose);
    world_->Placed(be.body.get());
    if (!stepping_) world_->updateSingleAabb(be.body.get());
    Transform& t = *be.transform;
    t.SetPosition(FromBt(origin));
    be.lastWritten = pose;
    be.seenChange = t.changeCount();
}

void WorldImpl::WriteBack() {
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        PrefetchWriteBack(bodies, i);
        if (!bodies[i]) continue;
        BodyEntry& be = *bodies[i];
        if (be.walking) {
            // The walk was for this step only; what contacts took from it does not come back.
            be.walking = false;
            btVector3 v = be.body->getLinearVelocity() - be.walk;
            const btScalar back = v.dot(be.walk);
            if (back < 0 && be.walk.length2() > 0) v -= be.walk * (back / be.walk.length2());
            be.body->setLinearVelocity(v);
        }
        if (be.kinematic) {
            if (!be.movePosition && !be.moveRotation) continue;
            be.movePosition = be.moveRotation = false;
        } else {
            // Where something stood in its way, or pushed it, the surface is measured again.
            if (be.follower) Ground(be);
            if (be.body->getWorldTransform() == be.lastWritten) {
                be.stepPosition[0] = be.stepPosition[1];  // asleep or still: nothing to blend
                be.stepRotation[0] = be.stepRotation[1];
                continue;
            }
        }
        be.lastWritten = be.body->getWorldTransform();
        const btTransform frame = BodyFrame(be);
        Transform& t = *be.transform;
        const Vec3 position = FromBt(frame.getOrigin());
        const Quat rotation = glm::normalize(FromBt(frame.getRotation()));
        t.SetPositionAndRotation(position, rotation);
        be.stepPosition[0] = be.stepPoses ? be.stepPosition[1] : position;
        be.stepRotation[0] = be.stepPoses ? be.stepRotation[1] : rotation;
        be.stepPosition[1] = position;
        be.stepRotation[1] = rotation;
        be.stepPoses = true;
        be.seenChange = t.changeCount();
        PlaceFollowers(be);
    }
}

void WorldImpl::ScanTriggers() {
    found_.clear();
    const int manifolds = dispatcher_->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        if (o0->getUserIndex() != kKindTrigger && o1->getUserIndex() != kKindTrigger) continue;
        auto isCompound = [](const btCollisionObject* o) {
            return o->getUserIndex() == kKindBody &&
                   !static_cast<const BodyEntry*>(o->getUserPointer())->direct;
        };
        const bool parts = isCompound(o0) || isCompound(o1);
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& p = m->getContactPoint(j);
            if (p.getDistance() > 0) continue;  // within the margin but not touching
            ColliderEntry* a = Resolve(o0, p.m_index0);
            ColliderEntry* b = Resolve(o1, p.m_index1);
            if (a != nullptr && b != nullptr && a != b) {
                if (b->serial < a->serial) std::swap(a, b);
                found_.push_back({PairKey(a->serial, b->serial), a, b});
                if (!parts) break;  // one pair per manifold between single shapes
            }
        }
        // A kept point is only re-measured along its old normal, so one passing through a
        // trigger would look ever deeper inside. A trigger is always awake, so its pairs are
        // tested again next step: start them from fresh points.
        m->clearManifold();
    }
    std::sort(found_.begin(), found_.end(),
              [](const PairRecord& x, const PairRecord& y) { return x.key < y.key; });
    found_.erase(
        std::unique(found_.begin(), found_.end(),
                    [](const PairRecord& x, const PairRecord& y) { return x.key == y.key; }),
        found_.end());

    std::swap(previous_, current);
    std::swap(current, found_);

    auto notice = [](NoticeKind kind, const PairRecord& p) {
        return Notice{kind, p.key, p.a->collider, p.b->collider, BodyOf(*p.a), BodyOf(*p.b)};
    };
    // Enters, then stays, then exits; each in key order (both lists are sorted).
    std::size_t o = 0;
    for (const PairRecord& p : current) {
        while (o < previous_.size() && previous_[o].key < p.key) ++o;
        if (o == previous_.size() || previous_[o].key != p.key)
            queue_.push_back(notice(NoticeKind::Enter, p));
    }
    o = 0;
    for (const PairRecord& p : current) {
        while (o < previous_.size() && previous_[o].key < p.key) ++o;
        if (o < previous_.size() && previous_[o].key == p.key)
            queue_.push_back(notice(NoticeKind::Stay, p));
    }
    std::size_t n = 0;
    for (const PairRecord& p : previous_) {
        while (n < current.size() && current[n].key < p.key) ++n;
        if (n == current.size() || current[n].key != p.key)
            queue_.push_back(notice(NoticeKind::Exit, p));
    }
}

void WorldImpl::QueueExits(ColliderEntry& ce) {
    for (const PairRecord& p : current) {
        if (p.a == &ce || p.b == &ce) {
            queue_.push_back(Notice{NoticeKind::Exit, p.key, p.a->collider, p.b->collider,
                                    BodyOf(*p.a), BodyOf(*p.b)});
        }
    }
    std::erase_if(current, [&ce](const PairRecord& p) { return p.a == &ce || p.b == &ce; });
}

bool WorldImpl::IsCurrent(std::uint64_t key) const noexcept {
    auto it = std::lower_bound(current.begin(), current.end(), key,
                               [](const PairRecord& p, std::uint64_t k) { return p.key < k; });
    return it != current.end() && it->key == key;
}

void WorldImpl::Flush() {
    if (flushing_) return;  // a notice being delivered left more: the loop below takes them
    flushing_ = true;
    struct Reset {
        WorldImpl& w;
        ~Reset() {
            w.queue_.clear();
            w.flushing_ = false;
        }
    } reset{*this};
    for (std::size_t i = 0; i < queue_.size(); ++i) {
        const Notice n = queue_[i];  // a copy: delivery may grow the queue
        // A pair that ended while earlier notices were delivered gets its exit instead.
        if (n.kind != NoticeKind::Exit && !IsCurrent(n.key)) continue;
        GameObject& objectA = n.a->gameObject();
        GameObject& objectB = n.b->gameObject();
        Deliver(objectA, *n.b, n.kind);
        if (n.bodyA != nullptr && &n.bodyA->gameObject() != &objectA)
            Deliver(n.bodyA->gameObject(), *n.b, n.kind);
        Deliver(objectB, *n.a, n.kind);
        if (n.bodyB != nullptr && &n.bodyB->gameObject() != &objectB)
            Deliver(n.bodyB->gameObject(), *n.a, n.kind);
    }
}

void WorldImpl::Deliver(GameObject& object, Collider& other, NoticeKind kind) {
    if (object.IsDestroyed() || !object.activeInHierarchy()) return;
    Engine* engine = Engine::TryCurrent();
    if (engine == nullptr) return;
    const char* name = kind == NoticeKind::Enter  ? "OnTriggerEnter"
                       : kind == NoticeKind::Stay ? "OnTriggerStay"
                                                  : "OnTriggerExit";
    const auto& components = object.components();
    for (std::size_t i = 0; i < components.size(); ++i) {  // a receiver may add components
        Component* c = components[i].get();
        if (c->IsDestroyed() || !c->isActiveAndEnabled()) continue;
        engine->Contain(c, name, [&] {
            switch (kind) {
                case NoticeKind::Enter: c->OnTriggerEnter(other); break;
                case NoticeKind::Stay: c->OnTriggerStay(other); break;
                case NoticeKind::Exit: c->OnTriggerExit(other); break;
            }
        });
        if (!object.activeInHierarchy()) return;
    }
}

// ---------------------------------------------------------------------------------------------
// Queries

std::optional<RaycastHit> WorldImpl::Raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                             int layerMask, QueryTriggers triggers,
                                             QueryIgnore ignore) const {
    FlushStatics();
    Vec3 dir;
    float length;
    if (!PrepareRay(direction, maxDistance, dir, length)) return std::nullopt;
    const QueryFilter filter(layerMask, ignore);
    RayCallback cb(filter, false);
    cb.m_collisionFilterMask = QueryMask(triggers);
    world_->rayTest(ToBt(origin), ToBt(origin + dir * length), cb);
    if (cb.best.entry == nullptr) return std::nullopt;
    return MakeHit(*cb.best.entry, origin, dir, cb.best.fraction * length, cb.best.normal);
}

List<RaycastHit> WorldImpl::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                       int layerMask, QueryTriggers triggers,
                                       QueryIgnore ignore) const {
    FlushStatics();
    List<RaycastHit> out;
    Vec3 dir;
    float length;
    if (!PrepareRay(direction, maxDistance, dir, length)) return out;
    const QueryFilter filter(layerMask, ignore);
    RayCallback cb(filter, true);
    cb.m_collisionFilterMask = QueryMask(triggers);
    world_->rayTest(ToBt(origin), ToBt(origin + dir * length), cb);
    std::sort(cb.hits.begin(), cb.hits.end(),
              [](const RayCallback::Hit& a, const RayCallback::Hit& b) {
                  return a.fraction != b.fraction ? a.fraction < b.fraction
                                                  : a.entry->serial < b.entry->serial;
              });
    out.reserve(cb.hits.size());
    for (const auto& h : cb.hits)
        out.push_back(MakeHit(*h.entry, origin, dir, h.fraction * length, h.normal));
    return out;
}

std::optional<RaycastHit> WorldImpl::SphereCast(Vec3 origin, float radius, Vec3 direction,
                                                float maxDistance, int layerMask,
                                                QueryTriggers triggers, QueryIgnore ignore) const {
    FlushStatics();
    Vec3 dir;
    float length;
    if (!PrepareRay(direction, maxDistance, dir, length) || !(radius > 0)) return std::nullopt;
    const QueryFilter filter(layerMask, ignore);
    SweepCallback cb(filter);
    cb.m_collisionFilterMask = QueryMask(triggers);
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    // Sweeping against a heightfield casts against each triangle under the sweep; one the
    // sphere passes far clear of (by more than the cast's tolerance) cannot be hit.
    constexpr btScalar kClearance = 0.05f;
    cb.skipTerrains = std::all_of(terrains_.begin(), terrains_.end(), [&](const ColliderEntry* t) {
        if (!t->object) return false;
        const btVector3 corner =
            t->object->getWorldTransform().getOrigin() - t->centerPose.getOrigin();
        const btScalar reach = radius + t->shape->getMargin() + kClearance;
        return SweepAboveHeights(*t->terrain, corner, from, to, reach) ||
               SweepClearsHeightfield(*t->object, from, to, radius, kClearance);
    });
    btSphereShape sphere(radius);
    world_->convexSweepTest(&sphere, Translation(from), Translation(to), cb);
    if (cb.entry == nullptr) return std::nullopt;
    RaycastHit hit;
    hit.collider = cb.entry->collider;
    hit.distance = cb.m_closestHitFraction * length;
    hit.point = FromBt(cb.point);
    hit.normal = math::Normalized(FromBt(cb.normal));
    return hit;
}

List<Collider*> WorldImpl::OverlapSphere(Vec3 center, float radius, int layerMask,
                                         QueryTriggers triggers) const {
    FlushStatics();
    List<Collider*> out;
    if (!(radius > 0)) return out;
    const QueryFilter filter(layerMask, {});
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(Translation(ToBt(center)));
    OverlapCallback cb(filter, &probe);
    cb.m_collisionFilterMask = QueryMask(triggers);
    world_->contactTest(&probe, cb);
    std::sort(cb.found.begin(), cb.found.end(),
              [](const ColliderEntry* a, const ColliderEntry* b) { return a->serial < b->serial; });
    out.reserve(cb.found.size());
    for (ColliderEntry* ce : cb.found) out.push_back(ce->collider);
    return out;
}

}  // namespace physics_detail

// ---------------------------------------------------------------------------------------------
// PhysicsWorld

namespace {
PhysicsWorld* g_world = nullptr;
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<physics_detail::WorldImpl>()) {
    if (g_world != nullptr)
        Log::Warning("a second physics world was created; the first is replaced");
    g_world = this;
}

PhysicsWorld::~PhysicsWorld() {
    if (g_world == this) g_world = nullptr;
}

PhysicsWorld* PhysicsWorld::Current() noexcept { return g_world; }

void PhysicsWorld::FixedStep(float dt) { impl_->Step(dt); }

void PhysicsWorld::BeginUnload() { impl_->BeginBatch(); }

void PhysicsWorld::EndUnload() { impl_->EndBatch(); }

Vec3 PhysicsWorld::gravity() const noexcept { return impl_->gravity; }

void PhysicsWorld::SetGravity(Vec3 gravity) {
    impl_->gravity = gravity;
    impl_->world_->setGravity(physics_detail::ToBt(gravity));
    for (auto& be : impl_->bodies) {
        if (be) impl_->ApplyBodySettings(*be);
    }
}

void PhysicsWorld::SyncTransforms() { impl_->SyncTransforms(); }

void PhysicsWorld::BeginPresent(float alpha) {
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    for (auto& entry : impl_->bodies) {
        if (!entry) continue;
        physics_detail::BodyEntry& be = *entry;
        Transform& t = be.rigidbody->transform();
        if (!be.stepPoses || be.rigidbody->isKinematic() || t.changeCount() != be.seenChange)
            continue;
        if (be.stepPosition[0] == be.stepPosition[1] && be.stepRotation[0] == be.stepRotation[1])
            continue;
        t.SetPositionAndRotation(glm::mix(be.stepPosition[0], be.stepPosition[1], alpha),
                                 math::Slerp(be.stepRotation[0], be.stepRotation[1], alpha));
        be.seenChange = t.changeCount();
        be.presented = true;
    }
}

void PhysicsWorld::EndPresent() {
    for (auto& entry : impl_->bodies) {
        if (!entry) continue;
        physics_detail::BodyEntry& be = *entry;
        if (!be.presented) continue;
        be.presented = false;
        Transform& t = be.rigidbody->transform();
        t.SetPositionAndRotation(be.stepPosition[1], be.stepRotation[1]);
        be.seenChange = t.changeCount();
    }
}

void PhysicsWorld::AdoptExisting(Engine& engine) {
    std::vector<Rigidbody*> bodies;
    std::vector<Collider*> colliders;
    engine.ForEachObject([&](GameObject& o) {
        if (!o.activeInHierarchy()) return;
        for (const auto& c : o.components()) {
            if (!c->isActiveAndEnabled()) continue;
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb != nullptr && !rb->IsInWorld())
                bodies.push_back(rb);
            if (auto* col = dynamic_cast<Collider*>(c.get()); col != nullptr && !col->IsInWorld())
                colliders.push_back(col);
        }
    });
    for (Rigidbody* rb : bodies) impl_->AddBody(*rb);
    for (Collider* c : colliders) impl_->AddCollider(*c);
}

std::optional<RaycastHit> PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                                int layerMask, QueryTriggers triggers,
                                                QueryIgnore ignore) const {
    return impl_->Raycast(origin, direction, maxDistance, layerMask, triggers, ignore);
}

List<RaycastHit> PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                          int layerMask, QueryTriggers triggers,
                                          QueryIgnore ignore) const {
    return impl_->RaycastAll(origin, direction, maxDistance, layerMask, triggers, ignore);
}

std::optional<RaycastHit> PhysicsWorld::SphereCast(Vec3 origin, float radius, Vec3 direction,
                                                   float maxDistance, int layerMask,
                                                   QueryTriggers triggers,
                                                   QueryIgnore ignore) const {
    return impl_->SphereCast(origin, radius, direction, maxDistance, layerMask, triggers, ignore);
}

List<Collider*> PhysicsWorld::OverlapSphere(Vec3 center, float radius, int layerMask,
                                            QueryTriggers triggers) const {
    return impl_->OverlapSphere(center, radius, layerMask, triggers);
}

int PhysicsWorld::bodyCount() const noexcept {
    return static_cast<int>(impl_->bodies.size() - impl_->bodyHoles);
}
int PhysicsWorld::colliderCount() const noexcept {
    return static_cast<int>(impl_->colliders.size() - impl_->colliderHoles);
}
int PhysicsWorld::triggerPairCount() const noexcept {
    return static_cast<int>(impl_->current.size());
}

// ---------------------------------------------------------------------------------------------
// Physics facade

namespace Physics {

std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance, int layerMask,
                                  QueryTriggers triggers, QueryIgnore ignore) {
    const PhysicsWorld* w = PhysicsWorld::Current();
    return w != nullptr ? w->Raycast(origin, direction, maxDistance, layerMask, triggers, ignore)
                        : std::nullopt;
}

List<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, int layerMask,
                            QueryTriggers triggers, QueryIgnore ignore) {
    const PhysicsWorld* w = PhysicsWorld::Current();
    return w != nullptr ? w->RaycastAll(origin, direction, maxDistance, layerMask, triggers, ignore)
                        : List<RaycastHit>{};
}

std::optional<RaycastHit> SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                     int layerMask, QueryTriggers triggers, QueryIgnore ignore) {
    const PhysicsWorld* w = PhysicsWorld::Current();
    return w != nullptr
               ? w->SphereCast(origin, radius, direction, maxDistance, layerMask, triggers, ignore)
               : std::nullopt;
}

List<Collider*> OverlapSphere(Vec3 center, float radius, int layerMask, QueryTriggers triggers) {
    const PhysicsWorld* w = PhysicsWorld::Current();
    return w != nullptr ? w->OverlapSphere(center, radius, layerMask, triggers) : List<Collider*>{};
}

Vec3 gravity() {
    const PhysicsWorld* w = PhysicsWorld::Current();
    return w != nullptr ? w->gravity() : Vec3(0.0f, -9.81f, 0.0f);
}

void SetGravity(Vec3 gravity) {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->SetGravity(gravity);
}

}  // namespace Physics
}  // namespace engine
