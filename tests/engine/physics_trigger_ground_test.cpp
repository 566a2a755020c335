// Triggers against heightfields: the world's own overlap test says touching exactly where the
// shape meets the ground's surface, as Bullet's contact path does.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletCollisionCommon.h>

#include "engine/core/engine.hpp"
#include "engine/physics/physics_module.hpp"
#include "engine/physics/trigger_ground.hpp"
#include "support/module_engine.hpp"

using namespace engine;

namespace {

// -- Through the engine: a plane, where the exact answer is known ------------------------------

// A plane y = 2 + 0.3 x + 0.1 z over 32 × 32 units, as a heightfield of 2-unit cells.
constexpr float kPlaneHeight = 2.0f, kSlopeX = 0.3f, kSlopeZ = 0.1f;

std::shared_ptr<TerrainData> SlopedPlane() {
    const int n = 17;
    std::vector<float> h(n * n);
    for (int z = 0; z < n; ++z) {
        for (int x = 0; x < n; ++x)
            h[z * n + x] = kPlaneHeight + kSlopeX * (2.0f * x) + kSlopeZ * (2.0f * z);
    }
    return std::make_shared<TerrainData>("slope", Vec3(32, 14, 32), n, std::move(h));
}

float PlaneAt(float x, float z) { return kPlaneHeight + kSlopeX * x + kSlopeZ * z; }
const Vec3 kUp = glm::normalize(Vec3(-kSlopeX, 1.0f, -kSlopeZ));  // the plane's normal

class Probe : public Behaviour {
public:
    void OnTriggerEnter(Collider& other) override {
        entered.push_back(other.gameObject().name());
        inside = true;
    }
    void OnTriggerStay(Collider&) override { ++stays; }
    void OnTriggerExit(Collider&) override { inside = false; }
    std::vector<std::string> entered;
    bool inside = false;
    int stays = 0;
};

enum class Shape { Box, Sphere, Capsule };

struct PlaneCase {
    const char* name;
    Shape shape;
    Vec3 size;  // box: size; sphere: x radius; capsule: x radius, y height, z direction
    Vec2 at;    // x, z of the centre
    float gap;  // how far the shape's nearest point lies above the plane (< 0: below it);
                // for a buried one, how far its highest point lies below it
    Vec3 turn;  // Euler angles, degrees
    bool touches;
    bool buried = false;
};

// The shape's reach along the plane's normal from its centre, out to its rounded surface.
float Reach(const PlaneCase& c, const Quat& q) {
    switch (c.shape) {
        case Shape::Sphere: return c.size.x;
        case Shape::Capsule: {
            Vec3 axis(0.0f);
            axis[static_cast<int>(c.size.z)] = 1.0f;
            const float half = std::max(c.size.y * 0.5f - c.size.x, 0.0f);
            return c.size.x + half * std::fabs(glm::dot(q * axis, kUp));
        }
        case Shape::Box: {
            const Vec3 half = c.size * 0.5f;
            const float margin = std::min(0.04f, 0.25f * std::min({half.x, half.y, half.z}));
            float r = margin;
            for (int i = 0; i < 3; ++i) {
                Vec3 axis(0.0f);
                axis[i] = 1.0f;
                r += (half[i] - margin) * std::fabs(glm::dot(q * axis, kUp));
            }
            return r;
        }
    }
    return 0.0f;
}

// Whether a kinematic body carrying the case's trigger is told it entered the ground, in a
// world of its own after one step.
std::vector<std::string> EntersAfterOneStep(const PlaneCase& c) {
    Engine engine;
    testing_support::InstallModules(engine, {.physics = true});
    RegisterPhysicsTypes(TypeRegistry::Global());
    engine.CreateObject("ground").AddComponent<TerrainCollider>().SetTerrainData(SlopedPlane());

    GameObject& o = engine.CreateObject(c.name);
    const Quat q = glm::normalize(Quat(glm::radians(c.turn)));
    const float centre = c.buried ? -c.gap - Reach(c, q) : c.gap + Reach(c, q);  // along the normal
    o.transform().SetPositionAndRotation(
        Vec3(c.at.x, PlaneAt(c.at.x, c.at.y), c.at.y) + kUp * centre, q);
    o.AddComponent<Rigidbody>().SetIsKinematic(true);
    Collider* collider = nullptr;
    switch (c.shape) {
        case Shape::Box: {
            auto& box = o.AddComponent<BoxCollider>();
            box.SetSize(c.size);
            collider = &box;
            break;
        }
        case Shape::Sphere: {
            auto& sphere = o.AddComponent<SphereCollider>();
            sphere.SetRadius(c.size.x);
            collider = &sphere;
            break;
        }
        case Shape::Capsule: {
            auto& capsule = o.AddComponent<CapsuleCollider>();
            capsule.SetRadius(c.size.x);
            capsule.SetHeight(c.size.y);
            capsule.SetDirection(static_cast<int>(c.size.z));
            collider = &capsule;
            break;
        }
    }
    collider->SetIsTrigger(true);
    auto& probe = o.AddComponent<Probe>();
    engine.Frame(0.02f);
    return probe.entered;
}

}  // namespace

