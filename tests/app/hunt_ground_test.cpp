// A long run of the hunt level, played by the built-in player (shots, flights, deaths,
// collections and revivals): every animal stays on the ground, and none ends inside a tree or a
// rock. Seed 7 is the run in which small animals used to fall through the terrain.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/autoplay.hpp"
#include "app/runtime.hpp"
#include "engine/core/log.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/terrain.hpp"
#include "engine/settings/settings_store.hpp"
#include "hunt/enemy2.hpp"

namespace {

using namespace engine;

constexpr float kDt = 1.0f / 60.0f;
// World units between the feet and the surface: a frame without a physics step moves a running
// animal along its height, and the next step puts it back on the surface.
constexpr float kGroundTolerance = 0.25f;

struct Finding {
    int lost = 0;    // checks that found an animal off the ground
    int inside = 0;  // checks that found one inside a tree or rock
    std::string firstLost, firstInside;
};

void Check(Engine& engine, const Terrain& terrain, double time, Finding& f) {
    for (game::Enemy2* e : engine.FindObjectsOfType<game::Enemy2>()) {
        const Transform& t = e->transform();
        const Vec3 p = t.position();
        const float ground = terrain.SampleHeight(p);
        const std::string where = e->gameObject().name() + " at " + std::to_string(time) + " s";
        if (std::fabs(p.y - ground) > kGroundTolerance) {
            if (f.lost++ == 0)
                f.firstLost =
                    where + ": y " + std::to_string(p.y) + ", ground " + std::to_string(ground);
            continue;
        }
        if (e->hp <= 0 || !e->body) continue;  // a carcass is a trigger: it may lie against a trunk
        // The middle of its body inside a static solid (a tree trunk, a rock).
        const Vec3 middle = t.TransformPoint(e->body->center());
        for (Collider* c : Physics::OverlapSphere(middle, 0.05f)) {
            if (c->attachedRigidbody() != nullptr || dynamic_cast<TerrainCollider*>(c) != nullptr)
                continue;
            if (f.inside++ == 0) f.firstInside = where + ": inside " + c->gameObject().Path();
        }
    }
}

TEST(HuntGroundTest, EveryAnimalStaysOnTheGroundAndOutOfTreesAndRocksThroughALongHunt) {
    ScopedLogCapture quiet;
    app::RuntimeOptions options;
    options.seed = 7;
    options.settingsPath = SettingsStore::kInMemory;
    app::Runtime runtime(options);
    ASSERT_TRUE(runtime.scenes().LoadSceneNow("hunt"));
    Engine& engine = runtime.engine();
    const Terrain* terrain = engine.FindObjectOfType<Terrain>();
    ASSERT_NE(terrain, nullptr);
    app::Autoplay player(kDt);

    Finding found;
    constexpr int kFrames = 150 * 60;  // past the time the first fox used to fall
    int checks = 0;
    for (int frame = 1; frame <= kFrames; ++frame) {
        player.BeforeFrame();
        engine.Frame(kDt);
        player.AfterFrame();
        if (frame % 30 == 0) {
            Check(engine, *terrain, frame * static_cast<double>(kDt), found);
            ++checks;
        }
    }
    EXPECT_EQ(found.lost, 0) << found.firstLost;
    EXPECT_EQ(found.inside, 0) << found.firstInside;
    EXPECT_GT(checks, 0);
    EXPECT_GT(player.summary().kills, 0);  // the herd was shot at, died and was collected
    EXPECT_EQ(engine.failureCount(), 0);
}

}  // namespace
