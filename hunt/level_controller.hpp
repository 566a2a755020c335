// The level an animal lives in: the one small face that every level controller shows to the
// behaviours the levels share (the animals, the car entrance, the music player). A level has at
// most one live controller; the animals ask it whom to watch, report kills, collections and
// strikes to it, and stay idle in a level that has none.
#pragma once
#include <optional>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"

namespace game {

class Enemy2;

class LevelController {
public:
    virtual ~LevelController() = default;

    /// The live controller of the current level, or nullptr.
    [[nodiscard]] static LevelController* Current() noexcept;

    /// True while the player drives.
    [[nodiscard]] virtual bool PlayerInCar() const = 0;
    /// The on-foot player (active or not), or nullptr.
    [[nodiscard]] virtual engine::GameObject* OnFootPlayer() const = 0;
    /// The player's car, or nullptr.
    [[nodiscard]] virtual engine::GameObject* PlayerCarObject() const = 0;
    /// Whether animals that can strike may charge the player on foot now.
    [[nodiscard]] virtual bool AnimalsMayAttack() const = 0;
    /// An animal struck the player on foot.
    virtual void PlayerDamaged() = 0;
    /// `animal` has just died.
    virtual void AnimalKilled(Enemy2& animal) = 0;
    /// The player collected the carcass of `animal`: pay it and bring it back later.
    virtual void AnimalCollected(Enemy2& animal) = 0;
    /// Where a revived animal comes back, seen from `player`; none: where it lies.
    [[nodiscard]] virtual std::optional<engine::Vec3> RevivalPoint(
        engine::Ref<engine::Transform> player) = 0;

protected:
    /// Makes `owner` (which is this controller) the live one.
    static void SetCurrent(engine::Behaviour& owner);
    /// Forgets `owner` if it is the live one.
    static void ClearCurrent(const engine::Behaviour& owner) noexcept;
};

}  // namespace game
