#include "shell/pause_options.hpp"

#include "engine/core/engine.hpp"
#include "engine/input/input.hpp"
#include "shell/options_panel.hpp"

namespace game {

using namespace engine;

int PauseOptions::openCount_ = 0;
std::int64_t PauseOptions::closedFrame_ = -1;

void PauseOptions::Reflect(TypeBuilder<PauseOptions>& t) {
    t.Field("options", &PauseOptions::options)
        .Field("pausePanel", &PauseOptions::pausePanel)
        .Field("open", &PauseOptions::open_, FieldRole::Code)
        .Method("Open", &PauseOptions::Open);
}

bool PauseOptions::BackKeyTaken() noexcept {
    const Engine* e = Engine::TryCurrent();
    return openCount_ > 0 || (e != nullptr && e->clock().frameCount == closedFrame_);
}

void PauseOptions::Open() {
    OptionsPanel* o = options.Get();
    if (o == nullptr || open_) return;
    o->Show();
    open_ = true;
    ++openCount_;
    wasRebinding_ = false;
    if (GameObject* p = pausePanel.Get()) p->SetActive(false);
}

void PauseOptions::Close() {
    if (!open_) return;
    open_ = false;
    --openCount_;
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
    open_ = false;
    --openCount_;
    if (OptionsPanel* o = options.Get()) o->Hide();
}

}  // namespace game
