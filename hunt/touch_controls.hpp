// Touch controls only for touch: the on-screen pedals and other finger-only widgets listed in
// `touchOnly` hide once a key, the mouse or a gamepad is used, and come back at the first touch
// (InputSystem::touchInUse). The buttons a mouse needs stay out of the list. The on-foot zones
// do the same through their own `touchOnly` flag.
#pragma once
#include "engine/core/reflect.hpp"

namespace game {

class TouchControls : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<TouchControls>& t);

    engine::List<engine::Ref<engine::GameObject>> touchOnly;

    /// Whether the listed widgets show now.
    bool shown = true;

    void Start() override;
    void Update() override;

private:
    void Show(bool show);
};

}  // namespace game
