/*
 * Draws the options panel and turns its clicks into stored settings. OnGUI lays out the rows from
 * Frame and calls the setters, and each setter rounds or checks its value, writes it to options_
 * and goes through Commit, which saves and applies. Rebinding takes two steps: a click in OnGUI
 * marks the action in capturing or capturingPad, and Update then waits for the key or button and
 * binds it. Owners open and close the panel with Show and Hide, and read shown and rebinding() to
 * decide what Escape means.
 */
#include "shell/options_panel.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/input/input.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/ui_system.hpp"

namespace game {

using namespace engine;

namespace {
// The title, three steppers, the invert row and BACK make six, and each action adds one. Frame and
// OnGUI both divide by kRows + 1, the extra row being half a row of margin above and below, so a
// row added to OnGUI must be counted here or it runs past the frame.
constexpr int kRows = 6 + static_cast<int>(GameOptions::kActions.size());  // title, 5 rows, back

// Short enough for the panel's column.
std::string_view ShortName(PadButton b) {
    switch (b) {
        case PadButton::LeftShoulder: return "LB";
        case PadButton::RightShoulder: return "RB";
        case PadButton::DPadUp: return "Up";
        case PadButton::DPadDown: return "Down";
        case PadButton::DPadLeft: return "Left";
        case PadButton::DPadRight: return "Right";
        default: return PadButtonName(b);
    }
}

GuiStyle Style(int pixels, TextAnchor alignment = TextAnchor::MiddleLeft) {
    GuiStyle s = GuiStyle::DefaultButton();
    s.fontSize = pixels;
    s.alignment = alignment;
    return s;
}
}  // namespace

void OptionsPanel::Reflect(TypeBuilder<OptionsPanel>& t) {
    t.Field(ENGINE_NAMED(&OptionsPanel::volumeStep))
        .Field(ENGINE_NAMED(&OptionsPanel::sensitivityStep))
        .Field(ENGINE_NAMED(&OptionsPanel::shown), FieldRole::Code)
        .Field(ENGINE_NAMED(&OptionsPanel::capturing), FieldRole::Code)
        .Field(ENGINE_NAMED(&OptionsPanel::capturingPad), FieldRole::Code)
        .Method(ENGINE_NAMED(&OptionsPanel::Show))
        .Method(ENGINE_NAMED(&OptionsPanel::Hide))
        .Method(ENGINE_NAMED(&OptionsPanel::OnBackBtn))
        .Method(ENGINE_NAMED(&OptionsPanel::SetMusicVolume))
        .Method(ENGINE_NAMED(&OptionsPanel::SetEffectsVolume))
        .Method(ENGINE_NAMED(&OptionsPanel::SetMouseSensitivity))
        .Method(ENGINE_NAMED(&OptionsPanel::SetInvertY));
}

void OptionsPanel::Awake() {
    options_ = GameOptions::Load();
    options_.Apply();
}

// Reads the stored options again, because they may have changed since Awake and the next Commit
// saves from this copy.
void OptionsPanel::Show() {
    options_ = GameOptions::Load();
    shown = true;
    capturing = capturingPad = -1;
}

// An unfinished rebinding is dropped and the old binding stays, as bindings change only in BindKey
// and BindPad.
void OptionsPanel::Hide() {
    shown = false;
    capturing = capturingPad = -1;
}

void OptionsPanel::Commit() {
    options_.Save();
    options_.Apply();
}

void OptionsPanel::SetMusicVolume(float volume) {
    // Rounding to hundredths keeps repeated steps of 0.1 from gathering float error. The clamp
    // comes after it: 0.95 + 0.1 gives 1.05, which is stored as 1.
    options_.musicVolume = std::clamp(std::round(volume * 100) / 100, 0.0f, 1.0f);
    Commit();
}

void OptionsPanel::SetEffectsVolume(float volume) {
    options_.effectsVolume = std::clamp(std::round(volume * 100) / 100, 0.0f, 1.0f);
    Commit();
}

void OptionsPanel::SetMouseSensitivity(float sensitivity) {
    options_.mouseSensitivity =
        std::clamp(std::round(sensitivity * 100) / 100, GameOptions::kMinSensitivity,
                   GameOptions::kMaxSensitivity);
    Commit();
}

void OptionsPanel::SetInvertY(bool invert) {
    options_.invertY = invert;
    Commit();
}

void OptionsPanel::BindKey(int action, Key key) {
    // Also turns away −1, the value for no action, before the cast to an unsigned index would make
    // it a huge number.
    if (action < 0 || action >= static_cast<int>(GameOptions::kActions.size())) return;
    options_.Bind(static_cast<std::size_t>(action), key);
    Commit();
}

void OptionsPanel::BindPad(int action, PadButton button) {
    if (action < 0 || action >= static_cast<int>(GameOptions::kActions.size())) return;
    options_.BindPad(static_cast<std::size_t>(action), button);
    Commit();
}

void OptionsPanel::Update() {
    if (!shown || !rebinding()) return;
    const InputSystem* input = InputSystem::Current();
    if (input == nullptr) return;
    // While a pad button is awaited, keys other than Escape are ignored. A pad button pressed in
    // the same frame as Escape wins.
    if (capturingPad >= 0) {
        if (const auto button = input->padButtonDown()) {
            const int action = capturingPad;
            capturingPad = -1;
            BindPad(action, *button);
        } else if (input->GetKeyDown(Key::Escape)) {
            capturingPad = -1;  // a key: keeps the old button
        }
        return;
    }
    // Takes the first key in enum order that went down in this frame; any others pressed with it
    // are ignored.
    for (int k = 0; k < kKeyCount; ++k) {
        const auto meant = static_cast<Key>(k);
        if (!input->GetKeyDown(meant)) continue;
        // Keys arrive remapped: the key pressed is the one that means what was seen.
        const Key pressed = input->KeyFor(meant);
        const int action = capturing;
        capturing = -1;
        // The capture has already ended, so each of these keeps the old key. The test is on
        // pressed, the key actually hit, not on what it is mapped to.
        if (pressed == Key::Escape || pressed == Key::Mouse0 || pressed == Key::None) return;
        BindKey(action, pressed);
        return;
    }
}

// The row height follows the screen's height within 18 to 54 pixels, and the width is 16 rows or
// 92% of the screen, whichever is less. With rows of 54 on a screen 1920 wide, that is 864 rather
// than 1766.
Rect OptionsPanel::Frame(Vec2 screen) noexcept {
    const float rowHeight = std::clamp(screen.y * 0.9f / (kRows + 1), 18.0f, 54.0f);
    const float width = std::min(screen.x * 0.92f, rowHeight * 16);
    const float height = rowHeight * (kRows + 1);
    return Rect{(screen.x - width) * 0.5f, (screen.y - height) * 0.5f, width, height};
}

void OptionsPanel::OnGUI() {
    if (!shown) return;
    const UiSystem* ui = UiSystem::Current();
    if (ui == nullptr) return;
    const Rect frame = Frame(ui->screenSize());
    // Undoes the multiplication in Frame, so the rows match the clamped height.
    const float row = frame.height / (kRows + 1);
    const int font = static_cast<int>(row * 0.5f);
    const float pad = row * 0.5f;
    const float labelWidth = frame.width * 0.5f;
    // For a frame 864 wide with rows of 54, pad is 27 and labelWidth 432, which leaves 405 for the
    // controls and a margin of 27 on the right.
    const float control = frame.width - labelWidth - pad;
    Gui::Fill(frame, Color{0.04f, 0.06f, 0.04f, 0.94f});
    float y = frame.y + row * 0.5f;
    Gui::Label(Rect{frame.x, y, frame.width, row}, "OPTIONS",
               Style(static_cast<int>(row * 0.62f), TextAnchor::MiddleCenter));
    y += row;

    // Draws at the current y without moving it; the caller advances y once the row's controls are
    // drawn too.
    auto label = [&](std::string_view text) {
        Gui::Label(Rect{frame.x + pad, y, labelWidth - pad, row * 0.9f}, text, Style(font));
    };
    // A value between a minus and a plus button.
    auto stepper = [&](std::string_view name, const std::string& value, float current, float step,
                       auto set) {
        label(name);
        const float x = frame.x + labelWidth;
        // With control 405 and row 54 the limits are 101.25 and 75.6, so each button is 75.6 wide
        // and the value gets the 253.8 between them.
        const float button = std::min(control * 0.25f, row * 1.4f);
        if (Gui::Button(Rect{x, y, button, row * 0.86f}, "-",
                        Style(font, TextAnchor::MiddleCenter)))
            set(current - step);
        Gui::Label(Rect{x + button, y, control - 2 * button, row * 0.86f}, value,
                   Style(font, TextAnchor::MiddleCenter));
        if (Gui::Button(Rect{x + control - button, y, button, row * 0.86f}, "+",
                        Style(font, TextAnchor::MiddleCenter)))
            set(current + step);
        y += row;
    };
    // A copy, because the setters change options_ in the middle of drawing. The whole pass shows
    // the same values, and a click is seen in the next one.
    const GameOptions o = options_;
    stepper("Music volume", fmt::format("{0}%", std::lround(o.musicVolume * 100)), o.musicVolume,
            volumeStep, [this](float v) { SetMusicVolume(v); });
    stepper("Effects volume", fmt::format("{0}%", std::lround(o.effectsVolume * 100)),
            o.effectsVolume, volumeStep, [this](float v) { SetEffectsVolume(v); });
    stepper("Mouse sensitivity", fmt::format("{0:.1f}", o.mouseSensitivity), o.mouseSensitivity,
            sensitivityStep, [this](float v) { SetMouseSensitivity(v); });
    label("Invert mouse Y");
    if (Gui::Button(Rect{frame.x + labelWidth, y, control, row * 0.86f}, o.invertY ? "ON" : "OFF",
                    Style(font, TextAnchor::MiddleCenter)))
        SetInvertY(!o.invertY);
    y += row;
    // Each action: its key, and the gamepad button that does it.
    const float half = (control - pad * 0.5f) * 0.5f;
    // Two buttons of width half and a gap of half a pad fill the control column: with control 405
    // and pad 27, 195.75 + 13.5 + 195.75.
    for (std::size_t i = 0; i < GameOptions::kActions.size(); ++i) {
        label(GameOptions::kActions[i].label);
        const int a = static_cast<int>(i);
        const std::string key =
            capturing == a ? std::string("press a key") : std::string(KeyName(o.keys[i]));
        if (Gui::Button(Rect{frame.x + labelWidth, y, half, row * 0.86f}, key,
                        Style(font, TextAnchor::MiddleCenter))) {
            // Starting one capture ends the other, so a click never leaves both a key and a pad
            // button awaited.
            capturing = a;
            capturingPad = -1;
        }
        // PadButton::Count stands for no button. The i < 4 test below depends on the stick-driven
        // actions being the first four of kActions, so reordering that table changes which rows
        // show the stick.
        const PadButton b = o.PadFor(i);
        // Walking and steering have the left stick when no button does them.
        const std::string button = capturingPad == a       ? std::string("press a button")
                                   : b != PadButton::Count ? "pad " + std::string(ShortName(b))
                                   : i < 4                 ? std::string("pad: stick")
                                                           : std::string("pad: -");
        if (Gui::Button(Rect{frame.x + labelWidth + half + pad * 0.5f, y, half, row * 0.86f},
                        button, Style(font, TextAnchor::MiddleCenter))) {
            capturingPad = a;
            capturing = -1;
        }
        y += row;
    }
    if (Gui::Button(Rect{frame.x + frame.width * 0.3f, y, frame.width * 0.4f, row * 0.86f}, "BACK",
                    Style(font, TextAnchor::MiddleCenter)))
        Hide();
}

}  // namespace game
