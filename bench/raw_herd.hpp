// A herd rebuilt on Bullet alone, beside a loaded hunt level: the level's heightfield and static
// colliders, and for every animal the same three shapes (body capsule, feet ball, head ball),
// mass and walking speeds, moved the way the animals move (a random destination, a wander state
// picked from the same list, walking by setting the pose each frame, standing animals made
// kinematic). Frames of `dt` run fixed steps of 0.02 s as the engine does.
//
// Mode::Dynamic  walking animals are dynamic bodies held up by the heightfield (contact solve)
// Mode::Ground   walking animals are dynamic bodies that skip the heightfield and are put on its
//                surface after each step (what the game's ground-following bodies do)
#pragma once
#include <memory>
#include <vector>

#include "engine/core/engine.hpp"

namespace bench {

class RawHerd {
public:
    enum class Mode { Dynamic, Ground };
    RawHerd(const engine::Engine& level, Mode mode, unsigned seed);
    ~RawHerd();
    RawHerd(const RawHerd&) = delete;
    RawHerd& operator=(const RawHerd&) = delete;

    void Frame(float dt);
    [[nodiscard]] int animals() const noexcept;
    /// Pairs of shapes in contact after the last step (animal with animal, prop or ground).
    [[nodiscard]] int contacts() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace bench
