// An animal's hit zones: the body zone passes a bullet's damage to the animal, the head zone
// three times as much; both then sound and leave the kit's decal.
#pragma once
#include "engine/core/reflect.hpp"
#include "kits/weapons/hit_handler.hpp"

namespace game {

class Hit_Body : public kits::HitHandler {
public:
    static void Reflect(engine::TypeBuilder<Hit_Body>& t);
    void OnHit(const engine::RaycastHit& hit, const kits::Bullet& bullet) override;
};

class Hit_Head : public kits::HitHandler {
public:
    static void Reflect(engine::TypeBuilder<Hit_Head>& t);
    void OnHit(const engine::RaycastHit& hit, const kits::Bullet& bullet) override;
};

}  // namespace game
