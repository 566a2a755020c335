// The player's options, kept in the stored settings under keys of the game's own (listed in
// the README), and applied to the engine at once:
//   "optMusicVolume"       float 0..1, default 0.7   music sources
//   "optEffectsVolume"     float 0..1, default 1     every other sound
//   "optMouseSensitivity"  float 0.2..3, default 1   scale of "Mouse X" / "Mouse Y"
//   "optInvertY"           int 0 or 1, default 0     mouse up looks down
//   "optKey" + action      string, a key name        the key that does the action, e.g.
//                                                    "optKeyGetOut" = "G" (default: the game's
//                                                    own key, Q)
//   "optPad" + button      string, a key name        the key a gamepad button acts as, e.g.
//                                                    "optPadY" = "Q" (defaults: DefaultPadKey)
// Bad stored values (out of range, unknown key names) are ignored in favour of the defaults.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "engine/input/input.hpp"

namespace game {

struct GameOptions {
    /// The actions a key can be bound to, with the key the game itself listens to.
    struct Action {
        const char* name;   // "GetOut": the stored key is "optKey" + name
        const char* label;  // as the options panel shows it
        engine::Key key;
    };
    static constexpr std::array<Action, 9> kActions{{
        {"Forward", "Walk / drive forward", engine::Key::W},
        {"Back", "Walk / drive back", engine::Key::S},
        {"Left", "Left", engine::Key::A},
        {"Right", "Right", engine::Key::D},
        {"Jump", "Jump / handbrake", engine::Key::Space},
        {"GetOut", "Get out of the car", engine::Key::Q},
        {"GetIn", "Get in the car", engine::Key::E},
        {"ZoomIn", "Zoom in", engine::Key::R},
        {"ZoomOut", "Zoom out", engine::Key::F},
    }};
    static constexpr float kMinSensitivity = 0.2f;
    static constexpr float kMaxSensitivity = 3.0f;

    float musicVolume = 0.7f;
    float effectsVolume = 1.0f;
    float mouseSensitivity = 1.0f;
    bool invertY = false;
    std::array<engine::Key, kActions.size()> keys = DefaultKeys();        // physical key per action
    std::array<engine::Key, engine::kPadButtonCount> pad = DefaultPad();  // key per pad button

    [[nodiscard]] static std::array<engine::Key, kActions.size()> DefaultKeys() noexcept;
    [[nodiscard]] static std::array<engine::Key, engine::kPadButtonCount> DefaultPad() noexcept;
    /// The options as stored (defaults for what is missing or unusable).
    [[nodiscard]] static GameOptions Load();
    /// Writes every option.
    void Save() const;
    /// Sets the engine's music and effects volume, the mouse axes and the key map.
    void Apply() const;
    /// Binds `action` to `key`; an action that had `key` takes the old key of `action`.
    void Bind(std::size_t action, engine::Key key) noexcept;
    /// Makes `button` do `action`; a button that did it takes what `button` did before.
    void BindPad(std::size_t action, engine::PadButton button) noexcept;
    /// The first pad button that does `action`, or PadButton::Count.
    [[nodiscard]] engine::PadButton PadFor(std::size_t action) const noexcept;

    static constexpr std::string_view kMusicVolume = "optMusicVolume";
    static constexpr std::string_view kEffectsVolume = "optEffectsVolume";
    static constexpr std::string_view kMouseSensitivity = "optMouseSensitivity";
    static constexpr std::string_view kInvertY = "optInvertY";
    static constexpr std::string_view kKeyPrefix = "optKey";
    static constexpr std::string_view kPadPrefix = "optPad";
};

}  // namespace game
