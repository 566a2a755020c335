/*
 * Answers a bullet's hit with a random sound at the point and a bullet hole on the surface, each
 * with its own switch. The hole is either a copy of the template or a small flat quad built here;
 * both are turned to the surface, attached to the collider that was hit and destroyed after the
 * decay time.
 */
#include "kits/weapons/hit_handler.hpp"

#include <cmath>

#include "engine/audio/audio_source.hpp"
#include "engine/core/engine.hpp"
#include "engine/render/material.hpp"
#include "engine/render/renderer.hpp"
#include "engine/scene/blueprint.hpp"

namespace kits {

using namespace engine;

namespace {

constexpr float kDecalLift = 0.01f;  // off the surface, so it does not flicker into it
const Color kDecalColor{0.06f, 0.05f, 0.04f, 1.0f};

// A rotation whose local up is `normal` (the quad lies in its local x-z plane).
Quat SurfaceRotation(const Vec3& normal) {
    const Vec3 up = math::Normalized(normal);
    // A normalized vector has length 1, so anything below 0.5 means the normal had no direction to
    // use.
    if (glm::length(up) < 0.5f) return math::Identity();
    // The cross product of parallel vectors is zero and cannot be normalized, so floors and
    // ceilings need another reference. A wall normal (1, 0, 0) uses up, a floor normal (0, 1, 0)
    // uses forward.
    const Vec3 reference = std::fabs(up.y) < 0.99f ? math::kUp : math::kForward;
    const Vec3 along = glm::normalize(glm::cross(reference, up));
    return math::LookRotation(along, up);
}

}  // namespace

void HitHandler::Reflect(TypeBuilder<HitHandler>& t) {
    t.Field(ENGINE_NAMED(&HitHandler::rootObject))
        .Field(ENGINE_NAMED(&HitHandler::hitSounds))
        .Field(ENGINE_NAMED(&HitHandler::soundOnHit))
        .Field(ENGINE_NAMED(&HitHandler::leaveDecal))
        .Field(ENGINE_NAMED(&HitHandler::decalTemplate))
        .Field(ENGINE_NAMED(&HitHandler::decalSize))
        .Field(ENGINE_NAMED(&HitHandler::decayTime))
        .Method(ENGINE_NAMED(&HitHandler::PlayHitSound));
}

void HitHandler::OnHit(const RaycastHit& hit, const Bullet& /*bullet*/) {
    if (soundOnHit) PlayHitSound(hit.point);
    if (leaveDecal) LeaveDecal(hit);
}

void HitHandler::PlayHitSound(Vec3 point) {
    if (hitSounds.empty()) return;
    // The pick is used as an index, so this relies on the integer Range leaving out its upper
    // bound: three sounds give 0, 1 or 2.
    const int pick = Random::Range(0, static_cast<int>(hitSounds.size()));
    AudioSource::PlayClipAtPoint(hitSounds[static_cast<std::size_t>(pick)], point);
}

GameObject* HitHandler::LeaveDecal(const RaycastHit& hit) {
    if (hit.collider == nullptr) return nullptr;
    const Vec3 position = hit.point + math::Normalized(hit.normal) * kDecalLift;
    const Quat rotation = SurfaceRotation(hit.normal);
    GameObject* decal = nullptr;
    if (decalTemplate) {
        // The template keeps its own size and material; decalSize applies only to the quad built
        // below.
        decal = &Instantiate(decalTemplate, position, rotation);
    } else {
        // Made at the first hole and then shared by all the holes this handler builds.
        if (!decalMaterial_) {
            decalMaterial_ = std::make_shared<Material>("BulletHole");
            decalMaterial_->color = kDecalColor;
        }
        decal = &CreateObject("BulletHole");
        decal->transform().SetPositionAndRotation(position, rotation);
        auto& filter = decal->AddComponent<MeshFilter>();
        filter.mesh = MeshPrimitive::Plane;
        filter.size = Vec3(decalSize, 0.0f, decalSize);
        decal->AddComponent<MeshRenderer>().SetMaterial(decalMaterial_);
    }
    // Rides on what was hit: an animal carries its wounds away.
    decal->transform().SetParent(&hit.collider->transform(), true);
    // A negative decayTime counts as 0. Callers should not keep the returned pointer beyond the
    // decay time.
    Destroy(*decal, std::max(0.0f, decayTime));
    return decal;
}

}  // namespace kits