TEST(TriggerGround, TriggersTouchTheSlopeExactlyWhereTheyMeetIt) {
    // Gaps of 1 cm either way; centres on cell corners, cell edges and the cells' diagonals.
    // clang-format off
    const PlaneCase cases[] = {
        // name                                 shape           size                 centre      gap     turn          touches buried
        {"box 1 cm above",                      Shape::Box,     {1.8f, 1.3f, 4.9f},  {10, 10},   0.01f,  {0, 0, 0},    false},
        {"box 1 cm into",                       Shape::Box,     {1.8f, 1.3f, 4.9f},  {10, 10},   -0.01f, {0, 0, 0},    true},
        {"box half below",                      Shape::Box,     {1.8f, 1.3f, 4.9f},  {11, 9},    -0.65f, {0, 35, 0},   true},
        {"box 1 cm under",                      Shape::Box,     {1.8f, 1.3f, 4.9f},  {12, 12},   0.01f,  {0, 20, 0},   false,  true},
        {"box just reaching up",                Shape::Box,     {1.8f, 1.3f, 4.9f},  {12, 12},   -0.01f, {0, 20, 0},   true,   true},
        {"turned box, corner 1 cm above",       Shape::Box,     {1.2f, 1.6f, 1.6f},  {8, 8},     0.01f,  {30, 40, 25}, false},
        {"turned box, corner 1 cm into",        Shape::Box,     {1.2f, 1.6f, 1.6f},  {8, 8},     -0.01f, {30, 40, 25}, true},
        {"turned box on an edge, 1 cm above",   Shape::Box,     {2, 0.5f, 1},        {7, 13},    0.01f,  {0, 10, 45},  false},
        {"turned box on an edge, 1 cm into",    Shape::Box,     {2, 0.5f, 1},        {7, 13},    -0.01f, {0, 10, 45},  true},
        {"thin box 1 cm above",                 Shape::Box,     {3, 0.05f, 3},       {16, 6},    0.01f,  {0, 0, 0},    false},
        {"sphere on a cell corner, 1 cm above", Shape::Sphere,  {0.3f, 0, 0},        {8, 8},     0.01f,  {0, 0, 0},    false},
        {"sphere on a cell corner, 1 cm into",  Shape::Sphere,  {0.3f, 0, 0},        {8, 8},     -0.01f, {0, 0, 0},    true},
        {"sphere on a diagonal, 1 cm above",    Shape::Sphere,  {0.2f, 0, 0},        {9, 9},     0.01f,  {0, 0, 0},    false},
        {"sphere on a diagonal, 1 cm into",     Shape::Sphere,  {0.2f, 0, 0},        {9, 9},     -0.01f, {0, 0, 0},    true},
        {"sphere on a cell edge, half below",   Shape::Sphere,  {1.0f, 0, 0},        {10, 13},   -1.0f,  {0, 0, 0},    true},
        {"sphere 1 cm under",                   Shape::Sphere,  {0.5f, 0, 0},        {20, 20},   0.01f,  {0, 0, 0},    false,  true},
        {"lying capsule 1 cm above",            Shape::Capsule, {0.3f, 2.0f, 2},     {14, 10},   0.01f,  {0, 30, 0},   false},
        {"lying capsule 1 cm into",             Shape::Capsule, {0.3f, 2.0f, 2},     {14, 10},   -0.01f, {0, 30, 0},   true},
        {"tilted capsule 1 cm above",           Shape::Capsule, {0.25f, 1.8f, 1},    {18, 15},   0.01f,  {50, 0, 20},  false},
        {"tilted capsule 1 cm into",            Shape::Capsule, {0.25f, 1.8f, 1},    {18, 15},   -0.01f, {50, 0, 20},  true},
        {"sphere past the edge",                Shape::Sphere,  {0.5f, 0, 0},        {33, 10},   -0.6f,  {0, 0, 0},    false},
        {"box across the edge, into",           Shape::Box,     {2, 1, 2},           {31.5f, 4}, -0.3f,  {0, 0, 0},    true},
    };
    // clang-format on
    for (const PlaneCase& c : cases) {
        const std::vector<std::string> entered = EntersAfterOneStep(c);
        EXPECT_EQ(entered,
                  c.touches ? std::vector<std::string>{"ground"} : std::vector<std::string>{})
            << c.name;
    }
}

