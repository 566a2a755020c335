// The garage's rules: one car on display at a time, stepping through the cars, buying a locked
// car, free coins for a rewarded video, painting the shown car, and selecting a car to drive.
// The screen is the GarageGUIController and the balance the PlayerMoney of the same object.
#pragma once
#include <memory>

#include "engine/core/reflect.hpp"

namespace engine {
class WebRequest;
}

namespace game {

class ColorSetting;
class GarageGUIController;
class PlayerMoney;

/// Whether a garage car must be bought, and its price.
class CarLocked : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<CarLocked>& t);

    bool carLocked = false;
    int carPrice = 0;
};

class GarageController : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<GarageController>& t);

    int freeCoinsReward = 1000;
    engine::List<engine::Ref<engine::GameObject>> cars;
    int curCarIndex = 0;
    int selCarIndex = 0;
    engine::Ref<GarageGUIController> guiController;
    engine::Ref<PlayerMoney> money;

    void Start() override;
    /// The arrow keys (and A, D) step through the cars as the arrow buttons do.
    void Update() override;

    void OnBtnNext();
    void OnBtnPrev();
    /// Opens the buying dialog when the balance covers the shown car's price, otherwise the
    /// not-enough-money dialog.
    void OnBtnBuy();
    /// The buying dialog's confirmation: the price, the car's purchase key and its verify string
    /// are stored as one write. A locked car only, and only when the balance covers it: a second
    /// tap on the confirmation charges nothing.
    void PlayerBuyCar();
    /// Stores the shown car as the one to drive and leaves for the hunting level. A car still
    /// locked is refused.
    void OnBtnSelect();
    void OnBtnFreeCoins();
    void OnBtnShowRewardedVideo();
    /// A free-coins video was watched to the end.
    void FreeCoinsReward();
    void SetColor(int num);
    /// Asks for a video that unlocks the colour last chosen on the shown car.
    void OnBtnUnlockColor();
    /// A colour video was watched to the end: the car and colour chosen when it was asked for
    /// open, whichever car is on display now.
    void OpenedRewardColor();
    /// The shown car's colour timer ran out.
    void OpenedTimeColor();

    [[nodiscard]] int CarCount() const noexcept { return static_cast<int>(cars.size()); }

private:
    void ShowCar(int index);
    void CheckCarLock();
    [[nodiscard]] CarLocked* ShownLock() const;
    [[nodiscard]] ColorSetting* Colors(int car) const;
    engine::Routine CheckConnection();

    // The colour video asked for: the car and colour it unlocks (-1: none asked).
    int rewardCar_ = -1;
    int rewardColor_ = -1;
    std::shared_ptr<engine::WebRequest> probe_;
};

}  // namespace game
