/*
 * Carries a bullet's hit from a body or head zone to the animal on the zone's root object. Both
 * overrides share Hit, which applies damage and push, reports the hit and plays the sound, and
 * then call the base handler. A root without an Enemy2 still gets the sound.
 */
#include "hunt/hit_zones.hpp"

#include "hunt/enemy2.hpp"
#include "hunt/hit_feedback.hpp"

namespace game {

using namespace engine;

namespace {
constexpr int kHeadMultiplier = 3;

void Hit(kits::HitHandler& zone, const RaycastHit& hit, const kits::Bullet& bullet, int damage,
         bool head) {
    if (GameObject* root = zone.rootObject.Get()) {
        if (Enemy2* animal = root->GetComponent<Enemy2>()) {
            // Read before the damage, so the killing shot is reported but later shots into the
            // carcass are not.
            const bool living = animal->hp > 0;
            animal->ApplyDamage(damage, bullet.forward * static_cast<float>(bullet.hitForce));
            if (living) HitFeedback::Report(*animal, hit.point, head);
        }
    }
    zone.PlayHitSound(hit.point);
}
}  // namespace

void Hit_Body::Reflect(TypeBuilder<Hit_Body>& t) { t.Base<kits::HitHandler>(); }

void Hit_Body::OnHit(const RaycastHit& hit, const kits::Bullet& bullet) {
    Hit(*this, hit, bullet, bullet.damage, false);
    HitHandler::OnHit(hit, bullet);
}

void Hit_Head::Reflect(TypeBuilder<Hit_Head>& t) { t.Base<kits::HitHandler>(); }

void Hit_Head::OnHit(const RaycastHit& hit, const kits::Bullet& bullet) {
    Hit(*this, hit, bullet, kHeadMultiplier * bullet.damage, true);
    HitHandler::OnHit(hit, bullet);
}

}  // namespace game
