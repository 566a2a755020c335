#include "hunt/level_controller.hpp"

#include "engine/core/ref.hpp"

namespace game {

namespace {
engine::Ref<engine::Behaviour> g_current;
// What g_current resolved to, and its face, cast once: every animal asks every frame.
engine::Behaviour* g_owner = nullptr;
LevelController* g_controller = nullptr;
}  // namespace

LevelController* LevelController::Current() noexcept {
    engine::Behaviour* owner = g_current.Get();
    if (owner != g_owner) {
        g_owner = owner;
        g_controller = dynamic_cast<LevelController*>(owner);
    }
    return g_controller;
}

void LevelController::SetCurrent(engine::Behaviour& owner) {
    g_current = &owner;
    g_owner = nullptr;  // cast again at the next ask
}

void LevelController::ClearCurrent(const engine::Behaviour& owner) noexcept {
    // A handle must not outlive its engine: the next engine may reuse the id.
    if (g_current.id() == owner.id()) g_current = nullptr;
    g_owner = nullptr;
    g_controller = nullptr;
}

}  // namespace game
