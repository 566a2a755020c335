/*
 * Moves a creature across the ground toward randomly drawn points. Each update counts down to the
 * next draw, turns part of the way toward the target and then steps straight at it, so the body
 * can travel sideways while it is still turning.
 */
#include "mission/roaming_enemy.hpp"

#include <algorithm>

#include "engine/anim/animation.hpp"
#include "engine/core/engine.hpp"

namespace game {

using namespace engine;

namespace {
constexpr int kSquareMin = -200;  // the central square, world x and z
constexpr int kSquareEnd = 200;   // excluded
constexpr int kThinkMin = 100;    // frames
constexpr int kThinkEnd = 500;    // excluded
constexpr float kTurnRate = 5;
constexpr float kRunFade = 0.3f;  // seconds
}  // namespace

void Enemy::Reflect(TypeBuilder<Enemy>& t) {
    t.Field(ENGINE_NAMED(&Enemy::Myself))
        .Field(ENGINE_NAMED(&Enemy::Speed))
        .Field(ENGINE_NAMED(&Enemy::targetPosition))
        .Field(ENGINE_NAMED(&Enemy::timethink));
}

void Enemy::Start() { Run(); }

void Enemy::Run() {
    if (Transform* model = Myself.Get()) {
        if (auto* animation = model->gameObject().GetComponent<Animation>())
            animation->CrossFade("Run", kRunFade);
    }
}

void Enemy::Update() {
    // The fade is requested again on each frame, not just at the start.
    Run();
    if (timethink <= 0) {
        const int x = Random::Range(kSquareMin, kSquareEnd);
        const int z = Random::Range(kSquareMin, kSquareEnd);
        targetPosition = Vec3(static_cast<float>(x), 0, static_cast<float>(z));
        timethink = Random::Range(kThinkMin, kThinkEnd);
    } else {
        // A draw of 100 takes 100 updates to reach 0, and the next one draws again.
        timethink -= 1;
    }
    Transform& self = transform();
    const Vec3 position = self.position();
    // Keeps the walk level at the creature's own height.
    targetPosition.y = position.y;
    const float dt = Time::DeltaTime();
    const Vec3 to = targetPosition - position;
    // Standing on its target the creature keeps facing the way it came.
    if (math::SqrMagnitude(to) > 1e-10f) {
        const Quat wanted = math::LookRotation(math::Normalized(to));
        // At 0.02 s a frame this covers a tenth of the remaining turn; from 0.2 s on the clamp
        // makes it the whole turn.
        self.SetRotation(
            math::Lerp(self.rotation(), wanted, std::clamp(dt * kTurnRate, 0.0f, 1.0f)));
    }
    self.SetPosition(math::MoveTowards(position, targetPosition, dt * Speed));
}

}  // namespace game