TEST(TriggerGround, TriggerMovedThroughTheGroundEntersAndLeavesWhereItMeetsIt) {
    Engine engine;
    testing_support::InstallModules(engine, {.physics = true});
    RegisterPhysicsTypes(TypeRegistry::Global());
    engine.CreateObject("ground").AddComponent<TerrainCollider>().SetTerrainData(SlopedPlane());
    GameObject& ball = engine.CreateObject("ball");
    ball.AddComponent<Rigidbody>().SetIsKinematic(true);
    auto& sphere = ball.AddComponent<SphereCollider>();
    sphere.SetRadius(0.5f);
    sphere.SetIsTrigger(true);
    auto& probe = ball.AddComponent<Probe>();

    // The centre's height over the plane along its normal, one step each: down through the
    // ground with a rest on it, a rest under it, and back up.
    const float heights[] = {0.8f,  0.55f, 0.45f, 0.0f, 0.0f, 0.0f, -0.45f, -0.55f,
                             -0.8f, -0.8f, -0.3f, 0.3f, 0.3f, 0.6f, 0.6f};
    const Vec3 foot(15, PlaneAt(15, 17), 17);
    int expectedStays = 0;
    for (float h : heights) {
        const bool touching = std::fabs(h) <= 0.5f;
        const bool was = probe.inside;
        ball.transform().SetPosition(foot + kUp * h);
        engine.Frame(0.02f);
        EXPECT_EQ(probe.inside, touching) << "at " << h;
        if (was && touching) ++expectedStays;
    }
    EXPECT_EQ(probe.entered, (std::vector<std::string>{"ground", "ground"}));
    EXPECT_EQ(probe.stays, expectedStays);
}

// -- Against Bullet's own contact path, on rough ground -----------------------------------------

namespace {

// One collision world holding a rough heightfield and one trigger object.
class RawWorld {
public:
    RawWorld(std::unique_ptr<btCollisionConfiguration> config, const std::vector<float>& heights,
             int n, float cell)
        : config_(std::move(config)),
          dispatcher_(config_.get()),
          world_(&dispatcher_, &broadphase_, config_.get()),
          field_(n, n, heights.data(), -4.0f, 4.0f, 1, false) {
        field_.setLocalScaling(btVector3(cell, 1, cell));
        ground_.setCollisionShape(&field_);
        ground_.setWorldTransform(
            btTransform(btQuaternion::getIdentity(),
                        btVector3(0.5f * cell * (n - 1), 0, 0.5f * cell * (n - 1))));
        ground_.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        world_.addCollisionObject(&ground_, btBroadphaseProxy::StaticFilter,
                                  btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        trigger_.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                   btCollisionObject::CF_NO_CONTACT_RESPONSE);
        trigger_.forceActivationState(DISABLE_DEACTIVATION);
    }
    ~RawWorld() {
        Clear();
        world_.removeCollisionObject(&ground_);
    }
    RawWorld(const RawWorld&) = delete;
    RawWorld& operator=(const RawWorld&) = delete;

