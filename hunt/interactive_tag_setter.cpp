/*
 * Walks the listed transforms once in Awake and writes the same tag to the object of each; a
 * reference that resolves to nothing is skipped.
 */
#include "hunt/interactive_tag_setter.hpp"

namespace game {

using namespace engine;

void InteractiveTagSetter::Reflect(TypeBuilder<InteractiveTagSetter>& t) {
    t.Field(ENGINE_NAMED(&InteractiveTagSetter::objects))
        .Field(ENGINE_NAMED(&InteractiveTagSetter::gameObjectTag), FieldRole::Code);
}

void InteractiveTagSetter::Awake() {
    for (const Ref<Transform>& t : objects) {
        if (Transform* target = t.Get()) target->gameObject().SetTag(gameObjectTag);
    }
}

}  // namespace game
