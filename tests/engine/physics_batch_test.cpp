// A level's thousands of static props join the physics world as one batch. The world it gives
// must answer exactly as one where the same props joined a few at a time: the same ray hits,
// the same overlaps, the same contacts for bodies falling on them, and the same trigger notices
// for a trigger that was there before they came.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/reflect.hpp"
#include "engine/physics/physics_module.hpp"
#include "engine/physics/still_batch.hpp"
#include "support/module_engine.hpp"

using namespace engine;

namespace {

constexpr float kStep = 0.02f;
constexpr int kColumns = 60;
constexpr int kProps = 3000;  // one batch
constexpr int kChunk = 1000;  // a few at a time
static_assert(kProps >= static_cast<int>(physics_detail::kStillBatchMin));
static_assert(kChunk < static_cast<int>(physics_detail::kStillBatchMin));

// Names of the colliders that entered its trigger, as they came.
class EnterLog : public Behaviour {
public:
    void OnTriggerEnter(Collider& other) override { entered.push_back(other.gameObject().name()); }
    std::vector<std::string> entered;
};

Vec3 PropAt(int i) {
    return {1.5f * static_cast<float>(i % kColumns), 0, 1.5f * static_cast<float>(i / kColumns)};
}

// One world: a watching trigger and falling balls first, then the props, in one batch or in
// chunks with the world brought up to date between them.
struct Forest {
    explicit Forest(bool oneBatch)
        : world(*testing_support::InstallModules(engine, {.physics = true}).physics) {
        RegisterPhysicsTypes(TypeRegistry::Global());
        GameObject& watcher = engine.CreateObject("Watcher");
        watcher.transform().SetPosition(PropAt(10 * kColumns + 20) + Vec3(0, 0.5f, 0));
        watcher.AddComponent<Rigidbody>().SetIsKinematic(true);
        auto& zone = watcher.AddComponent<SphereCollider>();
        zone.SetRadius(2.5f);
        zone.SetIsTrigger(true);
        log = &watcher.AddComponent<EnterLog>();
        for (int b = 0; b < 12; ++b) {
            GameObject& ball = engine.CreateObject("Ball" + std::to_string(b));
            ball.transform().SetPosition(PropAt(b * 243) + Vec3(0.1f, 4.0f, -0.1f));  // a box
            ball.AddComponent<Rigidbody>();
            ball.AddComponent<SphereCollider>().SetRadius(0.2f);
            balls.push_back(&ball);
        }
        for (int i = 0; i < 3; ++i) engine.Frame(kStep);
        for (int i = 0; i < kProps; ++i) {
            AddProp(i);
            if (!oneBatch && (i + 1) % kChunk == 0) world.SyncTransforms();
        }
    }

    // Boxes of several heights, balls wide enough to overlap their neighbours, thin capsules.
    void AddProp(int i) {
        GameObject& o = engine.CreateObject("P" + std::to_string(i));
        o.transform().SetPosition(PropAt(i));
        if (i % 3 == 0) {
            o.AddComponent<BoxCollider>().SetSize(
                Vec3(1.0f, 1.0f + 0.1f * static_cast<float>(i % 7), 1.0f));
        } else if (i % 3 == 1) {
            o.AddComponent<SphereCollider>().SetRadius(0.6f + 0.05f * static_cast<float>(i % 5));
        } else {
            o.AddComponent<CapsuleCollider>().SetRadius(0.3f);
        }
    }

