#include "hunt/level_controller.hpp"

#include "engine/core/ref.hpp"

namespace game {

namespace {
engine::Ref<engine::Behaviour> g_current;
}  // namespace

LevelController* LevelController::Current() noexcept {
    return dynamic_cast<LevelController*>(g_current.Get());
}

void LevelController::SetCurrent(engine::Behaviour& owner) { g_current = &owner; }

void LevelController::ClearCurrent(const engine::Behaviour& owner) noexcept {
    // A handle must not outlive its engine: the next engine may reuse the id.
    if (g_current.id() == owner.id()) g_current = nullptr;
}

}  // namespace game
