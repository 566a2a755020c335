/*
 * Reacts to a car lying overturned and stands it up again, and separately passes a car's
 * deformable meshes on by message. Terrain contact on a Perevorot trigger sets one flag that all
 * of them share, and it is the change of that flag, not each contact, that switches the HUD
 * buttons. CarReset takes the car from the current GameController and leaves the flag alone, which
 * clears on a trigger exit or a change of scene. DamageParts shares nothing with the other two.
 */
#include "mission/car_watch.hpp"

#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "hunt/gui_controller2.hpp"
#include "mission/game_controller.hpp"

namespace game {

using namespace engine;

namespace {
// One flag for every watch; a level that loads starts upright (an overturned car of the last
// run must not carry its reset button into the next).
bool g_isTriggered = false;
Id g_flagScene;  // the scene the flag was last set or cleared in

Id ActiveSceneId() {
    const Scene* scene = Engine::Current().activeScene();
    return scene != nullptr ? scene->id() : Id{};
}

/// The flag of the level being played: a new level finds it cleared.
bool& Flag() {
    // Checked on each access, so no load hook is needed: the first call under another scene id
    // drops the old value. Without an active scene the id is a default Id{}.
    const Id here = ActiveSceneId();
    if (!(here == g_flagScene)) {
        g_flagScene = here;
        g_isTriggered = false;
    }
    return g_isTriggered;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Perevorot

void Perevorot::Reflect(TypeBuilder<Perevorot>& t) {
    t.Field(ENGINE_NAMED(&Perevorot::guiCtrl), FieldRole::Code)
        .Field(ENGINE_NAMED(&Perevorot::gameCtrl), FieldRole::Code)
        .Property("isTriggered", &Perevorot::ReadTriggered, &Perevorot::WriteTriggered,
                  FieldRole::Code);
}

// Flag() goes through Engine::Current(), so the engine's existence is tested first; without one
// the answer is false.
bool Perevorot::IsTriggered() noexcept { return Engine::TryCurrent() != nullptr ? Flag() : false; }

void Perevorot::Awake() { FindHud(); }

void Perevorot::Start() {
    // The car may be created before the "MAIN" object of its level.
    if (!guiCtrl || !gameCtrl) FindHud();
}

// Leaves both handles as they were when nothing carries the tag, which is why Start can simply try
// again.
void Perevorot::FindHud() {
    if (GameObject* main = FindWithTag("MAIN")) {
        guiCtrl = main->GetComponent<GUIController2>();
        gameCtrl = main->GetComponent<GameController>();
    }
}

void Perevorot::OnTriggerEnter(Collider& other) { Touch(other); }

// Stay counts like Enter because the flag is shared: when one watch leaves the ground and clears
// it, another still touching sets it again on its next stay.
void Perevorot::OnTriggerStay(Collider& other) { Touch(other); }

void Perevorot::Touch(const Collider& other) {
    bool& triggered = Flag();
    if (triggered || !other.gameObject().CompareTag("Terrain")) return;
    triggered = true;
    ShowButtons(true);
}

void Perevorot::OnTriggerExit(Collider& other) {
    bool& triggered = Flag();
    if (!triggered || !other.gameObject().CompareTag("Terrain")) return;
    triggered = false;
    ShowButtons(false);
}

void Perevorot::ShowButtons(bool overturned) {
    // On foot the buttons are left alone, though the caller has already changed the flag.
    if (!gameCtrl->playerInCar()) return;
    guiCtrl->ShowEnterExitCarBtn(!overturned);
    guiCtrl->resetCarBtn->SetActive(overturned);
}

// ---------------------------------------------------------------------------------------------
// DamageParts

void DamageParts::Reflect(TypeBuilder<DamageParts>& t) {
    t.Field(ENGINE_NAMED(&DamageParts::deformMeshesList))
        .Method(ENGINE_NAMED(&DamageParts::AddDamagePart))
        .Method(ENGINE_NAMED(&DamageParts::SetDamageParts))
        .Method(ENGINE_NAMED(&DamageParts::SetNoDamageParts));
}

void DamageParts::AddDamagePart(Ref<MeshFilter> part) { deformMeshesList.push_back(part); }

void DamageParts::SetDamageParts() {
    GameObject& self = gameObject();
    // An empty list still sends a length of 0 and the closing message.
    self.SendMessage("SetDeformMeshesLength", deformMeshesList.Count());
    for (const Ref<MeshFilter>& mesh : deformMeshesList)
        self.SendMessage("SetDeformMeshes", ToValue(mesh));
    self.SendMessage("SetDeformation");
}

void DamageParts::SetNoDamageParts() {
    gameObject().SendMessage("ResetDeformMeshes");
    gameObject().SendMessage("SetDeformation");
}

// ---------------------------------------------------------------------------------------------
// CarReset

void CarReset::Reflect(TypeBuilder<CarReset>& t) {
    t.Field(ENGINE_NAMED(&CarReset::lift)).Method(ENGINE_NAMED(&CarReset::ResetCar));
}

void CarReset::ResetCar() {
    GameController* controller = GameController::Instance();
    if (controller == nullptr || !controller->playerCar) return;
    Transform& car = controller->playerCar->transform();
    const Vec3 forward = car.forward();
    // Only the heading survives: a forward of (0, 0, 1) gives 0 degrees and (1, 0, 0) gives 90.
    // Building the rotation from yaw alone drops the pitch and roll that had the car on its side
    // or roof.
    const float yaw = glm::degrees(std::atan2(forward.x, forward.z));
    car.SetPositionAndRotation(car.position() + Vec3(0, lift, 0), math::Euler(Vec3(0, yaw, 0)));
    if (auto* body = controller->playerCar->GetComponent<Rigidbody>()) {
        // Otherwise the speed and spin of the crash would carry on from the new pose.
        body->SetVelocity(Vec3(0));
        body->SetAngularVelocity(Vec3(0));
    }
}

}  // namespace game
