/*
 * Converts between world, camera, viewport and screen space, and registers cameras, lights and
 * render settings with the render system. Points go from world to screen through the view and
 * projection matrices and then the camera's rect; the reverse path skips matrix inversion and
 * rebuilds the camera-space point from the field of view or orthographic size. Both directions
 * must therefore use the same clamps and the same ScreenSize. Matrices are computed afresh on each
 * call, so field changes show at once. Enabling a component adds it to the render system and
 * disabling removes it.
 */
#include "engine/render/camera.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/render/render_system.hpp"

namespace engine {

namespace {

// Null without an engine or a render system; callers then use a fallback or do nothing.
RenderSystem* CurrentRenderSystem() noexcept {
    Engine* e = Engine::TryCurrent();
    return e != nullptr ? e->GetSystem<RenderSystem>() : nullptr;
}

// Smallest magnitude allowed for divisors, clip distances and view sizes.
constexpr float kMinSpan = 1e-6f;

}  // namespace

// -- Frustum ---------------------------------------------------------------------------------

Frustum Frustum::FromMatrix(const glm::mat4& m) noexcept {
    // Rows of the matrix (glm is column-major: m[column][row]).
    auto row = [&m](int r) { return Vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
    const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    Frustum f;
    // A point is inside when -w <= x <= w in clip space, and likewise for y and z. Since x is r0·p
    // and w is r3·p, the left side becomes (r3 + r0)·p >= 0. The order is left, right, bottom,
    // top, near, far. Planes are not normalized: Intersects needs only the sign, and a common
    // scale leaves that unchanged.
    f.planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    return f;
}

// -- Camera ----------------------------------------------------------------------------------

void Camera::Reflect(TypeBuilder<Camera>& t) {
    t.Field(ENGINE_NAMED(&Camera::fieldOfView))
        .Field(ENGINE_NAMED(&Camera::orthographic))
        .Field(ENGINE_NAMED(&Camera::orthographicSize))
        .Field(ENGINE_NAMED(&Camera::nearClipPlane))
        .Field(ENGINE_NAMED(&Camera::farClipPlane))
        .Field(ENGINE_NAMED(&Camera::depth))
        .Field(ENGINE_NAMED(&Camera::clearFlags))
        .Field(ENGINE_NAMED(&Camera::backgroundColor))
        .Field(ENGINE_NAMED(&Camera::rect))
        .Field(ENGINE_NAMED(&Camera::cullingMask))
        .Field(ENGINE_NAMED(&Camera::targetTexture));
}

Ref<Camera> Camera::main() {
    Engine* e = Engine::TryCurrent();
    if (e == nullptr) return nullptr;
    if (RenderSystem* s = e->GetSystem<RenderSystem>()) {
        // Follows the render system's own order, so the first match wins when several cameras
        // carry the tag.
        for (const Ref<Camera>& ref : s->cameras()) {
            Camera* c = ref.Get();
            if (c != nullptr && c->isActiveAndEnabled() &&
                c->gameObject().CompareTag("MainCamera")) {
                return c;
            }
        }
        // With a render system present only its registered cameras count; the tag search below is
        // not tried.
        return nullptr;
    }
    // No render system: look the tag up.
    for (GameObject* o : e->FindGameObjectsWithTag("MainCamera")) {
        for (Camera* c : o->GetComponents<Camera>()) {
            if (c->isActiveAndEnabled()) return c;
        }
    }
    return nullptr;
}

// Size of the whole target, before rect is applied: the texture first, then the window, then a
// fixed size that keeps the aspect usable without either.
Vec2 Camera::ScreenSize() const {
    if (targetTexture) {
        return {static_cast<float>(targetTexture->width),
                static_cast<float>(targetTexture->height)};
    }
    if (const RenderSystem* s = CurrentRenderSystem()) {
        return {static_cast<float>(s->screenWidth()), static_cast<float>(s->screenHeight())};
    }
    return {1280.0f, 720.0f};
}

float Camera::pixelWidth() const { return ScreenSize().x * rect.z; }
float Camera::pixelHeight() const { return ScreenSize().y * rect.w; }

// Includes the rect: the left half of a 1920x1080 screen gives 960 / 1080, about 0.89. A view with
// almost no height reports 1 instead of dividing by zero.
float Camera::aspect() const {
    const float h = pixelHeight();
    return std::fabs(h) < kMinSpan ? 1.0f : pixelWidth() / h;
}

glm::mat4 Camera::worldToCameraMatrix() const {
    const Transform& t = transform();
    // For a unit quaternion the conjugate is the inverse, hence the normalize first. Translation
    // is applied before rotation: an unrotated camera at z = -10 sees the world origin at z = 10.
    const glm::mat4 rotation = glm::mat4_cast(glm::conjugate(glm::normalize(t.rotation())));
    return glm::translate(rotation, -t.position());
}

glm::mat4 Camera::projectionMatrix() const {
    // Degenerate settings from a scene file are pulled into range rather than producing NaNs.
    const float n = std::max(nearClipPlane, kMinSpan);
    const float f = std::max(farClipPlane, n + kMinSpan);
    const float a = aspect();
    if (orthographic) {
        // Half the height; the absolute value keeps a negative size from flipping the picture.
        // Size 5 at aspect 2 spans 20 by 10 units.
        const float h = std::max(std::fabs(orthographicSize), kMinSpan);
        return glm::orthoLH_NO(-h * a, h * a, -h, h, n, f);
    }
    // The projection divides by tan(fov / 2), which is zero at 0 degrees and unbounded at 180, so
    // both ends are kept out.
    const float fov = std::clamp(fieldOfView, 1e-3f, 179.0f) * math::kDeg2Rad;
    return glm::perspectiveLH_NO(fov, a, n, f);
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
    const Vec3 local = Vec3(worldToCameraMatrix() * Vec4(world, 1.0f));
    const Vec4 clip = projectionMatrix() * Vec4(local, 1.0f);
    // In perspective w equals the distance in front of the camera, so it nears zero in the
    // camera's own plane. Negative values are kept, which mirrors x and y for points behind; check
    // z before using them.
    const float w = std::fabs(clip.w) < kMinSpan ? kMinSpan : clip.w;
    return {(clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, local.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
    const Vec3 v = WorldToViewportPoint(world);
    const Vec2 screen = ScreenSize();
    // With rect (0.5, 0, 0.5, 1) on a screen 1920 wide, viewport x 0.5 lands at (0.5 + 0.25) *
    // 1920 = 1440.
    return {(rect.x + v.x * rect.z) * screen.x, (rect.y + v.y * rect.w) * screen.y, v.z};
}

Vec3 Camera::ViewportToCamera(const Vec3& viewport) const {
    // Maps 0..1 to -1..1, with the centre of the view at 0.
    const float sx = viewport.x * 2.0f - 1.0f;
    const float sy = viewport.y * 2.0f - 1.0f;
    float halfHeight;
    if (orthographic) {
        halfHeight = std::fabs(orthographicSize);
    } else {
        // The view widens with distance: at 60 degrees and z = 10 the half height is 10 *
        // tan(30°), about 5.77. The clamp matches projectionMatrix so that the round trip agrees.
        halfHeight =
            viewport.z * std::tan(std::clamp(fieldOfView, 1e-3f, 179.0f) * 0.5f * math::kDeg2Rad);
    }
    return {sx * halfHeight * aspect(), sy * halfHeight, viewport.z};
}

Vec3 Camera::ViewportToWorldPoint(const Vec3& viewport) const {
    const Transform& t = transform();
    // Rotation and position only; scale is left out, as in worldToCameraMatrix.
    return t.position() + t.rotation() * ViewportToCamera(viewport);
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const {
    const Vec2 size = ScreenSize();
    // Undoes the rect mapping of WorldToScreenPoint; the floor avoids dividing by zero for an
    // empty rect.
    const float w = std::max(size.x * rect.z, kMinSpan);
    const float h = std::max(size.y * rect.w, kMinSpan);
    return ViewportToWorldPoint(
        {(screen.x - rect.x * size.x) / w, (screen.y - rect.y * size.y) / h, screen.z});
}

Ray Camera::ViewportPointToRay(const Vec3& viewport) const {
    // Same floor as in projectionMatrix, so the ray starts on the near plane actually used.
    const float n = std::max(nearClipPlane, kMinSpan);
    const Vec3 nearPoint = ViewportToCamera({viewport.x, viewport.y, n});
    // Perspective rays pass through the eye, the camera-space origin, so the near point is also
    // the direction, not normalized here. Orthographic rays are all parallel to +z.
    const Vec3 dir = orthographic ? math::kForward : nearPoint;
    const Transform& t = transform();
    const Quat r = t.rotation();
    return {t.position() + r * nearPoint, r * dir};
}

Ray Camera::ScreenPointToRay(const Vec3& screen) const {
    const Vec2 size = ScreenSize();
    const float w = std::max(size.x * rect.z, kMinSpan);
    const float h = std::max(size.y * rect.w, kMinSpan);
    // The z of 0 is a placeholder; ViewportPointToRay puts in the near distance.
    return ViewportPointToRay(
        {(screen.x - rect.x * size.x) / w, (screen.y - rect.y * size.y) / h, 0});
}

// Registration is what lets main() find this camera through the render system.
void Camera::OnEnable() {
    if (RenderSystem* s = CurrentRenderSystem()) s->Add(*this);
}

void Camera::OnDisable() {
    if (RenderSystem* s = CurrentRenderSystem()) s->Remove(*this);
}

// -- Light and RenderSettings ----------------------------------------------------------------

void Light::Reflect(TypeBuilder<Light>& t) {
    // Registered as "lightType", not under the member's own name.
    t.Field("lightType", &Light::type)
        .Field(ENGINE_NAMED(&Light::color))
        .Field(ENGINE_NAMED(&Light::intensity))
        .Field(ENGINE_NAMED(&Light::range))
        .Field(ENGINE_NAMED(&Light::spotAngle));
}

void Light::OnEnable() {
    if (RenderSystem* s = CurrentRenderSystem()) s->Add(*this);
}

void Light::OnDisable() {
    if (RenderSystem* s = CurrentRenderSystem()) s->Remove(*this);
}

void RenderSettings::Reflect(TypeBuilder<RenderSettings>& t) {
    t.Field(ENGINE_NAMED(&RenderSettings::fog))
        .Field(ENGINE_NAMED(&RenderSettings::fogColor))
        .Field(ENGINE_NAMED(&RenderSettings::fogDensity))
        .Field(ENGINE_NAMED(&RenderSettings::ambientLight));
}

void RenderSettings::OnEnable() {
    if (RenderSystem* s = CurrentRenderSystem()) s->Add(*this);
}

// Does nothing when the engine or render system is already gone.
void RenderSettings::OnDisable() {
    if (RenderSystem* s = CurrentRenderSystem()) s->Remove(*this);
}

}  // namespace engine
