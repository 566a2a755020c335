// One floating message: a text that rises from its place under the message layer, fades out
// within a second and removes itself after two.
#pragma once
#include <string>

#include "engine/core/reflect.hpp"
#include "engine/ui/widgets.hpp"

namespace game {

class FloatingMessages : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<FloatingMessages>& t);

    float speed = 100;  // interface units per second

    void Start() override;
    void Update() override;

private:
    engine::Routine Life();

    float alpha = 1;
    float delay = 2;  // seconds of game time until the message removes itself
    engine::Ref<engine::RectLayout> myRectTransform;
    engine::Ref<engine::Text> myText;
};

/// Creates a copy of the message template `prefab` under `parent` (taking its place in the
/// parent's layout rather than keeping a world position) showing `text`.
void SpawnFloatingMessage(const engine::TemplateRef& prefab,
                          const engine::Ref<engine::GameObject>& parent, const std::string& text);

}  // namespace game
