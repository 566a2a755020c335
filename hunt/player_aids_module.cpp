/*
 * Registers seven behaviour types with the type registry in one call. Another behaviour joins the
 * group with an include here and a Register line in the function.
 */
#include "hunt/player_aids_module.hpp"

#include "hunt/exit_view.hpp"
#include "hunt/first_run_hints.hpp"
#include "hunt/hit_feedback.hpp"
#include "hunt/loadout_label.hpp"
#include "hunt/pause_panel.hpp"
#include "hunt/touch_controls.hpp"
#include "shell/options_panel.hpp"

namespace game {

void RegisterPlayerAidTypes(engine::TypeRegistry& registry) {
    registry.Register<HitFeedback>();
    registry.Register<TouchControls>();
    registry.Register<PausePanel>();
    registry.Register<OptionsPanel>();
    registry.Register<FirstRunHints>();
    registry.Register<LoadoutLabel>();
    registry.Register<ExitView>();
}

}  // namespace game
