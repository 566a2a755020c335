/*
 * Every frame either keeps the hint on screen or looks for the next one, taking the first in enum
 * order that has not been shown and is due. Start loads the shown flags into done_, and Show sets
 * both the flag and the stored value as the hint appears, so a hint cut short does not return. Due
 * also serves to withdraw a hint whose moment has passed.
 */
#include "hunt/first_run_hints.hpp"

#include "engine/input/input.hpp"
#include "engine/settings/settings_module.hpp"
#include "hunt/enemy2.hpp"
#include "hunt/game_controller2.hpp"
#include "hunt/spawn_points.hpp"

namespace game {

using namespace engine;

void FirstRunHints::Reflect(TypeBuilder<FirstRunHints>& t) {
    t.Field(ENGINE_NAMED(&FirstRunHints::hintText))
        .Field(ENGINE_NAMED(&FirstRunHints::seconds))
        .Field(ENGINE_NAMED(&FirstRunHints::getOutAfter))
        .Field(ENGINE_NAMED(&FirstRunHints::getOutDistance))
        .Field(ENGINE_NAMED(&FirstRunHints::current), FieldRole::Code)
        .Field(ENGINE_NAMED(&FirstRunHints::shownCount), FieldRole::Code);
}

std::string FirstRunHints::TextOf(Hint hint, bool touch) {
    switch (hint) {
        case kDrive:
            return touch ? "Drive with the pedals: GAS, BRAKE and the arrows"
                         : "Drive with W A S D or the arrow keys - Space is the handbrake";
        case kGetOut:
            return touch ? "Tap GET OUT to hunt on foot" : "Press Q to get out and hunt on foot";
        case kAim:
            return touch ? "Drag on the right to aim, ZOOM for the scope, FIRE to shoot"
                         : "Aim with the mouse - right button zooms (R / F), left button shoots";
        case kCollect: return "Walk into the animal you shot to collect it";
        case kPredators:
            return "Careful: after your fourth kill wolves, bears and lions attack - keep your "
                   "distance";
        case kHintCount: break;
    }
    return {};
}

void FirstRunHints::Start() {
    if (Text* t = hintText.Get()) t->text.clear();
    // Just a stored 1 counts as shown; a missing key reads as 0.
    for (int h = 0; h < kHintCount; ++h)
        done_[static_cast<std::size_t>(h)] = Settings::GetInt(kKeys[h], 0) == 1;
}

bool FirstRunHints::Due(Hint hint) const {
    const GameController2* c = GameController2::Instance();
    // Once the player is struck nothing is due, which also takes down a drive, get-out or aim hint
    // still on screen.
    if (c == nullptr || c->playerDamaged) return false;
    switch (hint) {
        case kDrive: return c->playerInCar;
        case kGetOut: {
            if (!c->playerInCar) return false;
            // The first test keeps the −1 of "not driving" from counting as a start time. A drive
            // begun at 100 s makes the hint due at 125 s with the default delay.
            if (drivingSince_ >= 0 && Time::RealTime() - drivingSince_ >= getOutAfter) return true;
            const SpawnPoints* herd = c->animalSpawnPoints.Get();
            const GameObject* car = c->playerCar.Get();
            if (herd == nullptr || car == nullptr) return false;
            for (const Ref<Transform>& a : herd->animalList) {
                const Transform* t = a.Get();
                // Animals that are hidden, such as collected ones, do not bring the hint forward.
                if (t != nullptr && t->gameObject().activeInHierarchy() &&
                    glm::distance(t->position(), car->transform().position()) < getOutDistance)
                    return true;
            }
            return false;
        }
        case kAim: return !c->playerInCar;
        case kCollect: return c->kills > 0;
        // Comes at the third kill, ahead of the fourth that the text warns about.
        case kPredators: return c->kills >= 3;
        case kHintCount: break;
    }
    return false;
}

void FirstRunHints::Show(Hint hint) {
    Settings::SetInt(kKeys[hint], 1);
    done_[static_cast<std::size_t>(hint)] = true;
    current = kKeys[hint];
    shown_ = hint;
    ++shownCount;
    until_ = Time::RealTime() + seconds;
    const InputSystem* input = InputSystem::Current();
    if (Text* t = hintText.Get()) t->text = TextOf(hint, input != nullptr && input->touchInUse());
}

void FirstRunHints::Update() {
    const GameController2* c = GameController2::Instance();
    if (c != nullptr && c->playerInCar) {
        // Set on the first frame of a drive and reset on foot, so every drive is timed afresh.
        if (drivingSince_ < 0) drivingSince_ = Time::RealTime();
    } else {
        drivingSince_ = -1;
    }
    const double now = Time::RealTime();
    if (!current.empty()) {
        const auto on = static_cast<Hint>(shown_);
        // The collect and predator hints are left out here and stay for their full time.
        const bool stale = (on == kDrive || on == kGetOut || on == kAim) && !Due(on);
        if (now < until_ && !stale) return;
        // After clearing, control falls through to the search, so the next due hint can follow in
        // the same frame.
        current.clear();
        shown_ = -1;
        if (Text* t = hintText.Get()) t->text.clear();
    }
    for (int h = 0; h < kHintCount; ++h) {
        const auto hint = static_cast<Hint>(h);
        if (done_[static_cast<std::size_t>(h)] || !Due(hint)) continue;
        Show(hint);
        return;
    }
}

}  // namespace game
