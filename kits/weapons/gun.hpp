// A gun: fires ray-cast bullets from the aiming camera, holds a magazine, reloads, zooms.
//
// GunHandler::Shoot asks the current gun to fire; the gun decides whether a shot leaves:
// only while `active`, not while reloading, and not sooner than `fireRate` seconds of game
// time after the previous shot. A shot takes one round from the magazine and sends
// `projectilesPerShot` bullets, each within `spread` degrees of the aim; every bullet is
// reported once through the handler (GunHandler::SubscribeProjectileFired) before it flies.
// An empty magazine clicks and, with `autoReload`, reloads by itself.
//
// A bullet is a ray from the camera that skips the shooter's own body and every trigger. What
// it hits: the first enabled HitHandler on the collider's object or its parents gets OnHit;
// without one, a dynamic body gets the hit force as an impulse at the point.
//
// Zoom: the camera's fieldOfView takes `zoomFov[zoomIndex]` while zooming and returns to its
// own value after. The gun draws its crosshair, or the scope overlay while zooming, from
// OnGUI — never while inactive. Its renderers (the model) show only while it is active and
// not zooming.
#pragma once
#include <algorithm>
#include <memory>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/reflect.hpp"
#include "engine/physics/physics_world.hpp"
#include "kits/weapons/bullet.hpp"

namespace engine {
class Camera;
class Renderer;
}  // namespace engine

namespace kits {

class GunHandler;

class Gun : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<Gun>& t);

    // -- Designer fields ----------------------------------------------------------------------
    bool active = true;           // an inactive gun fires nothing and draws nothing
    int damage = 50;              // per bullet
    int hitForce = 10;            // per bullet: the impulse on a body without a hit handler
    int projectilesPerShot = 1;   // bullets per shot (a shotgun sends several)
    float spread = 0.0f;          // degrees: largest angle of a bullet from the aim
    float fireRate = 1.0f;        // seconds of game time between two shots
    int magazineSize = 5;         // rounds per magazine
    float reloadTime = 2.0f;      // seconds of game time
    bool autoReload = true;       // reload as soon as the magazine is empty
    float range = 300.0f;         // world units a bullet flies
    int layerMask = -1;           // layers bullets can hit
    engine::List<float> zoomFov;  // field of view per zoom level, degrees; empty: no zoom
    engine::Ref<engine::Camera> aimCamera;  // aims and zooms; the nearest camera above if unset
    std::shared_ptr<engine::AudioClip> fireSound;
    std::shared_ptr<engine::AudioClip> reloadSound;
    std::shared_ptr<engine::AudioClip> emptySound;
    engine::Color crosshairColor{1, 1, 1, 0.9f};
    float crosshairSize = 0.03f;  // arm length, as a share of the screen height

    // -- Operations ---------------------------------------------------------------------------
    /// Fires when it may (see the header comment). True when a shot left.
    bool Fire();
    /// Starts a reload unless one runs or the magazine is full.
    void Reload();
    /// Turns the zoom on (at the last zoom level) or off. Nothing without zoom levels or while
    /// inactive.
    void ZoomToggle();
    void SetZoom(bool zoom);
    /// Moves the zoom level by `delta` (clamped) while zooming.
    void ZoomStep(int delta);

    [[nodiscard]] bool zooming() const noexcept { return zooming_; }
    /// 0-based zoom level; meaningful while zooming.
    [[nodiscard]] int zoomIndex() const noexcept { return zoomIndex_; }
    /// Rounds in the magazine (full until the gun is first used).
    [[nodiscard]] int bulletsLeft() const noexcept {
        return prepared_ ? bulletsLeft_ : std::max(1, magazineSize);
    }
    [[nodiscard]] bool reloading() const noexcept { return reloading_; }
    /// Whether a shot asked for now would leave.
    [[nodiscard]] bool CanFire() const;

    void Start() override;
    void OnDisable() override;
    void Update() override;
    void OnGUI() override;

private:
    void Prepare();
    void Validate();
    void FindParts();
    void FireBullet(const engine::Transform& aim, const engine::QueryIgnore& ignore);
    void FinishReloadIfDue();
    void ApplyFov();
    void ShowModel(bool show);
    void PlaySound(const std::shared_ptr<engine::AudioClip>& clip);
    void DrawCrosshair(float width, float height) const;
    void DrawScope(float width, float height) const;

    int bulletsLeft_ = 0;
    bool reloading_ = false;
    double reloadEnds_ = 0;
    double nextShot_ = 0;
    bool zooming_ = false;
    int zoomIndex_ = 0;
    float normalFov_ = 60;
    bool modelShown_ = true;
    bool prepared_ = false;
    engine::Ref<GunHandler> handler_;
    engine::Ref<engine::Rigidbody> shooterBody_;
    engine::Ref<engine::Collider> shooterCollider_;
    engine::List<engine::Ref<engine::Renderer>> model_;
};

}  // namespace kits
