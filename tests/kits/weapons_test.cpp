// The weapon kit: guns and their projectile reports, bullets and hit handlers, decals, touch
// zones, the first-person motor on the hunt terrain, the on-foot player template, ragdolls.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/audio/audio_module.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input_module.hpp"
#include "engine/physics/physics_module.hpp"
#include "engine/render/render_module.hpp"
#include "engine/scene/blueprint.hpp"
#include "engine/ui/ui_module.hpp"
#include "kits/weapons/fps_motor.hpp"
#include "kits/weapons/gun.hpp"
#include "kits/weapons/gun_handler.hpp"
#include "kits/weapons/hit_handler.hpp"
#include "kits/weapons/ragdoll.hpp"
#include "kits/weapons/touch_zone.hpp"
#include "kits/weapons/weapons_module.hpp"
#include "shell/sound_library.hpp"
#include "support/module_engine.hpp"

using namespace engine;
using kits::Bullet;
using kits::FirstPersonMotor;
using kits::Gun;
using kits::GunHandler;
using kits::HitHandler;
using kits::TouchZone;

namespace {

// The weapon tests count in these frames: 60 make one second, and 40, about 0.67 s, outlast the
// half-second wait between shots set in MakeShooter.
constexpr float kFrame = 1.0f / 60.0f;

// Counts the projectiles a gun handler reports.
class ShotCounter : public Behaviour {
public:
    // Raised by the callback handed to SubscribeProjectileFired. The component itself is passed
    // along as the subscriber, which ties the subscription to the life of its object.
    int shots = 0;
};

// A hit zone of the test's own: records every hit, then does the base handling.
class RecordingHit : public HitHandler {
public:
    // The bullet is stored as a copy, since the reference is good only during the call. Both lists
    // grow together, so points[i] and bullets[i] belong to the same hit.
    void OnHit(const RaycastHit& hit, const Bullet& bullet) override {
        points.push_back(hit.point);
        bullets.push_back(bullet);
        HitHandler::OnHit(hit, bullet);
    }
    std::vector<Vec3> points;
    std::vector<Bullet> bullets;
};

// Counts the on-foot player's trigger enters on its object.
class EnterCounter : public Behaviour {
public:
    void OnTriggerEnter(Collider& other) override {
        // Filters by object name, so a car, the ground or another body entering the trigger isn't
        // counted. It relies on an instantiated player keeping its template's name.
        if (other.gameObject().name() == "PlayerFPS") ++enters;
    }
    int enters = 0;  // of the player
};

class WeaponsTest : public ::testing::Test {
protected:
    // The options don't name input, yet the touch tests queue events through `modules.input`, so
    // the modules asked for here have to bring it with them.
    WeaponsTest() {
        testing_support::RegisterEngineTypes();
        kits::RegisterWeaponTypes(TypeRegistry::Global());
        const testing_support::Modules modules =
            testing_support::InstallModules(engine, {.ui = true,
                                                     .physics = true,
                                                     .render = true,
                                                     .audio = true,
                                                     .templates = true,
                                                     .sounds = game::AddGameSounds});
        ui = modules.ui;
        input = modules.input;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(kFrame);
    }

    // `position` is the centre of the box, so a wall at z = 10 that is 1 thick has its near face
    // at 9.5. There is no rigid body, so the box stays put.
    GameObject& Box(const std::string& name, Vec3 position, Vec3 size, bool trigger = false) {
        GameObject& o = engine.CreateObject(name);
        o.transform().SetPosition(position);
        auto& box = o.AddComponent<BoxCollider>();
        box.SetSize(size);
        box.SetIsTrigger(trigger);
        return o;
    }

    // A player at the origin looking along +z from an eye 1.6 high, with one gun.
    struct Shooter {
        // These pointers refer to objects held by the engine; the struct owns nothing and must not
        // be used after the objects are destroyed.
        GameObject* root;
        GunHandler* handler;
        Gun* gun;
        Camera* camera;
        ShotCounter* counter;
    };
    Shooter MakeShooter(int projectiles = 1, float spread = 0) {
        GameObject& root = engine.CreateObject("Player");
        // Kinematic, so gravity and hits don't move the shooter and the line of fire stays where
        // it is between shots.
        root.AddComponent<Rigidbody>().SetIsKinematic(true);
        auto& capsule = root.AddComponent<CapsuleCollider>();
        // Half of the height below, which puts the capsule's lower end, the feet, at the root's
        // origin.
        capsule.SetCenter(Vec3(0, 0.9f, 0));
        capsule.SetHeight(1.8f);
        auto& handler = root.AddComponent<GunHandler>();
        // Something of the player's own in the line of fire: bullets pass it.
        GameObject& pack = engine.CreateObject("Pack");
        pack.transform().SetParent(&root.transform(), false);
        // The box spans z 0.45 to 0.75 at eye height, right in front of the muzzle. If bullets
        // stopped at the shooter's own colliders, the tests that fire at a wall would all miss it.
        pack.transform().SetLocalPosition(Vec3(0, 1.6f, 0.6f));
        pack.AddComponent<BoxCollider>().SetSize(Vec3(0.3f));
        GameObject& eye = engine.CreateObject("Eye");
        eye.transform().SetParent(&root.transform(), false);
        eye.transform().SetLocalPosition(Vec3(0, 1.6f, 0));
        auto& camera = eye.AddComponent<Camera>();
        GameObject& gunObject = engine.CreateObject("Gun");
        gunObject.transform().SetParent(&eye.transform(), false);
        auto& gun = gunObject.AddComponent<Gun>();
        gun.projectilesPerShot = projectiles;
        gun.spread = spread;
        // A waiting time in seconds, not shots per second: FireRateAndReloadHoldShotsBack expects
        // the second shot after 0.5 s, where a rate of 0.5 per second would give 2 s.
        gun.fireRate = 0.5f;
        gun.magazineSize = 10;
        gun.damage = 40;
        gun.hitForce = 12;
        // Two zoom levels, so a test can step up, step down and run into the end.
        gun.zoomFov = {30, 15};
        auto& counter = engine.CreateObject("Controller").AddComponent<ShotCounter>();
        // The lambda holds a pointer to the component and nothing of this function's own, because
        // it runs long after MakeShooter has returned.
        handler.SubscribeProjectileFired(counter, [c = &counter] { ++c->shots; });
        return {&root, &handler, &gun, &camera, &counter};
    }

    // Counts what the latest frame recorded, so a test has to run a frame after a change before it
    // asks.
    [[nodiscard]] int GuiCommands() const { return static_cast<int>(ui->guiDrawList().size()); }

