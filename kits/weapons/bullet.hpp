// A bullet: what one ray-cast projectile carries to whatever it hits.
#pragma once
#include "engine/core/math.hpp"

namespace kits {

struct Bullet {
    int damage = 0;
    int hitForce = 0;
    engine::Vec3 forward{0, 0, 1};  // flying direction, unit length
};

}  // namespace kits
