// Cameras: where the window looks from, and the view frustum the visibility pass tests renderers
// against (headless too).
//
// Coordinates follow the engine: a camera looks along its transform's +z, +y up, +x right.
// Screen points are in pixels from the bottom-left corner of the screen, with z the distance in
// world units in front of the camera; viewport points are the same in 0..1 of the camera's rect.
// The matrices are left-handed with clip-space z in [−1, 1] (what OpenGL expects of clip space).
#pragma once
#include <array>
#include <memory>

#include "engine/core/geometry.hpp"
#include "engine/core/object.hpp"
#include "engine/core/reflect.hpp"
#include "engine/render/material.hpp"

namespace engine {

class RenderSystem;

/// Six inward planes (a·x + b·y + c·z + d ≥ 0 inside).
struct Frustum {
    std::array<Vec4, 6> planes{};

    /// The frustum of a view-projection matrix (clip z in [−1, 1]).
    [[nodiscard]] static Frustum FromMatrix(const glm::mat4& viewProjection) noexcept;
    /// True when the box is at least partly inside (a box near a corner may pass while outside:
    /// the test is conservative, never the other way).
    [[nodiscard]] bool Intersects(const Bounds& box) const noexcept {
        for (const Vec4& p : planes) {
            const float d = p.x * box.center.x + p.y * box.center.y + p.z * box.center.z + p.w;
            const float r = std::fabs(p.x) * box.extents.x + std::fabs(p.y) * box.extents.y +
                            std::fabs(p.z) * box.extents.z;
            if (d + r < 0) return false;
        }
        return true;
    }
};

/// What the window clears the picture with before drawing.
enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera : public Component {
public:
    static void Reflect(TypeBuilder<Camera>& t);

    float fieldOfView = 60;  // vertical, degrees (perspective)
    bool orthographic = false;
    float orthographicSize = 5;  // half the view's height, world units (orthographic)
    float nearClipPlane = 0.3f;  // world units
    float farClipPlane = 1000;   // world units
    float depth = 0;             // cameras draw in increasing depth; later ones on top
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
    Vec4 rect{0, 0, 1, 1};  // x, y, width, height on the screen (or texture), 0..1
    int cullingMask = -1;   // bit n: draws (and sees) objects on layer n
    /// Renders into this picture instead of the screen; the pixel size then comes from it.
    std::shared_ptr<RenderTexture> targetTexture;

    /// The first enabled camera on an active object tagged "MainCamera", in the order the
    /// cameras were enabled; none when there is no such camera.
    [[nodiscard]] static Ref<Camera> main();

    /// Size of the camera's rect in pixels, on the screen or on its target texture.
    [[nodiscard]] float pixelWidth() const;
    [[nodiscard]] float pixelHeight() const;
    /// Width over height of the view.
    [[nodiscard]] float aspect() const;

    /// World → camera space (+z forward), ignoring the transform's scale.
    [[nodiscard]] glm::mat4 worldToCameraMatrix() const;
    [[nodiscard]] glm::mat4 projectionMatrix() const;
    [[nodiscard]] glm::mat4 viewProjectionMatrix() const {
        return projectionMatrix() * worldToCameraMatrix();
    }
    [[nodiscard]] Frustum frustum() const { return Frustum::FromMatrix(viewProjectionMatrix()); }

    /// World point → screen pixels; z is the distance in front of the camera (negative behind).
    [[nodiscard]] Vec3 WorldToScreenPoint(const Vec3& world) const;
    /// World point → viewport (0..1 across the camera's rect); z as above.
    [[nodiscard]] Vec3 WorldToViewportPoint(const Vec3& world) const;
    /// Screen pixels with z world units in front of the camera → world point.
    [[nodiscard]] Vec3 ScreenToWorldPoint(const Vec3& screen) const;
    /// Viewport point with z world units in front of the camera → world point.
    [[nodiscard]] Vec3 ViewportToWorldPoint(const Vec3& viewport) const;
    /// The ray from the near plane through a screen point (z ignored).
    [[nodiscard]] Ray ScreenPointToRay(const Vec3& screen) const;
    [[nodiscard]] Ray ViewportPointToRay(const Vec3& viewport) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    /// Camera-space point of a viewport point at distance z.
    [[nodiscard]] Vec3 ViewportToCamera(const Vec3& viewport) const;
    [[nodiscard]] Vec2 ScreenSize() const;
};

/// A light source for the window.
enum class LightType { Directional, Point, Spot };

class Light : public Component {
public:
    static void Reflect(TypeBuilder<Light>& t);

    LightType type = LightType::Directional;  // directional lights shine along the transform's +z
    Color color = Color::White();
    float intensity = 1;
    float range = 10;      // world units (point, spot)
    float spotAngle = 30;  // full cone angle, degrees (spot)

    void OnEnable() override;
    void OnDisable() override;
};

/// Fog and ambient light of a scene, for the window. The most recently enabled one applies.
class RenderSettings : public Component {
public:
    static void Reflect(TypeBuilder<RenderSettings>& t);

    bool fog = false;
    Color fogColor{0.5f, 0.5f, 0.5f, 1};
    float fogDensity = 0.01f;  // exponential fog, per world unit
    Color ambientLight{0.2f, 0.2f, 0.2f, 1};

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine

ENGINE_ENUM(engine::CameraClearFlags, "Skybox", "SolidColor", "Depth", "Nothing");
ENGINE_ENUM(engine::LightType, "Directional", "Point", "Spot");