    Engine engine;
    UiSystem* ui = nullptr;
    InputSystem* input = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Guns: projectile reports, activity, fire rate and reload, zoom

class GunProjectilesTest : public WeaponsTest, public ::testing::WithParamInterface<int> {};

TEST_P(GunProjectilesTest, EveryProjectileOfAShotIsReportedOnceAndFlies) {
    const int projectiles = GetParam();
    // At 3° a projectile strays by at most 0.5 m over the 9.5 m to the wall, whose half width is 2
    // m. None can miss, so hits must equal reports.
    Shooter s = MakeShooter(projectiles, 3.0f);
    auto& wall = Box("Wall", Vec3(0, 1.6f, 10), Vec3(4, 4, 1)).AddComponent<RecordingHit>();
    // The new objects go through a frame before the shot, so that the gun and the colliders are in
    // place.
    Frames(1);

    s.handler->Shoot();

    // No frame runs between the shot and these checks: reports and hits happen within Shoot().
    EXPECT_EQ(s.counter->shots, projectiles);
    EXPECT_EQ(static_cast<int>(wall.points.size()), projectiles);
    EXPECT_EQ(s.gun->bulletsLeft(), 9);  // one round per shot, whatever its projectiles
    for (const Bullet& b : wall.bullets) {
        // The spread is a half angle about the aim, measured from straight ahead; the small extra
        // covers rounding.
        EXPECT_LE(math::Angle(b.forward, math::kForward), 3.0f + 1e-3f);
        EXPECT_NEAR(glm::length(b.forward), 1.0f, 1e-5f);
    }
}

// One and five projectiles are also what the rifle and the shotgun of the player template fire.
INSTANTIATE_TEST_SUITE_P(Weapons, GunProjectilesTest, ::testing::Values(1, 5));

TEST_F(WeaponsTest, InactiveGunFiresNothingAndDrawsNothing) {
    Shooter s = MakeShooter(5);
    auto& wall = Box("Wall", Vec3(0, 1.6f, 10), Vec3(4, 4, 1)).AddComponent<RecordingHit>();
    Frames(1);
    // Each of the four arms is drawn twice, first as an outline and then as the arm itself, which
    // makes 8 commands.
    EXPECT_EQ(GuiCommands(), 8);  // the crosshair's four arms on their outlines

    // This is the gun's own flag; its game object stays active, so the component keeps running and
    // has to check the flag itself.
    s.gun->active = false;
    s.handler->Shoot();
    s.handler->ZoomToggle();
    Frames(1);

    EXPECT_EQ(s.counter->shots, 0);
    EXPECT_TRUE(wall.points.empty());
    EXPECT_FALSE(s.gun->zooming());
    EXPECT_FLOAT_EQ(s.camera->fieldOfView, 60.0f);
    EXPECT_EQ(GuiCommands(), 0);

    // Zoomed, then put away: the scope goes with it.
    s.gun->active = true;
    s.handler->ZoomToggle();
    Frames(1);
    // Six and not fourteen: the scope replaces the crosshair and isn't drawn on top of it.
    EXPECT_EQ(GuiCommands(), 6);  // the scope's four bands and two hairs
    s.gun->active = false;
    // `active` is a plain field, so the gun has to notice the change in its next frame; there it
    // drops the zoom and gives the camera its old view back.
    Frames(1);
    EXPECT_EQ(GuiCommands(), 0);
    EXPECT_FALSE(s.gun->zooming());
    EXPECT_FLOAT_EQ(s.camera->fieldOfView, 60.0f);
}

TEST_F(WeaponsTest, FireRateAndReloadHoldShotsBack) {
    Shooter s = MakeShooter();
    s.gun->magazineSize = 2;
    s.gun->fireRate = 0.5f;
    s.gun->reloadTime = 1.0f;
    Frames(1);
    const double start = Time::Now();
    std::vector<double> shots;
    int seen = 0;
    for (int i = 0; i < 200; ++i) {  // the trigger held for 3.3 s
        s.handler->Shoot();
        // Shoot() is called each frame and mostly refused. A rise of the counter tells which calls
        // really fired, and one projectile per shot makes the counter equal to the shots.
        if (s.counter->shots > seen) {
            seen = s.counter->shots;
            shots.push_back(Time::Now() - start);
        }
        Frames(1);
    }
    // Two rounds half a second apart, a second of reloading, two more, another reload.
    const std::vector<double> expected = {0.0, 0.5, 1.5, 2.0, 3.0};
    ASSERT_EQ(shots.size(), expected.size());
    // A shot can come only on a frame, so it may be late by up to one; half a frame more covers
    // rounding of the sums.
    for (std::size_t i = 0; i < shots.size(); ++i) EXPECT_NEAR(shots[i], expected[i], 1.5 * kFrame);
    // The shot at 3.0 was the first of a fresh magazine of two, so a round is left and no reload
    // is due.
    EXPECT_FALSE(s.gun->reloading());
}

TEST_F(WeaponsTest, EmptyGunWithoutAutoReloadWaitsForReload) {
    Shooter s = MakeShooter();
    s.gun->magazineSize = 1;
    // Without a wait between shots, the empty magazine is the one thing left that can hold the
    // second shot back.
    s.gun->fireRate = 0;
    s.gun->reloadTime = 0.25f;
    s.gun->autoReload = false;
    Frames(1);
    s.handler->Shoot();
    // A second, four times the reload time: a reload that started by itself would be over by now
    // and the next shot would fire.
    Frames(60);
    s.handler->Shoot();
    EXPECT_EQ(s.counter->shots, 1);
    EXPECT_FALSE(s.gun->reloading());
    s.gun->Reload();
    // A reload of 0.25 s is exactly 15 frames; the sixteenth keeps rounding from deciding the
    // result.
    Frames(16);
    s.handler->Shoot();
    EXPECT_EQ(s.counter->shots, 2);
}

TEST_F(WeaponsTest, ZoomLevelsSetTheCameraFieldOfView) {
    Shooter s = MakeShooter();
    Frames(1);
    s.handler->ZoomStep(1);  // not zooming: nothing
    EXPECT_FLOAT_EQ(s.camera->fieldOfView, 60.0f);

    s.handler->ZoomToggle();
    EXPECT_TRUE(s.gun->zooming());
    EXPECT_EQ(s.gun->zoomIndex(), 0);
    // Checked without a frame in between: unlike a change of the `active` field, the zoom calls
    // set the camera at once.
    EXPECT_FLOAT_EQ(s.camera->fieldOfView, 30.0f);
    s.handler->ZoomStep(1);
    EXPECT_FLOAT_EQ(s.camera->fieldOfView, 15.0f);
    // The index stops at the end of zoomFov and doesn't wrap round to the first level.
    s.handler->ZoomStep(1);  // already the last level
    EXPECT_EQ(s.gun->zoomIndex(), 1);
    s.handler->ZoomStep(-1);
    EXPECT_FLOAT_EQ(s.camera->fieldOfView, 30.0f);
    // Steps to the second level before leaving, so that the last toggle can show that the level is
    // remembered and not reset to the first.
    s.handler->ZoomStep(1);
    s.handler->ZoomToggle();
    EXPECT_FALSE(s.gun->zooming());
    EXPECT_FLOAT_EQ(s.camera->fieldOfView, 60.0f);
    s.handler->ZoomToggle();  // back at the level it left
    EXPECT_FLOAT_EQ(s.camera->fieldOfView, 15.0f);
}

// ---------------------------------------------------------------------------------------------
// Bullets and hit handlers

TEST_F(WeaponsTest, BulletHitCallsTheHitCallbackWithThePointAndTheBullet) {
    Shooter s = MakeShooter();
    // Its near face is at z 4.5, well before the wall, so a ray that took triggers into account
    // would record nothing on the wall.
    Box("Mist", Vec3(0, 1.6f, 5), Vec3(4, 4, 1), true);  // a trigger: bullets fly through
    auto& wall = Box("Wall", Vec3(0, 1.6f, 10), Vec3(4, 4, 1)).AddComponent<RecordingHit>();
    Frames(1);

    s.handler->Shoot();

    ASSERT_EQ(wall.points.size(), 1u);
    EXPECT_NEAR(wall.points[0].x, 0.0f, 1e-4f);
    EXPECT_NEAR(wall.points[0].y, 1.6f, 1e-4f);
    // The near face of the wall, 10 − 0.5; the point is where the surface was struck, not the
    // centre of the collider.
    EXPECT_NEAR(wall.points[0].z, 9.5f, 1e-3f);
    EXPECT_EQ(wall.bullets[0].damage, 40);
    EXPECT_EQ(wall.bullets[0].hitForce, 12);
    EXPECT_NEAR(wall.bullets[0].forward.z, 1.0f, 1e-5f);
}

TEST_F(WeaponsTest, BulletFindsTheHandlerOnTheColliderElseOnItsParents) {
    Shooter s = MakeShooter();
    GameObject& deer = engine.CreateObject("Deer");
    deer.transform().SetPosition(Vec3(0, 0, 10));
    // The handler sits on the root, which has no collider: it can get a hit only by the search
    // going up from the leg.
    auto& body = deer.AddComponent<RecordingHit>();
    GameObject& leg = engine.CreateObject("Leg");  // no handler of its own
    leg.transform().SetParent(&deer.transform(), false);
    leg.transform().SetLocalPosition(Vec3(0, 1.6f, 0));
    leg.AddComponent<BoxCollider>();
    GameObject& head = engine.CreateObject("Head");
    head.transform().SetParent(&deer.transform(), false);
    // One metre to the side of the leg, so that with boxes of the default size each shot has one
    // target in its line.
    head.transform().SetLocalPosition(Vec3(1, 1.6f, 0));
    head.AddComponent<BoxCollider>();
    auto& headZone = head.AddComponent<RecordingHit>();
    Frames(1);

    s.handler->Shoot();  // the leg
    // Longer than the half second between shots, or the second call would be refused.
    Frames(40);
    s.root->transform().SetPosition(Vec3(1, 0, 0));
    s.handler->Shoot();  // the head

    // One hit each: a handler on the collider's own object ends the search, so the shot at the
    // head doesn't also reach the body's handler.
    EXPECT_EQ(body.points.size(), 1u);
    EXPECT_EQ(headZone.points.size(), 1u);
}

TEST_F(WeaponsTest, BodyHitWithoutAHandlerTakesTheHitForceAsAnImpulse) {
    Shooter s = MakeShooter();
    GameObject& crate = engine.CreateObject("Crate");
    crate.transform().SetPosition(Vec3(0, 1.6f, 10));
    auto& rb = crate.AddComponent<Rigidbody>();
    // Without gravity the frame before the shot adds no fall, so the bullet is the only cause of a
    // velocity.
    rb.SetUseGravity(false);
    rb.SetMass(4);
    crate.AddComponent<BoxCollider>();
    Frames(1);

    s.handler->Shoot();

    // An impulse changes the velocity by itself over the mass, 12 / 4 = 3 m/s, and at once, so no
    // frame is needed before reading it.
    EXPECT_NEAR(rb.velocity().z, 12.0f / 4.0f, 1e-3f);
    EXPECT_NEAR(rb.velocity().y, 0.0f, 1e-3f);
}

// The parameter chooses between the decal template and the handler's own quad. Both must give an
// object named "BulletHole" that behaves alike, as the checks don't tell them apart.
class DecalTest : public WeaponsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DecalTest, DecalLiesAtTheHitAndDisappearsAfterItsDecayTime) {
    Shooter s = MakeShooter();
    GameObject& wall = Box("Wall", Vec3(0, 1.6f, 10), Vec3(4, 4, 1));
    auto& handler = wall.AddComponent<HitHandler>();
    handler.decayTime = 0.5f;
    if (GetParam()) handler.decalTemplate = engine.assets().Find<Template>("BulletHole");
    Frames(1);

