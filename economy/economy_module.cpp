/*
 * Makes the garage and economy components known to the engine: one call hands each listed class to
 * the type registry the caller passes in, and the function keeps no state of its own. CarLocked is
 * declared in garage_controller.hpp beside the controller that reads it. GameOptions is not in the
 * list because it is a plain struct, not a Behaviour.
 */
#include "economy/economy_module.hpp"

#include "economy/cameras.hpp"
#include "economy/color_setting.hpp"
#include "economy/daily_bonus.hpp"
#include "economy/game_car_list.hpp"
#include "economy/garage_controller.hpp"
#include "economy/garage_gui_controller.hpp"
#include "economy/player_money.hpp"
#include "economy/ui_widgets.hpp"

namespace game {

void RegisterEconomyTypes(engine::TypeRegistry& registry) {
    registry.Register<PlayerMoney>();
    registry.Register<Patches>();
    registry.Register<CarLocked>();
    registry.Register<GarageController>();
    registry.Register<GarageGUIController>();
    registry.Register<ColorSetting>();
    registry.Register<DailyBonus>();
    registry.Register<CarServiceCamera>();
    registry.Register<TouchRotate>();
    registry.Register<MouseOrbitImproved>();
    registry.Register<CamFixTo>();
    registry.Register<DriverCamera>();
    registry.Register<LookAtCamera>();
    registry.Register<ButtonScale>();
    registry.Register<ButtonHide>();
    registry.Register<GUIAspectRatioScale>();
    registry.Register<GUITextResize>();
    registry.Register<RenderOptimizer>();
    registry.Register<GameCarList>();
}

}  // namespace game
