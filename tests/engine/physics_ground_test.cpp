// Bodies that follow the ground (Rigidbody::followGround) and static colliders moved by code.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/physics_module.hpp"

namespace {

using namespace engine;

constexpr float kStep = 0.02f;
constexpr float kOffset = 0.05f;

// A plane rising along x (0.2 per unit) and z (0.1 per unit), 64 × 64.
std::shared_ptr<TerrainData> Slope() {
    const int n = 33;
    std::vector<float> h(n * n);
    for (int z = 0; z < n; ++z) {
        for (int x = 0; x < n; ++x) h[z * n + x] = 3.0f + 0.4f * x + 0.2f * z;
    }
    return std::make_shared<TerrainData>("slope", Vec3(64, 30, 64), n, std::move(h));
}

class GroundTest : public ::testing::Test {
protected:
    GroundTest() : world(InstallPhysics(engine)) {
        RegisterPhysicsTypes(TypeRegistry::Global());
        GameObject& ground = engine.CreateObject("terrain");
        terrain = &ground.AddComponent<Terrain>();
        terrain->terrainData = Slope();
        ground.AddComponent<TerrainCollider>().SetTerrainData(terrain->terrainData);
    }

    // An animal-like body: a capsule on a small ball, rotation about X and Z frozen.
    Rigidbody& Walker(Vec3 at) {
        GameObject& o = engine.CreateObject("walker");
        o.transform().SetPosition(at);
        auto& rb = o.AddComponent<Rigidbody>();
        rb.SetMass(40);
        rb.SetDrag(1);
        rb.SetConstraints(RigidbodyConstraints::FreezeRotationX |
                          RigidbodyConstraints::FreezeRotationZ);
        rb.SetFollowGround(true);
        rb.SetGroundOffset(kOffset);
        auto& capsule = o.AddComponent<CapsuleCollider>();
        capsule.SetCenter(Vec3(0, 0.6f, 0));
        capsule.SetRadius(0.25f);
        capsule.SetHeight(1.2f);
        capsule.SetDirection(2);
        auto& feet = o.AddComponent<SphereCollider>();
        feet.SetCenter(Vec3(0, 0.1f, 0));
        feet.SetRadius(0.1f);
        return rb;
    }

    [[nodiscard]] float Surface(Vec3 p) const { return terrain->SampleHeight(p) + kOffset; }

