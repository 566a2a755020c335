/*
 * Drives the car round a course, either laps through a ring of cubes or a timed race through gates
 * to a finish. Bind() is tried before each frame until the scene has its controller, car and
 * course; it turns the course points into a ring of angles and radii around their middle. From
 * then on Drive() steers at a point a little further along that ring, and Recover() backs the car
 * off when it is stuck. AfterFrame() reads the results from the game's own objects and sets done_,
 * on which Drive() brakes for good.
 */
#include "app/autoplay_mission.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <fmt/format.h>

#include "economy/player_money.hpp"
#include "engine/core/log.hpp"
#include "engine/core/math.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/ui/widgets.hpp"
#include "hunt/gui_controller2.hpp"
#include "kits/vehicle/car_controller.hpp"
#include "mission/car_watch.hpp"
#include "mission/checkpoint_course.hpp"
#include "mission/game_controller.hpp"
#include "mission/mission_hud.hpp"
#include "mission/race_clock.hpp"

namespace app {

using namespace engine;

namespace {

// These values index both kAxisNames and axes_, so the order here and the order of the names must
// stay the same.
enum AxisIndex { kThrottle, kBrake, kSteer };
constexpr const char* kAxisNames[] = {"Throttle", "Brake", "Steer"};
constexpr float kLookAhead = 9;        // degrees around the course's middle
constexpr float kCruise = 42;          // km/h on the course
constexpr float kCornering = 22;       // km/h when the road turns hard
constexpr double kStuckSeconds = 2.5;  // slower than a walk for this long: back off
// How long Drive() leaves the controls as Recover() set them.
constexpr double kBackOffSeconds = 1.6;
constexpr double kUpsideDownWait = 1.0;  // seconds on the roof before the reset button
constexpr double kOnItsSideWait = 4.0;   // seconds on its side before the reset by hand

float Degrees(float radians) { return radians * 180.0f / 3.14159265f; }

float AngleAround(Vec3 center, Vec3 p) {
    // Seen from above: 0 degrees lies along +x, 90 along +z, and the range is -180 to 180. Height
    // plays no part.
    return Degrees(std::atan2(p.z - center.z, p.x - center.x));
}

// Brings a difference of angles into -180 to 180, the short way round: 350 becomes -10.
float Wrap(float degrees) { return std::remainder(degrees, 360.0f); }

game::GameController* Controller() { return game::GameController::Instance(); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Summary

nlohmann::json MissionAutoplaySummary::ToJson() const {
    nlohmann::json j = {
        {"level", level}, {"seconds", seconds}, {"moneyEarned", moneyEarned}, {"resets", resets}};
    // The two courses report different fields. Any level other than "race" gets the lap fields.
    if (level == "race") {
        j["finished"] = finished;
        j["raceSeconds"] = raceSeconds;
        j["timeLeft"] = timeLeft;
        j["gates"] = gates;
        j["timedOut"] = timedOut;
    } else {
        j["laps"] = laps;
        j["cubes"] = cubes;
        j["cubesPerLap"] = cubesPerLap;
        j["prizeMoney"] = prizeMoney;
        j["courseSeconds"] = courseSeconds;
        j["paused"] = paused;
    }
    return j;
}

std::string MissionAutoplaySummary::ToText() const {
    if (level == "race") {
        return fmt::format(
            "autoplay: race, {0:.0f} s played, {1} gate(s), {2}, {3:.2f} s from GO, {4:.2f} s "
            "left, "
            "{5} reset(s)",
            seconds, gates, finished ? "finished" : (timedOut ? "timed out" : "not finished"),
            raceSeconds, timeLeft, resets);
    }
    return fmt::format(
        "autoplay: laps, {0:.0f} s played, {1} lap(s), {2} cube(s) of {3} a lap, prize money {4}, "
        "money earned {5}, course done at {6:.1f} s, {7}, {8} reset(s)",
        seconds, laps, cubes, cubesPerLap, prizeMoney, moneyEarned, courseSeconds,
        paused ? "paused" : "running", resets);
}

// ---------------------------------------------------------------------------------------------
// The player

bool MissionAutoplay::Plays() { return Controller() != nullptr; }

MissionAutoplay::MissionAutoplay(float frameSeconds) : dt_(frameSeconds) {}

bool MissionAutoplay::Bind() {
    game::GameController* controller = Controller();
    // False means "not yet": BeforeFrame() calls again on the next frame, so a level that is still
    // setting itself up is simply waited for.
    if (controller == nullptr || !controller->playerCar) return false;
    car_ = controller->playerCar->GetComponent<kits::CarController>();
    if (!car_) return false;
    Engine& engine = Engine::Current();

    std::vector<Vec3> points;  // in visiting order
    if (auto* course = engine.FindObjectOfType<game::Checkpoints2>()) {
        course_ = course;
        const Transform& cubes = course->transform();
        for (int i = 0; i < cubes.childCount(); ++i) points.push_back(cubes.GetChild(i).position());
        totals_.level = "laps";
    } else if (auto* finish = engine.FindObjectOfType<game::FinishTrigger>()) {
        finish_ = finish;
        mission_ = engine.FindObjectOfType<game::RaceMission>();
        timer_ = engine.FindObjectOfType<game::Timer>(true);
        List<game::CheckpointTrigger*> gates = engine.FindObjectsOfType<game::CheckpointTrigger>();
        // The search promises no course order, so the gates are sorted by id and the finish is
        // added last. The direction below is taken from the first two points and would be wrong in
        // any other order.
        std::sort(gates.begin(), gates.end(), [](auto* a, auto* b) { return a->id < b->id; });
        for (const auto* gate : gates) points.push_back(gate->transform().position());
        points.push_back(finish->transform().position());
        totals_.level = "race";
        race_ = true;
    }
    // Fewer than three points enclose no ring to drive around; this also covers a scene with
    // neither kind of course.
    if (points.size() < 3) return false;
    center_ = std::accumulate(points.begin(), points.end(), Vec3(0.0f)) /
              static_cast<float>(points.size());
    const Transform& t = car_->transform();
    if (race_) {
        // Positive means driving towards growing angles. The wrap matters where the angle jumps:
        // from 170 to -170 the raw difference is -340, wrapped it is 20, so the direction is 1.
        direction_ = Wrap(AngleAround(center_, points[1]) - AngleAround(center_, points[0])) >= 0
                         ? 1.0f
                         : -1.0f;
    } else {
        // Round the ring the way the car faces.
        const float a = std::atan2(t.position().z - center_.z, t.position().x - center_.x);
        // The tangent of the ring at the car, pointing towards growing angles: at angle 0 it is
        // +z. The sign of its product with the car's forward vector tells which way round the car
        // faces.
        const Vec3 along(-std::sin(a), 0, std::cos(a));
        direction_ = glm::dot(t.forward(), along) >= 0 ? 1.0f : -1.0f;
    }
    std::vector<std::pair<float, float>> polar;
    polar.reserve(points.size());
    for (const Vec3& p : points)
        polar.emplace_back(AngleAround(center_, p),
                           glm::length(Vec2(p.x - center_.x, p.z - center_.z)));
    // Sorted by angle, no longer in visiting order, because Ahead() looks for the two neighbours
    // on either side of an angle. It relies on angles_ and radii_ having matching indices.
    std::sort(polar.begin(), polar.end());
    angles_.clear();
    radii_.clear();
    for (const auto& [a, r] : polar) {
        angles_.push_back(a);
        radii_.push_back(r);
    }
    // The watch for being stuck starts here, so time spent before binding is not held against the
    // car.
    stuckPosition_ = t.position();
    stuckSince_ = Time::Now();
    return true;
}

Vec3 MissionAutoplay::Ahead(Vec3 from, float ahead) const {
    // The direction decides the sign: from 100 degrees with a look-ahead of 9, the target is 109
    // or 91. The result may leave the range of -180 to 180; the wraps below deal with that.
    const float want = AngleAround(center_, from) + direction_ * ahead;
    // The radius between the two course points on either side of that angle.
    const std::size_t n = angles_.size();
    float radius = radii_.front();
    for (std::size_t i = 0; i < n; ++i) {
        const float a0 = angles_[i];
        // The last gap runs from the largest angle back to the smallest, which gets a full turn
        // added: from 170 to -170 the gap ends at 190 and is 20 degrees wide.
        const float a1 = angles_[(i + 1) % n] + (i + 1 == n ? 360.0f : 0.0f);
        // How far the target lies past a0, counted upwards from 0 to 360, so that it can be
        // compared with the width of the gap.
        const float w = Wrap(want - a0) < 0 ? Wrap(want - a0) + 360.0f : Wrap(want - a0);
        if (w <= a1 - a0) {
            // Linear between the two radii: 5 degrees into a gap of 20 takes a quarter of the
            // difference.
            radius = radii_[i] + (radii_[(i + 1) % n] - radii_[i]) * (w / (a1 - a0));
            break;
        }
    }
    const float rad = want * 3.14159265f / 180.0f;
    // The height of the starting point is kept, since the ring is flat.
    return Vec3(center_.x + radius * std::cos(rad), from.y, center_.z + radius * std::sin(rad));
}

void MissionAutoplay::BeforeFrame() {
    if (!bound_) bound_ = Bind();
    if (!bound_ || !car_) return;
    game::GameController* controller = Controller();
    // No input is queued while the game is paused or over.
    if (controller == nullptr || controller->paused() || controller->gameOver()) return;
    if (!controller->playerInCar()) {
        // The player belongs in the car on a course.
        if (InputSystem* input = InputSystem::Current()) {
            // Press and release are queued together as one tap, repeated on each frame until the
            // controller reports the player in the car.
            input->QueueKeyDown(Key::E);
            input->QueueKeyUp(Key::E);
        }
        return;
    }
    Drive();
}

void MissionAutoplay::Drive() {
    kits::CarController& car = *car_;
    const Transform& t = car.transform();
    const Vec3 position = t.position();
    const double now = Time::Now();
    const auto* body = car.GetComponent<Rigidbody>();
    if (done_ ||
        (body != nullptr && body->isKinematic())) {  // the course is over, or GO is to come
        SetAxis(kThrottle, 0);
        SetAxis(kSteer, 0);
        // Braking is for the end of the course only. Before GO the pedals are left free so that
        // the car can set off at once.
        SetAxis(kBrake, done_ ? 1.0f : 0.0f);
        return;
    }

    // On its roof: the HUD's reset button; on its side (no button): the reset all the same.
    if (t.up().y < 0.35f) {
        // Reached when the car's up vector leans more than about 70 degrees from vertical, as the
        // cosine of that is near 0.35. Only the first such frame sets the time; righting the car
        // clears it below.
        if (upsideDownSince_ < 0) upsideDownSince_ = now;
        game::GameController* controller = Controller();
        const auto* hud = controller->guiCtrl.Get();
        GameObject* button = hud != nullptr ? hud->resetCarBtn.Get() : nullptr;
        const bool shown = button != nullptr && button->activeInHierarchy();
        // With the button on screen one second is enough; without it the wait is four, which
        // leaves the car time to roll back onto its wheels.
        if ((shown && now - upsideDownSince_ > kUpsideDownWait) ||
            now - upsideDownSince_ > kOnItsSideWait) {
            if (shown) {
                button->GetComponent<Button>()->Click();
            } else if (auto* reset = controller->GetComponent<game::CarReset>()) {
                reset->ResetCar();
            }
            ++totals_.resets;
            // Starts the wait afresh, so a car that is still tipped over is not reset again on the
            // next frame.
            upsideDownSince_ = -1;
            Log::Info("autoplay: the car was on its {0} at ({1:.0f}, {2:.0f}); reset",
                      shown ? "roof" : "side", position.x, position.z);
        }
        SetAxis(kThrottle, 0);
        return;
    }
    upsideDownSince_ = -1;

    const float speed = car.speedKmh();
    // Returns without touching the axes, so brake and steering keep what Recover() gave them until
    // the time is up.
    if (now < backOffUntil_) return;
    // Progress is measured as distance from the last noted place, not as speed, so spinning wheels
    // or rocking on the spot do not count. The car must get more than 3 units away within each 2.5
    // seconds.
    if (glm::length(position - stuckPosition_) > 3.0f) {
        stuckPosition_ = position;
        stuckSince_ = now;
    } else if (now - stuckSince_ > kStuckSeconds) {
        Recover();
        return;
    }

    const Vec3 goal = Ahead(position, kLookAhead);
    // Turns the goal into the car's own axes: z is straight ahead and x to the side, so the angle
    // below is 0 when the car points at the goal.
    const Vec3 local = glm::inverse(t.rotation()) * (goal - position);
    const float angle = Degrees(std::atan2(local.x, local.z));
    const float wanted = std::fabs(angle) > 30 ? kCornering : kCruise;
    // Steering grows with the angle up to full lock at 20 degrees; 10 degrees gives 0.5.
    SetAxis(kSteer, std::clamp(angle / 20.0f, -1.0f, 1.0f));
    SetAxis(kThrottle, speed < wanted ? 1.0f : 0.0f);
    // Between the wanted speed and 10 km/h above it the car coasts. At cruise that is 42 to 52, so
    // throttle and brake do not alternate around a single value.
    SetAxis(kBrake, speed > wanted + 10 ? 1.0f : 0.0f);
}

void MissionAutoplay::Recover() {
    // Back off with the wheels turned the other way, then try again.
    const double now = Time::Now();
    backOffUntil_ = now + kBackOffSeconds;
    // Lies in the future on purpose: the 2.5 seconds start only after the backing off, so the next
    // recovery comes 4.1 seconds from now at the earliest.
    stuckSince_ = now + kBackOffSeconds;
    stuckPosition_ = car_->transform().position();
    SetAxis(kThrottle, 0);
    SetAxis(kBrake, 1);
    // Uses the last steering value sent; a wheel held straight counts as positive and is turned to
    // -1.
    SetAxis(kSteer, axes_[kSteer] >= 0 ? -1.0f : 1.0f);
}

void MissionAutoplay::AfterFrame() {
    if (!bound_) return;
    game::GameController* controller = Controller();
    if (controller == nullptr) return;
    totals_.seconds = Time::Now();
    if (const auto* money = controller->money.Get()) {
        if (!haveStartBalance_) {
            // The balance on the first frame with a money object is the zero point, so earnings
            // exclude what the player brought along.
            startBalance_ = money->money;
            haveStartBalance_ = true;
        }
        totals_.moneyEarned = money->money - startBalance_;
    }
    totals_.paused = controller->paused();
    if (!race_) {
        const game::Checkpoints2* course = course_.Get();
        // A count of zero would be a division by zero in the laps below.
        if (course == nullptr || course->checkpointsCount == 0) return;
        totals_.cubes = course->currentCheckpointNum;
        totals_.cubesPerLap = course->checkpointsCount;
        totals_.laps = totals_.cubes / totals_.cubesPerLap;
        long long paid = 0;
        // Adds up the prizes of the cubes passed so far, and stops early if the prize list is
        // shorter than that.
        for (int i = 0; i < totals_.cubes && i < course->prizeMoney.Count(); ++i)
            paid += course->prizeMoney[static_cast<std::size_t>(i)];
        totals_.prizeMoney = paid;
        // The course counts as done after two laps: with 12 cubes a lap, at the 24th. The time is
        // taken on that first frame only.
        if (!done_ && totals_.cubes >= 2 * totals_.cubesPerLap) {
            done_ = true;
            totals_.courseSeconds = totals_.seconds;
        }
        return;
    }
    const game::FinishTrigger* finish = finish_.Get();
    const game::RaceMission* mission = mission_.Get();
    const game::Timer* timer = timer_.Get();
    if (finish == nullptr || mission == nullptr || timer == nullptr) return;
    int counted = 0;
    for (bool flag : finish->checkpoint) counted += flag ? 1 : 0;
    totals_.gates = counted;
    totals_.timedOut = timer->msgSend;
    // Guarded by done_, so the times are those of the first frame on which the mission was
    // complete, even if the timer runs on.
    if (!done_ && mission->complete) {
        done_ = true;
        totals_.finished = true;
        totals_.courseSeconds = totals_.seconds;
        totals_.timeLeft = timer->timeLeft;
        // The timer counts down, so the time used is the difference: 120 allowed with 35.5 left
        // gives 84.5.
        totals_.raceSeconds = timer->timeToWin - timer->timeLeft;
    }
    // Running out of time also ends the driving, but leaves finished as it was.
    if (totals_.timedOut) done_ = true;
}

MissionAutoplaySummary MissionAutoplay::summary() const { return totals_; }

void MissionAutoplay::SetAxis(int axis, float value) {
    float& last = axes_[static_cast<std::size_t>(axis)];
    // An axis is queued only when its value changes, so callers can set the same value on each
    // frame. This relies on the input system holding an axis until the next change.
    if (last == value) return;
    last = value;
    if (InputSystem* input = InputSystem::Current()) input->QueueAxis(kAxisNames[axis], value);
}

}  // namespace app
