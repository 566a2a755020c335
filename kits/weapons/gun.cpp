/*
 * Carries one gun from trigger to impact. Fire checks the reload and the shot timer, takes a round
 * and casts one ray per projectile, and a ray that hits either calls a hit handler or may push a
 * body. Both timers are stored as end times on the game clock, so nothing counts down and a late
 * frame costs no accuracy. Zoom borrows the camera's field of view and has to give it back, so
 * disabling or deactivating the gun also ends the zoom. Fire and Update both begin with Prepare,
 * which checks the fields and finds the parts once.
 */
#include "kits/weapons/gun.hpp"

#include <cmath>

#include "engine/audio/audio_source.hpp"
#include "engine/core/log.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/renderer.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/ui_system.hpp"
#include "kits/weapons/gun_handler.hpp"
#include "kits/weapons/hit_handler.hpp"

namespace kits {

using namespace engine;

namespace {

// A perspective view breaks down at 0 and 180 degrees, where the tangent of the half angle is zero
// or infinite, so zoom levels stay inside these limits.
constexpr float kMinFov = 1.0f;
constexpr float kMaxFov = 179.0f;

// The first enabled hit handler on the object or its parents.
HitHandler* FindHitHandler(GameObject& object) {
    // The nearest object wins, starting with the one that was hit. A disabled handler does not end
    // the search; the walk goes on to the parents.
    for (Transform* t = &object.transform(); t != nullptr; t = t->parent()) {
        for (const auto& c : t->gameObject().components()) {
            auto* h = dynamic_cast<HitHandler*>(c.get());
            if (h != nullptr && h->isActiveAndEnabled()) return h;
        }
    }
    return nullptr;
}

// A direction within `degrees` of +z, spread evenly over the cone's disc.
Vec3 ConeDirection(float degrees) {
    // Written as a negated test so that NaN, like zero or a negative spread, gives a straight
    // shot.
    if (!(degrees > 0)) return math::kForward;
    // The square root evens out the density, since a ring's area grows with its radius. With a
    // spread of 4 degrees, a random value of 0.25 gives 2 degrees: a quarter of the bullets fall
    // in the inner half of the radius, which is a quarter of the disc.
    const float angle = degrees * std::sqrt(Random::Value()) * math::kDeg2Rad;
    const float around = Random::Range(0.0f, 360.0f) * math::kDeg2Rad;
    const float s = std::sin(angle);
    return {s * std::cos(around), s * std::sin(around), std::cos(angle)};
}

}  // namespace

void Gun::Reflect(TypeBuilder<Gun>& t) {
    t.Field(ENGINE_NAMED(&Gun::active))
        .Field(ENGINE_NAMED(&Gun::damage))
        .Field(ENGINE_NAMED(&Gun::hitForce))
        .Field(ENGINE_NAMED(&Gun::projectilesPerShot))
        .Field(ENGINE_NAMED(&Gun::spread))
        .Field(ENGINE_NAMED(&Gun::fireRate))
        .Field(ENGINE_NAMED(&Gun::magazineSize))
        .Field(ENGINE_NAMED(&Gun::reloadTime))
        .Field(ENGINE_NAMED(&Gun::autoReload))
        .Field(ENGINE_NAMED(&Gun::range))
        .Field(ENGINE_NAMED(&Gun::layerMask))
        .Field(ENGINE_NAMED(&Gun::zoomFov))
        .Field(ENGINE_NAMED(&Gun::aimCamera))
        .Field(ENGINE_NAMED(&Gun::fireSound))
        .Field(ENGINE_NAMED(&Gun::reloadSound))
        .Field(ENGINE_NAMED(&Gun::emptySound))
        .Field(ENGINE_NAMED(&Gun::crosshairColor))
        .Field(ENGINE_NAMED(&Gun::crosshairSize))
        .Field("bulletsLeft", &Gun::bulletsLeft_, FieldRole::Code)
        .Field("reloading", &Gun::reloading_, FieldRole::Code)
        .Field("zooming", &Gun::zooming_, FieldRole::Code)
        .Field("zoomIndex", &Gun::zoomIndex_, FieldRole::Code)
        .Method(ENGINE_NAMED(&Gun::Fire))
        .Method(ENGINE_NAMED(&Gun::Reload))
        .Method(ENGINE_NAMED(&Gun::ZoomToggle))
        .Method(ENGINE_NAMED(&Gun::ZoomStep));
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void Gun::Start() { Prepare(); }

// Validate must come before the magazine is filled: a magazineSize of -3 is first raised to 1, and
// the gun then starts with one round.
void Gun::Prepare() {
    // On the first frame or the first shot, whichever comes first: after the designer fields
    // (or a test) have been set.
    if (prepared_) return;
    prepared_ = true;
    Validate();
    bulletsLeft_ = magazineSize;
    FindParts();
}

// Corrects the designer fields in place and logs what it changed. It runs only once, from Prepare,
// so values set later are not checked again.
void Gun::Validate() {
    const std::string path = gameObject().Path();
    if (projectilesPerShot < 1) {
        Log::Warning("Gun {0}: projectilesPerShot {1} is below 1; it fires 1", path,
                     projectilesPerShot);
        projectilesPerShot = 1;
    }
    if (magazineSize < 1) {
        Log::Warning("Gun {0}: magazineSize {1} is below 1; it holds 1", path, magazineSize);
        magazineSize = 1;
    }
    if (fireRate < 0 || reloadTime < 0 || !(range > 0)) {
        Log::Warning("Gun {0}: fireRate, reloadTime and range must not be negative", path);
        fireRate = std::max(fireRate, 0.0f);
        reloadTime = std::max(reloadTime, 0.0f);
        // Also turns a NaN range into 0; std::max is not relied on for that.
        if (!(range > 0)) range = 0;
    }
    for (float& fov : zoomFov) {
        if (fov < kMinFov || fov > kMaxFov) {
            Log::Warning("Gun {0}: zoom field of view {1} is outside {2}..{3} degrees", path, fov,
                         kMinFov, kMaxFov);
            fov = math::Clamp(fov, kMinFov, kMaxFov);
        }
    }
}

void Gun::FindParts() {
    if (!aimCamera) aimCamera = gameObject().GetComponentInParent<Camera>();
    // A gun may have no handler. It then counts as its own shooter, and its shots are reported to
    // nobody.
    handler_ = gameObject().GetComponentInParent<GunHandler>();
    // The shooter: the body (or collider) of the handler's object, which bullets never hit.
    GameObject& shooter = handler_ ? handler_->gameObject() : gameObject();
    shooterBody_ = shooter.GetComponentInParent<Rigidbody>();
    shooterCollider_ = shooter.GetComponent<Collider>();
    model_.clear();
    for (Renderer* r : gameObject().GetComponentsInChildren<Renderer>(true)) model_.push_back(r);
    // The first renderer stands for the whole model here. ShowModel compares against this flag, so
    // it has to start from the real state for the first change to get through.
    modelShown_ = !model_.empty() && model_.front()->enabled();
}

// Update no longer runs on a disabled gun, so the camera has to get its own field of view back
// here.
void Gun::OnDisable() { SetZoom(false); }

void Gun::Update() {
    Prepare();
    FinishReloadIfDue();
    // Other code can clear the public `active` field directly, without going through SetZoom; this
    // catches that on the next frame.
    if (!active && zooming_) SetZoom(false);
    ShowModel(active && !zooming_);
}

// ---------------------------------------------------------------------------------------------
// Firing

bool Gun::CanFire() const {
    // Reads the magazine through bulletsLeft(), which reports a full one before Prepare has run,
    // so an unused gun can already answer. The microsecond of slack keeps rounding in the clock
    // from delaying a shot by a frame.
    return active && isActiveAndEnabled() && !reloading_ && bulletsLeft() > 0 &&
           Time::Now() + 1e-6 >= nextShot_;
}

bool Gun::Fire() {
    Prepare();
    // Fire may be called earlier in the frame than this gun's Update, so a reload that has just
    // run out is completed here first.
    FinishReloadIfDue();
    if (!active || !isActiveAndEnabled() || reloading_) return false;
    const double now = Time::Now();
    if (now + 1e-6 < nextShot_) return false;
    // Set before the magazine is checked, so the empty click keeps to the fire rate too. At a
    // fireRate of 0.5, a shot or click at 3.0 blocks the next until 3.5.
    nextShot_ = now + fireRate;
    if (bulletsLeft_ <= 0) {
        PlaySound(emptySound);
        if (autoReload) Reload();
        return false;
    }
    bulletsLeft_ -= 1;
    PlaySound(fireSound);

    const Transform& aim = aimCamera ? aimCamera->transform() : transform();
    QueryIgnore ignore;
    // Ignoring the body is preferred; the single collider is the fallback for a shooter without a
    // Rigidbody.
    if (shooterBody_) {
        ignore.body = shooterBody_.Get();
    } else {
        ignore.collider = shooterCollider_.Get();
    }
    // Once per shot, before any ray, so that the rays meet colliders where their transforms are
    // now and not where the last physics step left them.
    if (PhysicsWorld* world = PhysicsWorld::Current()) world->SyncTransforms();
    for (int i = 0; i < projectilesPerShot; ++i) {
        // The handler is fetched anew for each projectile, because a subscriber's callback may
        // destroy it. A shot of 8 projectiles makes 8 reports but uses one round.
        if (GunHandler* h = handler_.Get()) h->ReportProjectileFired();
        FireBullet(aim, ignore);
    }
    if (bulletsLeft_ <= 0 && autoReload) Reload();
    return true;
}

void Gun::FireBullet(const Transform& aim, const QueryIgnore& ignore) {
    Bullet bullet;
    bullet.damage = damage;
    bullet.hitForce = hitForce;
    bullet.forward = math::Normalized(aim.rotation() * ConeDirection(spread));
    const auto hit = Physics::Raycast(aim.position(), bullet.forward, range, layerMask,
                                      QueryTriggers::Ignore, ignore);
    if (!hit) return;
    // A handler takes over the whole reaction: hitForce is then not applied here, only passed
    // along in the bullet.
    if (HitHandler* handler = FindHitHandler(hit->collider->gameObject())) {
        Engine::Current().Contain(handler, "OnHit", [&] { handler->OnHit(*hit, bullet); });
        return;
    }
    if (Rigidbody* rb = hit->rigidbody(); rb != nullptr && !rb->isKinematic()) {
        rb->AddForceAtPosition(bullet.forward * static_cast<float>(hitForce), hit->point,
                               ForceMode::Impulse);
    }
}

void Gun::Reload() {
    if (reloading_ || bulletsLeft_ >= magazineSize) return;
    // The rounds still in the magazine stay counted during the reload, but Fire refuses while this
    // flag is set. The count changes only in FinishReloadIfDue.
    reloading_ = true;
    reloadEnds_ = Time::Now() + reloadTime;
    PlaySound(reloadSound);
}

void Gun::FinishReloadIfDue() {
    if (!reloading_ || Time::Now() + 1e-6 < reloadEnds_) return;
    reloading_ = false;
    bulletsLeft_ = magazineSize;
}

void Gun::PlaySound(const std::shared_ptr<AudioClip>& clip) {
    if (!clip) return;
    // Without a usable source on the gun, the clip plays at the gun's position instead, so a
    // missing AudioSource does not silence it.
    if (auto* source = GetComponent<AudioSource>();
        source != nullptr && source->isActiveAndEnabled()) {
        source->PlayOneShot(clip, 1.0f);
    } else {
        AudioSource::PlayClipAtPoint(clip, transform().position());
    }
}

// ---------------------------------------------------------------------------------------------
// Zoom

void Gun::ZoomToggle() { SetZoom(!zooming_); }

void Gun::SetZoom(bool zoom) {
    // Turning the zoom on twice must do nothing. With a normal view of 60 and a zoom of 20, a
    // second pass would save 20 as the normal value and the camera would never return to 60.
    if (zoom == zooming_) return;
    // Only turning on can be refused. Turning off has to work on a disabled or inactive gun, since
    // that is when OnDisable and Update ask for it.
    if (zoom && (zoomFov.empty() || !active || !isActiveAndEnabled())) return;
    Camera* camera = aimCamera.Get();
    if (zoom && camera != nullptr) normalFov_ = camera->fieldOfView;
    zooming_ = zoom;
    // The level is remembered between zooms, but the list may have become shorter: level 2 with
    // two levels left becomes 1. An empty list gives 0.
    zoomIndex_ = math::Clamp(zoomIndex_, 0, std::max(0, static_cast<int>(zoomFov.size()) - 1));
    if (zooming_) {
        ApplyFov();
    } else if (camera != nullptr) {
        camera->fieldOfView = normalFov_;
    }
}

void Gun::ZoomStep(int delta) {
    if (!zooming_ || zoomFov.empty()) return;
    zoomIndex_ = math::Clamp(zoomIndex_ + delta, 0, static_cast<int>(zoomFov.size()) - 1);
    ApplyFov();
}

// Relies on its callers, SetZoom and ZoomStep, to have clamped zoomIndex_ to the list.
void Gun::ApplyFov() {
    if (Camera* camera = aimCamera.Get(); camera != nullptr && !zoomFov.empty())
        camera->fieldOfView = zoomFov[static_cast<std::size_t>(zoomIndex_)];
}

void Gun::ShowModel(bool show) {
    // Renderers are touched only when the state changes, so Update can call this every frame.
    if (show == modelShown_) return;
    modelShown_ = show;
    for (const Ref<Renderer>& r : model_) {
        if (Renderer* renderer = r.Get()) renderer->SetEnabled(show);
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing

void Gun::OnGUI() {
    if (!active) return;
    const UiSystem* ui = UiSystem::Current();
    if (ui == nullptr) return;
    const Vec2 size = ui->screenSize();
    if (zooming_) {
        DrawScope(size.x, size.y);
    } else {
        DrawCrosshair(size.x, size.y);
    }
}

void Gun::DrawCrosshair(float width, float height) const {
    // Four short light arms around a gap at the centre of the screen, each on a dark outline,
    // so that they show on bright sky and on dark grass alike.
    const float arm = std::max(4.0f, crosshairSize * height);
    const float gap = arm * 0.5f;
    const float thick = std::max(2.0f, std::round(height / 360.0f));
    const float edge = std::max(1.0f, std::round(thick * 0.5f));
    const float cx = std::round(width * 0.5f);
    const float cy = std::round(height * 0.5f);
    const Rect arms[] = {Rect{cx - thick * 0.5f, cy - gap - arm, thick, arm},
                         Rect{cx - thick * 0.5f, cy + gap, thick, arm},
                         Rect{cx - gap - arm, cy - thick * 0.5f, arm, thick},
                         Rect{cx + gap, cy - thick * 0.5f, arm, thick}};
    const Color outline{0, 0, 0, crosshairColor.a};
    // All outlines are drawn before any arm, so no outline can cover a neighbouring arm.
    for (const Rect& r : arms)
        Gui::Fill(Rect{r.x - edge, r.y - edge, r.width + 2 * edge, r.height + 2 * edge}, outline);
    for (const Rect& r : arms) Gui::Fill(r, crosshairColor);
}

void Gun::DrawScope(float width, float height) const {
    // A square sight in the middle, black bands around it, and thin cross hairs across it; the
    // HUD stays on top of them.
    const float side = height * 0.9f;
    const float left = (width - side) * 0.5f;
    const float top = (height - side) * 0.5f;
    const Color dark = Color::Black();
    Gui::Backdrop(Rect{0, 0, left, height}, dark);
    Gui::Backdrop(Rect{left + side, 0, width - left - side, height}, dark);
    Gui::Backdrop(Rect{left, 0, side, top}, dark);
    Gui::Backdrop(Rect{left, top + side, side, height - top - side}, dark);
    const float thick = std::max(1.0f, height / 720.0f);
    Gui::Backdrop(Rect{left, height * 0.5f - thick * 0.5f, side, thick}, dark);
    Gui::Backdrop(Rect{width * 0.5f - thick * 0.5f, top, thick, side}, dark);
}

}  // namespace kits
