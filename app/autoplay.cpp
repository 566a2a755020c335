// The built-in player. Sections: summary · frame hooks · the level · choosing quarry · driving ·
// on foot · input.
#include "app/autoplay.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "economy/player_money.hpp"
#include "engine/core/log.hpp"
#include "engine/core/math.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/ui/widgets.hpp"
#include "hunt/enemy2.hpp"
#include "hunt/game_controller2.hpp"
#include "hunt/hit_zones.hpp"
#include "hunt/spawn_points.hpp"
#include "hunt/stats.hpp"
#include "kits/vehicle/car_controller.hpp"
#include "kits/weapons/fps_motor.hpp"
#include "kits/weapons/gun.hpp"
#include "kits/weapons/gun_handler.hpp"

namespace app {

using namespace engine;
using game::Enemy2;
using game::GameController2;

namespace {

// How the player plays. Distances in world units, times in seconds of game time.
constexpr float kHuntRadius = 170;   // on foot: animals farther than this send it back to the car
constexpr float kCarcassWalk = 120;  // a carcass this close is walked to rather than driven to
constexpr float kShootRange = 80;    // shots are taken from no farther than this
constexpr float kKeepOff = 6;        // stays this far outside an animal's alert radius
constexpr float kThreatMargin = 12;  // a predator this near its alert radius is dealt with first
constexpr float kEscapeMargin =
    6;  // a predator this near its strike radius sends the player to the car
constexpr float kTurnSpeed = 240;  // degrees per second the view turns
constexpr float kWalkRange = 90;   // quarry farther than this is driven to when the car is nearer
constexpr float kFleeingPenalty = 40;    // a running animal counts as this much farther
constexpr float kSmallPenalty = 40;      // so does a small one, hard to see and to hit
constexpr float kSmallRadius = 0.2f;     // body radius below which an animal is small
constexpr double kGiveUp = 15;           // seconds on one quarry without a shot before giving up
constexpr double kIgnoreFor = 60;        // seconds a given-up quarry is left alone
constexpr int kGameOverWaitFrames = 60;  // looks at the game-over screen before restarting
constexpr int kPatienceFrames = 10;      // frames without a hunt level before saying so
constexpr int kMaxRecoveries = 4;        // times the car backs off in one place before it is left

enum AxisIndex { kThrottle, kBrake, kSteer, kHorizontal, kVertical };
constexpr const char* kAxisNames[] = {"Throttle", "Brake", "Steer", "Horizontal", "Vertical"};

float Flat(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

float Degrees(float radians) { return radians * 57.2957795f; }

InputSystem* Input() { return InputSystem::Current(); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Summary

nlohmann::json AutoplaySummary::ToJson() const {
    const auto& names = EnumNames<game::Animal>::Get().values;
    nlohmann::json byKind = nlohmann::json::object();
    for (int i = 0; i < kKinds; ++i) {
        if (collectedByKind[static_cast<std::size_t>(i)] > 0)
            byKind[names[static_cast<std::size_t>(i)]] =
                collectedByKind[static_cast<std::size_t>(i)];
    }
    return {{"seconds", std::round(seconds * 1000) / 1000},
            {"kills", kills},
            {"collected", collected},
            {"collectedByKind", byKind},
            {"moneyEarned", moneyEarned},
            {"balance", balance},
            {"score", score},
            {"shots", shots},
            {"struck", struck},
            {"restarts", restarts}};
}

std::string AutoplaySummary::ToText() const {
    const auto& names = EnumNames<game::Animal>::Get().values;
    std::string kinds;
    for (int i = 0; i < kKinds; ++i) {
        const int n = collectedByKind[static_cast<std::size_t>(i)];
        if (n == 0) continue;
        kinds += fmt::format("{0}{1} {2}", kinds.empty() ? "" : ", ",
                             names[static_cast<std::size_t>(i)], n);
    }
    std::string text = fmt::format(
        "autoplay: {0:.0f} s played, {1} kill(s), {2} collected{3}, money earned {4}, score {5}, "
        "{6} shot(s), struck: {7}",
        seconds, kills, collected, kinds.empty() ? "" : " (" + kinds + ")", moneyEarned, score,
        shots, struck ? "yes" : "no");
    if (restarts > 0) text += fmt::format(", {0} restart(s)", restarts);
    return text;
}

// ---------------------------------------------------------------------------------------------
// Frame hooks

Autoplay::Autoplay(float frameSeconds) : dt_(frameSeconds) {}

Autoplay::~Autoplay() = default;

void Autoplay::BeforeFrame() {
    if (firing_ && Input() != nullptr) Input()->QueueButton("Fire1", false);
    firing_ = false;
    if (!level_.controller && !Bind()) {
        if (!bound_ && Time::FrameCount() == kPatienceFrames)
            Log::Warning("autoplay: this scene has no hunt level to play; the player waits");
        return;
    }
    bound_ = true;
    GameController2& controller = *level_.controller;
    if (controller.gameOverGui && controller.gameOverGui->activeInHierarchy()) {
        AnswerGameOver(controller);
        return;
    }
    if (controller.playerInCar) {
        if (mode_ != Mode::Driving && mode_ != Mode::Stopping) {
            mode_ = Mode::Driving;
            nextChoice_ = 0;
        }
        Drive(controller);
    } else {
        if (mode_ == Mode::Driving || mode_ == Mode::Stopping) mode_ = Mode::GettingOut;
        OnFoot(controller);
    }
}

void Autoplay::AfterFrame() {
    if (level_.controller) {
        Track();
    } else if (level_.car || !level_.herd.empty()) {
        EndLevel();  // the level was unloaded (a restart)
    }
}

AutoplaySummary Autoplay::summary() const {
    AutoplaySummary s = totals_;
    s.kills += level_.kills;
    s.score += level_.score;
    for (std::size_t i = 0; i < s.collectedByKind.size(); ++i)
        s.collectedByKind[i] += level_.collectedByKind[i];
    s.collected = 0;
    for (int n : s.collectedByKind) s.collected += n;
    s.seconds = Engine::Current().clock().realTime;  // game time stands still on a game-over screen
    s.balance = balance_;
    s.moneyEarned = balance_ - startBalance_;
    s.shots = shots_;
    s.struck = struck_;
    s.restarts = restarts_;
    return s;
}

// ---------------------------------------------------------------------------------------------
// The level

bool Autoplay::Bind() {
    GameController2* controller = GameController2::Instance();
    // The controller finds its car on its first frame; play starts after it.
    if (controller == nullptr || !controller->playerCarController || !controller->playerFirstPerson)
        return false;
    Level level;
    level.controller = controller;
    level.car = controller->playerCarController;
    GameObject& player = *controller->playerFirstPerson;
    level.motor = player.GetComponent<kits::FirstPersonMotor>();
    level.hands = player.GetComponent<kits::GunHandler>();
    if (!level.motor || !level.hands) return false;
    level.camera =
        level.motor->head ? level.motor->head : Ref<Transform>(&player.transform().GetChild(0));
    if (game::SpawnPoints* spawns = controller->animalSpawnPoints.Get()) {
        for (const Ref<Transform>& t : spawns->animalList) {
            if (!t) continue;
            Quarry q;
            q.enemy = t->gameObject().GetComponent<Enemy2>();
            if (!q.enemy) continue;
            if (auto* head = t->gameObject().GetComponentInChildren<game::Hit_Head>(true))
                q.head = &head->transform();
            q.lastPosition = t->position();
            level.herd.push_back(q);
        }
    }
    level_ = std::move(level);
    mode_ = Mode::Driving;
    target_ = -1;
    nextChoice_ = 0;
    recoverUntil_ = 0;
    recoveries_ = 0;
    carAbandoned_ = false;
    stuckSince_ = Time::Now();
    stuckPosition_ = level_.car->transform().position();
    gameOverFrame_ = -1;
    restartClicked_ = false;
    axes_.fill(0);
    Track();
    if (!haveStartBalance_) {
        startBalance_ = balance_;
        haveStartBalance_ = true;
    }
    Log::Info("autoplay: playing {0} with a herd of {1}", controller->gameObject().scene()->name(),
              level_.herd.size());
    return true;
}

void Autoplay::EndLevel() {
    totals_.kills += level_.kills;
    totals_.score += level_.score;
    for (std::size_t i = 0; i < totals_.collectedByKind.size(); ++i)
        totals_.collectedByKind[i] += level_.collectedByKind[i];
    level_ = Level{};
    // The input model keeps an axis until it changes: nothing may drive the next level.
    for (int i = 0; i < static_cast<int>(axes_.size()); ++i) SetAxis(i, 0);
}

void Autoplay::Track() {
    GameController2& controller = *level_.controller;
    level_.kills = controller.kills;
    struck_ = struck_ || controller.playerDamaged;
    if (game::Stats* stats = controller.stats.Get()) {
        level_.score = stats->score;
        level_.collectedByKind.fill(0);
        for (const game::AnimalClass& row : stats->animalEntity) {
            const auto kind = static_cast<std::size_t>(row.animalType);
            if (kind < level_.collectedByKind.size())
                level_.collectedByKind[kind] += row.animalKillCount;
        }
    }
    if (auto* wallet = controller.GetComponent<game::PlayerMoney>()) balance_ = wallet->GetMoney();
    for (Quarry& q : level_.herd) {
        if (!q.enemy) continue;
        const Vec3 p = q.enemy->transform().position();
        q.velocity = dt_ > 0 ? (p - q.lastPosition) / dt_ : Vec3(0.0f);
        q.lastPosition = p;
    }
}

void Autoplay::AnswerGameOver(GameController2& controller) {
    StandStill();
    for (int i = kThrottle; i <= kSteer; ++i) SetAxis(i, 0);
    if (gameOverFrame_ < 0) {
        gameOverFrame_ = Time::FrameCount();
        Log::Info("autoplay: struck down at {0:.1f} s; restarting the level", Time::Now());
        return;
    }
    if (restartClicked_ || Time::FrameCount() - gameOverFrame_ < kGameOverWaitFrames) return;
    // The screen's own restart button: the one that loads this level again.
    for (Button* button : controller.gameOverGui->GetComponentsInChildren<Button>()) {
        for (const ButtonBinding& b : button->onClick) {
            if (b.method == "LoadScene" && button->IsInteractable()) {
                button->Click();
                ++restarts_;
                restartClicked_ = true;  // now the level goes and comes back
                return;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Choosing quarry

int Autoplay::Nearest(Vec3 from, bool dead, float radius) const {
    const double now = Time::Now();
    int best = -1;
    float bestDistance = radius;
    for (int i = 0; i < static_cast<int>(level_.herd.size()); ++i) {
        const Quarry& q = level_.herd[static_cast<std::size_t>(i)];
        const Enemy2* e = q.enemy.Get();
        if (e == nullptr || !e->gameObject().activeInHierarchy())
            continue;  // collected, not back yet
        if (dead ? e->hp > 0 : (e->hp <= 0 || now < q.ignoreUntil)) continue;
        float d = Flat(from, e->transform().position());
        if (!dead) {
            if (glm::length(q.velocity) > 3.0f) d += kFleeingPenalty;
            if (e->body && e->body->radius() < kSmallRadius) d += kSmallPenalty;
        }
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

int Autoplay::Threat(const GameController2& controller, Vec3 from) const {
    if (!controller.CanAttack()) return -1;
    int best = -1;
    float bestDistance = 1e9f;
    for (int i = 0; i < static_cast<int>(level_.herd.size()); ++i) {
        const Enemy2* e = level_.herd[static_cast<std::size_t>(i)].enemy.Get();
        if (e == nullptr || e->hp <= 0 || e->attackAnimName.empty() ||
            !e->gameObject().activeInHierarchy())
            continue;
        const float d = Flat(from, e->transform().position());
        if (d < static_cast<float>(e->maxRange) + kThreatMargin && d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

Vec3 Autoplay::AimPoint(const Quarry& q) const {
    const Enemy2& e = *q.enemy;
    const bool standing = glm::length(q.velocity) < 0.3f;
    // A standing animal takes the head shot; a moving one the larger body, led by a frame.
    if (standing && q.head) return q.head->position();
    const Vec3 body = e.body ? e.body->bounds().center : e.transform().position();
    return body + q.velocity * dt_;
}

int Autoplay::InCrosshair() const {
    const Transform* camera = level_.camera.Get();
    if (camera == nullptr) return -1;
    QueryIgnore ignore;
    ignore.body = level_.motor->GetComponent<Rigidbody>();
    const auto hit = Physics::Raycast(camera->position(), camera->forward(), kShootRange * 2,
                                      kAllLayers, QueryTriggers::Ignore, ignore);
    if (!hit || hit->rigidbody() == nullptr) return -1;
    const GameObject& struck = hit->rigidbody()->gameObject();
    for (int i = 0; i < static_cast<int>(level_.herd.size()); ++i) {
        const Enemy2* e = level_.herd[static_cast<std::size_t>(i)].enemy.Get();
        if (e != nullptr && &e->gameObject() == &struck) return i;
    }
    return -1;
}

bool Autoplay::InSight(const Quarry& q, Vec3 point) const {
    const Transform* camera = level_.camera.Get();
    if (camera == nullptr || !q.enemy) return false;
    QueryIgnore ignore;
    ignore.body = level_.motor->GetComponent<Rigidbody>();
    const Vec3 from = camera->position();
    const auto hit = Physics::Raycast(from, point - from, glm::length(point - from) + 2, kAllLayers,
                                      QueryTriggers::Ignore, ignore);
    return hit && hit->rigidbody() != nullptr &&
           &hit->rigidbody()->gameObject() == &q.enemy->gameObject();
}

// ---------------------------------------------------------------------------------------------
// Driving

void Autoplay::Drive(GameController2& controller) {
    kits::CarController* car = level_.car.Get();
    if (car == nullptr) return;
    const Transform& t = car->transform();
    const Vec3 position = t.position();
    const double now = Time::Now();

    if (carAbandoned_) {
        // Only a refuge now: out again once no predator is about.
        SetAxis(kThrottle, 0);
        SetAxis(kSteer, 0);
        SetAxis(kBrake, 1);
        if (Threat(controller, position) < 0) {
            PressKey(Key::Q);
            mode_ = Mode::GettingOut;
        }
        return;
    }

    if (now >= nextChoice_ || target_ < 0) {
        const int carcass = Nearest(position, true, 1e9f);
        target_ = carcass >= 0 ? carcass : Nearest(position, false, 1e9f);
        nextChoice_ = now + 1.0;
    }
    const Enemy2* quarry =
        target_ >= 0 ? level_.herd[static_cast<std::size_t>(target_)].enemy.Get() : nullptr;
    if (quarry == nullptr || !quarry->gameObject().activeInHierarchy()) {
        SetAxis(kThrottle, 0);
        SetAxis(kSteer, 0);
        SetAxis(kBrake, 1);
        target_ = -1;
        return;
    }
    const Vec3 goal = quarry->transform().position();
    const float distance = Flat(position, goal);
    // Far enough not to startle it (the walker rides at the car's door), near enough to walk.
    const float stop = quarry->hp <= 0
                           ? 10.0f
                           : std::clamp(static_cast<float>(quarry->maxRange) + 25, 45.0f, 60.0f);
    const float speed = car->speedKmh();

    if (mode_ == Mode::Stopping || distance <= stop) {
        mode_ = Mode::Stopping;
        SetAxis(kThrottle, 0);
        SetAxis(kSteer, 0);
        SetAxis(kBrake, std::fabs(speed) > 1.0f ? 1.0f : 0.0f);
        if (std::fabs(speed) < 1.5f) {
            SetAxis(kBrake, 0);
            PressKey(Key::Q);
            mode_ = Mode::GettingOut;
        }
        return;
    }

    const Vec3 local = glm::inverse(t.rotation()) * (goal - position);
    const float angle = Degrees(std::atan2(local.x, local.z));
    float steer = std::clamp(angle / 25.0f, -1.0f, 1.0f);

    // Something solid ahead (a tree, a rock): steer to the side that is clear.
    const Vec3 forward = glm::normalize(Vec3(t.forward().x, 0, t.forward().z));
    const Vec3 right(forward.z, 0, -forward.x);
    QueryIgnore ignore;
    ignore.body = car->GetComponent<Rigidbody>();
    auto blocked = [&](Vec3 dir, float reach) {
        const auto hit = Physics::Raycast(position + Vec3(0, 0.9f, 0), dir, reach, kAllLayers,
                                          QueryTriggers::Ignore, ignore);
        return hit && !hit->collider->gameObject().CompareTag("Terrain");
    };
    const float reach = std::clamp(std::fabs(speed) * 0.45f, 8.0f, 20.0f);
    // Looked for every few frames: the car covers a fraction of the reach in between.
    if (Time::FrameCount() >= nextObstacleCheck_) {
        nextObstacleCheck_ = Time::FrameCount() + kObstacleCheckFrames;
        avoidSteer_ = 0;
        if (blocked(forward, reach)) {
            const bool leftClear = !blocked(glm::normalize(forward - right * 0.6f), reach);
            const bool rightClear = !blocked(glm::normalize(forward + right * 0.6f), reach);
            avoidSteer_ = rightClear && (!leftClear || steer >= 0) ? 1.0f : -1.0f;
        }
    }
    if (avoidSteer_ != 0) steer = avoidSteer_;

    // Stuck against something: back off with the wheels turned, then try again. A car on its
    // side, or one that backs off again and again, is left for good: the hunt goes on on foot.
    if (now >= recoverUntil_ && now - stuckSince_ > 3.0) {
        if (glm::length(position - stuckPosition_) < 2.0f) {
            recoverUntil_ = now + 2.5;
            recoverSide_ = angle >= 0 ? 1.0f : -1.0f;
            ++recoveries_;
        } else if (glm::length(position - stuckPosition_) > 10.0f) {
            recoveries_ = 0;
        }
        stuckPosition_ = position;
        stuckSince_ = now;
    }
    if (recoveries_ >= kMaxRecoveries || t.up().y < 0.3f) {
        Log::Info("autoplay: the car is stuck at ({0:.0f}, {1:.0f}); on foot from here", position.x,
                  position.z);
        carAbandoned_ = true;
        SetAxis(kThrottle, 0);
        SetAxis(kSteer, 0);
        PressKey(Key::Q);
        mode_ = Mode::GettingOut;
        return;
    }
    if (now < recoverUntil_) {
        SetAxis(kThrottle, 0);
        SetAxis(kBrake, 1);
        SetAxis(kSteer, -recoverSide_);
        stuckPosition_ = position;
        stuckSince_ = now;
        return;
    }

    const float wanted = std::fabs(angle) > 45 ? 18.0f : (distance < stop + 40 ? 28.0f : 50.0f);
    SetAxis(kSteer, steer);
    SetAxis(kThrottle, speed < wanted ? 1.0f : 0.0f);
    SetAxis(kBrake, speed > wanted + 12 ? 1.0f : 0.0f);
}

// ---------------------------------------------------------------------------------------------
// On foot

void Autoplay::OnFoot(GameController2& controller) {
    const double now = Time::Now();
    if (mode_ == Mode::GettingOut) {
        for (int i = kThrottle; i <= kSteer; ++i) SetAxis(i, 0);
        mode_ = Mode::Hunting;
        target_ = -1;
        stuckSince_ = now;
    }
    if (mode_ == Mode::GettingIn) return;  // waits for the car
    const Vec3 position = level_.motor->transform().position();

    // A predator coming for the player comes first: it is shot, or, too close with the gun not
    // ready, the player jumps into the car (the game lets E do that from anywhere).
    const int threat = Threat(controller, position);
    if (threat >= 0) {
        const Enemy2& e = *level_.herd[static_cast<std::size_t>(threat)].enemy;
        const kits::Gun* gun = level_.hands->currentGun();
        if (Flat(position, e.transform().position()) <
                static_cast<float>(e.attackRange) + kEscapeMargin &&
            (gun == nullptr || !gun->CanFire())) {
            Log::Info("autoplay: a {0} too close, back into the car",
                      EnumNames<game::Animal>::Get().values[static_cast<std::size_t>(e.animal)]);
            StandStill();
            PressKey(Key::E);
            mode_ = Mode::GettingIn;
            return;
        }
        if (threat != target_ || mode_ != Mode::Hunting) targetSince_ = now;
        mode_ = Mode::Hunting;
        target_ = threat;
        Hunt(controller, threat);
        return;
    }

    const int carcass = Nearest(position, true, kCarcassWalk);
    if (carcass >= 0) {
        mode_ = Mode::Collecting;
        target_ = carcass;
        WalkTo(level_.herd[static_cast<std::size_t>(carcass)].enemy->transform().position(), 0);
        return;
    }

    int quarry = -1;
    if (mode_ == Mode::Hunting && target_ >= 0) {
        // Sticks to the quarry it has while it is still worth it.
        const Quarry& current = level_.herd[static_cast<std::size_t>(target_)];
        const Enemy2* e = current.enemy.Get();
        if (e != nullptr && e->hp > 0 && e->gameObject().activeInHierarchy() &&
            now >= current.ignoreUntil && Flat(position, e->transform().position()) < kHuntRadius)
            quarry = target_;
    }
    if (quarry < 0) quarry = Nearest(position, false, kHuntRadius);
    const Transform* door = carAbandoned_ ? nullptr : controller.exitPoint.Get();
    if (quarry >= 0 && door != nullptr) {
        // Far quarry is quicker reached by car, when the car is nearer than the quarry.
        const float d = Flat(
            position, level_.herd[static_cast<std::size_t>(quarry)].enemy->transform().position());
        const float limit = mode_ == Mode::Returning ? kWalkRange * 0.7f : kWalkRange;
        if (d > limit && Flat(position, door->position()) < d) quarry = -1;
    }
    if (quarry >= 0) {
        if (quarry != target_ || mode_ != Mode::Hunting) targetSince_ = now;
        mode_ = Mode::Hunting;
        target_ = quarry;
        if (now - targetSince_ > kGiveUp) {
            level_.herd[static_cast<std::size_t>(quarry)].ignoreUntil = now + kIgnoreFor;
            target_ = -1;
            StandStill();
            return;
        }
        Hunt(controller, quarry);
        return;
    }

    // The herd is far: back to the car, in through its door; without a car, on toward the herd.
    target_ = -1;
    if (door == nullptr) {
        const int any = Nearest(position, false, 1e9f);
        if (any >= 0)
            WalkTo(level_.herd[static_cast<std::size_t>(any)].enemy->transform().position(), 0);
        return;
    }
    mode_ = Mode::Returning;
    const bool atDoor = (controller.enterCarBtn && controller.enterCarBtn->activeInHierarchy()) ||
                        Flat(position, door->position()) < 1.2f;
    if (atDoor) {
        StandStill();
        PressKey(Key::E);
        mode_ = Mode::GettingIn;
        return;
    }
    WalkTo(door->position(), 0);
}

void Autoplay::Hunt(GameController2& controller, int target) {
    const Quarry& q = level_.herd[static_cast<std::size_t>(target)];
    const Enemy2& e = *q.enemy;
    const Vec3 position = level_.motor->transform().position();
    const Vec3 animal = e.transform().position();
    const float distance = Flat(position, animal);
    const Vec3 aim = AimPoint(q);
    const bool threat = Threat(controller, position) == target;
    // The line of sight is looked at every few frames (and at once for a new quarry).
    if (distance < kShootRange &&
        (target != sightTarget_ || Time::FrameCount() >= nextSightCheck_)) {
        sightTarget_ = target;
        nextSightCheck_ = Time::FrameCount() + kSightCheckFrames;
        inSight_ = InSight(q, aim);
    }
    const bool sight = distance < kShootRange && target == sightTarget_ && inSight_;
    const float keepOff = static_cast<float>(e.maxRange) + kKeepOff;

    if (threat && !sight) {
        // It comes to the player: wait for it, facing it.
        StandStill();
        LookAt(aim, 0.2f);
        return;
    }
    if (!sight || (!threat && distance > kShootRange * 0.75f && distance > keepOff + 10)) {
        // Closer, but not into its alert radius unless nothing else gives a clear shot.
        WalkTo(animal, sight ? keepOff : 2.0f);
        return;
    }
    StandStill();
    LookAt(aim, 0.2f);
    kits::Gun* gun = level_.hands->currentGun();
    if (gun == nullptr || !gun->CanFire() || Input() == nullptr) return;
    // The crosshair is checked against what the gun's bullet will see: the transforms as they
    // are now (the gun brings the physics world up to date the same way when it fires).
    if (PhysicsWorld* world = PhysicsWorld::Current()) world->SyncTransforms();
    if (InCrosshair() == target) {
        Input()->QueueButton("Fire1", true);
        firing_ = true;
        ++shots_;
        targetSince_ = Time::Now();  // a shot taken: still worth it
    }
}

bool Autoplay::LookAt(Vec3 point, float toleranceDegrees) {
    kits::FirstPersonMotor& motor = *level_.motor;
    const Vec3 from = level_.camera ? level_.camera->position() : motor.transform().position();
    const Vec3 d = point - from;
    const float yaw = Degrees(std::atan2(d.x, d.z));
    const float pitch = -Degrees(std::atan2(d.y, glm::length(Vec2(d.x, d.z))));
    const float dy = math::DeltaAngle(motor.yaw(), yaw);
    const float dp = pitch - motor.pitch();
    const float step = kTurnSpeed * dt_;
    motor.SetLookInput({std::clamp(dy, -step, step), std::clamp(dp, -step, step)});
    return std::fabs(dy) <= toleranceDegrees && std::fabs(dp) <= toleranceDegrees;
}

void Autoplay::WalkTo(Vec3 point, float stop) {
    kits::FirstPersonMotor& motor = *level_.motor;
    const Vec3 position = motor.transform().position();
    const double now = Time::Now();
    // Looks where it goes, eyes level.
    const Vec3 eye = level_.camera ? level_.camera->position() : position;
    LookAt(Vec3(point.x, eye.y, point.z), 1.0f);
    const float distance = Flat(position, point);
    const float turn = std::fabs(math::DeltaAngle(
        motor.yaw(), Degrees(std::atan2(point.x - position.x, point.z - position.z))));
    if (distance <= stop) {
        StandStill();
        return;
    }
    // Walked into something: a side-step, to each side in turn.
    if (now >= recoverUntil_ && now - stuckSince_ > 2.0) {
        if (glm::length(position - stuckPosition_) < 1.0f && turn < 35) {
            recoverUntil_ = now + 1.2;
            recoverSide_ = -recoverSide_;
        }
        stuckPosition_ = position;
        stuckSince_ = now;
    }
    if (now < recoverUntil_) {
        SetAxis(kHorizontal, recoverSide_);
        SetAxis(kVertical, 0.3f);
        return;
    }
    SetAxis(kHorizontal, 0);
    SetAxis(kVertical, turn < 35 ? 1.0f : 0.0f);
}

void Autoplay::StandStill() {
    SetAxis(kHorizontal, 0);
    SetAxis(kVertical, 0);
    stuckPosition_ = level_.motor ? level_.motor->transform().position() : Vec3(0.0f);
    stuckSince_ = Time::Now();
}

// ---------------------------------------------------------------------------------------------
// Input

void Autoplay::SetAxis(int axis, float value) {
    auto& last = axes_[static_cast<std::size_t>(axis)];
    if (last == value) return;
    last = value;
    if (InputSystem* input = Input()) input->QueueAxis(kAxisNames[axis], value);
}

void Autoplay::PressKey(Key key) {
    InputSystem* input = Input();
    if (input == nullptr) return;
    // Driving and walking share "Vertical": nothing is held across the switch.
    for (int i = 0; i < static_cast<int>(axes_.size()); ++i) SetAxis(i, 0);
    input->QueueKeyDown(key);
    input->QueueKeyUp(key);  // applied the frame after: the game acts on the release
}

}  // namespace app
