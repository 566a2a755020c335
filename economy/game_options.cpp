/*
 * Loads, edits, saves and applies the player's options. Load starts from the member defaults and
 * replaces only what the settings hold in usable form, Save writes the values back under the same
 * names, and Apply pushes them to the audio and input systems. Bind and BindPad change this object
 * alone, so an edit is heard or felt only after Apply and kept only after Save.
 */
#include "economy/game_options.hpp"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_system.hpp"
#include "engine/input/input.hpp"
#include "engine/settings/settings_module.hpp"

namespace game {

using namespace engine;

namespace {
constexpr float kMouseScale = 0.1f;  // "Mouse X" / "Mouse Y" units per pixel at sensitivity 1

float Stored(std::string_view key, float fallback, float lo, float hi) {
    const float v = Settings::GetFloat(key, fallback);
    return std::isfinite(v) && v >= lo && v <= hi ? v : fallback;
}

std::string KeyOption(const GameOptions::Action& a) {
    return std::string(GameOptions::kKeyPrefix) + a.name;
}
}  // namespace

std::array<Key, GameOptions::kActions.size()> GameOptions::DefaultKeys() noexcept {
    std::array<Key, kActions.size()> out{};
    for (std::size_t i = 0; i < kActions.size(); ++i) out[i] = kActions[i].key;
    return out;
}

std::array<Key, kPadButtonCount> GameOptions::DefaultPad() noexcept {
    std::array<Key, kPadButtonCount> out{};
    for (int b = 0; b < kPadButtonCount; ++b)
        out[static_cast<std::size_t>(b)] = DefaultPadKey(static_cast<PadButton>(b));
    return out;
}

// The button receives the game's own key for the action, from kActions, not the player's key from
// keys, so rebinding the keyboard leaves the pad table alone. An action or button out of range
// changes nothing.
void GameOptions::BindPad(std::size_t action, PadButton button) noexcept {
    const auto b = static_cast<std::size_t>(button);
    if (action >= kActions.size() || b >= pad.size()) return;
    const Key key = kActions[action].key;
    for (std::size_t i = 0; i < pad.size(); ++i) {
        if (i != b && pad[i] == key) pad[i] = pad[b];
    }
    // Written after the loop, because the loop still hands out the button's old key.
    pad[b] = key;
}

PadButton GameOptions::PadFor(std::size_t action) const noexcept {
    if (action >= kActions.size()) return PadButton::Count;
    for (std::size_t i = 0; i < pad.size(); ++i) {
        if (pad[i] == kActions[action].key) return static_cast<PadButton>(i);
    }
    return PadButton::Count;
}

GameOptions GameOptions::Load() {
    GameOptions o;
    o.musicVolume = Stored(kMusicVolume, o.musicVolume, 0, 1);
    o.effectsVolume = Stored(kEffectsVolume, o.effectsVolume, 0, 1);
    o.mouseSensitivity =
        Stored(kMouseSensitivity, o.mouseSensitivity, kMinSensitivity, kMaxSensitivity);
    // Only a stored 1 inverts; any other number counts as off.
    o.invertY = Settings::GetInt(kInvertY, 0) == 1;
    for (std::size_t i = 0; i < kActions.size(); ++i) {
        const std::string name = Settings::GetString(KeyOption(kActions[i]), "");
        if (name.empty()) continue;
        // Bind swaps instead of assigning: if two actions are stored with one key, the later
        // action gets it and the earlier one takes the key the later one had until then.
        if (const auto key = ParseKey(name); key && *key != Key::None) o.Bind(i, *key);
    }
    for (int b = 0; b < kPadButtonCount; ++b) {
        const std::string name = Settings::GetString(
            std::string(kPadPrefix) + std::string(PadButtonName(static_cast<PadButton>(b))), "");
        // A button may be stored as doing nothing, which an action's key may not. The keys are
        // assigned without a swap, so two buttons may share one.
        if (name == "None") {
            o.pad[static_cast<std::size_t>(b)] = Key::None;
        } else if (const auto key = ParseKey(name); key && *key != Key::None) {
            o.pad[static_cast<std::size_t>(b)] = *key;
        }
    }
    return o;
}

void GameOptions::Save() const {
    Settings::SetFloat(kMusicVolume, musicVolume);
    Settings::SetFloat(kEffectsVolume, effectsVolume);
    Settings::SetFloat(kMouseSensitivity, mouseSensitivity);
    Settings::SetInt(kInvertY, invertY ? 1 : 0);
    for (std::size_t i = 0; i < kActions.size(); ++i)
        Settings::SetString(KeyOption(kActions[i]), KeyName(keys[i]));
    for (int b = 0; b < kPadButtonCount; ++b)
        Settings::SetString(
            std::string(kPadPrefix) + std::string(PadButtonName(static_cast<PadButton>(b))),
            KeyName(pad[static_cast<std::size_t>(b)]));
}

// Swapping keeps the keys distinct: from the defaults, binding GetOut to E moves GetIn to Q.
// Key::None is refused, so an action cannot lose its key.
void GameOptions::Bind(std::size_t action, Key key) noexcept {
    if (action >= keys.size() || key == Key::None) return;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i != action && keys[i] == key) keys[i] = keys[action];
    }
    keys[action] = key;
}

void GameOptions::Apply() const {
    if (AudioSystem* audio = AudioSystem::Current()) {
        audio->SetMusicVolume(musicVolume);
        audio->SetEffectsVolume(effectsVolume);
    }
    InputSystem* input = InputSystem::Current();
    if (input == nullptr) return;
    // Clamped here too, since the field can be set without going through Load; the scale ends up
    // between 0.02 and 0.3.
    const float scale =
        kMouseScale * std::clamp(mouseSensitivity, kMinSensitivity, kMaxSensitivity);
    input->DefineAxis({.name = "Mouse X", .source = AxisSource::MouseX, .scale = scale});
    input->DefineAxis(
        {.name = "Mouse Y", .source = AxisSource::MouseY, .scale = invertY ? -scale : scale});
    // Reset first, so that the swaps of an earlier Apply do not add to the ones below.
    input->ResetKeyMap();
    for (std::size_t i = 0; i < kActions.size(); ++i) {
        if (keys[i] != kActions[i].key) input->SwapKeyMeaning(keys[i], kActions[i].key);
    }
    for (int b = 0; b < kPadButtonCount; ++b)
        input->BindPadButton(static_cast<PadButton>(b), pad[static_cast<std::size_t>(b)]);
}

}  // namespace game
