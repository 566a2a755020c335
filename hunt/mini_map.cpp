/*
 * Keeps the map camera and the indicators over whoever is being followed: the car while driving,
 * otherwise the player on foot. Start takes both transforms from the game controller, and Update
 * places everything from them each frame. A static registry, filled by the constructor and emptied
 * by the destructor, lists the maps that exist.
 */
#include "hunt/mini_map.hpp"

#include "hunt/game_controller2.hpp"

namespace game {

using namespace engine;

namespace {
// The indicators lie below the camera, so it sees them when it looks down.
constexpr float kIndicatorHeight = 300;
constexpr float kCameraHeight = 600;

/// (x, height, z) of `t`, turned to look straight down with `t`'s yaw.
void PlaceAbove(Transform& target, const Transform& t, float height) {
    // The fixed height replaces p.y, so uneven ground does not change the distance between camera
    // and indicators.
    const Vec3 p = t.position();
    target.SetPositionAndRotation(Vec3(p.x, height, p.z), math::Euler(90, t.eulerAngles().y, 0));
}
}  // namespace

namespace {
std::vector<MiniMap*>& Registry() {
    // A function-local static is built at first use, so the list exists before the first
    // constructor adds to it.
    static std::vector<MiniMap*> maps;
    return maps;
}
}  // namespace

MiniMap::MiniMap() { Registry().push_back(this); }

MiniMap::~MiniMap() { std::erase(Registry(), this); }

const std::vector<MiniMap*>& MiniMap::All() noexcept { return Registry(); }

void MiniMap::Reflect(TypeBuilder<MiniMap>& t) {
    t.Field(ENGINE_NAMED(&MiniMap::playerFpsIndicatorTransform))
        .Field(ENGINE_NAMED(&MiniMap::playerCarIndicatorTransformNear))
        .Field(ENGINE_NAMED(&MiniMap::playerCarIndicatorTransformFar))
        .Field(ENGINE_NAMED(&MiniMap::miniMapCamera))
        .Field(ENGINE_NAMED(&MiniMap::carDistance))
        .Field(ENGINE_NAMED(&MiniMap::playerFpsTransform), FieldRole::Code)
        .Field(ENGINE_NAMED(&MiniMap::playerCarTransform), FieldRole::Code);
}

void MiniMap::Start() {
    GameController2* controller = GameController2::Instance();
    if (controller == nullptr) return;
    playerFpsTransform = &controller->playerFirstPerson->transform().GetChild(0);
    playerCarTransform = &controller->playerCar->transform();
}

void MiniMap::Update() {
    GameController2* controller = GameController2::Instance();
    if (controller == nullptr) return;
    if (controller->playerInCar) {
        playerFpsIndicatorTransform->gameObject().SetActive(false);
        PlaceAbove(*playerCarIndicatorTransformNear, *playerCarTransform, kIndicatorHeight);
        PlaceAbove(*miniMapCamera, *playerCarTransform, kCameraHeight);
        return;
    }
    Transform& fpsIndicator = *playerFpsIndicatorTransform;
    fpsIndicator.gameObject().SetActive(true);
    PlaceAbove(fpsIndicator, *playerFpsTransform, kIndicatorHeight);
    PlaceAbove(*miniMapCamera, *playerFpsTransform, kCameraHeight);

    const Vec3 d = playerCarTransform->position() - playerFpsTransform->position();
    // Comparing squares saves a root: with carDistance 50, an offset of (30, 0, 30) gives 1800 <
    // 2500 and counts as near.
    if (math::SqrMagnitude(d) < carDistance * carDistance) {
        playerCarIndicatorTransformFar->gameObject().SetActive(false);
        playerCarIndicatorTransformNear->gameObject().SetActive(true);
        return;
    }
    Transform& far = *playerCarIndicatorTransformFar;
    far.gameObject().SetActive(true);
    playerCarIndicatorTransformNear->gameObject().SetActive(false);
    // With carDistance 50 and d = (300, 0, 400) the offset is (30, 0, 40). The next line restores
    // the height, so a height difference between car and player shortens the horizontal offset.
    Vec3 p = fpsIndicator.position() + carDistance * math::Normalized(d);
    p.y = fpsIndicator.position().y;
    far.SetPosition(p);
    // Both indicators share a height, so LookAt aims level at the player; the quarter turn about
    // its own x axis then lays the marker flat for the camera.
    far.LookAt(fpsIndicator);
    far.Rotate(Vec3(90, 0, 0), Space::Self);
}

}  // namespace game
