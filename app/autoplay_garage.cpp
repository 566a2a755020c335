// The garage's built-in player. Sections: summary · frame hooks · playing the garage.
#include "app/autoplay_garage.hpp"

#include <fmt/format.h>

#include "economy/color_setting.hpp"
#include "economy/garage_controller.hpp"
#include "economy/player_money.hpp"
#include "economy/settings_keys.hpp"
#include "engine/core/log.hpp"
#include "engine/render/renderer.hpp"
#include "engine/settings/settings_module.hpp"
#include "engine/ui/widgets.hpp"
#include "hunt/car_settings_level.hpp"
#include "hunt/game_controller2.hpp"
#include "shell/ads_manager.hpp"

namespace app {

using namespace engine;
using game::GarageController;

namespace {

constexpr int kPause = 12;  // frames between two clicks: a person's pace

// Null when there is no object tagged MAIN or it carries no garage controller, as can happen while
// another scene is active. Looked up anew for each frame, so no pointer outlives its scene.
GarageController* Garage() {
    GameObject* main = FindWithTag("MAIN");
    return main != nullptr ? main->GetComponent<GarageController>() : nullptr;
}

game::CarLocked* LockOf(const GarageController& garage, int car) {
    // The range is checked before the cast, since a negative index would turn into a huge unsigned
    // one. Null also stands for a car without a lock component.
    if (car < 0 || car >= garage.CarCount()) return nullptr;
    GameObject* o = garage.cars[static_cast<std::size_t>(car)].Get();
    return o != nullptr ? o->GetComponent<game::CarLocked>() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Summary

nlohmann::json GarageAutoplaySummary::ToJson() const {
    return {{"seconds", std::round(seconds * 1000) / 1000},
            {"carsSeen", carsSeen},
            {"carsBought", carsBought},
            {"videos", videos},
            {"startBalance", startBalance},
            {"balanceAfterGarage", balanceAfterGarage},
            {"selectedCar", selectedCar},
            {"selectedColor", selectedColor},
            {"reachedHunt", reachedHunt},
            {"huntCar", huntCar},
            {"huntPaint", huntPaint},
            {"hunt", hunt.ToJson()}};
}

std::string GarageAutoplaySummary::ToText() const {
    std::string bought;
    // The separator goes in front of each car but the first, giving "1, 3"; an empty text is later
    // shown as "nothing".
    for (int car : carsBought) bought += fmt::format("{0}{1}", bought.empty() ? "" : ", ", car);
    std::string text = fmt::format(
        "autoplay (garage): {0} car(s) seen, {1} video(s) watched, bought {2}, balance {3} -> {4}, "
        "selected car {5} in colour {6}, hunting level {7}",
        carsSeen, videos, bought.empty() ? "nothing" : "car " + bought, startBalance,
        balanceAfterGarage, selectedCar, selectedColor,
        reachedHunt ? fmt::format("reached with {0} in {1}", huntCar, huntPaint) : "not reached");
    if (reachedHunt) text += "; " + hunt.ToText();
    return text;
}

// ---------------------------------------------------------------------------------------------
// Frame hooks

AutoplayGarage::AutoplayGarage(float frameSeconds) : dt_(frameSeconds) {}

AutoplayGarage::~AutoplayGarage() = default;

void AutoplayGarage::BeforeFrame() {
    // Once the hunt's player exists it gets every frame, and the garage steps below are never
    // reached again.
    if (hunt_) {
        hunt_->BeforeFrame();
        return;
    }
    if (step_ == Step::Leaving || step_ == Step::Hunting) {
        // The loading scene runs; the hunt's player takes over once the level has its car.
        game::GameController2* level = game::GameController2::Instance();
        // Waits through the loading scene, and through the level's first moments, until the level
        // exists and has its car.
        if (level == nullptr || !level->playerCar) return;
        GameObject& car = *level->playerCar;
        s_.reachedHunt = true;
        s_.huntCar = car.name();
        if (auto* paint = car.GetComponent<game::CarSettingsLevel>();
            paint != nullptr && !paint->colorableParts.empty()) {
            // The first colourable part stands for the paint of the whole car. Without a part,
            // renderer or material the name stays empty and the hunt starts all the same.
            Transform* part = paint->colorableParts.front().Get();
            Renderer* renderer =
                part != nullptr ? part->gameObject().GetComponent<Renderer>() : nullptr;
            if (renderer != nullptr && renderer->material())
                s_.huntPaint = renderer->material()->name();
        }
        step_ = Step::Hunting;
        hunt_ = std::make_unique<Autoplay>(dt_);
        // The new player gets this very frame too, so its BeforeFrame and AfterFrame calls stay
        // paired from the start.
        hunt_->BeforeFrame();
        return;
    }
    GarageController* garage = Garage();
    if (garage == nullptr || !garage->money) return;  // the garage has not had its first frame
    PlayGarage(*garage);
}

void AutoplayGarage::AfterFrame() {
    if (hunt_) hunt_->AfterFrame();
}

GarageAutoplaySummary AutoplayGarage::summary() const {
    // The copy takes the clock and the hunt's current numbers, so s_ itself holds only what the
    // garage steps recorded.
    GarageAutoplaySummary s = s_;
    s.seconds = Engine::Current().clock().realTime;
    if (hunt_) s.hunt = hunt_->summary();
    return s;
}

// ---------------------------------------------------------------------------------------------
// Playing the garage

bool AutoplayGarage::Click(const std::string& path) {
    GameObject* o = FindObject(path);
    Button* button = o != nullptr ? o->GetComponent<Button>() : nullptr;
    if (button == nullptr || !button->IsInteractable()) return false;
    button->Click();
    // Only a successful click starts the pause. After a failed one the caller's step can try again
    // on the very next frame.
    wait_ = kPause;
    return true;
}

bool AutoplayGarage::Shown(const std::string& path) const {
    const GameObject* o = FindObject(path);
    return o != nullptr && o->activeInHierarchy();
}

int AutoplayGarage::ChooseCar(const GarageController& garage) const {
    // The dearest locked car the balance covers; else the cheapest locked one, to save for.
    const int balance = garage.money->GetMoney();
    // Both are indices, -1 until a car qualifies. They are set only to cars whose lock was found,
    // which is why the price lookups below use LockOf() without a null check.
    int best = -1, cheapest = -1;
    for (int i = 0; i < garage.CarCount(); ++i) {
        const game::CarLocked* lock = LockOf(garage, i);
        // Either sign of being open rules a car out: the flag on the lock or the stored setting.
        if (lock == nullptr || !lock->carLocked || Settings::GetInt(game::keys::CarOpen(i), 0) == 1)
            continue;
        if (lock->carPrice <= balance &&
            (best < 0 || lock->carPrice > LockOf(garage, best)->carPrice))
            best = i;
        // The comparison is strict, so of two equally cheap cars the one with the lower index is
        // kept.
        if (cheapest < 0 || lock->carPrice < LockOf(garage, cheapest)->carPrice) cheapest = i;
    }
    // With car 1 at 500, car 2 at 900 and a balance of 600 the answer is 1. With a balance of 100
    // nothing is affordable and car 1 is the cheapest, giving -(1 + 2) = -3. With no locked car,
    // cheapest is -1 and the result is -1. The offset of 2 keeps "save for car 0", which is -2,
    // apart from that.
    return best >= 0 ? best : -(cheapest + 2);  // -1: nothing to buy; -(i + 2): save for car i
}

void AutoplayGarage::PlayGarage(GarageController& garage) {
    if (!haveStart_) {
        // Runs once, on the first frame with a ready garage, and turns Wait into Browse. The size
        // of seen_ is fixed here from the number of cars.
        haveStart_ = true;
        s_.startBalance = garage.money->GetMoney();
        seen_.assign(static_cast<std::size_t>(garage.CarCount()), false);
        step_ = Step::Browse;
        wait_ = kPause;
    }
    const int shown = garage.curCarIndex;
    if (shown >= 0 && static_cast<std::size_t>(shown) < seen_.size() &&
        !seen_[static_cast<std::size_t>(shown)]) {
        // Marked before the pause is checked, so a car counts as seen even while the player is
        // waiting, and only once however often it comes round.
        seen_[static_cast<std::size_t>(shown)] = true;
        ++s_.carsSeen;
    }
    // Overwritten on each frame in the garage; the last value written is the balance on leaving.
    s_.balanceAfterGarage = garage.money->GetMoney();
    // After a click sets 12, the next 12 calls only count down and the 13th acts.
    if (wait_ > 0) {
        --wait_;
        return;
    }
    const std::string canvas = "Canvas/";
    switch (step_) {
        case Step::Wait: break;
        case Step::Browse:
            // Round the whole line once, back to where it started.
            if (stepsTaken_ < garage.CarCount()) {
                // Only clicks that worked are counted, so an arrow that is not interactable for a
                // while does not shorten the round. Four cars take four clicks.
                if (Click(canvas + "NextBtn")) ++stepsTaken_;
            } else {
                step_ = Step::Earn;
            }
            break;
        case Step::Earn: {
            const int choice = ChooseCar(garage);
            // Saves up for one car only: once one is bought, the rest is what the balance allows.
            const bool saving = choice < -1 && s_.carsBought.empty() && s_.videos < kMaxVideos;
            // Reached when a car is affordable, when nothing is left to buy, when one car has been
            // bought already, or when kMaxVideos is used up. The first leads to Buy if there is a
            // choice, the others to Paint unless the balance still covers a car.
            if (!saving) {
                wanted_ = choice >= 0 ? choice : -1;
                step_ = wanted_ >= 0 ? Step::Buy : Step::Paint;
                break;
            }
            if (Shown(canvas + "DialogNoVideo")) {
                // The networks have nothing to show: buy nothing, drive what is there.
                Click(canvas + "DialogNoVideo/Panel/OkBtn");
                step_ = Step::Paint;
                break;
            }
            // Opening the dialog and pressing its button are separate turns: this one opens it,
            // and a later call, after the pause, finds it shown and goes on below.
            if (!Shown(canvas + "DialogFreeCoins")) {
                Click(canvas + "Top/FreeCoinsBtn");
                break;
            }
            // Taken before the click, so that a reward paid at any time after it shows as a rise.
            balanceAtWatch_ = garage.money->GetMoney();
            Click(canvas + "DialogFreeCoins/Panel/WatchBtn");
            watchUntil_ = Time::Now() + AutoplayGarage::kVideoSeconds;
            step_ = Step::Watching;
            break;
        }
        case Step::Watching: {
            if (game::AdsManager::Instance() != nullptr) {
                // The manager pays when its video ends, or says there is none.
                if (Shown(canvas + "DialogNoVideo")) step_ = Step::Earn;
                if (garage.money->GetMoney() > balanceAtWatch_) step_ = Step::Earn;
                // The limit is 1 + 60 = 61 seconds after the click. A video that neither pays nor
                // reports a refusal then cannot hold up the run; the player goes on with the cars
                // it has.
                if (Time::Now() > watchUntil_ + 60) step_ = Step::Paint;
                if (step_ == Step::Earn) ++s_.videos;
                break;
            }
            // Without a manager the video is only a wait until watchUntil_, after which the reward
            // is called for here.
            if (Time::Now() < watchUntil_) break;
            garage.FreeCoinsReward();  // the manager's call at the end of a video
            ++s_.videos;
            step_ = Step::Earn;
            break;
        }
        case Step::Buy:
            // Browsing may have ended on another car, and the buy button acts on the one shown, so
            // the arrow is pressed once per turn until the wanted car is up.
            if (garage.curCarIndex != wanted_) {
                Click(canvas + "NextBtn");
                break;
            }
            if (Click(canvas + "BuyBtn")) step_ = Step::Confirm;
            break;
        case Step::Confirm:
            if (Shown(canvas + "DialogBuying")) {
                const int before = garage.money->GetMoney();
                Click(canvas + "DialogBuying/Panel/YesBtn");
                // The stored setting decides whether the purchase went through, not the click on
                // the button.
                if (Settings::GetInt(game::keys::CarOpen(wanted_), 0) == 1) {
                    s_.carsBought.push_back(wanted_);
                    Log::Info("autoplay (garage): bought car {0} for {1}", wanted_,
                              before - garage.money->GetMoney());
                }
            } else {
                Click(canvas + "DialogNoMoney/Panel/OkBtn");
            }
            step_ = Step::Earn;  // perhaps a second car
            break;
        case Step::Paint: {
            // An open colour other than the one worn, through its button.
            const GameObject* car = garage.cars[static_cast<std::size_t>(garage.curCarIndex)].Get();
            const auto* colors = car != nullptr ? car->GetComponent<game::ColorSetting>() : nullptr;
            if (colors != nullptr && Shown(canvas + "ColorPanel")) {
                // Runs from the last colour to the first: with three colours k is 2, 1, 0. The
                // test comes before the decrement, so an empty list is skipped and the unsigned
                // index never wraps inside the body.
                for (std::size_t k = colors->carColorEntity.size(); k-- > 0;) {
                    if (colors->carColorEntity[k].colorState != game::ColorState::Opened) continue;
                    // Only the highest opened colour is considered; if the car wears it already,
                    // nothing is clicked.
                    if (static_cast<int>(k) == colors->colorNum) break;
                    Click(canvas + "ColorPanel/Color" + std::to_string(k));
                    break;
                }
            }
            step_ = Step::Select;
            // Set here as well because the step may have passed without a click, which would have
            // started no pause.
            wait_ = kPause;
            break;
        }
        case Step::Select:
            if (Shown(canvas + "SelectBtn")) {
                // Car and colour are noted before the click, because the click starts the way out
                // of the garage.
                s_.selectedCar = garage.curCarIndex;
                s_.selectedColor = Settings::GetInt(game::keys::CarColor(garage.curCarIndex), 0);
                Click(canvas + "SelectBtn");
                step_ = Step::Leaving;
            } else {
                Click(canvas + "NextBtn");  // a locked car: step on to an open one
            }
            break;
        case Step::Leaving:
        case Step::Hunting: break;
    }
}

}  // namespace app
