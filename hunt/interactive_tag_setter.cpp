#include "hunt/interactive_tag_setter.hpp"

namespace game {

using namespace engine;

void InteractiveTagSetter::Reflect(TypeBuilder<InteractiveTagSetter>& t) {
    t.Field("objects", &InteractiveTagSetter::objects)
        .Field("gameObjectTag", &InteractiveTagSetter::gameObjectTag, FieldRole::Code);
}

void InteractiveTagSetter::Awake() {
    for (const Ref<Transform>& t : objects) {
        if (Transform* target = t.Get()) target->gameObject().SetTag(gameObjectTag);
    }
}

}  // namespace game
