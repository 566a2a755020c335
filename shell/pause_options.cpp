/*
 * Swaps a pause screen for the options panel and back, keeping the back key with the options
 * meanwhile. Open shows the panel, Update watches for Escape or for the panel closing itself, and
 * Close restores the pause screen and notes the frame for BackKeyTaken.
 */
#include "shell/pause_options.hpp"

#include "engine/core/engine.hpp"
#include "engine/input/input.hpp"
#include "shell/options_panel.hpp"

namespace game {

using namespace engine;

void PauseOptions::Reflect(TypeBuilder<PauseOptions>& t) {
    t.Field(ENGINE_NAMED(&PauseOptions::options))
        .Field(ENGINE_NAMED(&PauseOptions::pausePanel))
        .Field("open", &PauseOptions::open_, FieldRole::Code)
        .Method(ENGINE_NAMED(&PauseOptions::Open));
}

bool PauseOptions::BackKeyTaken() {
    Engine* e = Engine::TryCurrent();
    if (e == nullptr) return false;
    for (const PauseOptions* p : e->FindObjectsOfType<PauseOptions>()) {
        // The frame test covers a pause screen that updates after Close: it sees the same Escape
        // still down and would otherwise act on it.
        if (p->open_ || p->closedFrame_ == e->clock().frameCount) return true;
    }
    return false;
}

void PauseOptions::Open() {
    OptionsPanel* o = options.Get();
    if (o == nullptr || open_) return;
    o->Show();
    open_ = true;
    wasRebinding_ = false;
    if (GameObject* p = pausePanel.Get()) p->SetActive(false);
}

void PauseOptions::Close() {
    if (!open_) return;
    open_ = false;
    closedFrame_ = Engine::Current().clock().frameCount;
    if (GameObject* p = pausePanel.Get()) p->SetActive(true);
}

void PauseOptions::Update() {
    if (!open_) return;
    OptionsPanel* o = options.Get();
    if (o != nullptr && o->shown) {
        const bool rebinding = o->rebinding() || wasRebinding_;
        wasRebinding_ = o->rebinding();
        if (rebinding || !Input::GetKeyDown(Key::Escape)) return;
        o->Hide();
    }
    Close();  // by the back key, or by the panel's own BACK button
}

void PauseOptions::OnDisable() {
    // A scene change while open must not leave the back key taken.
    if (!open_) return;
    // Does not go through Close, so the pause screen is not switched on while this object is being
    // disabled.
    open_ = false;
    if (OptionsPanel* o = options.Get()) o->Hide();
}

}  // namespace game