    s.handler->Shoot();

    GameObject* decal = engine.Find("BulletHole");
    ASSERT_NE(decal, nullptr);
    // As a child of what was hit, the mark moves with it.
    EXPECT_EQ(decal->transform().parent(), &wall.transform());
    // One centimetre in front of the wall's face at 9.5; two surfaces at the same depth would
    // flicker.
    EXPECT_NEAR(decal->transform().position().z, 9.49f, 1e-3f);
    // The decal's up axis is its facing direction, so it must match the normal of the face that
    // was hit, which points back at the shooter.
    EXPECT_NEAR(glm::dot(decal->transform().up(), Vec3(0, 0, -1)), 1.0f, 1e-4f);
    EXPECT_TRUE(decal->GetComponent<MeshRenderer>()->material());
    Frames(28);  // 0.47 s
    EXPECT_NE(engine.Find("BulletHole"), nullptr);
    // Together 31 frames, 0.52 s, just past the decay time of 0.5. The earlier check at 0.47 s
    // keeps a decal that vanishes too soon from passing.
    Frames(3);
    EXPECT_EQ(engine.Find("BulletHole"), nullptr);
}

// The generator gives the two cases names in place of an index, so a failing run shows which way
// of making the decal broke.
INSTANTIATE_TEST_SUITE_P(Weapons, DecalTest, ::testing::Values(false, true),
                         [](const auto& param) { return param.param ? "Template" : "Quad"; });

TEST_F(WeaponsTest, HitSoundPlaysAtThePoint) {
    GameObject& rock = Box("Rock", Vec3(0), Vec3(1));
    auto& handler = rock.AddComponent<HitHandler>();
    // A single clip, so whichever way the handler picks among its sounds the result is known.
    handler.hitSounds = {engine.assets().Find<AudioClip>("hit_ground")};
    handler.PlayHitSound(Vec3(3, 4, 5));
    GameObject* sound = engine.Find("One shot audio");
    ASSERT_NE(sound, nullptr);
    // The rock is at the origin, so this tells the given point from the position of the object
    // that was hit. The point is passed on unchanged, hence the exact comparison.
    EXPECT_EQ(sound->transform().position(), Vec3(3, 4, 5));
    EXPECT_EQ(sound->GetComponent<AudioSource>()->clip->name(), "hit_ground");
}

TEST_F(WeaponsTest, DestroyedSubscriberIsSkippedAndAFailingOneIsContained) {
    Shooter s = MakeShooter();
    auto& gone = engine.CreateObject("Gone").AddComponent<ShotCounter>();
    // The lambda refers to a component destroyed below. Calling it would touch freed memory, so
    // the handler must see that the subscriber is gone and leave it out.
    s.handler->SubscribeProjectileFired(gone, [&gone] { ++gone.shots; });
    auto& failing = engine.CreateObject("Failing").AddComponent<ShotCounter>();
    s.handler->SubscribeProjectileFired(failing, [] { throw std::runtime_error("no"); });
    // Subscribed after the failing one, so it gets its report only if the exception doesn't end
    // the round of calls.
    auto& late = engine.CreateObject("Late").AddComponent<ShotCounter>();
    const int token = s.handler->SubscribeProjectileFired(late, [&late] { ++late.shots; });
    // Destroyed with no frame before the shot: the subscriber has to be skipped from this moment
    // on.
    Destroy(gone.gameObject());
    ScopedLogCapture log;

    s.handler->Shoot();
    // The token removes this one subscription, so `late` stays at 1 while the shooter's own
    // counter goes on to 2.
    s.handler->UnsubscribeProjectileFired(token);
    Frames(40);
    s.handler->Shoot();

    EXPECT_EQ(s.counter->shots, 2);
    EXPECT_EQ(late.shots, 1);
    // One failure per shot from the subscriber that throws. The engine contains the exception and
    // counts it, so a test sees it here and not as a throw out of Shoot().
    EXPECT_EQ(engine.failureCount(), 2);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "projectile fired"));
}

