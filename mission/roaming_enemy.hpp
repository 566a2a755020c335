// A simple roaming creature of mission levels: runs, always in its run animation, toward a
// random point of the level's central square, turning smoothly, and picks a new point after a
// random number of frames. It does not react to the player.
#pragma once
#include "engine/core/reflect.hpp"

namespace game {

class Enemy : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<Enemy>& t);

    engine::Ref<engine::Transform> Myself;  // carries the animation with the state "Run"
    float Speed = 3;                        // units per second
    engine::Vec3 targetPosition{0, 0, 0};
    int timethink = 0;  // frames until a new point is drawn

    void Start() override;
    void Update() override;

private:
    void Run();
};

}  // namespace game
