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
    // No store has this revision (it counts up from 0): the first frame reads the index.
    std::uint64_t settingsRevision_ = UINT64_MAX;
};

}  // namespace game
