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
Id g_flagScene;
}  // namespace

// ---------------------------------------------------------------------------------------------
// Perevorot

void Perevorot::Reflect(TypeBuilder<Perevorot>& t) {
    t.Field("guiCtrl", &Perevorot::guiCtrl, FieldRole::Code)
        .Field("gameCtrl", &Perevorot::gameCtrl, FieldRole::Code)
        .Property("isTriggered", &Perevorot::ReadTriggered, &Perevorot::WriteTriggered, FieldRole::Code);
}

bool Perevorot::IsTriggered() noexcept {
    return g_isTriggered;
}

void Perevorot::Awake() {
    const Scene* scene = gameObject().scene();
    const Id here = scene != nullptr ? scene->id() : Id{};
    if (!(here == g_flagScene)) {
        g_flagScene = here;
        g_isTriggered = false;
    }
    if (GameObject* main = FindWithTag("MAIN")) {
        guiCtrl = main->GetComponent<GUIController2>();
        gameCtrl = main->GetComponent<GameController>();
    }
}

void Perevorot::OnTriggerEnter(Collider& other) {
    Touch(other);
}

void Perevorot::OnTriggerStay(Collider& other) {
    Touch(other);
}

void Perevorot::Touch(const Collider& other) {
    if (g_isTriggered || !other.gameObject().CompareTag("Terrain")) return;
    g_isTriggered = true;
    ShowButtons(true);
}

void Perevorot::OnTriggerExit(Collider& other) {
    if (!g_isTriggered || !other.gameObject().CompareTag("Terrain")) return;
    g_isTriggered = false;
    ShowButtons(false);
}

void Perevorot::ShowButtons(bool overturned) {
    if (!gameCtrl->playerInCar()) return;
    guiCtrl->ShowEnterExitCarBtn(!overturned);
    guiCtrl->resetCarBtn->SetActive(overturned);
}

// ---------------------------------------------------------------------------------------------
// DamageParts

void DamageParts::Reflect(TypeBuilder<DamageParts>& t) {
    t.Field("deformMeshesList", &DamageParts::deformMeshesList)
        .Method("AddDamagePart", &DamageParts::AddDamagePart)
        .Method("SetDamageParts", &DamageParts::SetDamageParts)
        .Method("SetNoDamageParts", &DamageParts::SetNoDamageParts);
}

void DamageParts::AddDamagePart(Ref<MeshFilter> part) {
    deformMeshesList.push_back(part);
}

void DamageParts::SetDamageParts() {
    GameObject& self = gameObject();
    self.SendMessage("SetDeformMeshesLength", deformMeshesList.Count());
    for (const Ref<MeshFilter>& mesh : deformMeshesList) self.SendMessage("SetDeformMeshes", ToValue(mesh));
    self.SendMessage("SetDeformation");
}

void DamageParts::SetNoDamageParts() {
    gameObject().SendMessage("ResetDeformMeshes");
    gameObject().SendMessage("SetDeformation");
}

// ---------------------------------------------------------------------------------------------
// CarReset

void CarReset::Reflect(TypeBuilder<CarReset>& t) {
    t.Field("lift", &CarReset::lift).Method("ResetCar", &CarReset::ResetCar);
}

void CarReset::ResetCar() {
    GameController* controller = GameController::Instance();
    if (controller == nullptr || !controller->playerCar) return;
    Transform& car = controller->playerCar->transform();
    const Vec3 forward = car.forward();
    const float yaw = glm::degrees(std::atan2(forward.x, forward.z));
    car.SetPositionAndRotation(car.position() + Vec3(0, lift, 0), math::Euler(Vec3(0, yaw, 0)));
    if (auto* body = controller->playerCar->GetComponent<Rigidbody>()) {
        body->SetVelocity(Vec3(0));
        body->SetAngularVelocity(Vec3(0));
    }
}

}  // namespace game