// ---------------------------------------------------------------------------------------------
// Touch zones

class TouchZoneTest : public WeaponsTest {
protected:
    // The bottom-left quarter of the 1920 × 1080 screen: pixels 0..960 × 0..540.
    TouchZone& Zone(bool fixedDrag = false) {
        auto& zone = engine.CreateObject("Zone").AddComponent<TouchZone>();
        // Fractions of the screen from the bottom left: half of 1920 is 960 and half of 1080 is
        // 540, which puts the centre of the zone at (480, 270).
        zone.area = Rect{0, 0, 0.5f, 0.5f};
        zone.fixedDrag = fixedDrag;
        return zone;
    }
};

TEST_F(TouchZoneTest, FingerRestingStillPressesEveryFrameAndLiftingReleasesOnce) {
    TouchZone& zone = Zone();
    int presses = 0, releases = 0;
    // Reads the zone once after each frame, as game code would, and adds the two answers as 0 or
    // 1.
    auto frame = [&] {
        Frames(1);
        presses += zone.Pressed();
        releases += zone.Released();
    };
    input->QueueTouch(0, TouchPhase::Began, Vec2(100, 100));
    // One queued event covers ten frames: a finger that sends nothing more is still down, and the
    // zone must keep reporting it.
    for (int i = 0; i < 10; ++i) frame();  // began, then nine frames at rest
    EXPECT_EQ(presses, 10);
    EXPECT_EQ(releases, 0);

    input->QueueTouch(0, TouchPhase::Moved, Vec2(130, 100));
    frame();
    EXPECT_EQ(presses, 10);  // a moving finger is not a press
    input->QueueTouch(0, TouchPhase::Ended, Vec2(130, 100));
    // The frame of the lift and four more: the release shows in one of them only, and the lifting
    // finger adds no press.
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(presses, 10);
    EXPECT_EQ(releases, 1);
}

TEST_F(TouchZoneTest, CanceledTouchReleasesAndTouchesOutsideDoNothing) {
    TouchZone& zone = Zone();
    // This finger stays down outside the zone during the next steps, so the zone must look past it
    // to find the second finger.
    input->QueueTouch(0, TouchPhase::Began, Vec2(1500, 900));
    Frames(1);
    EXPECT_FALSE(zone.Pressed());
    input->QueueTouch(1, TouchPhase::Began, Vec2(200, 200));
    Frames(1);
    EXPECT_TRUE(zone.Pressed());
    // The system can take a touch away without a lift. If that weren't treated as a release, a
    // fire button could stay pressed.
    input->QueueTouch(1, TouchPhase::Canceled, Vec2(200, 200));
    input->QueueTouch(0, TouchPhase::Ended, Vec2(1500, 900));
    Frames(1);
    EXPECT_TRUE(zone.Released());
    EXPECT_FALSE(zone.Pressed());
}

TEST_F(TouchZoneTest, TouchDirectionIsJoystickLikeFromTheCentre) {
    TouchZone& zone = Zone();
    // The offset from the centre over half the zone's size: (720, 405) is 240 of 480 and 135 of
    // 270, so (0.5, 0.5). The last case stays one pixel inside the right edge and therefore just
    // below 1.
    const std::vector<std::pair<Vec2, Vec2>> cases = {
        {Vec2(480, 270), Vec2(0, 0)},
        {Vec2(720, 405), Vec2(0.5f, 0.5f)},
        {Vec2(0, 0), Vec2(-1, -1)},
        {Vec2(959, 135), Vec2(479.0f / 480.0f, -0.5f)},
    };
    for (const auto& [at, expected] : cases) {
        input->QueueTouch(0, TouchPhase::Began, at);
        Frames(1);
        EXPECT_NEAR(zone.TouchDirection().x, expected.x, 1e-5f) << at.x << ", " << at.y;
        EXPECT_NEAR(zone.TouchDirection().y, expected.y, 1e-5f) << at.x << ", " << at.y;
        input->QueueTouch(0, TouchPhase::Ended, at);
        // Lets the lifted finger disappear, so that a case can't inherit the direction of the one
        // before it.
        Frames(2);
        EXPECT_EQ(zone.TouchDirection(), Vec2(0, 0));
    }
}

struct DragCase {
    // Becomes part of the test's name, for which the framework accepts letters and digits but no
    // spaces.
    const char* name;
    bool fixedDrag;
    Vec2 begin, moveTo;
    Vec2 drag;       // on the frame of the move
    Vec2 direction;  // touch direction on that frame
};

class TouchDragTest : public TouchZoneTest, public ::testing::WithParamInterface<DragCase> {};

// Without fixedDrag, what counts is where the finger is now; with it, where the finger first came
// down.
TEST_P(TouchDragTest, DragFollowsTheZonesFinger) {
    const DragCase& c = GetParam();
    TouchZone& zone = Zone(c.fixedDrag);
    input->QueueTouch(0, TouchPhase::Began, c.begin);
    Frames(1);
    EXPECT_EQ(zone.DragDirection(), Vec2(0, 0));
    input->QueueTouch(0, TouchPhase::Moved, c.moveTo);
    Frames(1);
    // Exact comparison: the pixel offsets are whole numbers, and the expected directions are
    // written as the same quotients the zone forms.
    EXPECT_EQ(zone.DragDirection(), c.drag) << c.name;
    EXPECT_EQ(zone.TouchDirection(), c.direction) << c.name;
    // The drag is the movement of one frame, not the distance since the touch began, so a resting
    // finger gives zero.
    Frames(1);  // at rest
    EXPECT_EQ(zone.DragDirection(), Vec2(0, 0)) << c.name;
}

