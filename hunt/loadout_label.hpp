// The HUD line that says which car and which gun are in use: "PICKUP  |  RIFLE 5/5".
#pragma once
#include <cstdint>
#include <string>

#include "engine/core/reflect.hpp"
#include "engine/ui/widgets.hpp"

namespace game {

class LoadoutLabel : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<LoadoutLabel>& t);

    engine::Ref<engine::Text> label;
    engine::List<std::string> carNames;  // per garage car index; none: the car object's name

    void Update() override;

private:
    std::string car_;
    std::string gun_;
    int rounds_ = -1;
    bool reloading_ = false;
    int carIndex_ = 0;
    std::uint64_t settingsRevision_ = 0;
    bool indexRead_ = false;
};

}  // namespace game
