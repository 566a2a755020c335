// The race clock and the start countdown of timed missions. Both write to a screen text widget
// on their own object; the mission HUD owns them.
//   Timer      shows the budget, counts it down once started, reports the time-out once
//   Countdown  4, 3, 2, 1, "GO !!!": starts the clock and releases the held car
#pragma once
#include <string>

#include "engine/core/reflect.hpp"

namespace engine {
class Text;
}

namespace game {

class GUIController;

class Timer : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<Timer>& t);

    float timeToWin = 0;  // seconds
    bool testMode = false;
    engine::Ref<GUIController> guiController;
    float timeLeft = 0;
    bool isSaveTime = false;
    bool startTimer = false;
    float startTime = 0;  // level time at the start, seconds
    bool msgSend = false;

    void Update() override;

    /// Sets the budget (seconds) and shows it; the clock stops and may time out again.
    void InitRaceTime(float time);
    void StartTimer();
    /// The remaining time: budget − (level time now − start), running or not.
    [[nodiscard]] float GetTime() const;
    /// Freezes the clock at the time left, for the rest of the level.
    void SaveTime();

private:
    void Show(const std::string& text);
};

class Countdown : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<Countdown>& t);

    float count = 4;  // seconds
    std::string GoText = "GO !!!";
    float disableTextTime = 2;  // seconds the GO text stays
    engine::Ref<Timer> timer;
    float timeLeft = 0;
    bool stopTimer = false;
    std::string beepSound = "countdown_beep";  // each new number
    std::string goSound = "countdown_go";      // at GO

    void OnEnable() override;
    void Update() override;

    void DisableText();

private:
    void Beep(const std::string& sound);

    std::string shown_;
};

}  // namespace game
