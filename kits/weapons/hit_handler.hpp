// The hit handler: what a bullet finds on the collider it hits (or on the collider's parents).
// The game derives its hit zones from it and overrides OnHit; the base leaves an impact decal.
//
// The decal is a copy of `decalTemplate` or, without one, a small dark quad; it lies on the
// surface at the hit point facing out along the normal, is parented to the hit collider's
// object (so it moves with an animal) and is destroyed after `decayTime` seconds of game time.
#pragma once
#include <memory>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/reflect.hpp"
#include "engine/physics/physics_world.hpp"
#include "kits/weapons/bullet.hpp"

namespace engine {
class Material;
}

namespace kits {

class HitHandler : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<HitHandler>& t);

    // -- Designer fields ----------------------------------------------------------------------
    engine::Ref<engine::GameObject> rootObject;  // the object this handler speaks for
    engine::List<std::shared_ptr<engine::AudioClip>> hitSounds;  // one is picked per hit
    bool soundOnHit = false;  // the base OnHit also plays a hit sound (ground, rocks)
    bool leaveDecal = true;
    engine::TemplateRef decalTemplate;  // none: a dark quad of `decalSize`
    float decalSize = 0.12f;            // world units across (the made-up quad)
    float decayTime = 10.0f;            // seconds of game time before a decal is removed

    /// The hit callback: the base plays a hit sound when `soundOnHit` and leaves the decal.
    /// Subclasses override and call HitHandler::OnHit for the base handling.
    virtual void OnHit(const engine::RaycastHit& hit, const Bullet& bullet);
    /// Plays one of `hitSounds`, picked at random, at `point`. Nothing when there is none.
    void PlayHitSound(engine::Vec3 point);
    /// Leaves a decal at the hit (what the base OnHit does). Returns it, or nullptr.
    engine::GameObject* LeaveDecal(const engine::RaycastHit& hit);

private:
    std::shared_ptr<engine::Material> decalMaterial_;
};

}  // namespace kits
