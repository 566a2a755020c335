/*
 * Holds the settings of the collider components and passes changes on to the physics world. A
 * setter checks its value, stores it and calls ShapeChanged, which has the world rebuild the shape
 * from the stored fields. The link to the world is entry_, null while the collider is out of it:
 * setters then just store, and the values are read when the collider joins.
 */
#include "engine/physics/collider.hpp"

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/prefetch.hpp"
#include "engine/core/reflect.hpp"
#include "engine/physics/bullet_prefetch.hpp"
#include "engine/physics/physics_internal.hpp"
#include "engine/physics/terrain.hpp"

namespace engine {

namespace {

// Null when the collider has not joined or no world is current, so callers need one test for both.
physics_detail::WorldImpl* WorldOf(const physics_detail::ColliderEntry* entry) {
    if (entry == nullptr) return nullptr;
    PhysicsWorld* world = PhysicsWorld::Current();
    return world != nullptr ? &world->impl() : nullptr;
}

// A length below zero or not finite is refused with a warning; the old value stays.
bool AcceptLength(const Component& c, const char* what, float value) {
    // Infinity would pass the comparison, so finiteness is tested too; zero is accepted.
    if (std::isfinite(value) && value >= 0.0f) return true;
    Log::Warning("{0} on \"{1}\": {2} {3} refused (must be a finite value of 0 or more)",
                 c.TypeName(), c.gameObject().Path(), what, value);
    return false;
}

// Accepts or refuses the vector as a whole: with nonNegative, a size of (1, -2, 1) is refused and
// no component of it is stored. Centres pass false, since they may lie on either side of the
// origin.
bool AcceptVector(const Component& c, const char* what, const Vec3& v, bool nonNegative) {
    bool ok = std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    if (nonNegative) ok = ok && v.x >= 0.0f && v.y >= 0.0f && v.z >= 0.0f;
    if (!ok) {
        Log::Warning("{0} on \"{1}\": {2} ({3}, {4}, {5}) refused", c.TypeName(),
                     c.gameObject().Path(), what, v.x, v.y, v.z);
    }
    return ok;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Collider

void Collider::Reflect(TypeBuilder<Collider>& t) {
    // Registering the setter rather than the field makes a write through reflection reach the
    // world as well.
    t.Property("isTrigger", &Collider::isTrigger, &Collider::SetIsTrigger);
}

void Collider::OnEnable() {
    if (PhysicsWorld* world = PhysicsWorld::Current()) world->impl().AddCollider(*this);
}

void Collider::OnDisable() {
    if (auto* world = WorldOf(entry_)) world->RemoveCollider(*this);
}

// Each stage follows pointers that the stage before asked for, so the stages must run in rising
// order, with time between them for the lines to arrive.
void Collider::PrefetchUnload(int stage) const noexcept {
    if (entry_ == nullptr) return;
    // At stage 0 the entry itself may not be in the cache yet; reading its object pointer then
    // would cause the very wait that the prefetch is meant to avoid.
    const btCollisionObject* object = stage > 0 ? entry_->object.get() : nullptr;
    switch (stage) {
        case 0:  // the lines a removal reads, not the poses between them
            Prefetch(&entry_->collider);
            Prefetch(&entry_->object);
            break;
        case 1:  // a leaving static's object and shape are freed right after its removal
            // A solid part of a body has no Bullet object of its own, so this can be null while
            // the shape is set.
            if (object != nullptr) {
                physics_detail::PrefetchFreed(object);
                physics_detail::PrefetchHit(object);
            }
            // A box's destructor reads its hull, past the first line.
            if (entry_->shape) Prefetch(entry_->shape.get(), sizeof(btPolyhedralConvexShape));
            break;
        default:
            if (object != nullptr) Prefetch(object->getBroadphaseHandle());
            break;
    }
}

void Collider::SetIsTrigger(bool trigger) {
    if (trigger == isTrigger_) return;
    // Stored before ShapeChanged, because the world works from the collider's current state.
    isTrigger_ = trigger;
    ShapeChanged();
}

void Collider::ShapeChanged() {
    if (auto* world = WorldOf(entry_)) world->ColliderChanged(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    // While in the world, the entry's body is the answer, even when it is null; the hierarchy is
    // searched just for colliders outside it.
    if (entry_ != nullptr) return entry_->body != nullptr ? entry_->body->rigidbody : nullptr;
    if (dynamic_cast<const TerrainCollider*>(this) != nullptr) return nullptr;
    // Starts at the collider's own object and climbs, so the nearest usable body wins. A disabled
    // body does not end the search: with one on this object and an enabled one on the parent, the
    // parent's is returned.
    for (const Transform* t = &transform(); t != nullptr; t = t->parent()) {
        for (const auto& c : t->gameObject().components()) {
            auto* rb = dynamic_cast<Rigidbody*>(c.get());
            // A destroyed component can stay in the list until the end of the frame, so it is
            // skipped explicitly.
            if (rb != nullptr && !rb->IsDestroyed() && rb->enabled()) return rb;
        }
    }
    return nullptr;
}

Bounds Collider::bounds() const {
    if (auto* world = WorldOf(entry_)) return world->ColliderBounds(*entry_);
    return Bounds(transform().position(), Vec3(0.0f));
}

// ---------------------------------------------------------------------------------------------
// Shapes

void BoxCollider::Reflect(TypeBuilder<BoxCollider>& t) {
    t.Base<Collider>()
        .Property("center", &BoxCollider::center, &BoxCollider::SetCenter)
        .Property("size", &BoxCollider::size, &BoxCollider::SetSize);
}

void BoxCollider::SetCenter(Vec3 center) {
    // A refused value and an unchanged one both leave early, which keeps the old centre and avoids
    // a needless rebuild. The other setters follow the same pattern.
    if (!AcceptVector(*this, "center", center, false) || center == center_) return;
    center_ = center;
    ShapeChanged();
}

void BoxCollider::SetSize(Vec3 size) {
    // Zero is allowed along an axis, so (2, 0, 2) is stored as given.
    if (!AcceptVector(*this, "size", size, true) || size == size_) return;
    size_ = size;
    ShapeChanged();
}

void SphereCollider::Reflect(TypeBuilder<SphereCollider>& t) {
    t.Base<Collider>()
        .Property("center", &SphereCollider::center, &SphereCollider::SetCenter)
        .Property("radius", &SphereCollider::radius, &SphereCollider::SetRadius);
}

void SphereCollider::SetCenter(Vec3 center) {
    if (!AcceptVector(*this, "center", center, false) || center == center_) return;
    center_ = center;
    ShapeChanged();
}

void SphereCollider::SetRadius(float radius) {
    if (!AcceptLength(*this, "radius", radius) || radius == radius_) return;
    radius_ = radius;
    ShapeChanged();
}

void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& t) {
    t.Base<Collider>()
        .Property("center", &CapsuleCollider::center, &CapsuleCollider::SetCenter)
        .Property("radius", &CapsuleCollider::radius, &CapsuleCollider::SetRadius)
        .Property("height", &CapsuleCollider::height, &CapsuleCollider::SetHeight)
        .Property("direction", &CapsuleCollider::direction, &CapsuleCollider::SetDirection);
}

void CapsuleCollider::SetCenter(Vec3 center) {
    if (!AcceptVector(*this, "center", center, false) || center == center_) return;
    center_ = center;
    ShapeChanged();
}

void CapsuleCollider::SetRadius(float radius) {
    if (!AcceptLength(*this, "radius", radius) || radius == radius_) return;
    radius_ = radius;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    // Not checked against the radius, so the two can be set in either order; each accepted change
    // triggers its own rebuild while in the world.
    if (!AcceptLength(*this, "height", height) || height == height_) return;
    height_ = height;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
    // The axis is a plain int that reflection can also write, so the range is enforced here.
    if (axis < 0 || axis > 2) {
        Log::Warning("CapsuleCollider on \"{0}\": direction {1} refused (0 = X, 1 = Y, 2 = Z)",
                     gameObject().Path(), axis);
        return;
    }
    if (axis == direction_) return;
    direction_ = axis;
    ShapeChanged();
}

void TerrainCollider::Reflect(TypeBuilder<TerrainCollider>& t) {
    t.Base<Collider>().Property("terrainData", &TerrainCollider::terrainData,
                                &TerrainCollider::SetTerrainData);
}

void TerrainCollider::SetTerrainData(std::shared_ptr<TerrainData> data) {
    // Compares pointers, not heights: passing the same TerrainData again after editing it does not
    // rebuild the shape.
    if (data == data_) return;
    // This may drop the collider's hold on the old heights while the old shape still uses them;
    // the entry's own shared pointer keeps them alive until the rebuild.
    data_ = std::move(data);
    ShapeChanged();
}

}  // namespace engine
