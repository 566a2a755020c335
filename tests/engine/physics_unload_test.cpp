// A scene unload takes its static colliders out of the physics world together: what stays is
// exactly the other scenes' colliders, whether many or few leave, and a query made by a
// behaviour while the scene goes never sees a collider that has already left. The colliders
// are of every static shape, so each leaves its own kind of block.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/reflect.hpp"
#include "engine/physics/physics_module.hpp"
#include "support/module_engine.hpp"

using namespace engine;

namespace {

constexpr float kStep = 0.02f;

std::string NameOf(const std::optional<RaycastHit>& hit) {
    return hit ? hit->collider->gameObject().name() : "nothing";
}

// Casts a ray and a ball straight down at each spot when its object goes, and looks for what
// overlaps the spot: records what each of the three found, as "ray|ball|overlap".
class DownwardProbe : public Behaviour {
public:
    void OnDisable() override {
        for (const Vec3& spot : spots) {
            const Vec3 above = spot + Vec3(0, 10, 0);
            const List<Collider*> near = Physics::OverlapSphere(spot, 0.3f);
            seen.push_back(NameOf(Physics::Raycast(above, Vec3(0, -1, 0), 20.0f)) + "|" +
                           NameOf(Physics::SphereCast(above, 0.2f, Vec3(0, -1, 0), 20.0f)) + "|" +
                           (near.empty() ? "nothing" : near.front()->gameObject().name()));
        }
    }
    std::vector<Vec3> spots;
    std::vector<std::string> seen;
};

struct UnloadCase {
    int kept;     // boxes in the scene that stays
    int leaving;  // boxes in the scene that goes
    int steps;    // steps before the unload (1: some still in Bullet's set of moving proxies)
};

class PhysicsUnloadTest : public ::testing::TestWithParam<UnloadCase> {
protected:
    PhysicsUnloadTest()
        : world(*testing_support::InstallModules(engine, {.physics = true}).physics) {
        RegisterPhysicsTypes(TypeRegistry::Global());
    }

    static Vec3 KeptAt(int i) { return {2.0f * static_cast<float>(i), 0, 0}; }
    static Vec3 LeavingAt(int i) { return {2.0f * static_cast<float>(i), 0, 10}; }

    void AddBox(Scene& scene, const std::string& name, Vec3 position) {
        GameObject& o = engine.CreateObject(name, &scene);
        o.transform().SetPosition(position);
        o.AddComponent<BoxCollider>().SetSize(Vec3(1));
    }
    // Boxes, balls and upright capsules in turn (their shapes are of different sizes).
    void AddProp(Scene& scene, const std::string& name, Vec3 position, int i) {
        if (i % 3 == 0) return AddBox(scene, name, position);
        GameObject& o = engine.CreateObject(name, &scene);
        o.transform().SetPosition(position);
        if (i % 3 == 1) {
            o.AddComponent<SphereCollider>().SetRadius(0.5f);
        } else {
            o.AddComponent<CapsuleCollider>().SetRadius(0.3f);
        }
    }

    [[nodiscard]] std::string Below(Vec3 spot) const {
        return NameOf(world.Raycast(spot + Vec3(0, 10, 0), Vec3(0, -1, 0), 20.0f));
    }

    Engine engine;
    PhysicsWorld& world;
};

}  // namespace