    Engine engine;
    PhysicsWorld& world;
    EnterLog* log = nullptr;
    std::vector<GameObject*> balls;
};

std::vector<std::string> Names(const List<Collider*>& colliders) {
    std::vector<std::string> out;
    for (const Collider* c : colliders) out.push_back(c->gameObject().name());
    return out;
}

// What a world answers, written down (one engine is current at a time, so the two worlds are
// built one after the other).
struct Answers {
    std::vector<std::string> below;      // straight down onto props and between them
    std::vector<Vec3> belowAt;           // where
    std::vector<std::string> alongRows;  // through everything on the way, row by row
    std::vector<std::string> overlaps;
    std::vector<Vec3> balls;           // where they came to rest
    std::vector<std::string> entered;  // the trigger's notices, sorted
    std::string movedProp;             // found where it was moved to
    float movedTop = 0.0f;
    bool oldPlaceEmpty = false;
};

Answers Ask(bool oneBatch) {
    Forest f(oneBatch);
    Answers out;
    EXPECT_EQ(f.world.colliderCount(), kProps + 13);
    for (int i = 0; i < kProps; i += 7) {
        for (const Vec3 offset : {Vec3(0), Vec3(0.7f, 0, 0.4f)}) {
            const auto hit =
                f.world.Raycast(PropAt(i) + offset + Vec3(0, 10, 0), Vec3(0, -1, 0), 20.0f);
            out.below.push_back(hit ? hit->collider->gameObject().name() : "nothing");
            out.belowAt.push_back(hit ? hit->point : Vec3(0));
        }
    }
    for (int row = 0; row < kProps / kColumns; row += 9) {
        const Vec3 from = PropAt(row * kColumns) + Vec3(-2, 0.2f, 0);
        for (const RaycastHit& h : f.world.RaycastAll(from, Vec3(1, 0, 0), 200.0f))
            out.alongRows.push_back(h.collider->gameObject().name());
        out.alongRows.emplace_back("|");
    }
    for (int i = 5; i < kProps; i += 97) {
        for (const std::string& name : Names(f.world.OverlapSphere(PropAt(i), 1.4f)))
            out.overlaps.push_back(name);
        out.overlaps.emplace_back("|");
    }
    for (int i = 0; i < 120; ++i) f.engine.Frame(kStep);
    for (const GameObject* ball : f.balls) out.balls.push_back(ball->transform().position());
    out.entered = f.log->entered;
    std::sort(out.entered.begin(), out.entered.end());

    GameObject* prop = nullptr;
    for (const auto& c : f.world.OverlapSphere(PropAt(1234), 0.1f)) prop = &c->gameObject();
    EXPECT_NE(prop, nullptr);
    if (prop == nullptr) return out;
    prop->transform().SetPosition(PropAt(1234) + Vec3(0, 30, 0));
    f.engine.Frame(kStep);
    const auto moved = f.world.Raycast(PropAt(1234) + Vec3(0, 40, 0), Vec3(0, -1, 0), 50.0f);
    out.movedProp = moved ? moved->collider->gameObject().name() : "nothing";
    out.movedTop = moved ? moved->point.y : 0.0f;
    out.oldPlaceEmpty = f.world.OverlapSphere(PropAt(1234) + Vec3(0, 0.5f, 0), 0.1f).empty();
    return out;
}

}  // namespace

TEST(PhysicsBatchTest, ABigBatchAnswersLikePropsAddedAFewAtATime) {
    const Answers batch = Ask(true), chunks = Ask(false);

    EXPECT_EQ(batch.below, chunks.below);
    ASSERT_EQ(batch.belowAt.size(), chunks.belowAt.size());
    for (std::size_t i = 0; i < batch.belowAt.size(); ++i)
        EXPECT_EQ(batch.belowAt[i], chunks.belowAt[i]) << i;
    EXPECT_GT(std::count(batch.below.begin(), batch.below.end(), "nothing"), 0);
    EXPECT_LE(std::count(batch.below.begin(), batch.below.end(), "nothing"),
              static_cast<std::ptrdiff_t>(batch.below.size() / 2));
    EXPECT_EQ(batch.alongRows, chunks.alongRows);
    EXPECT_GT(batch.alongRows.size(), 200u);
    EXPECT_EQ(batch.overlaps, chunks.overlaps);
    EXPECT_GT(batch.overlaps.size(), 60u);

    // The balls came to rest on the props under them, alike in both.
    ASSERT_EQ(batch.balls.size(), chunks.balls.size());
    for (std::size_t b = 0; b < batch.balls.size(); ++b) {
        EXPECT_GT(batch.balls[b].y, 0.4f) << b;
        EXPECT_NEAR(batch.balls[b].x, chunks.balls[b].x, 1e-4f) << b;
        EXPECT_NEAR(batch.balls[b].y, chunks.balls[b].y, 1e-4f) << b;
        EXPECT_NEAR(batch.balls[b].z, chunks.balls[b].z, 1e-4f) << b;
    }
    // The trigger that stood there first noticed the props that came into it.
    EXPECT_GE(batch.entered.size(), 5u);
    EXPECT_EQ(batch.entered, chunks.entered);

    // A prop of the batch moved afterwards is found where it went, and no longer where it was.
    for (const Answers* a : {&batch, &chunks}) {
        EXPECT_EQ(a->movedProp, "P1234");
        EXPECT_GT(a->movedTop, 25.0f);
        EXPECT_TRUE(a->oldPlaceEmpty);
    }
}