    void SetShape(btCollisionShape* shape) {
        Clear();
        trigger_.setCollisionShape(shape);
        world_.addCollisionObject(&trigger_);
        inWorld_ = true;
    }
    void Clear() {
        if (inWorld_) world_.removeCollisionObject(&trigger_);
        inWorld_ = false;
    }

    // Whether a contact point at no distance or less comes out, as the trigger scan reads them.
    bool Touches(const btTransform& pose) {
        trigger_.setWorldTransform(pose);
        world_.performDiscreteCollisionDetection();
        bool touching = false;
        for (int i = 0; i < dispatcher_.getNumManifolds(); ++i) {
            btPersistentManifold* m = dispatcher_.getManifoldByIndexInternal(i);
            for (int j = 0; j < m->getNumContacts(); ++j)
                touching = touching || m->getContactPoint(j).getDistance() <= 0;
            m->clearManifold();
        }
        return touching;
    }

    // Whether a sphere swept from `from` to `to` hits the ground, by Bullet's own sweep.
    bool SweepHits(btScalar radius, const btVector3& from, const btVector3& to) {
        btSphereShape sphere(radius);
        btCollisionWorld::ClosestConvexResultCallback cb(from, to);
        world_.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                               btTransform(btQuaternion::getIdentity(), to), cb);
        return cb.hasHit();
    }
    [[nodiscard]] const btCollisionObject& ground() const { return ground_; }

private:
    std::unique_ptr<btCollisionConfiguration> config_;
    btCollisionDispatcher dispatcher_;
    btDbvtBroadphase broadphase_;
    btCollisionWorld world_;
    btHeightfieldTerrainShape field_;
    btCollisionObject ground_;
    btCollisionObject trigger_;
    bool inWorld_ = false;
};

}  // namespace

namespace {

// Bumps of up to ±1.5 on 1.5-unit cells: steep folds, sharp ridges and pits.
constexpr int kRoughSamples = 13;
constexpr float kRoughCell = 1.5f;

std::vector<float> RoughHeights(std::mt19937& random) {
    std::uniform_real_distribution<float> bump(-1.5f, 1.5f);
    std::vector<float> heights(kRoughSamples * kRoughSamples);
    for (float& h : heights) h = bump(random);
    return heights;
}

}  // namespace