// A free finger that leaves the zone is dropped, and one that enters counts with its whole move of
// −600. With a fixed drag it's the reverse: a finger from inside keeps dragging at x = 1500, where
// (1500 − 480) / 480 = 2.1 is cut to 1, and one from outside stays ignored.
INSTANTIATE_TEST_SUITE_P(
    Weapons, TouchDragTest,
    ::testing::Values(
        DragCase{
            "InsideFree", false, {100, 100}, {110, 110}, {10, 10}, {-370.0f / 480, -160.0f / 270}},
        DragCase{
            "InsideFixed", true, {100, 100}, {110, 110}, {10, 10}, {-370.0f / 480, -160.0f / 270}},
        DragCase{"OutOfTheZoneFree", false, {900, 100}, {1500, 100}, {0, 0}, {0, 0}},
        DragCase{"OutOfTheZoneFixed", true, {900, 100}, {1500, 100}, {600, 0}, {1, -170.0f / 270}},
        DragCase{"IntoTheZoneFree",
                 false,
                 {1500, 100},
                 {900, 100},
                 {-600, 0},
                 {420.0f / 480, -170.0f / 270}},
        DragCase{"IntoTheZoneFixed", true, {1500, 100}, {900, 100}, {0, 0}, {0, 0}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(TouchZoneTest, DesktopBindingsDriveTheZoneWhileNoFingerIsDown) {
    TouchZone& zone = Zone();
    zone.button = "Fire1";
    zone.horizontalAxis = "Horizontal";
    zone.verticalAxis = "Vertical";
    zone.dragAxisX = "Mouse X";
    zone.dragAxisY = "Mouse Y";
    // Gives the mouse a known place first, so that the next move makes a difference of exactly
    // (30, −20) and not a jump from wherever it was.
    input->QueueMouseMove(Vec2(500, 500));
    Frames(1);

    input->QueueButton("Fire1", true);
    input->QueueAxis("Horizontal", 0.5f);
    input->QueueMouseMove(Vec2(530, 480));
    // The mouse axes arrive in pixels, the same unit a finger's drag has, so game code needs no
    // separate scale.
    Frames(1);
    EXPECT_TRUE(zone.Pressed());
    EXPECT_NEAR(zone.TouchDirection().x, 0.5f, 1e-5f);
    EXPECT_NEAR(zone.DragDirection().x, 30.0f, 1e-3f);
    EXPECT_NEAR(zone.DragDirection().y, -20.0f, 1e-3f);
    Frames(1);
    EXPECT_TRUE(zone.Pressed());  // held
    EXPECT_FALSE(zone.Released());

    // A finger on the screen mutes the bindings (a window may also report it as the mouse).
    input->QueueTouch(0, TouchPhase::Began, Vec2(1500, 900));
    Frames(1);
    EXPECT_FALSE(zone.Pressed());
    EXPECT_EQ(zone.TouchDirection(), Vec2(0, 0));
    input->QueueTouch(0, TouchPhase::Ended, Vec2(1500, 900));
    Frames(2);

    // With the finger gone the held button counts again, so letting it go is a release, reported
    // for one frame.
    input->QueueButton("Fire1", false);
    Frames(1);
    EXPECT_TRUE(zone.Released());
    Frames(1);
    EXPECT_FALSE(zone.Released());
}

TEST_F(TouchZoneTest, UnknownBindingIsReportedOnceAndIgnored) {
    ScopedLogCapture log;
    TouchZone& zone = Zone();
    zone.button = "Fire9";
    // A wrong name in a scene file must cost no more than the binding: a warning is logged, the
    // zone stays unpressed, and the engine records no failure.
    zone.key = "NoSuchKey";
    Frames(3);
    EXPECT_FALSE(zone.Pressed());
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "no input button \"Fire9\""));
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "no key \"NoSuchKey\""));
    EXPECT_EQ(engine.failureCount(), 0);
}

TEST_F(TouchZoneTest, DrawRecordsTheZoneInScreenSpace) {
    // The zone doesn't draw by itself. Draw() has to be called from an OnGUI, which this behaviour
    // provides.
    struct Drawer : Behaviour {
        TouchZone* zone = nullptr;
        void OnGUI() override { zone->Draw(); }
    };
    TouchZone& zone = Zone();
    zone.area = Rect{0.75f, 0.1f, 0.2f, 0.2f};
    zone.label = "FIRE";
    engine.CreateObject("Drawer").AddComponent<Drawer>().zone = &zone;
    Frames(1);
    ASSERT_EQ(GuiCommands(), 1);
    const GuiCommand& c = ui->guiDrawList().commands()[0];
    EXPECT_EQ(c.kind, GuiCommandKind::Box);
    EXPECT_EQ(ui->guiDrawList().TextOf(c), "FIRE");
    EXPECT_NEAR(c.rect.x, 1440, 1e-3f);
    // The area counts from the bottom and the GUI from the top. The zone's lower edge is at 108
    // and its height is 216, so its top edge lies 756 below the top of the screen.
    EXPECT_NEAR(c.rect.y, 1080 - 108 - 216, 1e-3f);  // top-left origin
    EXPECT_NEAR(c.rect.width, 384, 1e-3f);
    // The drawer goes on calling Draw(), so the zone itself has to refuse while it is disabled.
    zone.SetEnabled(false);
    Frames(1);
    EXPECT_EQ(GuiCommands(), 0);
}

// ---------------------------------------------------------------------------------------------
// The first-person motor

class MotorTest : public WeaponsTest {
protected:
    // The on-foot player of the game, placed on the ground at (x, z) facing `yaw`.
    GameObject& Player(Vec3 at, float yaw = 0) {
        // `at` is where the feet go, as the template's origin is at the soles. Nothing here looks
        // up the ground, so the caller gives the height.
        GameObject& p =
            Instantiate(engine.assets().Find<Template>("PlayerFPS"), at, math::Euler(0, yaw, 0));
        return p;
    }
    FirstPersonMotor& MotorOf(GameObject& p) { return *p.GetComponent<FirstPersonMotor>(); }
    void Walk(GameObject& p, int frames, Vec3 command = Vec3(0, 0, 1)) {
        for (int i = 0; i < frames; ++i) {
            // The command is given again before each frame because it doesn't last: when the calls
            // stop, the player comes to rest.
            MotorOf(p).Move(command);
            Frames(1);
        }
    }
    // The centre is half a metre down and the box 1 m thick, so the surface is at y = 0 and the
    // feet's height can be read directly.
    GameObject& Ground() { return Box("Ground", Vec3(0, -0.5f, 0), Vec3(200, 1, 200)); }
};

