/*
 * Switches the level between running and paused, from the Escape key or from buttons. Pause and
 * Resume mirror each other: each flips the flag and sets time scale, panel, music and on-foot
 * controls to match. Update polls for the key and for the moment the options panel no longer
 * covers this one.
 */
#include "hunt/pause_panel.hpp"

#include "engine/input/input.hpp"
#include "hunt/game_controller2.hpp"
#include "hunt/music_player.hpp"
#include "shell/options_panel.hpp"

namespace game {

using namespace engine;

void PausePanel::Reflect(TypeBuilder<PausePanel>& t) {
    t.Field(ENGINE_NAMED(&PausePanel::panel))
        .Field(ENGINE_NAMED(&PausePanel::music))
        .Field(ENGINE_NAMED(&PausePanel::options))
        .Field(ENGINE_NAMED(&PausePanel::paused), FieldRole::Code)
        .Method(ENGINE_NAMED(&PausePanel::Pause))
        .Method(ENGINE_NAMED(&PausePanel::Resume))
        .Method(ENGINE_NAMED(&PausePanel::OnResumeBtn))
        .Method(ENGINE_NAMED(&PausePanel::OnOptionsBtn))
        .Method(ENGINE_NAMED(&PausePanel::OnLeaveBtn));
}

void PausePanel::Start() {
    if (GameObject* p = panel.Get()) p->SetActive(false);
}

void PausePanel::Update() {
    OptionsPanel* o = options.Get();
    // The options panel takes the pause panel's place while it shows.
    if (GameObject* p = panel.Get();
        p != nullptr && paused && !p->activeSelf() && (o == nullptr || !o->shown))
        p->SetActive(true);
    if (!Input::GetKeyDown(Key::Escape)) return;
    // Escape closes the innermost panel first and returns, so one press does not also resume the
    // game. The pause panel comes back at the check above in a later frame.
    if (o != nullptr && o->shown) {
        if (!o->rebinding()) o->Hide();  // Escape while rebinding keeps the old key
        return;
    }
    if (paused) {
        Resume();
    } else {
        Pause();
    }
}

void PausePanel::Pause() {
    const GameController2* controller = GameController2::Instance();
    // Without a controller the damage check is skipped and pausing is allowed.
    if (paused || leaving_ || (controller != nullptr && controller->playerDamaged)) return;
    paused = true;
    // At a scale of 1e-9, an hour of real time moves game time on by only 3.6 microseconds.
    Time::SetTimeScale(kPausedTimeScale);
    if (GameObject* p = panel.Get()) p->SetActive(true);
    if (MusicPlayer* m = music.Get()) m->PlayPauseMusic(true);
    SetOnFootInput(false);
}

void PausePanel::Resume() {
    // A call while not paused must not touch the time scale or unmute the music.
    if (!paused) return;
    paused = false;
    if (OptionsPanel* o = options.Get()) o->Hide();
    if (GameObject* p = panel.Get()) p->SetActive(false);
    if (MusicPlayer* m = music.Get()) m->PlayPauseMusic(false);
    SetOnFootInput(true);
    Time::SetTimeScale(1);
}

void PausePanel::OnOptionsBtn() {
    OptionsPanel* o = options.Get();
    if (o == nullptr) return;
    o->Show();
    // The paused flag stays set, which is what lets Update show this panel again later.
    if (GameObject* p = panel.Get()) p->SetActive(false);
}

// Clearing the flag keeps Update from showing the panel again, and leaving_ blocks a new Pause.
// The time scale is not touched here.
void PausePanel::OnLeaveBtn() {
    if (OptionsPanel* o = options.Get()) o->Hide();
    if (GameObject* p = panel.Get()) p->SetActive(false);
    paused = false;  // the scene changes; time runs for the change as it must
    leaving_ = true;
}

void PausePanel::SetOnFootInput(bool enabled) {
    // Clicks on the panel must not fire the gun.
    if (GameController2* controller = GameController2::Instance();
        controller != nullptr && controller->playerFirstPerson) {
        controller->HideFpsControls(!enabled);
    }
}

}  // namespace game