TEST(TriggerGroundBullet, AgreesWithBulletsContactsOnRoughGround) {
    const int n = kRoughSamples;
    const float cell = kRoughCell;
    std::mt19937 random(7);
    const std::vector<float> heights = RoughHeights(random);
    RawWorld bullet(std::make_unique<btDefaultCollisionConfiguration>(), heights, n, cell);
    RawWorld ours(std::make_unique<physics_detail::TriggerGroundConfiguration>(), heights, n, cell);

    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto between = [&](float lo, float hi) { return lo + (hi - lo) * unit(random); };
    const float span = cell * (n - 1);
    int compared = 0, touching = 0, disagree = 0;
    std::string first;
    for (int i = 0; i < 1500; ++i) {
        std::unique_ptr<btConvexShape> shape;
        const int kind = i % 3;
        if (kind == 0) {
            const btVector3 half(between(0.05f, 1.5f), between(0.05f, 1.5f), between(0.05f, 1.5f));
            auto box = std::make_unique<btBoxShape>(half);
            box->setMargin(std::min(0.04f, 0.25f * std::min({half.x(), half.y(), half.z()})));
            shape = std::move(box);
        } else if (kind == 1) {
            shape = std::make_unique<btSphereShape>(between(0.05f, 1.2f));
        } else {
            const float r = between(0.05f, 0.6f), h = between(0.0f, 2.0f);
            const int axis = i % 7 % 3;
            if (axis == 0) shape = std::make_unique<btCapsuleShapeX>(r, h);
            else if (axis == 1) shape = std::make_unique<btCapsuleShape>(r, h);
            else shape = std::make_unique<btCapsuleShapeZ>(r, h);
        }
        bullet.SetShape(shape.get());
        ours.SetShape(shape.get());
        // Anywhere over the field and a little past its edges, from under the ground to above it.
        const float x = between(-1.0f, span + 1.0f), z = between(-1.0f, span + 1.0f);
        const btQuaternion turn(
            btVector3(between(-1, 1), between(-1, 1), between(-1, 1)).normalized(),
            between(0.0f, SIMD_2_PI));
        const btTransform pose(turn, btVector3(x, between(-2.5f, 2.5f), z));

        const bool theirs = bullet.Touches(pose);
        // Only poses whose answer holds within 3 mm every way: at the very boundary two exact
        // methods may round differently.
        bool clear = true;
        for (int axis = 0; axis < 3 && clear; ++axis) {
            for (float d : {-0.003f, 0.003f}) {
                btVector3 shift(0, 0, 0);
                shift[axis] = d;
                if (bullet.Touches(btTransform(turn, pose.getOrigin() + shift)) != theirs) {
                    clear = false;
                    break;
                }
            }
        }
        if (clear) {
            ++compared;
            touching += theirs ? 1 : 0;
            if (ours.Touches(pose) != theirs && disagree++ == 0) {
                first = "pose " + std::to_string(i) + " (kind " + std::to_string(kind) + ") at " +
                        std::to_string(x) + ", " + std::to_string(pose.getOrigin().y()) + ", " +
                        std::to_string(z) + ": Bullet says " + (theirs ? "touching" : "apart");
            }
        }
        bullet.Clear();
        ours.Clear();
    }
    EXPECT_EQ(disagree, 0) << first;
    EXPECT_GT(compared, 1200);
    EXPECT_GT(touching, 300);
    EXPECT_GT(compared - touching, 300);
}

TEST(TriggerGroundBullet, ASweepClearOfTheGroundIsOneBulletFindsNoHitIn) {
    std::mt19937 random(11);
    const std::vector<float> heights = RoughHeights(random);
    RawWorld bullet(std::make_unique<btDefaultCollisionConfiguration>(), heights, kRoughSamples,
                    kRoughCell);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto between = [&](float lo, float hi) { return lo + (hi - lo) * unit(random); };
    const float span = kRoughCell * (kRoughSamples - 1);
    // The same heights as a terrain whose (0, 0) sample sits at the origin, as in RawWorld.
    const TerrainData data("rough", Vec3(span, 8, span), kRoughSamples, heights);
    int clear = 0, near = 0, hits = 0, above = 0;
    for (int i = 0; i < 600; ++i) {
        // Short sweeps as a walking body makes them, and a few long ones.
        const btVector3 from(between(-1, span + 1), between(-2.5f, 3.0f), between(-1, span + 1));
        const float length = i % 10 == 0 ? between(2, 8) : between(0.01f, 0.3f);
        const btVector3 dir =
            btVector3(between(-1, 1), between(-0.3f, 0.3f), between(-1, 1)).normalized();
        const btVector3 to = from + dir * length;
        const btScalar radius = between(0.05f, 0.6f);
        const bool hit = bullet.SweepHits(radius, from, to);
        hits += hit ? 1 : 0;
        const bool clearOfTriangles =
            physics_detail::SweepClearsHeightfield(bullet.ground(), from, to, radius, 0.05f);
        if (clearOfTriangles) {
            ++clear;
            EXPECT_FALSE(hit) << "sweep " << i;
        } else {
            ++near;
        }
        // The first, coarser answer never says clear where the triangles do not.
        if (physics_detail::SweepAboveHeights(data, btVector3(0, 0, 0), from, to, radius + 0.05f)) {
            ++above;
            EXPECT_TRUE(clearOfTriangles) << "sweep " << i;
        }
    }
    EXPECT_GT(clear, 300);
    EXPECT_GT(above, 100);
    EXPECT_GT(near, 100);
    EXPECT_GT(hits, 50);
}
