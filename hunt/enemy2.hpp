// An animal of a hunting level: wanders at random, flees from shots and from a nearby player,
// charges and strikes the player on foot once the level allows it, dies when its health is
// used up, pays its award when the player walks into the carcass, and comes back later.
#pragma once
#include <string>

#include "engine/anim/animator.hpp"
#include "engine/core/reflect.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "hunt/animal.hpp"

namespace game {

class LevelController;

class Enemy2 : public engine::Behaviour {
private:
    // The fields are in the order a frame reads them: a standing animal's Update and
    // FixedUpdate read the first three cache lines of the object, a walking one's five.
    bool started = false;
    bool panic = false;
    float timeToCalcDistance = 0.1f;
    engine::Ref<engine::Rigidbody> rigidbody_;
    engine::Ref<engine::GameObject> player;
    std::string currentAnimation;

public:
    static void Reflect(engine::TypeBuilder<Enemy2>& t);

    // -- Designer fields ----------------------------------------------------------------------
    int hp = 100;
    float timethink = 0;  // seconds to the next wander decision
    std::string idle1AnimName;
    std::string idle2AnimName;
    std::string walkAnimName;
    std::string runAnimName;
    float walkSpeed = 3;  // units per second
    float runSpeed = 5;   // units per second
    engine::Vec3 targetPosition{0, 0, 0};
    Animal animal = Animal::rabbit;
    float timethinkShootPanic = 10;  // seconds of flight after a shot
    float timethinkClosePanic = 6;   // seconds of flight, charge or strike when the player is near
    int maxRange = 20;               // alert radius around the player, units
    int attackRange = 0;             // strike radius around the player, units
    int moneyAward = 10000;
    engine::List<std::string> anims;  // states a wander decision picks from
    std::string deathAnimName = "death";
    std::string attackAnimName;  // empty: never charges or strikes
    engine::Ref<engine::CapsuleCollider> body;

    void Awake() override;
    void Start() override;
    void Update() override;
    void PrefetchUpdate() const noexcept override;
    void FixedUpdate() override;
    void OnTriggerEnter(engine::Collider& other) override;

    /// Takes `damage` off the health of a living animal; at 0 or below it dies and its body
    /// becomes the pick-up zone. `velosity` is not used.
    void ApplyDamage(int damage, engine::Vec3 velosity);
    /// Collects the carcass: pays the award, schedules the revival, counts the kind, hides it.
    void GetAnimal();
    /// Brings the animal back (just reactivated) at the spawn point farthest from the player.
    void Resurrection();
    /// From now on watches `target` (the car or the walker) instead of the on-foot player.
    void FindPlayer(engine::Ref<engine::GameObject> target);

private:
    engine::Routine FirstFrame();
    void Shoot();
    void Panic(float _timethink);
    void Attack(float _timethink);
    void CloserAttack(float _timethink);
    void CrossFade(const std::string& state);
    void PickAnimation();
    /// The level's controller; without one the animal stays idle.
    [[nodiscard]] static LevelController* Controller() noexcept;

    int minWorldX = 0;
    int minWorldZ = 0;
    int maxWorldX = 500;  // exclusive
    int maxWorldZ = 500;  // exclusive
    engine::Ref<engine::Transform> playerTransform;
    float sqrMaxRange = 0;
    float sqrAttackRange = 0;
    float delay = 5;  // seconds from the first frame until standing animals settle
    engine::Vec3 heading{0, 0, 0};
    std::string playerTag = "PlayerFPS";
    bool getAnimal = false;

    engine::Ref<engine::Animator> animator_;
    float bodyRadius_ = 0;  // the body's radius before the death doubled it
};

}  // namespace game
