// Two small behaviours of the player's car.
//   Perevorot    a trigger volume that touches the ground only when the car is overturned:
//                while it does, the HUD offers the reset button instead of the enter/exit one
//   DamageParts  the car's deformable meshes, handed by messages to a deformation component
//   CarReset     what the reset button does: the car stands up again where it lies
#pragma once
#include "engine/core/reflect.hpp"
#include "engine/render/renderer.hpp"

namespace game {

class GameController;
class GUIController2;

class Perevorot : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<Perevorot>& t);

    engine::Ref<GUIController2> guiCtrl;
    engine::Ref<GameController> gameCtrl;

    /// True while a rollover watch of the level touches the terrain.
    [[nodiscard]] static bool IsTriggered() noexcept;

    void Awake() override;
    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

private:
    void FindHud();
    void Touch(const engine::Collider& other);
    void ShowButtons(bool overturned);
    [[nodiscard]] bool ReadTriggered() const { return IsTriggered(); }
    void WriteTriggered(bool /*ignored*/) {}  // read-only: only the watches change it
};

class DamageParts : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<DamageParts>& t);

    engine::List<engine::Ref<engine::MeshFilter>> deformMeshesList;

    void AddDamagePart(engine::Ref<engine::MeshFilter> part);
    /// "SetDeformMeshesLength", one "SetDeformMeshes" per mesh, then "SetDeformation".
    void SetDamageParts();
    /// "ResetDeformMeshes", then "SetDeformation".
    void SetNoDamageParts();
};

class CarReset : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<CarReset>& t);

    float lift = 1.5f;  // world units above where it lies

    /// Puts the player's car back on its wheels, facing the way it was heading, at rest.
    void ResetCar();
};

}  // namespace game
