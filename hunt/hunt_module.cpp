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
#include "hunt/player_aids_module.hpp"
#include "hunt/play_sound_script.hpp"
#include "hunt/spawn_points.hpp"
#include "hunt/stats.hpp"
#include "hunt/status2.hpp"
#include "hunt/status3.hpp"

namespace game {

void RegisterHuntTypes(engine::TypeRegistry& registry) {
    registry.Register<GameController2>("GameController2");
    registry.Register<Enemy2>("Enemy2");
    registry.Register<SpawnPoints>("SpawnPoints");
    registry.Register<Hit_Body>("Hit_Body");
    registry.Register<Hit_Head>("Hit_Head");
    registry.Register<Damage>("Damage");
    registry.Register<Status2>("Status2");
    registry.Register<Status3>("Status3");
    registry.Register<LionClaw>("LionClaw");
    registry.Register<PlaySoundScript>("PlaySoundScript");
    registry.Register<Stats>("Stats");
    registry.Register<FPSInputController>("FPSInputController");
    registry.Register<CarEntrance>("CarEntrance");
    registry.Register<InteractiveTagSetter>("InteractiveTagSetter");
    registry.Register<GUIController2>("GUIController2");
    registry.Register<FloatingMessages>("FloatingMessages");
    registry.Register<EnemyIcon>("EnemyIcon");
    registry.Register<MiniMap>("MiniMap");
    registry.Register<CarArrow>("CarArrow");
    registry.Register<MusicPlayer>("MusicPlayer");
    registry.Register<CarSettingsLevel>("CarSettingsLevel");
    registry.Register<DisableByTime>("DisableByTime");
    RegisterPlayerAidTypes(registry);
}

}  // namespace game
