// Physics: one fixed step of a hunting level (a 500 × 500 heightfield, 50 animal capsules,
// 4 crates) and ray casts against it. The argument is the terrain's samples per side.
#include <benchmark/benchmark.h>

#include "engine/physics/physics_module.hpp"
#include "tests/support/module_engine.hpp"

namespace {

using namespace engine;

constexpr float kStep = 0.02f;

struct Level {
    explicit Level(int resolution)
        : world(*testing_support::InstallModules(engine, {.physics = true}).physics) {
        TerrainDescription d;
        d.size = Vec3(500, 36, 500);
        d.resolution = resolution;
        d.seed = 2024;
        d.frequency = 0.005f;
        data = GenerateTerrain("bench", d);
        GameObject& ground = engine.CreateObject("terrain");
        ground.AddComponent<Terrain>().terrainData = data;
        ground.AddComponent<TerrainCollider>().SetTerrainData(data);

        for (int i = 0; i < 50; ++i) {
            const float x = 40.0f + 45.0f * static_cast<float>(i % 10);
            const float z = 40.0f + 90.0f * static_cast<float>(i / 10);
            GameObject& animal = engine.CreateObject("animal");
            animal.transform().SetPosition(Vec3(x, data->SampleHeight(x, z) + 0.5f, z));
            auto& rb = animal.AddComponent<Rigidbody>();
            rb.SetConstraints(RigidbodyConstraints::FreezeRotationX |
                              RigidbodyConstraints::FreezeRotationZ);
            rb.SetDrag(1);
            auto& capsule = animal.AddComponent<CapsuleCollider>();
            capsule.SetCenter(Vec3(0, 0.9f, 0));
            capsule.SetRadius(0.4f);
            capsule.SetHeight(1.8f);
            animals.push_back(&animal.transform());
        }
        for (int i = 0; i < 4; ++i) {
            const float x = 60.0f + 8.0f * static_cast<float>(i);
            GameObject& crate = engine.CreateObject("crate");
            crate.transform().SetPosition(Vec3(x, data->SampleHeight(x, 60) + 1.0f, 60));
            crate.AddComponent<Rigidbody>().SetMass(20);
            crate.AddComponent<BoxCollider>().SetSize(Vec3(1.2f, 0.8f, 1.2f));
        }
        for (int i = 0; i < 300; ++i) world.FixedStep(kStep);  // settle
    }

    Engine engine;
    PhysicsWorld& world;
    std::shared_ptr<TerrainData> data;
    std::vector<Transform*> animals;
};

// Everything at rest: bodies asleep on the terrain.
void BM_PhysicsStepAtRest(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)));
    for (auto _ : state) level.world.FixedStep(kStep);
}

// Everything awake and resting on the terrain: the cost of 50 capsules touching the heightfield.
void BM_PhysicsStepAwake(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)));
    std::vector<Rigidbody*> bodies;
    for (Transform* t : level.animals) bodies.push_back(t->gameObject().GetComponent<Rigidbody>());
    for (auto _ : state) {
        for (Rigidbody* rb : bodies) rb->WakeUp();
        level.world.FixedStep(kStep);
    }
}

// Every animal walked by its transform each step, as the animal behaviour does: all awake.
void BM_PhysicsStepWalking(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)));
    std::int64_t n = 0;
    for (auto _ : state) {
        const float stride = (n++ / 100) % 2 == 0 ? 0.06f : -0.06f;  // to and fro, on the terrain
        for (Transform* t : level.animals)
            t->Translate(Vec3(stride, 0, stride * 0.5f), Space::World);
        level.world.FixedStep(kStep);
    }
}

// A bullet's ray from eye height down-range along the terrain.
void BM_RaycastAcrossTerrain(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)));
    const Vec3 eye(20, level.data->SampleHeight(20, 250) + 1.7f, 250);
    int hits = 0;
    for (auto _ : state) {
        auto hit = Physics::Raycast(eye, Vec3(1, -0.01f, 0.05f), 500);
        hits += hit ? 1 : 0;
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit"] = hits > 0 ? 1 : 0;
}

// A ray straight down onto the terrain (placing things on the ground).
void BM_RaycastDown(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)));
    float x = 1;
    for (auto _ : state) {
        x = x > 498 ? 1 : x + 7.31f;
        auto hit = Physics::Raycast(Vec3(x, 100, 500 - x), Vec3(0, -1, 0), 200);
        benchmark::DoNotOptimize(hit);
    }
}

BENCHMARK(BM_PhysicsStepAtRest)->Arg(129)->Arg(257)->Arg(513)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStepAwake)->Arg(129)->Arg(257)->Arg(513)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStepWalking)->Arg(129)->Arg(257)->Arg(513)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RaycastAcrossTerrain)->Arg(257)->Arg(513)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RaycastDown)->Arg(257)->Unit(benchmark::kMicrosecond);

}  // namespace
