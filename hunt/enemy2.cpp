/*
 * Runs an animal as a small state machine whose state is an animation name, `currentAnimation`,
 * with `timethink` as the time left in it. Update picks new wander targets and moves the animal;
 * FixedUpdate measures the distance to the player and may override both with a flight or an
 * attack. ApplyDamage takes hp to zero, which stops both loops and turns the body into a pickup
 * trigger; GetAnimal collects it and Resurrection undoes the death. Without a current
 * LevelController the animal neither moves, panics nor takes damage.
 */
#include "hunt/enemy2.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "hunt/enemy_icon.hpp"
#include "hunt/level_controller.hpp"

namespace game {

using namespace engine;

void Enemy2::Reflect(TypeBuilder<Enemy2>& t) {
    t.Field(ENGINE_NAMED(&Enemy2::animal))
        .Field(ENGINE_NAMED(&Enemy2::walkSpeed))
        .Field(ENGINE_NAMED(&Enemy2::runSpeed))
        .Field(ENGINE_NAMED(&Enemy2::timethink))
        .Field(ENGINE_NAMED(&Enemy2::timethinkShootPanic))
        .Field(ENGINE_NAMED(&Enemy2::timethinkClosePanic))
        .Field(ENGINE_NAMED(&Enemy2::hp))
        .Field(ENGINE_NAMED(&Enemy2::maxRange))
        .Field(ENGINE_NAMED(&Enemy2::attackRange))
        .Field(ENGINE_NAMED(&Enemy2::moneyAward))
        .Field(ENGINE_NAMED(&Enemy2::anims))
        .Field(ENGINE_NAMED(&Enemy2::idle1AnimName))
        .Field(ENGINE_NAMED(&Enemy2::idle2AnimName))
        .Field(ENGINE_NAMED(&Enemy2::walkAnimName))
        .Field(ENGINE_NAMED(&Enemy2::runAnimName))
        .Field(ENGINE_NAMED(&Enemy2::deathAnimName))
        .Field(ENGINE_NAMED(&Enemy2::attackAnimName))
        .Field(ENGINE_NAMED(&Enemy2::body))
        .Field(ENGINE_NAMED(&Enemy2::targetPosition), FieldRole::Code)
        .Field(ENGINE_NAMED(&Enemy2::minWorldX), FieldRole::Code)
        .Field(ENGINE_NAMED(&Enemy2::minWorldZ), FieldRole::Code)
        .Field(ENGINE_NAMED(&Enemy2::maxWorldX), FieldRole::Code)
        .Field(ENGINE_NAMED(&Enemy2::maxWorldZ), FieldRole::Code)
        .Field(ENGINE_NAMED(&Enemy2::currentAnimation), FieldRole::Code)
        .Field(ENGINE_NAMED(&Enemy2::player), FieldRole::Code)
        .Field(ENGINE_NAMED(&Enemy2::playerTransform), FieldRole::Code)
        .Field(ENGINE_NAMED(&Enemy2::sqrMaxRange), FieldRole::Code)
        .Field(ENGINE_NAMED(&Enemy2::sqrAttackRange), FieldRole::Code)
        .Field(ENGINE_NAMED(&Enemy2::timeToCalcDistance), FieldRole::Code)
        .Field(ENGINE_NAMED(&Enemy2::panic), FieldRole::Code)
        .Field(ENGINE_NAMED(&Enemy2::started), FieldRole::Code)
        .Field(ENGINE_NAMED(&Enemy2::delay), FieldRole::Code)
        .Field(ENGINE_NAMED(&Enemy2::heading), FieldRole::Code)
        .Field(ENGINE_NAMED(&Enemy2::playerTag), FieldRole::Code)
        .Field(ENGINE_NAMED(&Enemy2::getAnimal), FieldRole::Code)
        .Method(ENGINE_NAMED(&Enemy2::ApplyDamage))
        .Method(ENGINE_NAMED(&Enemy2::GetAnimal))
        .Method(ENGINE_NAMED(&Enemy2::Resurrection))
        .Method(ENGINE_NAMED(&Enemy2::Shoot))
        .Method(ENGINE_NAMED(&Enemy2::FindPlayer));
}

LevelController* Enemy2::Controller() noexcept { return LevelController::Current(); }

// ---------------------------------------------------------------------------------------------
// Creation and first frame

void Enemy2::Awake() {
    rigidbody_ = GetComponent<Rigidbody>();
    animator_ = GetComponentInChildren<Animator>();
    // Resurrection restores this radius; ApplyDamage reads it again at death before doubling it.
    if (CapsuleCollider* capsule = body.Get()) bodyRadius_ = capsule->radius();
}

void Enemy2::Start() {
    if (anims.empty())
        Log::Warning("{0} has no animation states to wander with", gameObject().Path());
    StartCoroutine(FirstFrame(), "Start");
}

Routine Enemy2::FirstFrame() {
    if (LevelController* controller = Controller()) {
        // `player` and `playerTransform` are set together, here and in FindPlayer, so FixedUpdate
        // need only test `player`.
        player = controller->OnFootPlayer();
        playerTransform = player ? &player->transform() : nullptr;
    }
    // Squared once so that the distance check needs no root. The product is taken in 64 bits: a
    // range of 50000 gives 2,500,000,000, too large for a 32-bit int.
    sqrMaxRange = static_cast<float>(static_cast<std::int64_t>(maxRange) * maxRange);
    sqrAttackRange = static_cast<float>(static_cast<std::int64_t>(attackRange) * attackRange);
    // Until the delay is over, Update does not make an idling animal's body kinematic.
    co_await WaitForSeconds(delay);
    started = true;
}

// ---------------------------------------------------------------------------------------------
// Wandering and moving

void Enemy2::Update() {
    if (hp <= 0 || Time::TimeScale() < 0.01f || Controller() == nullptr) return;
    const float dt = Time::DeltaTime();

    if (timethink <= 0) {
        const int x = Random::Range(minWorldX, maxWorldX);
        const int z = Random::Range(minWorldZ, maxWorldZ);
        // The height is a placeholder: the moving branch replaces it with the animal's own before
        // using the target.
        targetPosition = Vec3(static_cast<float>(x), 50.0f, static_cast<float>(z));
        timethink = Random::Range(2.1f, 10.0f);
        PickAnimation();
        // A new wander target ends the panic, so the next scare can start another flight.
        panic = false;
    } else {
        timethink -= dt;
    }

    if (currentAnimation == idle1AnimName || currentAnimation == idle2AnimName) {
        if (started) Rigidbody::SetIsKinematic(rigidbody_, true);
        return;
    }
    Rigidbody::SetIsKinematic(rigidbody_, false);

    Transform& self = transform();
    Vec3 position;
    Quat rotation;
    self.GetPositionAndRotation(position, rotation);
    // Makes the direction horizontal, so the step below does not change the height.
    targetPosition.y = position.y;
    const Quat wanted = math::LookRotation(math::Normalized(targetPosition - position));
    // The factor is the share of the turn made this frame: at 0.02 s it is 0.1, a tenth of the
    // way.
    const Quat turned = math::Lerp(rotation, wanted, 5.0f * dt);

    float speed;
    if (currentAnimation == walkAnimName) {
        speed = walkSpeed;
    } else if (currentAnimation == runAnimName) {
        speed = runSpeed;
    } else {
        self.SetRotation(turned);  // other states (a strike) only turn toward the target
        return;
    }
    // One change of the transform for the turn and the step.
    self.SetPositionAndRotation(math::MoveTowards(position, targetPosition, speed * dt), turned);
}

// Every frame asserts the body's stance through its handle, which reads the handle's entry (the
// body itself only when the stance changes): in a big herd that is a wait on memory.
void Enemy2::PrefetchUpdate() const noexcept { rigidbody_.PrefetchEntry(); }

// ---------------------------------------------------------------------------------------------
// Proximity check, every 0.1 s of physics time

void Enemy2::FixedUpdate() {
    if (hp <= 0 || !player) return;
    timeToCalcDistance -= Time::DeltaTime();
    if (timeToCalcDistance > 0) return;
    timeToCalcDistance = 0.1f;

    LevelController* controller = Controller();
    if (controller == nullptr) return;
    heading = transform().position() - playerTransform->position();
    const float sqrDistance = math::SqrMagnitude(heading);
    if (sqrDistance >= sqrMaxRange) return;

    // An animal fights only if it has an attack state, the player is on foot and the controller
    // allows it; otherwise it flees. With ranges 50 and 5, a player at 30 is charged and one at 4
    // is struck.
    if (!attackAnimName.empty() && !controller->PlayerInCar() && controller->AnimalsMayAttack()) {
        if (sqrDistance <= sqrAttackRange) {
            CloserAttack(timethinkClosePanic);
        } else {
            Attack(timethinkClosePanic);
        }
    } else {
        Panic(timethinkClosePanic);
    }
}

void Enemy2::Shoot() {
    if (hp > 0 && Controller() != nullptr) Panic(timethinkShootPanic);
}

void Enemy2::Panic(float _timethink) {
    // A second scare during a flight changes nothing, so the target does not jump at each check.
    if (panic) return;
    panic = true;
    const int x = Random::Range(minWorldX, maxWorldX);
    const int z = Random::Range(minWorldZ, maxWorldZ);
    targetPosition = Vec3(static_cast<float>(x), 50.0f, static_cast<float>(z));
    timethink = _timethink;
    currentAnimation = runAnimName;
    CrossFade(currentAnimation);
}

void Enemy2::Attack(float _timethink) {
    // Repeated at each check in range, so the chase follows a moving player; in between, Update
    // keeps steering to the last point.
    targetPosition = playerTransform->position();
    timethink = _timethink;
    currentAnimation = runAnimName;
    CrossFade(currentAnimation);
}

void Enemy2::CloserAttack(float _timethink) {
    targetPosition = playerTransform->position();
    timethink = _timethink;
    currentAnimation = attackAnimName;
    CrossFade(currentAnimation);
    // FixedUpdate has already found the controller non-null. The strike is reported at each check
    // in range, not timed to the animation.
    Controller()->PlayerDamaged();
}

// ---------------------------------------------------------------------------------------------
// Damage, death and collection

void Enemy2::ApplyDamage(int damage, Vec3 /*velosity*/) {
    LevelController* controller = Controller();
    // hp at or below zero means dead, so the kill is reported once. From hp 100, hits of 60 leave
    // 40, then -20 and death; a third is ignored.
    if (hp <= 0 || controller == nullptr) return;
    hp -= damage;
    if (hp > 0) return;

    controller->AnimalKilled(*this);
    CrossFade(deathAnimName);
    rigidbody_->SetIsKinematic(true);
    // The body collider stays enabled to become the pickup trigger, with twice the radius; the
    // other colliders found are switched off.
    Collider* const keep = body.Get();
    for (Collider* c : GetComponentsInChildren<Collider>()) {
        if (c != keep) c->SetEnabled(false);
    }
    body->SetIsTrigger(true);
    bodyRadius_ = body->radius();
    body->SetRadius(bodyRadius_ * 2.0f);
    rigidbody_->SetDrag(10);
    rigidbody_->SetConstraints(RigidbodyConstraints::None);
}

void Enemy2::OnTriggerEnter(Collider& other) {
    // Only a dead animal can be picked up this way, and the flag stops a second entry from
    // collecting it again.
    if (other.gameObject().CompareTag(playerTag) && !getAnimal && hp <= 0) {
        getAnimal = true;
        GetAnimal();
    }
}

// Tests neither hp nor getAnimal; the caller decides when the animal counts as collected.
// Deactivation comes last, after the controller and the icon have been told.
void Enemy2::GetAnimal() {
    LevelController* controller = Controller();
    if (controller == nullptr) return;
    controller->AnimalCollected(*this);
    if (EnemyIcon* icon = GetComponent<EnemyIcon>()) icon->OnDead();
    gameObject().SetActive(false);
}

void Enemy2::Resurrection() {
    LevelController* controller = Controller();
    if (controller == nullptr) return;
    getAnimal = false;
    if (const std::optional<Vec3> back = controller->RevivalPoint(playerTransform))
        transform().SetPosition(*back);
    Collider* const keep = body.Get();
    for (Collider* c : GetComponentsInChildren<Collider>(true)) {
        if (c != keep) c->SetEnabled(true);
    }
    // The value is fixed, whatever hp the animal began with.
    hp = 100;
    rigidbody_->SetIsKinematic(false);
    body->SetIsTrigger(false);
    body->SetRadius(bodyRadius_);
    rigidbody_->SetDrag(1);
    // Rotation about Y stays free, so the animal can turn but not tip over.
    rigidbody_->SetConstraints(RigidbodyConstraints::FreezeRotationX |
                               RigidbodyConstraints::FreezeRotationZ);
    PickAnimation();
    if (EnemyIcon* icon = GetComponent<EnemyIcon>()) icon->SetEnabled(true);
    panic = false;
}

void Enemy2::FindPlayer(Ref<GameObject> target) {
    if (GameObject* o = target.Get()) {
        player = o;
        playerTransform = &o->transform();
    }
}

// ---------------------------------------------------------------------------------------------
// Animation

void Enemy2::PickAnimation() {
    if (anims.empty()) return;  // nothing to pick from: the current state stays
    currentAnimation = anims[static_cast<std::size_t>(Random::Range(0, anims.Count()))];
    CrossFade(currentAnimation);
}

// Does not touch currentAnimation, so the death state leaves the old name there; the hp test in
// Update keeps that name from being used.
void Enemy2::CrossFade(const std::string& state) { animator_->CrossFade(state, 0); }

}  // namespace game
