// The trigger beside a car's door: while the player on foot stands in it the enter-car button
// shows, and its transform is where the player gets out.
#pragma once
#include <string>

#include "engine/core/reflect.hpp"
#include "engine/physics/collider.hpp"

namespace game {

class CarEntrance : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<CarEntrance>& t);

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

private:
    void ShowEnterButton(const engine::Collider& other, bool shown);

    std::string playerTag = "PlayerFPS";
};

}  // namespace game