TEST_P(PhysicsUnloadTest, OnlyTheOtherScenesCollidersStay) {
    const UnloadCase c = GetParam();
    Scene& kept = engine.CreateScene("kept");
    Scene& leaving = engine.CreateScene("leaving");
    for (int i = 0; i + 1 < c.kept; ++i) AddProp(kept, "K" + std::to_string(i), KeptAt(i), i);
    AddBox(kept, "K" + std::to_string(c.kept - 1), KeptAt(c.kept - 1));  // the ball's
    for (int i = 0; i < c.leaving; ++i) AddProp(leaving, "L" + std::to_string(i), LeavingAt(i), i);
    // The last object of the scene asks while the boxes before it have gone already.
    auto& probe = engine.CreateObject("Probe", &leaving).AddComponent<DownwardProbe>();
    probe.spots = {LeavingAt(0), KeptAt(0), LeavingAt(c.leaving - 1)};
    // A ball resting on a box that stays.
    GameObject& ball = engine.CreateObject("Ball", &kept);
    ball.transform().SetPosition(KeptAt(c.kept - 1) + Vec3(0, 1.0f, 0));
    ball.AddComponent<Rigidbody>();
    ball.AddComponent<SphereCollider>().SetRadius(0.5f);
    for (int i = 0; i < c.steps; ++i) engine.Frame(kStep);
    ASSERT_EQ(world.colliderCount(), c.kept + c.leaving + 1);

    engine.UnloadScene(leaving);

    EXPECT_EQ(probe.seen, (std::vector<std::string>{"nothing|nothing|nothing", "K0|K0|K0",
                                                    "nothing|nothing|nothing"}));
    EXPECT_EQ(world.colliderCount(), c.kept + 1);
    for (int i = 0; i + 1 < c.kept; ++i)  // the last one holds the ball
        EXPECT_EQ(Below(KeptAt(i)), "K" + std::to_string(i)) << i;
    for (int i = 0; i < c.leaving; ++i) EXPECT_EQ(Below(LeavingAt(i)), "nothing") << i;
    for (int i = 0; i < 100; ++i) engine.Frame(kStep);
    EXPECT_NEAR(ball.transform().position().y, 1.0f, 0.05f);  // still on its box

    // The world takes new colliders where the old ones were.
    AddBox(kept, "New", LeavingAt(0));
    EXPECT_EQ(Below(LeavingAt(0)), "New");
}

INSTANTIATE_TEST_SUITE_P(ManyOrFew, PhysicsUnloadTest,
                         ::testing::Values(UnloadCase{4, 60, 3}, UnloadCase{60, 3, 3},
                                           UnloadCase{4, 60, 1}, UnloadCase{30, 30, 0},
                                           // Big levels: they joined the world as one batch.
                                           UnloadCase{4, 2500, 3}, UnloadCase{2500, 30, 1},
                                           UnloadCase{4, 2500, 0}));

// The whole world was the scene: its trees go at once, and the world works on from empty.
// The props of the level (a big one joins the world as one batch).
class PhysicsUnloadAllTest : public PhysicsUnloadTest {};

TEST_P(PhysicsUnloadAllTest, WhenEveryColliderLeavesTheWorldStartsAfresh) {
    const int props = GetParam().leaving;
    Scene& level = engine.CreateScene("level");
    for (int i = 0; i < props; ++i) AddProp(level, "L" + std::to_string(i), LeavingAt(i), i);
    auto& probe = engine.CreateObject("Probe", &level).AddComponent<DownwardProbe>();
    probe.spots = {LeavingAt(0), LeavingAt(props - 1)};
    for (int i = 0; i < 3; ++i) engine.Frame(kStep);  // some in each of Bullet's two trees
    ASSERT_EQ(world.colliderCount(), props);

    engine.UnloadScene(level);

    EXPECT_EQ(probe.seen,
              (std::vector<std::string>{"nothing|nothing|nothing", "nothing|nothing|nothing"}));
    EXPECT_EQ(world.colliderCount(), 0);
    Scene& next = engine.CreateScene("next");
    AddBox(next, "Floor", KeptAt(0));
    GameObject& ball = engine.CreateObject("Ball", &next);
    ball.transform().SetPosition(KeptAt(0) + Vec3(0, 1.0f, 0));
    ball.AddComponent<Rigidbody>();
    ball.AddComponent<SphereCollider>().SetRadius(0.5f);
    for (int i = 0; i < 100; ++i) engine.Frame(kStep);
    EXPECT_NEAR(ball.transform().position().y, 1.0f, 0.05f);
    for (int i = 0; i < props; i += props / 3 + 1) EXPECT_EQ(Below(LeavingAt(i)), "nothing") << i;
    EXPECT_EQ(Below(KeptAt(0) + Vec3(0.45f, 0, 0.45f)), "Floor");  // beside the ball
}

INSTANTIATE_TEST_SUITE_P(SmallOrBig, PhysicsUnloadAllTest,
                         ::testing::Values(UnloadCase{0, 40, 3}, UnloadCase{0, 2500, 3}));