TEST_F(MotorTest, WalksUpAHillOfTheHuntTerrainOnItsSurfaceAndEntersATrigger) {
    GameObject& ground = engine.CreateObject("Terrain");
    auto data = engine.assets().Find<TerrainData>("hunt");
    ASSERT_TRUE(data);
    ground.AddComponent<Terrain>().terrainData = data;
    // No data is handed to the collider here, so the walk also shows that it takes the heights
    // from the Terrain on the same object.
    ground.AddComponent<TerrainCollider>();
    const Terrain& terrain = *ground.GetComponent<Terrain>();
    // A slope rising eastward by some 8 m over 30 m.
    const Vec3 foot(90, 0, 235), top(120, 0, 235);
    const float bottomHeight = terrain.SampleHeight(foot);
    ASSERT_GT(terrain.SampleHeight(top) - bottomHeight, 7.0f);
    // On the path, 3 m before the walk ends at x = 119, so the player passes right through it.
    GameObject& gate =
        Box("Carcass", Vec3(116, terrain.SampleHeight(Vec3(116, 0, 235)) + 0.5f, 235), Vec3(1.5f),
            true);
    auto& gateProbe = gate.AddComponent<EnterCounter>();
    // A yaw of 90 faces +x, up the slope. Walk() can then send plain "forward", since commands are
    // relative to the body.
    GameObject& player = Player(foot + Vec3(0, bottomHeight + 0.5f, 0), 90);
    Frames(30);  // lands

    float worst = 0;
    // Eight seconds for 29 m, so the hill may not slow the player below about 3.6 m/s.
    for (int i = 0; i < 480 && player.transform().position().x < 119; ++i) {
        Walk(player, 1);
        const Vec3 feet = player.transform().position();
        worst = std::max(worst, std::fabs(feet.y - terrain.SampleHeight(feet)));
        // Asked on every frame: a motor that hopped from one bump to the next would reach the top
        // as well, but would lose its footing on the way.
        EXPECT_TRUE(MotorOf(player).grounded()) << i;
    }

    const Vec3 feet = player.transform().position();
    EXPECT_GT(feet.x, 119.0f);
    // A slope that isn't quite square to the path must not push the walker sideways.
    EXPECT_NEAR(feet.z, 235.0f, 1e-3f);
    EXPECT_GT(feet.y, bottomHeight + 7.0f);
    EXPECT_LT(worst, 0.02f);  // the heightfield's triangles against its bilinear samples
    // One enter for the whole passage, though the body moves in many small steps inside the
    // trigger.
    EXPECT_EQ(gateProbe.enters, 1);
    EXPECT_EQ(engine.failureCount(), 0);
}

TEST_F(MotorTest, EntersTheTriggerOfACarBesideItsDoor) {
    Ground();
    GameObject& car = engine.CreateObject("Car");
    car.transform().SetPosition(Vec3(2, 0.8f, 6));
    car.AddComponent<Rigidbody>().SetMass(1200);
    GameObject& hull = engine.CreateObject("Hull");
    hull.transform().SetParent(&car.transform(), false);
    hull.AddComponent<BoxCollider>().SetSize(Vec3(1.8f, 1.4f, 4));
    GameObject& entrance = engine.CreateObject("Entrance");
    entrance.transform().SetParent(&car.transform(), false);
    // In the world this is x = 0.4, straight ahead of the player. The hull begins at x = 1.1 and
    // the body is 0.35 in radius, so the player passes it with 0.35 m to spare and touches the
    // trigger alone.
    entrance.transform().SetLocalPosition(Vec3(-1.6f, 0, 0));
    auto& trigger = entrance.AddComponent<BoxCollider>();
    trigger.SetSize(Vec3(1.2f, 2, 2));
    trigger.SetIsTrigger(true);
    auto& probe = entrance.AddComponent<EnterCounter>();
    GameObject& player = Player(Vec3(0.4f, 0, 0));
    // The hull's underside starts at 0.8 − 0.7 = 0.1 above the ground, so the car drops by that
    // much before the walk begins.
    Frames(30);  // the car settles on its wheels' stand-in

    // The trigger is part of a car that moves under physics and the player is kinematic; the enter
    // has to be reported for that pair too.
    Walk(player, 90);

    EXPECT_EQ(probe.enters, 1);
    EXPECT_GT(player.transform().position().z, 6.0f);  // walked on past the door
    EXPECT_EQ(engine.failureCount(), 0);
}

TEST_F(MotorTest, WalksAwayFromAColliderItStartedAgainst) {
    Ground();
    // The door spans z 0.2 to 0.4 and the body reaches 0.35 forward, so they overlap by 0.15 from
    // the start. A sweep that counted this as a hit in every direction would pin the player.
    Box("Door", Vec3(0, 1, 0.3f), Vec3(2, 2, 0.2f));  // overlapping the body's front
    GameObject& player = Player(Vec3(0), 180);
    Frames(2);
    Walk(player, 30);
    EXPECT_LT(player.transform().position().z, -1.5f);
}

struct ObstacleCase {
    const char* name;
    Vec3 size;
    Quat rotation;
    bool passes;    // walked over or onto
    float stopAtZ;  // otherwise the feet stop before this
};

class MotorObstacleTest : public MotorTest, public ::testing::WithParamInterface<ObstacleCase> {};

