/*
 * Enters the mission's behaviour types into the type registry that the caller passes in, covering
 * the level controller, checkpoints, race HUD, gauges and car helpers. It keeps no state of its
 * own.
 */
#include "mission/mission_module.hpp"

#include "mission/car_lights.hpp"
#include "mission/car_watch.hpp"
#include "mission/checkpoint_course.hpp"
#include "mission/checkpoint_voice.hpp"
#include "mission/game_controller.hpp"
#include "mission/gauges.hpp"
#include "mission/mission_hud.hpp"
#include "mission/race_clock.hpp"
#include "mission/roaming_enemy.hpp"

namespace game {

// Each type is named explicitly, so a new mission behaviour needs its header included above and
// its own line here.
void RegisterMissionTypes(engine::TypeRegistry& registry) {
    registry.Register<GameController>();
    registry.Register<CheckCube>();
    registry.Register<Checkpoints2>();
    registry.Register<CheckpointTrigger>();
    registry.Register<FinishTrigger>();
    registry.Register<CheckPoint>();
    registry.Register<CheckPoints>();
    registry.Register<Timer>();
    registry.Register<Countdown>();
    registry.Register<GUIController>();
    registry.Register<Paused>();
    registry.Register<RaceMission>();
    registry.Register<Perevorot>();
    registry.Register<DamageParts>();
    registry.Register<CarReset>();
    registry.Register<Speedometr>();
    registry.Register<Tachometr>();
    registry.Register<GPSArrow>();
    registry.Register<soundPlayer>();
    registry.Register<PrizeMoney>();
    registry.Register<MoneyPack>();
    registry.Register<CarLights>();
    registry.Register<CarButtons>();
    // This is Enemy, not the Enemy2 that GameController takes in its animal callbacks; that type
    // is not registered in this list.
    registry.Register<Enemy>();
}

}  // namespace game