    Engine engine;
    PhysicsWorld& world;
    Terrain* terrain = nullptr;
};

TEST_F(GroundTest, BodyWalkedByItsTransformStandsOnTheSlopeAfterEveryStep) {
    Rigidbody& rb = Walker(Vec3(10, 40, 10));  // dropped in high above: put on the surface
    Transform& t = rb.transform();
    engine.Frame(kStep);
    EXPECT_NEAR(t.position().y, Surface(t.position()), 1e-3f);
    for (int i = 0; i < 150; ++i) {  // uphill, then down, at 9 units per second
        const float dx = i < 75 ? 0.18f : -0.18f;
        t.SetPosition(t.position() + Vec3(dx, 0, 0.09f));
        engine.Frame(kStep);
        ASSERT_NEAR(t.position().y, Surface(t.position()), 1e-3f) << "step " << i;
    }
    EXPECT_NEAR(t.position().x, 10.0f, 0.05f);  // the way was free: it went where it was put
    EXPECT_NEAR(t.position().z, 10.0f + 150 * 0.09f, 0.05f);
    EXPECT_NEAR(rb.velocity().y, 0.0f, 1e-4f);
}

// Drag and ground offset changed while the body is in the world and walking: the next steps
// use the new values (the walk makes up for the new drag, the body stands at the new offset).
TEST_F(GroundTest, DragAndGroundOffsetChangedOnAWalkingBodyTakeEffectAtOnce) {
    Rigidbody& rb = Walker(Vec3(10, 0, 10));
    Transform& t = rb.transform();
    engine.Frame(kStep);
    struct Change {
        float drag, offset;
    };
    for (const Change change : {Change{6.0f, 0.3f}, Change{0.0f, 0.0f}, Change{2.0f, 0.12f}}) {
        rb.SetDrag(change.drag);
        rb.SetGroundOffset(change.offset);
        const Vec3 start = t.position();
        for (int i = 0; i < 40; ++i) {
            t.SetPosition(t.position() + Vec3(0.15f, 0, 0.05f));
            engine.Frame(kStep);
            ASSERT_NEAR(t.position().y, terrain->SampleHeight(t.position()) + change.offset, 1e-3f)
                << "drag " << change.drag << ", step " << i;
        }
        EXPECT_NEAR(t.position().x, start.x + 40 * 0.15f, 0.05f) << "drag " << change.drag;
        EXPECT_NEAR(t.position().z, start.z + 40 * 0.05f, 0.05f) << "drag " << change.drag;
    }
}

TEST_F(GroundTest, BodyWalkedIntoAWallStopsAtItAndNeverGoesThrough) {
    GameObject& wall = engine.CreateObject("wall");
    wall.transform().SetPosition(Vec3(20, 10, 20));
    wall.AddComponent<BoxCollider>().SetSize(Vec3(0.4f, 20, 10));  // a thin wall across x = 20
    Rigidbody& rb = Walker(Vec3(16, 0, 20));
    Transform& t = rb.transform();
    engine.Frame(kStep);
    float farthest = 0;
    for (int i = 0; i < 120; ++i) {  // 12 units per second straight at it
        t.SetPosition(t.position() + Vec3(0.24f, 0, 0));
        engine.Frame(kStep);
        farthest = std::max(farthest, t.position().x);
    }
    EXPECT_LT(farthest, 20.0f - 0.2f);  // its capsule's front stays at the wall's face
    EXPECT_GT(farthest, 19.0f);         // and it did get there
    EXPECT_NEAR(t.position().y, Surface(t.position()), 1e-3f);
}

TEST_F(GroundTest, KinematicFollowerIsPutOnTheGroundAndALongMoveIsATeleport) {
    Rigidbody& rb = Walker(Vec3(30, 0, 30));
    rb.SetIsKinematic(true);
    Transform& t = rb.transform();
    engine.Frame(kStep);
    EXPECT_NEAR(t.position().y, Surface(t.position()), 1e-3f);
    const Vec3 still = t.position();
    engine.Frame(kStep);
    EXPECT_EQ(t.position(), still);  // standing: nothing moves it
    t.SetPosition(Vec3(50, 0, 12));  // placed by code somewhere else
    engine.Frame(kStep);
    EXPECT_NEAR(t.position().x, 50.0f, 1e-4f);
    EXPECT_NEAR(t.position().y, Surface(t.position()), 1e-3f);
    rb.SetIsKinematic(false);
    t.SetPosition(Vec3(5, 0, 5));  // far: a teleport, not a walk through everything between
    engine.Frame(kStep);
    EXPECT_NEAR(t.position().x, 5.0f, 1e-3f);
    EXPECT_NEAR(t.position().z, 5.0f, 1e-3f);
    EXPECT_NEAR(t.position().y, Surface(t.position()), 1e-3f);
}

TEST_F(GroundTest, StaticColliderMovedWithItsParentIsFoundWhereItIsNow) {
    GameObject& rack = engine.CreateObject("rack");
    GameObject& crate = engine.CreateObject("crate");
    crate.transform().SetParent(&rack.transform(), false);
    crate.transform().SetLocalPosition(Vec3(0, 40, 0));
    crate.AddComponent<BoxCollider>().SetSize(Vec3(2, 2, 2));
    engine.Frame(kStep);
    rack.transform().SetPosition(Vec3(40, 0, 40));  // only the parent moves
    world.SyncTransforms();
    const auto hit = Physics::Raycast(Vec3(40, 60, 40), Vec3(0, -1, 0), 100);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(&hit->collider->gameObject(), &crate);
    EXPECT_NEAR(hit->point.y, 41.0f, 0.05f);
    EXPECT_FALSE(Physics::Raycast(Vec3(0, 60, 0), Vec3(0, -1, 0), 25).has_value());
}

}  // namespace
