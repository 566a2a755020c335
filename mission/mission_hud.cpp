/*
 * Drives the screen of a timed race and the stopping and restarting of game time. RaceMission sets
 * up the status line, clock and countdown through GUIController, then feeds it the number of
 * checkpoints passed until the finish is reported. Paused turns the back key or button into
 * GUIController calls. The time-out flag in GUIController ties them together: while it is set,
 * neither a pause nor a finish is accepted. Time scale and sound pause are engine-wide settings,
 * so each stop needs its matching resume.
 */
#include "mission/mission_hud.hpp"

#include <fmt/format.h>

#include "engine/audio/audio_source.hpp"
#include "engine/core/engine.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/widgets.hpp"
#include "mission/checkpoint_course.hpp"
#include "mission/race_clock.hpp"
#include "shell/pause_options.hpp"

namespace game {

using namespace engine;

namespace {
// Nearly stopped but not zero: a real hour at this scale advances game time by 3.6 microseconds.
constexpr float kPausedTimeScale = 1e-9f;
constexpr float kWinLabelSeconds = 5;
constexpr float kPauseDelay = 0.25f;

void Show(const Ref<Transform>& element, bool shown) { element->gameObject().SetActive(shown); }
}  // namespace

// ---------------------------------------------------------------------------------------------
// GUIController

void GUIController::Reflect(TypeBuilder<GUIController>& t) {
    t.Field(ENGINE_NAMED(&GUIController::pedals))
        .Field(ENGINE_NAMED(&GUIController::menuPause))
        .Field(ENGINE_NAMED(&GUIController::menuTimeIsOut))
        .Field(ENGINE_NAMED(&GUIController::countdown))
        .Field(ENGINE_NAMED(&GUIController::timerT))
        .Field(ENGINE_NAMED(&GUIController::missionStatus))
        .Field(ENGINE_NAMED(&GUIController::labelYouWinT))
        .Field(ENGINE_NAMED(&GUIController::prefaceStr), FieldRole::Code)
        .Field(ENGINE_NAMED(&GUIController::epilogueStr), FieldRole::Code)
        .Method(ENGINE_NAMED(&GUIController::SetTimer))
        .Method(ENGINE_NAMED(&GUIController::StartCountdown))
        .Method(ENGINE_NAMED(&GUIController::MissionComplete))
        .Method(ENGINE_NAMED(&GUIController::ShowWinLabels))
        .Method(ENGINE_NAMED(&GUIController::HideWinLabels))
        .Method("SetMissionString",
                static_cast<void (GUIController::*)(const std::string&, const std::string&)>(
                    &GUIController::SetMissionString))
        .Method(ENGINE_NAMED(&GUIController::UpdateMissionStatus))
        .Method(ENGINE_NAMED(&GUIController::Paused))
        .Method(ENGINE_NAMED(&GUIController::Unpaused))
        .Method(ENGINE_NAMED(&GUIController::ShowMissionTimeIsOut))
        .Method(ENGINE_NAMED(&GUIController::HideMissionTimeIsOut))
        .Method(ENGINE_NAMED(&GUIController::RaceOver));
}

void GUIController::SetTimer(float outTime) {
    Show(timerT, true);
    timerT->gameObject().GetComponent<Timer>()->InitRaceTime(outTime);
}

void GUIController::StartCountdown() { Show(countdown, true); }

void GUIController::MissionComplete() {
    // A clock that has already reached zero is not saved, but the win label is shown either way.
    Timer* timer = timerT->gameObject().GetComponent<Timer>();
    if (timer != nullptr && timer->GetTime() > 0) timer->SaveTime();
    ShowWinLabels();
    // The method is named by a string, so renaming HideWinLabels means changing this text and its
    // registration too. The hide also removes the clock and the status line, not just the label.
    Invoke("HideWinLabels", kWinLabelSeconds);
}

void GUIController::ShowWinLabels() { Show(labelYouWinT, true); }

void GUIController::HideWinLabels() {
    Show(labelYouWinT, false);
    Show(timerT, false);
    Show(missionStatus, false);
}

// Keeps both parts for later UpdateMissionStatus calls and shows a count of 0 at once:
// "Checkpoints" and "of 8" read "Checkpoints 0 of 8". Two empty parts give a blank line instead of
// a lone 0.
void GUIController::SetMissionString(const std::string& preface, const std::string& epilogue) {
    prefaceStr = preface;
    epilogueStr = epilogue;
    SetStatus(preface.empty() && epilogue.empty() ? std::string()
                                                  : fmt::format("{0} 0 {1}", preface, epilogue));
}

// Replaces the visible line only; the stored preface and epilogue stay, so a later
// UpdateMissionStatus would write over this message.
void GUIController::SetMissionString(const std::string& message) { SetStatus(message); }

void GUIController::UpdateMissionStatus(int value) {
    SetStatus(fmt::format("{0} {1} {2}", prefaceStr, value, epilogueStr));
}

void GUIController::SetStatus(const std::string& line) {
    Ref<Text>(missionStatus->gameObject().GetComponent<Text>())->text = line;
}

void GUIController::Paused() {
    AudioListener::SetPaused(true);
    Time::SetTimeScale(kPausedTimeScale);
    ShowMenuPause(true);
    Show(pedals, false);
}

void GUIController::Unpaused() {
    AudioListener::SetPaused(false);
    Time::SetTimeScale(1);
    ShowMenuPause(false);
    Show(pedals, true);
}

// Switches the menu's direct children and leaves the menu object itself as it is.
void GUIController::ShowMenuPause(bool shown) {
    const Transform& menu = *menuPause;
    for (int i = 0; i < menu.childCount(); ++i) menu.GetChild(i).gameObject().SetActive(shown);
}

void GUIController::ShowMissionTimeIsOut() {
    // This flag, unlike an ordinary pause, makes Paused and RaceMission ignore their input until
    // HideMissionTimeIsOut clears it.
    timedOut_ = true;
    AudioListener::SetPaused(true);
    Time::SetTimeScale(kPausedTimeScale);
    Show(pedals, false);
    Show(menuTimeIsOut, true);
}

void GUIController::HideMissionTimeIsOut() {
    timedOut_ = false;
    AudioListener::SetPaused(false);
    Time::SetTimeScale(1);
    Show(pedals, true);
    Show(menuTimeIsOut, false);
}

void GUIController::RaceOver() {}

// ---------------------------------------------------------------------------------------------
// Paused

void Paused::Reflect(TypeBuilder<Paused>& t) {
    t.Field(ENGINE_NAMED(&Paused::guiController))
        .Field(ENGINE_NAMED(&Paused::paused), FieldRole::Code)
        .Method(ENGINE_NAMED(&Paused::SetPause))
        .Method(ENGINE_NAMED(&Paused::Pause));
}

// Starts from a running state: time scale 1, sound on, pause menu hidden and pedals shown,
// whatever was set before.
void Paused::Start() { guiController->Unpaused(); }

void Paused::Update() {
    // The back key counts only when PauseOptions has not claimed it.
    if (Input::GetKeyDown(Key::Escape) && !PauseOptions::BackKeyTaken()) SetPause();
}

void Paused::SetPause() {
    // The time-out menu keeps time stopped; a pause already on its way is not asked twice.
    if (guiController->timedOut() || pending_) return;
    if (!paused) {
        // Set before the delayed call so that further presses within the 0.25 s do nothing; Pause
        // clears it.
        pending_ = true;
        Invoke("Pause", kPauseDelay);
    } else {
        guiController->Unpaused();
        paused = false;
    }
}

void Paused::Pause() {
    pending_ = false;
    // The clock can run out during the delay, so the flag is tested again here; otherwise the
    // pause menu would open on top of the time-out menu.
    if (guiController->timedOut()) return;
    guiController->Paused();
    paused = true;
}

// ---------------------------------------------------------------------------------------------
// RaceMission

void RaceMission::Reflect(TypeBuilder<RaceMission>& t) {
    t.Field(ENGINE_NAMED(&RaceMission::raceTime))
        .Field(ENGINE_NAMED(&RaceMission::preface))
        .Field(ENGINE_NAMED(&RaceMission::epilogue))
        .Field(ENGINE_NAMED(&RaceMission::finish))
        .Field(ENGINE_NAMED(&RaceMission::complete), FieldRole::Code)
        .Method(ENGINE_NAMED(&RaceMission::RaceOver));
}

// The HUD must sit on the same object as this script. An empty epilogue is filled from the course,
// so 8 checkpoints give "of 8", and with no finish set it reads "of 0".
void RaceMission::Start() {
    GUIController* hud = GetComponent<GUIController>();
    const int total = finish ? finish->checkpoint.Count() : 0;
    hud->SetMissionString(preface, epilogue.empty() ? fmt::format("of {0}", total) : epilogue);
    hud->SetTimer(raceTime);
    hud->StartCountdown();
    // SetMissionString has just written a 0, so the first rewrite waits until a checkpoint is
    // counted.
    shown_ = 0;
}

void RaceMission::Update() {
    const FinishTrigger* line = finish.Get();
    if (line == nullptr || complete) return;
    // Counts the flags afresh each frame, so the order in which checkpoints are passed does not
    // matter. The text is rebuilt only when the count changes.
    int counted = 0;
    for (bool flag : line->checkpoint) counted += flag ? 1 : 0;
    if (counted == shown_) return;
    shown_ = counted;
    GetComponent<GUIController>()->UpdateMissionStatus(counted);
}

void RaceMission::RaceOver() {
    if (complete) return;  // the finish reports every crossing; the race ends once
    GUIController* hud = GetComponent<GUIController>();
    // A finish reported while the time-out menu is up does not complete the race, and `complete`
    // stays false.
    if (hud->timedOut()) return;
    // From here Update returns early, so a checkpoint count cannot overwrite the closing message.
    complete = true;
    hud->MissionComplete();
    hud->SetMissionString("Finished !");
}

}  // namespace game
