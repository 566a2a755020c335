/*
 * Runs one message through two parallel parts: the Life coroutine looks up the components, centres
 * the message and destroys it after the delay, while Update moves and fades it.
 */
#include "hunt/floating_messages.hpp"

#include "engine/scene/blueprint.hpp"

namespace game {

using namespace engine;

void FloatingMessages::Reflect(TypeBuilder<FloatingMessages>& t) {
    t.Field(ENGINE_NAMED(&FloatingMessages::speed))
        .Field(ENGINE_NAMED(&FloatingMessages::alpha), FieldRole::Code)
        .Field(ENGINE_NAMED(&FloatingMessages::delay), FieldRole::Code)
        .Field(ENGINE_NAMED(&FloatingMessages::myRectTransform), FieldRole::Code)
        .Field(ENGINE_NAMED(&FloatingMessages::myText), FieldRole::Code);
}

void FloatingMessages::Start() { StartCoroutine(Life(), "Life"); }

Routine FloatingMessages::Life() {
    // Update writes to myText unchecked, so the lookups must come before the wait.
    myRectTransform = GetComponent<RectLayout>();
    myText = GetComponent<Text>();
    transform().SetLocalPosition(Vec3(0.0f));
    co_await WaitForSeconds(delay);
    Destroy(gameObject());
}

void FloatingMessages::Update() {
    const float dt = Time::DeltaTime();
    Vec3 local = transform().localPosition();
    local.y += dt * speed;
    transform().SetLocalPosition(local);
    // Falls by 1 per second from 1 and goes on below zero until the object is destroyed, hence the
    // clamp in the colour.
    alpha -= dt;
    myText->color = Color{1, 1, 1, alpha > 0 ? alpha : 0};
}

void SpawnFloatingMessage(const TemplateRef& prefab, const Ref<GameObject>& parent,
                          const std::string& text) {
    GameObject& message = Instantiate(prefab, Vec3(0.0f), math::Identity());
    message.transform().SetParent(&parent->transform(), false);
    Ref<Text>(message.GetComponent<Text>())->text = text;
}

}  // namespace game