TEST_P(MotorObstacleTest, SolidCollidersStopTheBodyAndLowStepsAreClimbed) {
    const ObstacleCase& c = GetParam();
    Ground();
    GameObject& obstacle = engine.CreateObject(c.name);
    // Raised by half its height, so an upright box stands on the ground. For the tilted ones this
    // leaves the lower half buried, and the surface rises out of the ground with no edge to step
    // over.
    obstacle.transform().SetPositionAndRotation(Vec3(0, c.size.y * 0.5f, 5), c.rotation);
    obstacle.AddComponent<BoxCollider>().SetSize(c.size);
    GameObject& player = Player(Vec3(0, 0, 0));
    Frames(5);

    Walk(player, 180);

    const Vec3 feet = player.transform().position();
    if (c.passes) {
        EXPECT_GT(feet.z, 8.0f) << c.name;
    } else {
        EXPECT_LT(feet.z, c.stopAtZ) << c.name;
        // The feet must come within 20 cm of the limit, so a player who never set off, or stopped
        // far too early, fails as well.
        EXPECT_GT(feet.z, c.stopAtZ - 0.2f) << c.name;
        // Still on the ground: being pushed up the face of an obstacle would count as a climb.
        EXPECT_NEAR(feet.y, 0.0f, 1e-3f) << c.name;
    }
    EXPECT_NEAR(feet.x, 0.0f, 1e-3f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Weapons, MotorObstacleTest,
    ::testing::Values(
        ObstacleCase{"Wall", Vec3(6, 3, 1), math::Identity(), false, 5 - 0.5f - 0.35f},
        ObstacleCase{"Rock", Vec3(2, 0.8f, 2), math::Identity(), false, 5 - 1 - 0.35f},
        ObstacleCase{"Kerb", Vec3(6, 0.25f, 1), math::Identity(), true, 0},
        // Ramps whose foot meets the ground near z = 4.7: 30° is walked up, 60° is not.
        ObstacleCase{"Ramp", Vec3(6, 0.2f, 12), math::Euler(-30, 0, 0), true, 0},
        ObstacleCase{"Cliff", Vec3(6, 0.2f, 8), math::Euler(-60, 0, 0), false, 4.84f}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(MotorTest, SlidesAlongAWallHitAtAnAngle) {
    Ground();
    Box("Wall", Vec3(0, 1.5f, 3), Vec3(40, 3, 1));
    GameObject& player = Player(Vec3(0, 0, 0), 45);  // walking north-east into it
    Frames(5);
    Walk(player, 120);
    const Vec3 feet = player.transform().position();
    // The wall's face is at 2.5 and the body 0.35 in radius, so the feet can't get past 2.15.
    EXPECT_LT(feet.z, 2.5f - 0.35f);
    // More than 4 m in 2 s: the part of the motion along the wall is kept, where a motor that
    // simply stopped at a hit would stay near x = 2.
    EXPECT_GT(feet.x, 4.0f);  // kept going east along it
}

TEST_F(MotorTest, JumpsOnlyFromTheGround) {
    Ground();
    GameObject& player = Player(Vec3(0, 3, 0));
    FirstPersonMotor& motor = MotorOf(player);
    float highest = player.transform().position().y;
    for (int i = 0; i < 60; ++i) {  // jump held while falling
        // Asked for again on each frame of the fall. If a jump were allowed in the air, the player
        // would rise above the starting height of 3.
        motor.SetJump(true);
        Frames(1);
        if (i > 0) highest = std::max(highest, player.transform().position().y);
        // Stops at the landing, before another request could turn into a proper jump and spoil the
        // height checked below.
        if (motor.grounded()) break;
    }
    EXPECT_LE(highest, 3.0f);
    ASSERT_TRUE(motor.grounded());
    EXPECT_NEAR(player.transform().position().y, 0.0f, 1e-3f);

    float peak = 0;
    motor.SetJump(true);
    // A flight lasts 2 × 5 / 15 = 0.67 s, and this runs for 1.5 s. Standing on the ground at the
    // end shows that one SetJump gives one jump; repeated jumps would have the player in the air
    // by then.
    for (int i = 0; i < 90; ++i) {
        Frames(1);
        peak = std::max(peak, player.transform().position().y);
    }
    // v² / 2g with the template's 5 units/s and 15 units/s²
    EXPECT_NEAR(peak, 25.0f / 30.0f, 0.1f);
    EXPECT_TRUE(motor.grounded());
    EXPECT_NEAR(player.transform().position().y, 0.0f, 1e-3f);
}

TEST_F(MotorTest, LooksWithYawOnTheBodyAndClampedPitchOnTheHead) {
    Ground();
    GameObject& player = Player(Vec3(0));
    Frames(1);
    FirstPersonMotor& motor = MotorOf(player);
    Transform& head = *player.transform().Find("FPSCamera");
    // The look input is in degrees and takes effect within the call: x turns the body, y tilts the
    // head. Positive y looks down.
    motor.SetLookInput(Vec2(90, 30));
    EXPECT_NEAR(glm::dot(player.transform().forward(), Vec3(1, 0, 0)), 1.0f, 1e-5f);
    EXPECT_NEAR(head.localEulerAngles().x, 30.0f, 1e-3f);
    // 30 + 200 is cut to 80, short of looking straight down.
    motor.SetLookInput(Vec2(0, 200));
    EXPECT_NEAR(motor.pitch(), 80.0f, 1e-4f);
    // The yaw adds up, 90 − 180 = −90, so the body now faces −x. The pitch goes from 80 straight
    // to the other limit; nothing beyond the limit was stored on the way.
    motor.SetLookInput(Vec2(-180, -500));
    EXPECT_NEAR(motor.pitch(), -80.0f, 1e-4f);
    EXPECT_NEAR(glm::dot(player.transform().forward(), Vec3(-1, 0, 0)), 1.0f, 1e-5f);
    // Walking goes where the body faces, and stops when the commands stop.
    Walk(player, 60, Vec3(0, 0, 1));
    EXPECT_LT(player.transform().position().x, -3.5f);
    Frames(30);
    EXPECT_LT(glm::length(motor.velocity()), 1e-4f);
}

// ---------------------------------------------------------------------------------------------
// The on-foot player template

TEST_F(WeaponsTest, PlayerTemplateCarriesTheMotorTheGunsAndTheTouchZones) {
    GameObject& player = Instantiate(engine.assets().Find<Template>("PlayerFPS"));
    EXPECT_EQ(player.tag(), "PlayerFPS");
    ASSERT_NE(player.GetComponent<FirstPersonMotor>(), nullptr);
    ASSERT_NE(player.GetComponent<CapsuleCollider>(), nullptr);
    EXPECT_TRUE(player.GetComponent<Rigidbody>()->isKinematic());
    auto* handler = player.GetComponent<GunHandler>();
    ASSERT_NE(handler, nullptr);
    // The camera has to stay the first child of the template, as it is fetched by position here
    // and by name in other tests.
    Transform& camera = player.transform().GetChild(0);
    EXPECT_EQ(camera.gameObject().name(), "FPSCamera");
    ASSERT_NE(camera.gameObject().GetComponent<Camera>(), nullptr);
    // `true` takes in inactive objects as well. The order follows the hierarchy, and the checks
    // below depend on the rifle coming before the shotgun.
    const List<Gun*> guns = camera.gameObject().GetComponentsInChildren<Gun>(true);
    ASSERT_EQ(guns.size(), 2u);
    EXPECT_EQ(guns[0]->gameObject().name(), "Rifle");
    EXPECT_EQ(guns[1]->gameObject().name(), "Shotgun");
    EXPECT_EQ(guns[0]->projectilesPerShot, 1);
    EXPECT_EQ(guns[1]->projectilesPerShot, 5);
    EXPECT_TRUE(guns[0]->active);
    // One gun starts in hand. With both active, each shot would be fired and drawn twice.
    EXPECT_FALSE(guns[1]->active);
    for (const char* zone :
         {"TouchMove", "TouchAim", "TouchShoot", "TouchZoom", "TouchZoomUp", "TouchZoomDown"}) {
        Transform* t = player.transform().Find(zone);
        ASSERT_NE(t, nullptr) << zone;
        EXPECT_NE(t->gameObject().GetComponent<TouchZone>(), nullptr) << zone;
    }
    // Aiming must go on when the finger slides out of the zone, which is what fixedDrag provides.
    EXPECT_TRUE(
        player.transform().Find("TouchAim")->gameObject().GetComponent<TouchZone>()->fixedDrag);
    Frames(1);
    EXPECT_EQ(engine.failureCount(), 0);

    auto& counter = engine.CreateObject("Controller").AddComponent<ShotCounter>();
    handler->SubscribeProjectileFired(counter, [&counter] { ++counter.shots; });
    handler->Shoot();
    EXPECT_EQ(counter.shots, 1);
    handler->ZoomToggle();
    EXPECT_FLOAT_EQ(camera.gameObject().GetComponent<Camera>()->fieldOfView, 30.0f);

    // Switching while zoomed: the gun put away must end its zoom and restore the view of 60
    // itself, since the camera is shared by both guns.
    handler->SwitchGun();
    EXPECT_EQ(handler->currentGun(), guns[1]);
    EXPECT_FALSE(guns[0]->active);
    EXPECT_FALSE(guns[0]->zooming());
    EXPECT_TRUE(guns[1]->active);
    EXPECT_FLOAT_EQ(camera.gameObject().GetComponent<Camera>()->fieldOfView, 60.0f);
    handler->Shoot();
    // One from the rifle and five from the shotgun. The second shot comes in the same frame as the
    // first, so the wait after a shot belongs to each gun and doesn't carry over.
    EXPECT_EQ(counter.shots, 6);
    // The models are shown and hidden in the guns' next frame, not by SwitchGun itself.
    Frames(1);
    // Only the gun in hand shows its model.
    EXPECT_FALSE(player.transform()
                     .Find("FPSCamera/Rifle/Model")
                     ->gameObject()
                     .GetComponent<MeshRenderer>()
                     ->enabled());
    EXPECT_TRUE(player.transform()
                    .Find("FPSCamera/Shotgun/Model")
                    ->gameObject()
                    .GetComponent<MeshRenderer>()
                    ->enabled());
    // With two guns the step after the last one leads back to the first.
    handler->SwitchGun();
    EXPECT_EQ(handler->currentGun(), guns[0]);
}

// ---------------------------------------------------------------------------------------------
// Ragdolls and the action camera

TEST_F(WeaponsTest, RagdollCopyTakesAPoseFallsAsOneBodyAndTheActionCameraWatchesIt) {
    Box("Ground", Vec3(0, -0.5f, 0), Vec3(50, 1, 50));
    GameObject& copy = Instantiate(engine.assets().Find<Template>("RagdollDummy"), Vec3(0, 1, 0),
                                   math::Identity());
    auto* ragdoll = copy.GetComponent<kits::Ragdoll>();
    ASSERT_NE(ragdoll, nullptr);
    // The field is a handle, not a plain pointer; Get() gives the object it refers to, or null, so
    // the result is checked before use.
    GameObject* head = ragdoll->lookAt.Get();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->name(), "Head");
    // Posed like a living model's bone would be.
    Transform& spine = *copy.transform().Find("Hips/Spine");
    // The pose is set before the first frame, as it would be when a living model hands its bones
    // over to the ragdoll.
    spine.SetLocalRotation(math::Euler(30, 0, 0));
    GameObject& cameraObject = engine.CreateObject("ActionCam");
    cameraObject.transform().SetPosition(Vec3(0, 2, -6));
    auto& action = cameraObject.AddComponent<kits::ActionCamera>();
    action.lookAt = head;
    action.lookAtRoot = copy;

    // Along +z, away from the camera, so the z checked below can come from the push alone.
    ragdoll->Push(Vec3(0, 0, 2));
    // Four seconds to topple, slide and come to rest, so that the final speed can be asked to be
    // almost nothing.
    Frames(240);

    EXPECT_LT(copy.transform().position().y, 0.6f);  // fell and lies on the ground
    EXPECT_GT(copy.transform().position().z, 0.2f);  // pushed
    EXPECT_LT(glm::length(copy.GetComponent<Rigidbody>()->velocity()), 0.05f);
    // Measured after the fall, from where the head ended up. The camera started with the default
    // direction, so it must have kept turning after the head to be within a degree.
    const Vec3 toHead = head->transform().position() - cameraObject.transform().position();
    EXPECT_LT(math::Angle(cameraObject.transform().forward(), toHead), 1.0f);
    EXPECT_EQ(engine.failureCount(), 0);
}

TEST_F(WeaponsTest, SceneFilesSetHitHandlersWithSoundsAndADecalTemplate) {
    // Sounds and template are given by name in the file. The checks on the instantiated handler
    // show that the names were turned into the assets themselves, ready for use.
    const Blueprint bp = SceneFiles::Read(R"({"name": "Rock", "components": [
        {"type": "BoxCollider"},
        {"type": "HitHandler", "hitSounds": ["hit_ground"], "soundOnHit": true,
         "decalTemplate": "BulletHole", "decayTime": 4}]})",
                                          "rock.json", true);
    GameObject& rock = Instantiate(std::make_shared<Template>("Rock", bp));
    auto* handler = rock.GetComponent<HitHandler>();
    ASSERT_NE(handler, nullptr);
    ASSERT_EQ(handler->hitSounds.size(), 1u);
    EXPECT_EQ(handler->hitSounds[0]->name(), "hit_ground");
    ASSERT_TRUE(handler->decalTemplate);
    EXPECT_EQ(handler->decalTemplate->name(), "BulletHole");

    Shooter s = MakeShooter();
    // Moved into the line of fire at eye height after it was made. The frame that follows brings
    // the collider to its new place before the shot.
    rock.transform().SetPosition(Vec3(0, 1.6f, 8));
    Frames(1);
    s.handler->Shoot();
    // Both effects exist right after the shot, without another frame, so the values read from the
    // file really drive the handler.
    EXPECT_NE(engine.Find("BulletHole"), nullptr);
    EXPECT_NE(engine.Find("One shot audio"), nullptr);
}

