/*
 * Holds a body's settings and passes them to Bullet while the body is in a physics world. The
 * pointer entry_ picks the path: when it is null, the component's own fields and its transform
 * answer, and when it is set, the Bullet body behind it does. Enabling asks the current world to
 * add the body and disabling asks it to remove it. Changes of mass, centre of mass, kinematic
 * state or ground following go through BodyChanged, while drag, gravity and constraints need only
 * ApplyBodySettings. Moves are left on the entry as requests for the next step.
 */
#include "engine/physics/rigidbody.hpp"

#include <cmath>
#include <cstdint>
#include <typeinfo>

#include "engine/core/log.hpp"
#include "engine/core/reflect.hpp"
#include "engine/physics/physics_internal.hpp"

namespace engine {

using physics_detail::FromBt;
using physics_detail::ToBt;

namespace {

// SetMass raises anything lower to this, so 0 or -5 is stored as 0.000001. Bullet takes a mass of
// zero to mean a body that cannot move.
constexpr float kMinMass = 1.0e-6f;

// The handle tag of a body: 0 while not known (a component's handle starts so), else its flag.
constexpr std::uint32_t KinematicTag(bool kinematic) noexcept { return kinematic ? 2u : 1u; }

// Null when the body has no entry or no world is installed, so one test by the caller also proves
// that entry_ may be dereferenced.
physics_detail::WorldImpl* WorldOf(const physics_detail::BodyEntry* entry) {
    if (entry == nullptr) return nullptr;
    PhysicsWorld* world = PhysicsWorld::Current();
    return world != nullptr ? &world->impl() : nullptr;
}

bool Finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Refuses a value that would poison the simulation, and says so.
bool Accept(const Rigidbody& rb, const char* what, bool ok) {
    if (!ok)
        Log::Warning("Rigidbody on \"{0}\": {1} refused (not a finite value)",
                     rb.gameObject().Path(), what);
    return ok;
}

}  // namespace

// Registers the setters rather than the fields, so values set through reflection pass the same
// checks and reach the world too. SetIsKinematic is overloaded, hence the cast that picks the
// member taking a bool.
void Rigidbody::Reflect(TypeBuilder<Rigidbody>& t) {
    t.Property("mass", &Rigidbody::mass, &Rigidbody::SetMass)
        .Property("drag", &Rigidbody::drag, &Rigidbody::SetDrag)
        .Property("angularDrag", &Rigidbody::angularDrag, &Rigidbody::SetAngularDrag)
        .Property("useGravity", &Rigidbody::useGravity, &Rigidbody::SetUseGravity)
        .Property("isKinematic", &Rigidbody::isKinematic,
                  static_cast<void (Rigidbody::*)(bool)>(&Rigidbody::SetIsKinematic))
        .Property("constraints", &Rigidbody::constraintFlags, &Rigidbody::SetConstraintFlags)
        .Property("followGround", &Rigidbody::followGround, &Rigidbody::SetFollowGround)
        .Property("groundOffset", &Rigidbody::groundOffset, &Rigidbody::SetGroundOffset)
        .Property("velocity", &Rigidbody::velocity, &Rigidbody::SetVelocity, FieldRole::Code)
        .Property("angularVelocity", &Rigidbody::angularVelocity, &Rigidbody::SetAngularVelocity,
                  FieldRole::Code)
        .Method(ENGINE_NAMED(&Rigidbody::WakeUp))
        .Method(ENGINE_NAMED(&Rigidbody::Sleep))
        .Method(ENGINE_NAMED(&Rigidbody::ResetCenterOfMass));
}

// ---------------------------------------------------------------------------------------------
// Joining the world

void Rigidbody::OnEnable() {
    if (PhysicsWorld* world = PhysicsWorld::Current()) world->impl().AddBody(*this);
}

void Rigidbody::OnDisable() {
    if (auto* world = WorldOf(entry_)) world->RemoveBody(*this);
}

// ---------------------------------------------------------------------------------------------
// Settings

void Rigidbody::SetMass(float kilograms) {
    if (!Accept(*this, "mass", std::isfinite(kilograms))) return;
    // The finite test must come first: std::max would hand a NaN straight back, because
    // comparisons with NaN are false.
    kilograms = std::max(kilograms, kMinMass);
    // Compared after the clamp, so asking for 0 twice reaches the world only once.
    if (kilograms == mass_) return;
    mass_ = kilograms;
    if (auto* world = WorldOf(entry_)) world->BodyChanged(*entry_);
}

void Rigidbody::SetDrag(float drag) {
    if (!Accept(*this, "drag", std::isfinite(drag))) return;
    // Negative drag would add speed: by the scale 1 − drag·dt, a drag of -1 with a step of 0.02
    // would give a factor of 1.02.
    drag_ = std::max(drag, 0.0f);
    if (auto* world = WorldOf(entry_)) world->ApplyBodySettings(*entry_);
}

void Rigidbody::SetAngularDrag(float drag) {
    if (!Accept(*this, "angularDrag", std::isfinite(drag))) return;
    angularDrag_ = std::max(drag, 0.0f);
    if (auto* world = WorldOf(entry_)) world->ApplyBodySettings(*entry_);
}

void Rigidbody::SetUseGravity(bool use) {
    if (use == useGravity_) return;
    useGravity_ = use;
    if (auto* world = WorldOf(entry_)) world->ApplyBodySettings(*entry_);
}

void Rigidbody::SetIsKinematic(bool kinematic) {
    // Written before the early return, so a call that changes nothing still fills in a tag that is
    // 0.
    SetHandleTag(KinematicTag(kinematic));  // every change of the flag passes here
    if (kinematic == isKinematic_) return;
    isKinematic_ = kinematic;
    // A kinematic body carries no simulated motion; turned dynamic again it starts from rest
    // (or from a velocity set meanwhile).
    if (kinematic) velocity_ = angularVelocity_ = Vec3(0.0f);
    auto* world = WorldOf(entry_);
    if (world == nullptr) return;
    world->BodyChanged(*entry_);
    btRigidBody& body = *entry_->body;
    // The factor works per axis: a velocity of (3, 4, 5) with factor (1, 0, 1) becomes (3, 0, 5).
    // On turning kinematic both velocities are zero by now; on turning dynamic they are what
    // SetVelocity and SetAngularVelocity stored meanwhile.
    body.setLinearVelocity(ToBt(velocity_) * body.getLinearFactor());
    body.setAngularVelocity(ToBt(angularVelocity_) * body.getAngularFactor());
}

void Rigidbody::SetIsKinematic(const Ref<Rigidbody>& body, bool kinematic) {
    Rigidbody* rb = body.Get();
    if (rb == nullptr) detail::ThrowMissing(typeid(Rigidbody));
    // An unknown tag is 0 and matches neither 1 nor 2, so the first call goes on to the member,
    // which sets the tag; later calls with the same flag stop here.
    if (HandleTag(body.id()) == KinematicTag(kinematic)) return;
    rb->SetIsKinematic(kinematic);
}

void Rigidbody::SetFollowGround(bool follow) {
    if (follow == followGround_) return;
    followGround_ = follow;
    if (auto* world = WorldOf(entry_)) world->BodyChanged(*entry_);
}

void Rigidbody::SetGroundOffset(float offset) {
    if (!Accept(*this, "groundOffset", std::isfinite(offset))) return;
    groundOffset_ = offset;
    // The entry has its own copy of the offset, so both are written; the body itself needs no
    // update.
    if (entry_ != nullptr) entry_->groundOffset = offset;
}

void Rigidbody::SetConstraints(RigidbodyConstraints constraints) {
    // Drops bits outside the six flags, since SetConstraintFlags casts any int: 3 becomes 2, which
    // is FreezePositionX.
    constraints_ = constraints & RigidbodyConstraints::FreezeAll;
    if (auto* world = WorldOf(entry_)) world->ApplyBodySettings(*entry_);
}

void Rigidbody::SetFreezeRotation(bool freeze) {
    // Position flags survive both ways: 4 (FreezePositionY) becomes 116 when frozen and 4 again
    // when released. Releasing also clears a rotation flag that was set singly.
    SetConstraints(freeze ? constraints_ | RigidbodyConstraints::FreezeRotation
                          : constraints_ & ~RigidbodyConstraints::FreezeRotation);
}

// ---------------------------------------------------------------------------------------------
// Motion

Vec3 Rigidbody::velocity() const {
    return entry_ != nullptr ? FromBt(entry_->body->getLinearVelocity()) : velocity_;
}

void Rigidbody::SetVelocity(Vec3 velocity) {
    if (!Accept(*this, "velocity", Finite(velocity))) return;
    // Stored even for a kinematic body, whose Bullet velocity is left alone, so that
    // SetIsKinematic can apply it when the body turns dynamic.
    velocity_ = velocity;
    if (entry_ == nullptr || isKinematic_) return;
    btRigidBody& body = *entry_->body;
    body.setLinearVelocity(ToBt(velocity) * body.getLinearFactor());
    // A sleeping body is not moved by the simulation, so a non-zero velocity must wake it; setting
    // zero lets it sleep on.
    if (velocity != Vec3(0.0f)) body.activate(true);
}

Vec3 Rigidbody::angularVelocity() const {
    return entry_ != nullptr ? FromBt(entry_->body->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vec3 radiansPerSecond) {
    if (!Accept(*this, "angularVelocity", Finite(radiansPerSecond))) return;
    angularVelocity_ = radiansPerSecond;
    if (entry_ == nullptr || isKinematic_) return;
    btRigidBody& body = *entry_->body;
    body.setAngularVelocity(ToBt(radiansPerSecond) * body.getAngularFactor());
    if (radiansPerSecond != Vec3(0.0f)) body.activate(true);
}

Vec3 Rigidbody::GetPointVelocity(Vec3 worldPoint) const {
    // Linear velocity plus spin × offset: a spin of (0, 0, 2) at a point 3 units along X adds (0,
    // 6, 0).
    if (entry_ == nullptr)
        return velocity_ + glm::cross(angularVelocity_, worldPoint - worldCenterOfMass());
    const btRigidBody& body = *entry_->body;
    // Despite its name, Bullet's call takes an offset from the centre of mass in world axes, so
    // the point is only shifted, not rotated.
    return FromBt(body.getVelocityInLocalPoint(ToBt(worldPoint) - body.getCenterOfMassPosition()));
}

Vec3 Rigidbody::centerOfMass() const {
    if (entry_ != nullptr) return FromBt(entry_->com.getOrigin());
    return centerOfMass_;
}

void Rigidbody::SetCenterOfMass(Vec3 local) {
    if (!Accept(*this, "centerOfMass", Finite(local))) return;
    centerOfMass_ = local;
    // A separate flag is needed because (0, 0, 0) is also a valid chosen centre and cannot stand
    // for "not set".
    centerOfMassSet_ = true;
    if (auto* world = WorldOf(entry_)) world->BodyChanged(*entry_);
}

void Rigidbody::ResetCenterOfMass() {
    centerOfMassSet_ = false;
    centerOfMass_ = Vec3(0.0f);
    if (auto* world = WorldOf(entry_)) world->BodyChanged(*entry_);
}

Vec3 Rigidbody::worldCenterOfMass() const {
    if (entry_ != nullptr) return FromBt(entry_->body->getCenterOfMassPosition());
    return transform().TransformPoint(centerOfMass_);
}

Vec3 Rigidbody::position() const {
    if (entry_ == nullptr) return transform().position();
    // Bullet keeps a body's origin at its centre of mass, so the object's origin is taken from
    // BodyFrame instead.
    return FromBt(physics_detail::WorldImpl::BodyFrame(*entry_).getOrigin());
}

Quat Rigidbody::rotation() const {
    if (entry_ == nullptr) return transform().rotation();
    return glm::normalize(FromBt(physics_detail::WorldImpl::BodyFrame(*entry_).getRotation()));
}

// ---------------------------------------------------------------------------------------------
// Forces

void Rigidbody::ApplyForce(Vec3 force, Vec3 relativePoint, bool atPoint, ForceMode mode) {
    if (!Accept(*this, "force", Finite(force) && Finite(relativePoint))) return;
    // A force on a kinematic body or one outside a world is dropped, not kept for later.
    if (entry_ == nullptr || isKinematic_) return;
    btRigidBody& body = *entry_->body;
    btVector3 f = ToBt(force);
    // Bullet divides by the mass, so these two modes multiply by it first: an acceleration of 10
    // on a mass of 4 is sent as 40 and comes out as 10.
    if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) f *= mass_;
    const btVector3 r = ToBt(relativePoint);
    const bool impulse = mode == ForceMode::Impulse || mode == ForceMode::VelocityChange;
    // An impulse changes the velocity at once; a force adds to a total that takes effect over the
    // next step.
    if (impulse) {
        atPoint ? body.applyImpulse(f, r) : body.applyCentralImpulse(f);
    } else {
        atPoint ? body.applyForce(f, r) : body.applyCentralForce(f);
    }
    body.activate(true);
}

void Rigidbody::AddForce(Vec3 force, ForceMode mode) { ApplyForce(force, Vec3(0.0f), false, mode); }

void Rigidbody::AddRelativeForce(Vec3 localForce, ForceMode mode) {
    ApplyForce(rotation() * localForce, Vec3(0.0f), false, mode);
}

void Rigidbody::AddForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode) {
    // Bullet wants the offset from the centre of mass in world axes. A non-finite worldPoint makes
    // this difference non-finite, so ApplyForce refuses it.
    ApplyForce(force, worldPoint - worldCenterOfMass(), true, mode);
}

