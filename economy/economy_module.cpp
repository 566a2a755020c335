#include "economy/economy_module.hpp"

#include "economy/cameras.hpp"
#include "economy/color_setting.hpp"
#include "economy/daily_bonus.hpp"
#include "economy/garage_controller.hpp"
#include "economy/garage_gui_controller.hpp"
#include "economy/game_car_list.hpp"
#include "economy/player_money.hpp"
#include "economy/ui_widgets.hpp"

namespace game {

void RegisterEconomyTypes(engine::TypeRegistry& registry) {
    registry.Register<PlayerMoney>("PlayerMoney");
    registry.Register<Patches>("Patches");
    registry.Register<CarLocked>("CarLocked");
    registry.Register<GarageController>("GarageController");
    registry.Register<GarageGUIController>("GarageGUIController");
    registry.Register<ColorSetting>("ColorSetting");
    registry.Register<DailyBonus>("DailyBonus");
    registry.Register<CarServiceCamera>("CarServiceCamera");
    registry.Register<TouchRotate>("TouchRotate");
    registry.Register<MouseOrbitImproved>("MouseOrbitImproved");
    registry.Register<CamFixTo>("CamFixTo");
    registry.Register<DriverCamera>("DriverCamera");
    registry.Register<LookAtCamera>("LookAtCamera");
    registry.Register<ButtonScale>("ButtonScale");
    registry.Register<ButtonHide>("ButtonHide");
    registry.Register<GUIAspectRatioScale>("GUIAspectRatioScale");
    registry.Register<GUITextResize>("GUITextResize");
    registry.Register<RenderOptimizer>("RenderOptimizer");
    registry.Register<GameCarList>("GameCarList");
}

}  // namespace game
