// Pause in the hunting level: Escape (a gamepad's Start) opens the pause panel, with resume,
// restart, options and menu; time all but stops (time scale 1e-9, as the mission levels pause)
// and the music player swaps in its pause music. Escape again, or resume, goes back to the
// hunt. No pause once the game is over (the game-over screen has its own buttons).
#pragma once
#include "engine/core/reflect.hpp"

namespace game {

class MusicPlayer;
class OptionsPanel;

class PausePanel : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<PausePanel>& t);

    engine::Ref<engine::GameObject> panel;  // the pause panel's screen object
    engine::Ref<MusicPlayer> music;         // none: the music plays on
    engine::Ref<OptionsPanel> options;      // none: no options button does anything

    // -- Set by code --------------------------------------------------------------------------
    bool paused = false;

    void Start() override;
    void Update() override;

    void Pause();
    void Resume();
    void OnResumeBtn() { Resume(); }
    void OnOptionsBtn();
    /// Before a restart or the menu: the panel goes, the game stays stopped until the scene
    /// changes.
    void OnLeaveBtn();

    static constexpr float kPausedTimeScale = 1e-9f;

private:
    void SetOnFootInput(bool enabled);

    bool leaving_ = false;  // restart or menu chosen: no more pausing until the scene changes
};

}  // namespace game
