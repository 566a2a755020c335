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

void RegisterMissionTypes(engine::TypeRegistry& registry) {
    registry.Register<GameController>("GameController");
    registry.Register<CheckCube>("CheckCube");
    registry.Register<Checkpoints2>("Checkpoints2");
    registry.Register<CheckpointTrigger>("CheckpointTrigger");
    registry.Register<FinishTrigger>("FinishTrigger");
    registry.Register<CheckPoint>("CheckPoint");
    registry.Register<CheckPoints>("CheckPoints");
    registry.Register<Timer>("Timer");
    registry.Register<Countdown>("Countdown");
    registry.Register<GUIController>("GUIController");
    registry.Register<Paused>("Paused");
    registry.Register<RaceMission>("RaceMission");
    registry.Register<Perevorot>("Perevorot");
    registry.Register<DamageParts>("DamageParts");
    registry.Register<CarReset>("CarReset");
    registry.Register<Speedometr>("Speedometr");
    registry.Register<Tachometr>("Tachometr");
    registry.Register<GPSArrow>("GPSArrow");
    registry.Register<soundPlayer>("soundPlayer");
    registry.Register<PrizeMoney>("PrizeMoney");
    registry.Register<MoneyPack>("MoneyPack");
    registry.Register<CarLights>("CarLights");
    registry.Register<CarButtons>("CarButtons");
    registry.Register<Enemy>("Enemy");
}

}  // namespace game
