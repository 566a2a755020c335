// The options panel: music and effects volume, mouse sensitivity and invert Y, and the keys of
// the game's actions. Drawn with the immediate-mode interface while shown; every change is
// stored and applied at once (GameOptions). A key is rebound by clicking its button and then
// pressing the new key (Escape keeps the old one).
//
// On creation the panel applies the stored options, so every scene that carries one starts
// with the player's volumes, mouse and keys.
#pragma once
#include "economy/game_options.hpp"
#include "engine/core/reflect.hpp"
#include "engine/ui/rect.hpp"

namespace game {

class OptionsPanel : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<OptionsPanel>& t);

    float volumeStep = 0.1f;
    float sensitivityStep = 0.1f;

    // -- Set by code --------------------------------------------------------------------------
    bool shown = false;
    int capturing = -1;     // the action waiting for its new key, or −1
    int capturingPad = -1;  // the action waiting for its new gamepad button, or −1

    void Awake() override;
    void Update() override;
    void OnGUI() override;

    void Show();
    void Hide();
    void OnBackBtn() { Hide(); }

    /// The options as the panel holds them.
    [[nodiscard]] const GameOptions& options() const noexcept { return options_; }
    /// Changes an option the way the panel's buttons do, stores and applies it.
    void SetMusicVolume(float volume);
    void SetEffectsVolume(float volume);
    void SetMouseSensitivity(float sensitivity);
    void SetInvertY(bool invert);
    void BindKey(int action, engine::Key key);
    void BindPad(int action, engine::PadButton button);
    /// Waiting for a key or a pad button.
    [[nodiscard]] bool rebinding() const noexcept { return capturing >= 0 || capturingPad >= 0; }

    /// The panel's frame in pixels (top-left origin) on a screen of `screen` pixels.
    [[nodiscard]] static engine::Rect Frame(engine::Vec2 screen) noexcept;

private:
    void Commit();

    GameOptions options_;
};

}  // namespace game