void Rigidbody::AddTorque(Vec3 torque, ForceMode mode) {
    if (!Accept(*this, "torque", Finite(torque))) return;
    if (entry_ == nullptr || isKinematic_) return;
    btRigidBody& body = *entry_->body;
    const btVector3 t = ToBt(torque);
    switch (mode) {
        case ForceMode::Force: body.applyTorque(t); break;
        case ForceMode::Impulse: body.applyTorqueImpulse(t); break;
        case ForceMode::VelocityChange:
            // Added straight to the spin, so inertia plays no part; the angular factor still holds
            // back locked axes.
            body.setAngularVelocity(body.getAngularVelocity() + t * body.getAngularFactor());
            break;
        case ForceMode::Acceleration: {
            // Torque = inertia × angular acceleration, inertia in world axes.
            const btMatrix3x3& invInertia = body.getInvInertiaTensorWorld();
            // With an inverse inertia of 0.5 about an axis, 3 rad/s² needs a torque of 6. A zero
            // on one axis makes the determinant zero and the matrix has no inverse, so no torque
            // is applied.
            if (std::fabs(invInertia.determinant()) > 1e-12f)
                body.applyTorque(invInertia.inverse() * t);
            break;
        }
    }
    body.activate(true);
}

void Rigidbody::MovePosition(Vec3 worldPosition) {
    if (!Accept(*this, "position", Finite(worldPosition))) return;
    if (entry_ == nullptr) {
        transform().SetPosition(worldPosition);
        return;
    }
    // Only a request: the pose stays as it is until a step takes it up, and a second call before
    // then replaces the target.
    entry_->movePosition = true;
    entry_->movePositionTo = worldPosition;
}

void Rigidbody::MoveRotation(Quat worldRotation) {
    const float len = glm::length(worldRotation);
    // The length is non-finite if a component is, so one test covers all four; a length near zero
    // gives no direction to normalise.
    if (!Accept(*this, "rotation", std::isfinite(len) && len > 1e-6f)) return;
    if (entry_ == nullptr) {
        transform().SetRotation(worldRotation);
        return;
    }
    entry_->moveRotation = true;
    entry_->moveRotationTo = worldRotation / len;
}

// ---------------------------------------------------------------------------------------------
// Sleep

bool Rigidbody::IsSleeping() const {
    // A body that merely wants to sleep (WANTS_DEACTIVATION) still counts as awake, and one
    // outside a world is never asleep.
    return entry_ != nullptr && entry_->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::Sleep() {
    if (entry_ == nullptr || isKinematic_) return;  // kinematic bodies stay awake for triggers
    btRigidBody& body = *entry_->body;
    // Cleared so that the body does not resume its old motion when something wakes it.
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
    // Forced, so it works on kinematic bodies too; it also restarts Bullet's count of time at
    // rest.
    if (entry_ != nullptr) entry_->body->activate(true);
}

}  // namespace engine
