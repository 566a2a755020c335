// The mission HUD of timed races, on the object named "GUIController": the status line, the
// race clock and countdown, the win label, the time-out menu and the pause menu.
//   GUIController  the HUD's switchboard
//   Paused         the back key and the pause button: pause 0.25 s after the press, resume at once
//   RaceMission    the race's script: budget, countdown, status line, completion at the finish
#pragma once
#include <string>

#include "engine/core/reflect.hpp"

namespace game {

class FinishTrigger;

class GUIController : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<GUIController>& t);

    engine::Ref<engine::Transform> pedals;
    engine::Ref<engine::Transform> menuPause;
    engine::Ref<engine::Transform> menuTimeIsOut;
    engine::Ref<engine::Transform> countdown;
    engine::Ref<engine::Transform> timerT;
    engine::Ref<engine::Transform> missionStatus;
    engine::Ref<engine::Transform> labelYouWinT;
    std::string prefaceStr;
    std::string epilogueStr;

    /// Shows the clock with a budget of `outTime` seconds.
    void SetTimer(float outTime);
    /// Shows the countdown, which starts it.
    void StartCountdown();
    /// Freezes the clock if time is left and shows the win label for 5 s of game time.
    void MissionComplete();
    void ShowWinLabels();
    void HideWinLabels();
    void SetMissionString(const std::string& preface, const std::string& epilogue);
    void SetMissionString(const std::string& message);
    void UpdateMissionStatus(int value);
    /// Stops time and all sound and shows the pause menu.
    void Paused();
    void Unpaused();
    /// The clock ran out: time and sound stop, the time-out menu shows.
    void ShowMissionTimeIsOut();
    void HideMissionTimeIsOut();
    /// The finish's message; the screen stays as it is.
    void RaceOver();

    /// The time-out menu is up.
    [[nodiscard]] bool timedOut() const noexcept { return timedOut_; }

private:
    void SetStatus(const std::string& line);
    void ShowMenuPause(bool shown);

    bool timedOut_ = false;
};

class Paused : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<Paused>& t);

    engine::Ref<GUIController> guiController;
    bool paused = false;

    void Start() override;
    void Update() override;

    /// The pause button (and the back key): pauses 0.25 s later, or resumes at once.
    void SetPause();
    void Pause();

private:
    bool pending_ = false;  // a pause waits for its timed call
};

class RaceMission : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<RaceMission>& t);

    float raceTime = 90;  // the budget, seconds
    std::string preface = "Checkpoints";
    std::string epilogue;  // empty: "of" and the number of checkpoints
    engine::Ref<FinishTrigger> finish;
    bool complete = false;

    void Start() override;
    void Update() override;

    /// The finish was crossed after every checkpoint.
    void RaceOver();

private:
    int shown_ = -1;
};

}  // namespace game
