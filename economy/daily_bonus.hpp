// The daily bonus colour of one garage car: one day after the car became the player's, its
// time-locked colour opens. The unlock moment is stored at the first check; while the car is on
// display the remaining time counts down on two texts.
#pragma once
#include <string>

#include "engine/core/reflect.hpp"
#include "engine/platform/date_time.hpp"
#include "engine/ui/widgets.hpp"

namespace game {

class DailyBonus : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<DailyBonus>& t);

    int carNum = 0;
    int colorNum = 0;
    engine::Ref<engine::Text> timer;
    engine::Ref<engine::Text> timer2;
    engine::DateTime dateNow;
    engine::DateTime dateLate;
    std::string formattedTime;
    bool isWorked = true;

    void Awake() override;
    void Start() override;
    void Update() override;

    /// Switches the timer on and checks it at once (a purchase of the car).
    void PlayerBuyedCar();

private:
    void CheckDate();
    void ShowRemaining(engine::TimeSpan remaining);

    long long shownSeconds_ = -1;  // the remainder last written, whole seconds
};

}  // namespace game
