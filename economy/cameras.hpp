// Camera behaviours: the garage's smoothed orbit camera turned by drags (CarServiceCamera with
// TouchRotate), a touch-driven orbit camera (MouseOrbitImproved), and small helpers that glue
// an object to another (CamFixTo), hide objects while enabled (DriverCamera) or face the main
// camera (LookAtCamera). Angles in degrees; pitch is the first Euler angle, yaw the second.
#pragma once

#include "engine/core/reflect.hpp"
#include "engine/ui/widgets.hpp"

namespace game {

/// An angle brought once into (−360, 360) then clamped to [min, max].
[[nodiscard]] float ClampAngle(float angle, float min, float max) noexcept;
/// The angle to approach when `wanted` replaces `current`: across more than half a turn the
/// wanted angle is taken modulo 360 (the remainder keeps its sign).
[[nodiscard]] float WrapAngle(float current, float wanted) noexcept;

struct CarServiceCameraSettings {
    bool autoRotate = false;
    bool interactable = true;
    float distance = 1.5f;
    engine::Vec2 startAngle{25, -130};  // pitch, yaw
    int xMinLimit = 10;
    int xMaxLimit = 80;

    static void Reflect(engine::RecordBuilder<CarServiceCameraSettings>& r);
};

class CarServiceCamera : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<CarServiceCamera>& t);

    CarServiceCameraSettings settings;
    engine::Ref<engine::Transform> target;
    float rotateSpeed = 1;
    float autoRotateDelay = 0;
    float autoSpeed = 0;
    engine::Vec3 offsetRotation{0, 0, 0};
    // The wheel's zoom: world units per notch, within [minDistance, maxDistance].
    float zoomStep = 0.5f;
    float minDistance = 4;
    float maxDistance = 14;
    float x = 0, y = 0;
    float targetX = 0, targetY = 0;
    bool isManualRotate = false;
    float startTime = 0, endTime = 0;

    void Start() override;
    void Update() override;

    /// The pitch and yaw to approach, each through WrapAngle.
    void SetAngle(engine::Vec2 angle);
    /// A drag on the touch area: `data.delta` pixels since the last event.
    void OnDrag(const engine::PointerEventData& data);
    /// Back to the start angles, holding the automatic turn for autoRotateDelay seconds.
    void RefreshCamera();
    /// The mouse wheel: `notches` away from the player bring the camera closer.
    void Zoom(float notches);

private:
    void Hold();
};

/// Passes the drags of its screen area, and the mouse wheel, to a CarServiceCamera.
class TouchRotate : public engine::Behaviour, public engine::DragHandler {
public:
    static void Reflect(engine::TypeBuilder<TouchRotate>& t);

    engine::Ref<CarServiceCamera> csc;

    void Update() override;
    void OnDrag(const engine::PointerEventData& data) override;
};

class MouseOrbitImproved : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<MouseOrbitImproved>& t);

    engine::Ref<engine::Transform> target;
    float distance = 1.5f;
    float cameraSpeed = 0.5f;
    float xSpeed = 175;
    float ySpeed = 75;
    float pinchSpeed = 0;
    int yMinLimit = 10;
    int yMaxLimit = 80;
    float minDistance = 0.5f;
    float maxDistance = 1.5f;
    float x = 0, y = 0;  // yaw, pitch
    float lastDist = 0, curDist = 0;
    bool isManualRotate = false;
    float startTime = 0, endTime = 0;
    float delay = 5;

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void Hold();
    engine::Ref<engine::Transform> own_;
};

class CamFixTo : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<CamFixTo>& t);

    engine::Ref<engine::Transform> target;

    void Start() override;
    void LateUpdate() override;

private:
    engine::Ref<engine::Transform> own_;
};

class DriverCamera : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<DriverCamera>& t);

    engine::List<engine::Ref<engine::Transform>> meshes;

    void OnEnable() override;
    void OnDisable() override;

private:
    void ShowMeshes(bool active);
};

class LookAtCamera : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<LookAtCamera>& t);

    void Start() override;
    void Update() override;
};

}  // namespace game
