/*
 * Moves a walking body by casts against the physics world and turns it and its head to the look
 * input. SetLookInput turns them at once, while Move and SetJump only store a command that the
 * next Update consumes, so both must be called again for each frame they should act. Update eases
 * the velocity, slides the feet along walls in MoveHorizontally, then settles their height with
 * ProbeGround. The position is written to the transform once, at the end.
 */
#include "kits/weapons/fps_motor.hpp"

#include <cmath>

#include "engine/audio/audio_source.hpp"
#include "engine/core/engine.hpp"
#include "engine/physics/physics_world.hpp"

namespace kits {

using namespace engine;

namespace {

// Body shape when the object has no capsule: a standing person.
constexpr float kDefaultRadius = 0.35f;
constexpr float kDefaultHeight = 1.8f;
// One pass per surface met in a frame; movement still left after the last pass is dropped.
constexpr int kSlideIterations = 3;

struct Shape {
    float radius, bottom, top;  // local y of the feet and of the crown
};

// A capsule can't be lower than its two end caps: radius 0.5 with height 0.6 gives h = 1, so
// around a centre at 0 the feet are at −0.5 and the crown at 0.5.
Shape ShapeOf(const CapsuleCollider* capsule) {
    if (capsule == nullptr) return {kDefaultRadius, 0.0f, kDefaultHeight};
    const float h = std::max(capsule->height(), 2.0f * capsule->radius());
    const float cy = capsule->center().y;
    return {capsule->radius(), cy - 0.5f * h, cy + 0.5f * h};
}

}  // namespace

void FirstPersonMotor::Reflect(TypeBuilder<FirstPersonMotor>& t) {
    t.Field(ENGINE_NAMED(&FirstPersonMotor::walkSpeed))
        .Field(ENGINE_NAMED(&FirstPersonMotor::acceleration))
        .Field(ENGINE_NAMED(&FirstPersonMotor::airAcceleration))
        .Field(ENGINE_NAMED(&FirstPersonMotor::jumpSpeed))
        .Field(ENGINE_NAMED(&FirstPersonMotor::gravity))
        .Field(ENGINE_NAMED(&FirstPersonMotor::minPitch))
        .Field(ENGINE_NAMED(&FirstPersonMotor::maxPitch))
        .Field(ENGINE_NAMED(&FirstPersonMotor::stepOffset))
        .Field(ENGINE_NAMED(&FirstPersonMotor::slopeLimit))
        .Field(ENGINE_NAMED(&FirstPersonMotor::skinWidth))
        .Field(ENGINE_NAMED(&FirstPersonMotor::layerMask))
        .Field(ENGINE_NAMED(&FirstPersonMotor::head))
        .Field(ENGINE_NAMED(&FirstPersonMotor::footstepSound))
        .Field(ENGINE_NAMED(&FirstPersonMotor::stepLength))
        .Field("grounded", &FirstPersonMotor::grounded_, FieldRole::Code)
        .Field("velocity", &FirstPersonMotor::velocity_, FieldRole::Code)
        .Method(ENGINE_NAMED(&FirstPersonMotor::SetLookInput))
        .Method(ENGINE_NAMED(&FirstPersonMotor::Move))
        .Method(ENGINE_NAMED(&FirstPersonMotor::SetJump));
}

void FirstPersonMotor::Awake() { FindParts(); }

void FirstPersonMotor::OnEnable() {
    // Back on foot (or placed anew): start from rest, facing where the body faces.
    FindParts();
    velocity_ = Vec3(0.0f);
    grounded_ = false;
    // A command left from before must not act on the first frame.
    moveGiven_ = jumpGiven_ = false;
    yaw_ = transform().eulerAngles().y;
    // A head tilted by −10 degrees may read as 350; the signed difference from 0 keeps the clamp
    // from throwing it to the wrong limit.
    if (Transform* h = head.Get()) pitch_ = math::DeltaAngle(0.0f, h->localEulerAngles().x);
    pitch_ = math::Clamp(pitch_, minPitch, maxPitch);
}

void FirstPersonMotor::FindParts() {
    // An assigned head is kept; otherwise the order of the children decides.
    if (!head && transform().childCount() > 0) head = &transform().GetChild(0);
    body_ = GetComponent<Rigidbody>();
    capsule_ = GetComponent<CapsuleCollider>();
    audio_ = GetComponent<AudioSource>();
}

// ---------------------------------------------------------------------------------------------
// Commands

void FirstPersonMotor::SetLookInput(Vec2 look) {
    // yaw_ accumulates, so a single NaN would stay in it for good.
    if (!std::isfinite(look.x) || !std::isfinite(look.y)) return;
    yaw_ = math::WrapDegrees(yaw_ + look.x);
    pitch_ = math::Clamp(pitch_ + look.y, minPitch, maxPitch);
    ApplyLook();
}

void FirstPersonMotor::ApplyLook() {
    // Yaw turns the whole body but pitch only the head, so the body stays upright.
    transform().SetRotation(math::Euler(0.0f, yaw_, 0.0f));
    if (Transform* h = head.Get()) h->SetLocalRotation(math::Euler(pitch_, 0.0f, 0.0f));
}

void FirstPersonMotor::Move(Vec3 direction) {
    direction.y = 0;
    if (!std::isfinite(direction.x) || !std::isfinite(direction.z)) direction = Vec3(0.0f);
    const float length = glm::length(direction);
    // Short commands keep their length for slow walking; longer ones are cut to 1, so (1, 0, 1)
    // becomes about (0.71, 0, 0.71) and diagonals are no faster.
    moveCommand_ = length > 1.0f ? direction / length : direction;
    moveGiven_ = true;
}

void FirstPersonMotor::SetJump(bool jump) {
    jumpCommand_ = jump;
    jumpGiven_ = true;
}

// ---------------------------------------------------------------------------------------------
// Moving

bool FirstPersonMotor::Walkable(const Vec3& normal) const noexcept {
    // The y of a unit normal is the cosine of the slope: a limit of 45 degrees asks for about
    // 0.707. The tolerance keeps a slope right at the limit walkable.
    return normal.y >= std::cos(slopeLimit * math::kDeg2Rad) - 1e-4f;
}

void FirstPersonMotor::Update() {
    const float dt = Time::DeltaTime();
    const Vec3 command = moveGiven_ ? moveCommand_ : Vec3(0.0f);
    const bool jump = jumpGiven_ && jumpCommand_;
    // Cleared before the time check, so a jump given while time stands still is not saved up.
    moveGiven_ = jumpGiven_ = false;
    if (!(dt > 0)) return;

    // Horizontal velocity eases toward the command, turned by the body's yaw.
    const Quat facing = math::Euler(0.0f, yaw_, 0.0f);
    const Vec3 wanted = facing * command * walkSpeed;
    Vec3 horizontal(velocity_.x, 0.0f, velocity_.z);
    horizontal =
        math::MoveTowards(horizontal, wanted, (grounded_ ? acceleration : airAcceleration) * dt);
    float vertical = velocity_.y;
    if (grounded_ && jump) {
        vertical = jumpSpeed;
        // Leaving the ground at once turns off the ground following below, which would pull the
        // jump back down.
        grounded_ = false;
    } else if (!grounded_) {
        vertical -= gravity * dt;
    }

    const Shape shape = ShapeOf(capsule_.Get());
    const Vec3 start = transform().position();
    const Vec3 startFeet = start + Vec3(0.0f, shape.bottom, 0.0f);

    // Stored before the slide, because MoveHorizontally takes the speed into walls out of
    // velocity_.
    velocity_ = Vec3(horizontal.x, vertical, horizontal.z);
    Vec3 feet = MoveHorizontally(startFeet, horizontal * dt);
    const Vec3 step = feet - startFeet;
    const float walked = glm::length(Vec3(step.x, 0.0f, step.z));

    // Vertically: land, follow the ground down slopes, step up ledges; refuse what is too high
    // or too steep by staying where the body was.
    const float maxRise =
        stepOffset + walked * std::tan(math::Clamp(slopeLimit, 0.0f, 89.0f) * math::kDeg2Rad);
    // On foot, the ground may lie up to maxRise above or below the old feet: stepOffset 0.3 and
    // 0.1 walked at a limit of 45 degrees allow 0.4. In the air, only this frame's fall is
    // searched.
    const bool following = grounded_ && vertical <= 0;
    const float targetY = startFeet.y + vertical * dt;
    // Puts the feet on ground within reach, or at targetY without any. Returns false, with nothing
    // changed, when the ground is too high or too steep to climb.
    auto settle = [&](Vec3 at, bool moved) -> bool {
        const float below = following ? maxRise : std::max(0.0f, startFeet.y - targetY);
        const Ground g = ProbeGround(Vec3(at.x, startFeet.y, at.z), below);
        const float floor = following ? startFeet.y - maxRise : targetY;
        if (g.found && g.height >= floor) {
            const float rise = g.height - startFeet.y;
            // Only a rise is refused for steepness; moving level or down onto steep ground passes
            // but does not count as grounded.
            if (moved && (rise > maxRise + 1e-4f || (rise > 1e-3f && !Walkable(g.normal))))
                return false;
            feet = Vec3(at.x, g.height, at.z);
            // Rising from a jump, the ground only lifts the feet; landing comes on the way down.
            grounded_ = vertical <= 0 && Walkable(g.normal);
            // Otherwise the speed of the last fall would return when the body next walks off an
            // edge.
            if (grounded_) velocity_.y = 0;
            return true;
        }
        feet = Vec3(at.x, targetY, at.z);
        grounded_ = false;
        return true;
    };
    // A refused move is settled again at the old spot, where moved = false skips the climb test,
    // so the second call can't fail.
    if (!settle(feet, walked > 1e-5f)) {
        velocity_.x = velocity_.z = 0;
        settle(startFeet, false);
    }

    const Vec3 moved = feet - startFeet;
    if (moved != Vec3(0.0f)) transform().SetPosition(feet - Vec3(0.0f, shape.bottom, 0.0f));
    Footsteps(grounded_ ? glm::length(Vec3(moved.x, 0.0f, moved.z)) : 0.0f);
}

// Each pass advances to the nearest obstacle and keeps only the part of the remaining move that
// runs along it. The height of the feet does not change.
Vec3 FirstPersonMotor::MoveHorizontally(Vec3 feet, Vec3 delta) {
    const Shape shape = ShapeOf(capsule_.Get());
    const float castRadius = std::max(0.01f, shape.radius);
    const float height = shape.top - shape.bottom;
    // Knee probe above the ledges the feet step up; head probe at the crown.
    const float knee = std::min(stepOffset + castRadius, height - castRadius);
    const float crown = height - castRadius;
    // The casts start inside the body, so they must leave out its own colliders.
    QueryIgnore ignore;
    if (body_) {
        ignore.body = body_.Get();
    } else {
        ignore.collider = capsule_.Get();
    }
    for (int i = 0; i < kSlideIterations; ++i) {
        const float length = glm::length(delta);
        if (length < 1e-6f) break;
        const Vec3 dir = delta / length;
        std::optional<RaycastHit> best;
        // With stepOffset 0.3, radius 0.35 and height 1.8 the spheres sit at 0.65 and 1.45; the
        // lower one reaches down to 0.3, so lower ledges pass beneath it.
        for (float probe : {knee, crown}) {
            auto hit =
                Physics::SphereCast(feet + Vec3(0.0f, probe, 0.0f), castRadius, dir,
                                    length + skinWidth, layerMask, QueryTriggers::Ignore, ignore);
            // Walkable ground ahead is climbed by the ground probe, not bumped into; a surface
            // facing along the move is one the body is leaving (it started in contact).
            if (!hit || Walkable(hit->normal) || glm::dot(hit->normal, dir) >= 0) continue;
            if (!best || hit->distance < best->distance) best = hit;
        }
        if (!best) {
            feet += delta;
            break;
        }
        Vec3 n(best->normal.x, 0.0f, best->normal.z);
        // A surface with hardly any sideways normal, such as an overhang, is treated as a wall
        // straight across the move.
        n = glm::length(n) > 0.1f ? glm::normalize(n) : -dir;
        // Stop `skinWidth` short of the surface, measured along its normal.
        const float facing = std::max(0.1f, -glm::dot(dir, n));
        // A slanted approach needs a longer gap along the path: skinWidth 0.02 at facing 0.5 stops
        // 0.04 before the hit. The bound at 0 prevents a step backwards.
        const float travel = std::max(0.0f, best->distance - skinWidth / facing);
        feet += dir * travel;
        Vec3 rest = delta - dir * travel;
        // For a rest of (1, 0, 1) against a normal of (−1, 0, 0), (0, 0, 1) remains.
        rest -= n * glm::dot(rest, n);
        const float into = glm::dot(velocity_, n);
        if (into < 0) velocity_ -= n * into;
        delta = rest;
    }
    return feet;
}

// The hit may lie above the feet as well as below, so the caller has to judge the rise.
FirstPersonMotor::Ground FirstPersonMotor::ProbeGround(Vec3 feet, float below) const {
    // From the crown down, so a body placed a little under the surface comes back up on it.
    const Shape shape = ShapeOf(capsule_.Get());
    const float height = shape.top - shape.bottom;
    QueryIgnore ignore;
    if (body_) {
        ignore.body = body_.Get();
    } else {
        ignore.collider = capsule_.Get();
    }
    Ground g;
    auto hit =
        Physics::Raycast(feet + Vec3(0.0f, height, 0.0f), Vec3(0.0f, -1.0f, 0.0f),
                         height + below + skinWidth, layerMask, QueryTriggers::Ignore, ignore);
    if (hit) {
        g.found = true;
        g.height = hit->point.y;
        g.normal = hit->normal;
    }
    return g;
}

void FirstPersonMotor::Footsteps(float walked) {
    if (!footstepSound || !audio_ || !(stepLength > 0)) return;
    stride_ += walked;
    if (stride_ < stepLength) return;
    // The surplus is dropped rather than carried over, so one long move plays a single step.
    stride_ = 0;
    if (audio_->isActiveAndEnabled()) audio_->PlayOneShot(footstepSound, 1.0f);
}

}  // namespace kits
