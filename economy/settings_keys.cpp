#include "economy/settings_keys.hpp"

namespace game::keys {

std::string CarOpen(int car) { return "Car" + std::to_string(car) + "Open"; }
std::string CarColor(int car) { return "CarColor" + std::to_string(car); }
std::string ColorState(int car, int color) {
    return "ColorState_" + std::to_string(car) + "_" + std::to_string(color);
}
std::string LastPlayTime(int car, int color) {
    return "LastPlayTime_" + std::to_string(car) + "_" + std::to_string(color);
}

}  // namespace game::keys
