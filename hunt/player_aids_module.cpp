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
    registry.Register<HitFeedback>("HitFeedback");
    registry.Register<TouchControls>("TouchControls");
    registry.Register<PausePanel>("PausePanel");
    registry.Register<OptionsPanel>("OptionsPanel");
    registry.Register<FirstRunHints>("FirstRunHints");
    registry.Register<LoadoutLabel>("LoadoutLabel");
    registry.Register<ExitView>("ExitView");
}

}  // namespace game
