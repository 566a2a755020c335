/*
 * Turns drags, wheel notches and touches into a camera's place around a target, and poses a few
 * simpler objects. In CarServiceCamera, input moves only the wanted angles and the distance, and
 * Update eases the transform towards them; MouseOrbitImproved reads touches and writes the pose in
 * the same Update. Both time their automatic turn alike: Hold sets isManualRotate and endTime,
 * then Update adds frame time to startTime until it passes endTime. Beware that x is the pitch in
 * CarServiceCamera but the yaw in MouseOrbitImproved.
 */
#include "economy/cameras.hpp"

#include <cmath>

#include "engine/core/math.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/camera.hpp"

namespace game {

using namespace engine;

// At most one full turn is added or removed before the clamp. With limits 10 and 80, 400 becomes
// 40, but -300 is already within one turn and goes straight to the clamp, giving 10.
float ClampAngle(float angle, float min, float max) noexcept {
    if (angle < -360) angle += 360;
    if (angle > 360) angle -= 360;
    return math::Clamp(angle, min, max);
}

// Keeps an eased camera from swinging the long way round. From 200 to -130 the gap is 330, so the
// result is 230, a move of 30 degrees; from 0 the gap is 130 and -130 comes back unchanged.
float WrapAngle(float current, float wanted) noexcept {
    if (std::fabs(current - wanted) > 180) return std::fmod(wanted + 360, 360.0f);
    return wanted;
}

// ---------------------------------------------------------------------------------------------
// CarServiceCamera

void CarServiceCameraSettings::Reflect(RecordBuilder<CarServiceCameraSettings>& r) {
    r.Field(ENGINE_NAMED(&CarServiceCameraSettings::autoRotate))
        .Field(ENGINE_NAMED(&CarServiceCameraSettings::interactable))
        .Field(ENGINE_NAMED(&CarServiceCameraSettings::distance))
        .Field(ENGINE_NAMED(&CarServiceCameraSettings::startAngle))
        .Field(ENGINE_NAMED(&CarServiceCameraSettings::xMinLimit))
        .Field(ENGINE_NAMED(&CarServiceCameraSettings::xMaxLimit));
}

void CarServiceCamera::Reflect(TypeBuilder<CarServiceCamera>& t) {
    t.Field(ENGINE_NAMED(&CarServiceCamera::settings))
        .Field(ENGINE_NAMED(&CarServiceCamera::target))
        .Field(ENGINE_NAMED(&CarServiceCamera::rotateSpeed))
        .Field(ENGINE_NAMED(&CarServiceCamera::autoRotateDelay))
        .Field(ENGINE_NAMED(&CarServiceCamera::autoSpeed))
        .Field(ENGINE_NAMED(&CarServiceCamera::offsetRotation))
        .Field(ENGINE_NAMED(&CarServiceCamera::zoomStep))
        .Field(ENGINE_NAMED(&CarServiceCamera::minDistance))
        .Field(ENGINE_NAMED(&CarServiceCamera::maxDistance))
        .Field(ENGINE_NAMED(&CarServiceCamera::x), FieldRole::Code)
        .Field(ENGINE_NAMED(&CarServiceCamera::y), FieldRole::Code)
        .Field(ENGINE_NAMED(&CarServiceCamera::targetX), FieldRole::Code)
        .Field(ENGINE_NAMED(&CarServiceCamera::targetY), FieldRole::Code)
        .Field(ENGINE_NAMED(&CarServiceCamera::isManualRotate), FieldRole::Code)
        .Field(ENGINE_NAMED(&CarServiceCamera::startTime), FieldRole::Code)
        .Field(ENGINE_NAMED(&CarServiceCamera::endTime), FieldRole::Code)
        .Method(ENGINE_NAMED(&CarServiceCamera::SetAngle))
        .Method(ENGINE_NAMED(&CarServiceCamera::RefreshCamera))
        .Method(ENGINE_NAMED(&CarServiceCamera::Zoom));
}

// Only the wanted angles are set, so the camera glides to its start view through Update. With
// startTime equal to endTime the hold ends in the first Update that has a target and a positive
// frame time, without waiting for autoRotateDelay.
void CarServiceCamera::Start() {
    SetAngle(settings.startAngle);
    isManualRotate = true;
    startTime = endTime = static_cast<float>(Time::SinceLevelLoad());
}

void CarServiceCamera::SetAngle(Vec2 angle) {
    targetX = WrapAngle(targetX, angle.x);
    targetY = WrapAngle(targetY, angle.y);
}

void CarServiceCamera::Update() {
    Transform& own = transform();
    if (!target) {
        // Without a target the angles follow the transform, so that a target assigned later is
        // approached from the present view and not from stale angles.
        const Vec3 e = own.eulerAngles();
        x = targetX = e.x;
        y = targetY = e.y;
        return;
    }
    const float dt = Time::DeltaTime();
    // The share of the remaining way covered this frame: about 0.17 at 60 Hz. Frames of 0.1 s or
    // longer give 1, which lands on the goal instead of overshooting it.
    const float blend = math::Clamp01(dt * 10);
    // The pitch alone is limited; the yaw may grow past a full turn, as the automatic turn below
    // keeps adding to it.
    targetX = ClampAngle(targetX, static_cast<float>(settings.xMinLimit),
                         static_cast<float>(settings.xMaxLimit));
    x = math::Lerp(x, targetX, blend);
    y = math::Lerp(y, targetY, blend);
    const Quat orbit = math::Euler(x, y, 0);
    // offsetRotation tilts the view only. The position below uses the plain orbit, so the offset
    // can shift the target off the middle of the picture without moving the camera.
    const Quat wanted = math::Euler(math::EulerAngles(orbit) + offsetRotation);
    own.SetRotation(math::Lerp(own.rotation(), wanted, blend));
    const Vec3 place = target->position() - (orbit * math::kForward) * settings.distance;
    // Position and rotation are eased a second time, on top of the eased angles, which also
    // smooths changes of distance and a moving target.
    own.SetPosition(math::Lerp(own.position(), place, blend));
    if (!isManualRotate && settings.autoRotate) {
        targetY += dt * autoSpeed;
    } else {
        // After Hold, startTime serves as a running clock: with autoRotateDelay at 2, the turn may
        // resume once two seconds of frame time have been added.
        startTime += dt;
        if (startTime > endTime) isManualRotate = false;
    }
}

void CarServiceCamera::OnDrag(const PointerEventData& data) {
    if (!settings.interactable) return;
    const float dt = Time::DeltaTime();
    targetX -= data.delta.y * dt * rotateSpeed;
    targetY += data.delta.x * dt * rotateSpeed;
    // Clamped here as well as in Update, so that several drags before the next Update cannot pile
    // up beyond the limit and have to be dragged back.
    targetX = ClampAngle(targetX, static_cast<float>(settings.xMinLimit),
                         static_cast<float>(settings.xMaxLimit));
    Hold();
}

void CarServiceCamera::RefreshCamera() {
    SetAngle(settings.startAngle);
    Hold();
}

void CarServiceCamera::Zoom(float notches) {
    // A non-finite count is refused before it can reach the stored distance, and a zero count does
    // not renew the hold.
    if (!settings.interactable || !std::isfinite(notches) || notches == 0) return;
    // Sorting the limits keeps the clamp valid if they were entered the wrong way round. At
    // distance 10 with a step of 0.5, two notches give 9. The limits are applied only here, not to
    // the distance set by design.
    const float lo = std::min(minDistance, maxDistance);
    const float hi = std::max(minDistance, maxDistance);
    settings.distance = math::Clamp(settings.distance - notches * zoomStep, lo, hi);
    Hold();
}

void CarServiceCamera::Hold() {
    isManualRotate = true;
    startTime = static_cast<float>(Time::SinceLevelLoad());
    endTime = startTime + autoRotateDelay;
}

void TouchRotate::Reflect(TypeBuilder<TouchRotate>& t) { t.Field(ENGINE_NAMED(&TouchRotate::csc)); }

void TouchRotate::Update() {
    // The wheel turns where the drags turn: one camera path for both.
    const float wheel = Input::MouseScrollDelta();
    if (wheel != 0 && csc) csc->Zoom(wheel);
}

void TouchRotate::OnDrag(const PointerEventData& data) {
    if (CarServiceCamera* camera = csc.Get()) camera->OnDrag(data);
}

// ---------------------------------------------------------------------------------------------
// MouseOrbitImproved

void MouseOrbitImproved::Reflect(TypeBuilder<MouseOrbitImproved>& t) {
    t.Field(ENGINE_NAMED(&MouseOrbitImproved::target))
        .Field(ENGINE_NAMED(&MouseOrbitImproved::distance))
        .Field(ENGINE_NAMED(&MouseOrbitImproved::cameraSpeed))
        .Field(ENGINE_NAMED(&MouseOrbitImproved::xSpeed))
        .Field(ENGINE_NAMED(&MouseOrbitImproved::ySpeed))
        .Field(ENGINE_NAMED(&MouseOrbitImproved::pinchSpeed))
        .Field(ENGINE_NAMED(&MouseOrbitImproved::yMinLimit))
        .Field(ENGINE_NAMED(&MouseOrbitImproved::yMaxLimit))
        .Field(ENGINE_NAMED(&MouseOrbitImproved::minDistance))
        .Field(ENGINE_NAMED(&MouseOrbitImproved::maxDistance))
        .Field(ENGINE_NAMED(&MouseOrbitImproved::x), FieldRole::Code)
        .Field(ENGINE_NAMED(&MouseOrbitImproved::y), FieldRole::Code)
        .Field(ENGINE_NAMED(&MouseOrbitImproved::lastDist), FieldRole::Code)
        .Field(ENGINE_NAMED(&MouseOrbitImproved::curDist), FieldRole::Code)
        .Field(ENGINE_NAMED(&MouseOrbitImproved::isManualRotate), FieldRole::Code)
        .Field(ENGINE_NAMED(&MouseOrbitImproved::startTime), FieldRole::Code)
        .Field(ENGINE_NAMED(&MouseOrbitImproved::endTime), FieldRole::Code)
        .Field(ENGINE_NAMED(&MouseOrbitImproved::delay), FieldRole::Code);
}

void MouseOrbitImproved::Awake() { own_ = &transform(); }

void MouseOrbitImproved::Start() {
    const Vec3 e = transform().eulerAngles();
    x = e.y;
    y = e.x;
    // Update sets the rotation itself, so physics must not turn the body as well.
    if (Rigidbody* body = GetComponent<Rigidbody>()) body->SetFreezeRotation(true);
}

void MouseOrbitImproved::Hold() {
    isManualRotate = true;
    startTime = static_cast<float>(Time::SinceLevelLoad());
    endTime = startTime + delay;
}

// Order matters: the automatic turn or a touch changes the angles and distance first, then the
// pitch is limited and the pose written. Without a target or a Camera on this object nothing runs,
// the hold's clock included.
void MouseOrbitImproved::Update() {
    if (!target || GetComponent<Camera>() == nullptr) return;
    const float dt = Time::DeltaTime();
    if (isManualRotate) {
        startTime += dt;
        if (startTime > endTime) isManualRotate = false;
    } else {
        // The default speeds give 175 * 0.5 = 87.5 degrees per second.
        x += xSpeed * cameraSpeed * dt;
    }
    const std::span<const Touch> touches = Input::Touches();
    const auto moving = [](const Touch& t) { return t.phase == TouchPhase::Moved; };
    // A finger that rests without moving neither turns the camera nor renews the hold. With the
    // default xSpeed, a 10 pixel move turns the yaw by 10 * 175 * 0.02 = 35 degrees.
    if (touches.size() == 1 && moving(touches[0])) {
        x += touches[0].deltaPosition.x * xSpeed * 0.02f;
        y -= touches[0].deltaPosition.y * ySpeed * 0.02f;
        Hold();
    } else if (touches.size() >= 2 && (moving(touches[0]) || moving(touches[1]))) {
        curDist = glm::length(touches[0].position - touches[1].position);
        // The length of the relative movement has no sign, so the direction comes from comparing
        // the finger gap with the last one: a wider gap moves the camera away, otherwise closer.
        // With pinchSpeed 1, a spread of 20 changes the distance by 2.
        const float spread = glm::length(touches[0].deltaPosition - touches[1].deltaPosition);
        distance += spread * pinchSpeed / (curDist > lastDist ? 10.0f : -10.0f);
        // A negative distance would put the camera behind the target, upside down to the player.
        distance = math::Clamp(distance, std::min(minDistance, maxDistance),
                               std::max(minDistance, maxDistance));
        lastDist = curDist;
        Hold();
    }
    y = ClampAngle(y, static_cast<float>(yMinLimit), static_cast<float>(yMaxLimit));
    const Quat rotation = math::Euler(y, x, 0);
    // Falls back to the component's own transform when Awake has not filled own_.
    Transform& own = own_ ? *own_ : transform();
    own.SetPositionAndRotation(target->position() + rotation * Vec3(0, 0, -distance), rotation);
}

// ---------------------------------------------------------------------------------------------
// Small helpers

void CamFixTo::Reflect(TypeBuilder<CamFixTo>& t) { t.Field(ENGINE_NAMED(&CamFixTo::target)); }

void CamFixTo::Start() { own_ = &transform(); }

// Copies position and rotation but leaves the scale alone; with no target the object stays where
// it is.
void CamFixTo::LateUpdate() {
    if (!target) return;
    Transform& own = own_ ? *own_ : transform();
    own.SetPosition(target->position());
    own.SetRotation(target->rotation());
}

void DriverCamera::Reflect(TypeBuilder<DriverCamera>& t) {
    t.Field(ENGINE_NAMED(&DriverCamera::meshes));
}

void DriverCamera::OnEnable() { ShowMeshes(false); }
void DriverCamera::OnDisable() { ShowMeshes(true); }

// Switches whole objects, not just their drawing. Their earlier state is not remembered: a listed
// object that was inactive before the camera was enabled is active after it is disabled.
void DriverCamera::ShowMeshes(bool active) {
    for (const Ref<Transform>& mesh : meshes) {
        if (Transform* t = mesh.Get()) t->gameObject().SetActive(active);
    }
}

void LookAtCamera::Reflect(TypeBuilder<LookAtCamera>&) {}

// The scale is set outright, not multiplied, so any designed local scale is replaced by a unit one
// mirrored in x.
void LookAtCamera::Start() { transform().SetLocalScale(Vec3(-1, 1, 1)); }

void LookAtCamera::Update() {
    if (Camera* camera = Camera::main().Get()) transform().LookAt(camera->transform().position());
}

}  // namespace game
