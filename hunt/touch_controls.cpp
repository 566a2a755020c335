/*
 * Keeps the listed widgets active or inactive according to whether touch is in use. Start applies
 * the state once to the whole list; Update polls and calls Show only on a change. Without an input
 * system the widgets show.
 */
#include "hunt/touch_controls.hpp"

#include "engine/input/input.hpp"

namespace game {

using namespace engine;

void TouchControls::Reflect(TypeBuilder<TouchControls>& t) {
    t.Field(ENGINE_NAMED(&TouchControls::touchOnly))
        .Field(ENGINE_NAMED(&TouchControls::shown), FieldRole::Code);
}

void TouchControls::Start() {
    const InputSystem* input = InputSystem::Current();
    shown = input == nullptr || input->touchInUse();
    Show(shown);
}

void TouchControls::Update() {
    const InputSystem* input = InputSystem::Current();
    const bool want = input == nullptr || input->touchInUse();
    if (want != shown) Show(want);
}

void TouchControls::Show(bool show) {
    shown = show;
    for (const Ref<GameObject>& widget : touchOnly) {
        if (GameObject* o = widget.Get()) o->SetActive(show);
    }
}

}  // namespace game