TEST_F(WeaponsTest, TypesAreRegisteredUnderTheirNames) {
    const TypeRegistry& registry = TypeRegistry::Global();
    // Types with the field names that scene files, templates and tools look them up by. It isn't a
    // full list of the fields; a name in it has to survive a renaming in the class.
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"FirstPersonMotor", {"walkSpeed", "jumpSpeed", "head"}},
        {"GunHandler", {"currentGunIndex"}},
        {"Gun",
         {"active", "damage", "hitForce", "projectilesPerShot", "spread", "fireRate",
          "magazineSize", "reloadTime", "range", "zoomFov", "fireSound"}},
        {"HitHandler", {"rootObject", "hitSounds", "decalTemplate", "decayTime"}},
        {"TouchZone", {"area", "fixedDrag", "button", "horizontalAxis", "dragAxisX"}},
        {"Ragdoll", {"lookAt"}},
        {"ActionCamera", {"lookAt", "lookAtRoot"}},
    };
    for (const auto& [type, fields] : expected) {
        const TypeInfo* info = registry.Find(type);
        // Stops the test at a missing type, so the field lookups, and the GunHandler lookup after
        // the loop, don't go through a null pointer.
        ASSERT_NE(info, nullptr) << type;
        for (const std::string& f : fields)
            EXPECT_NE(info->FindField(f), nullptr) << type << "." << f;
    }
    // Methods registered by name, which is how a message can reach them without the caller knowing
    // the type.
    for (const char* m : {"Shoot", "ZoomToggle", "ZoomStep", "SwitchGun"})
        EXPECT_NE(registry.Find("GunHandler")->FindMethod(m), nullptr) << m;
}
