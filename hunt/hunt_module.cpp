/*
 * Enters the hunting levels' component types into the registry the caller passes in, so that one
 * call covers them all. The includes supply the full class definitions that the Register templates
 * are given. The two hit zones name kits::HitHandler as their base when they reflect, but that
 * base is not registered here, nor is LevelController, which is a plain interface and no
 * component.
 */
#include "hunt/hunt_module.hpp"

#include "hunt/car_arrow.hpp"
#include "hunt/car_entrance.hpp"
#include "hunt/car_settings_level.hpp"
#include "hunt/damage.hpp"
#include "hunt/disable_by_time.hpp"
#include "hunt/enemy2.hpp"
#include "hunt/enemy_icon.hpp"
#include "hunt/floating_messages.hpp"
#include "hunt/fps_input_controller.hpp"
#include "hunt/game_controller2.hpp"
#include "hunt/gui_controller2.hpp"
#include "hunt/hit_zones.hpp"
#include "hunt/interactive_tag_setter.hpp"
#include "hunt/lion_claw.hpp"
#include "hunt/mini_map.hpp"
#include "hunt/music_player.hpp"
#include "hunt/play_sound_script.hpp"
#include "hunt/player_aids_module.hpp"
#include "hunt/spawn_points.hpp"
#include "hunt/stats.hpp"
#include "hunt/status2.hpp"
#include "hunt/status3.hpp"

namespace game {

void RegisterHuntTypes(engine::TypeRegistry& registry) {
    registry.Register<GameController2>();
    registry.Register<Enemy2>();
    registry.Register<SpawnPoints>();
    registry.Register<Hit_Body>();
    registry.Register<Hit_Head>();
    registry.Register<Damage>();
    registry.Register<Status2>();
    registry.Register<Status3>();
    registry.Register<LionClaw>();
    registry.Register<PlaySoundScript>();
    registry.Register<Stats>();
    registry.Register<FPSInputController>();
    registry.Register<CarEntrance>();
    registry.Register<InteractiveTagSetter>();
    registry.Register<GUIController2>();
    registry.Register<FloatingMessages>();
    registry.Register<EnemyIcon>();
    registry.Register<MiniMap>();
    registry.Register<CarArrow>();
    registry.Register<MusicPlayer>();
    registry.Register<CarSettingsLevel>();
    registry.Register<DisableByTime>();
    // The player aids keep their own list in their own module; passing on the same registry puts
    // both sets in one place.
    RegisterPlayerAidTypes(registry);
}

}  // namespace game
