// The weapon kit: the on-foot player walking over the hunt terrain, 100 frames at a time, in
// the game's full runtime (input, interface, physics, rendering and audio models all running),
// then the motor alone on a bare physics world, and one rifle shot.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "app/runtime.hpp"
#include "bench/alloc_counter.hpp"
#include "engine/physics/physics_module.hpp"
#include "engine/scene/blueprint.hpp"
#include "engine/settings/settings_store.hpp"
#include "kits/weapons/fps_motor.hpp"
#include "kits/weapons/gun.hpp"
#include "kits/weapons/gun_handler.hpp"
#include "kits/weapons/touch_zone.hpp"
#include "kits/weapons/weapons_module.hpp"
#include "tests/support/module_engine.hpp"

namespace {

using namespace engine;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFrames = 100;

GameObject& HuntTerrain(Engine& engine) {
    GameObject& ground = engine.CreateObject("Terrain");
    ground.SetTag("Terrain");
    ground.AddComponent<Terrain>().terrainData = engine.assets().Find<TerrainData>("hunt");
    ground.AddComponent<TerrainCollider>();
    return ground;
}

// One frame of the player's controls: walking forward while turning, so it circles on a hill.
app::RuntimeOptions InMemory() {
    app::RuntimeOptions options;
    options.settingsPath = SettingsStore::kInMemory;
    return options;
}

// The on-foot player from its template, standing on the hunt terrain in a scene of its own.
GameObject& PlayerOnHuntTerrain(Engine& engine, const Quat& rotation) {
    engine.SetActiveScene(engine.CreateScene("bench"));
    HuntTerrain(engine);
    const float y = engine.assets().Find<TerrainData>("hunt")->SampleHeight(90, 235);
    return Instantiate(engine.assets().Find<Template>("PlayerFPS"), Vec3(90, y + 0.2f, 235),
                       rotation);
}

void Drive(kits::FirstPersonMotor& motor) {
    motor.SetLookInput(Vec2(1.0f, 0.0f));
    motor.Move(Vec3(0, 0, 1));
}

void Report(benchmark::State& state, std::chrono::nanoseconds spent, std::size_t allocations) {
    const double frames = static_cast<double>(state.iterations()) * kFrames;
    state.counters["ms_per_frame"] =
        std::chrono::duration<double, std::milli>(spent).count() / frames;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
}

// The game's runtime with the on-foot player from its template, its touch zones read every
// frame as the game's input controller does.
void BM_WeaponsPlayerWalkingInTheRuntime(benchmark::State& state) {
    app::Runtime runtime(InMemory());
    Engine& engine = runtime.engine();
    GameObject& player = PlayerOnHuntTerrain(engine, math::Identity());
    auto& motor = *player.GetComponent<kits::FirstPersonMotor>();
    const List<kits::TouchZone*> zones = player.GetComponentsInChildren<kits::TouchZone>();
    for (int i = 0; i < 60; ++i) engine.Frame(kFrame);  // lands, warms up

    std::chrono::nanoseconds spent{0};
    std::size_t allocations = 0;
    double walked = 0;
    Vec3 last = player.transform().position();
    for (auto _ : state) {
        const std::size_t before = bench::AllocationCount();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i) {
            for (const kits::TouchZone* z : zones) {
                benchmark::DoNotOptimize(z->Pressed());
                benchmark::DoNotOptimize(z->DragDirection());
            }
            Drive(motor);
            engine.Frame(kFrame);
        }
        spent += std::chrono::steady_clock::now() - start;
        allocations += bench::AllocationCount() - before;
        state.PauseTiming();
        const Vec3 at = player.transform().position();
        walked += glm::length(Vec2(at.x - last.x, at.z - last.z));
        last = at;
        state.ResumeTiming();
    }
    Report(state, spent, allocations);
    state.counters["grounded"] = motor.grounded() ? 1 : 0;
    // A straight line between samples: a little under the 4.5 units/s walked along the circle.
    state.counters["speed"] = walked / (static_cast<double>(state.iterations()) * kFrames * kFrame);
}
BENCHMARK(BM_WeaponsPlayerWalkingInTheRuntime)->Unit(benchmark::kMillisecond);

// The motor alone: a bare engine with the physics world and the hunt terrain.
void BM_WeaponsMotorWalkingOnTheHeightfield(benchmark::State& state) {
    kits::RegisterWeaponTypes(TypeRegistry::Global());
    Engine engine;
    testing_support::InstallModules(engine, {.physics = true});
    HuntTerrain(engine);
    const float y = engine.assets().Find<TerrainData>("hunt")->SampleHeight(90, 235);
    GameObject& player = engine.CreateObject("PlayerFPS");
    player.transform().SetPosition(Vec3(90, y + 0.2f, 235));
    player.AddComponent<Rigidbody>().SetIsKinematic(true);
    auto& capsule = player.AddComponent<CapsuleCollider>();
    capsule.SetCenter(Vec3(0, 0.9f, 0));
    capsule.SetRadius(0.35f);
    capsule.SetHeight(1.8f);
    auto& motor = player.AddComponent<kits::FirstPersonMotor>();
    for (int i = 0; i < 60; ++i) engine.Frame(kFrame);

    std::chrono::nanoseconds spent{0};
    std::size_t allocations = 0;
    for (auto _ : state) {
        const std::size_t before = bench::AllocationCount();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i) {
            Drive(motor);
            engine.Frame(kFrame);
        }
        spent += std::chrono::steady_clock::now() - start;
        allocations += bench::AllocationCount() - before;
    }
    Report(state, spent, allocations);
}
BENCHMARK(BM_WeaponsMotorWalkingOnTheHeightfield)->Unit(benchmark::kMillisecond);

// One rifle shot across the hunt terrain: the ray, the report, the hit (no handler there).
void BM_WeaponsRifleShot(benchmark::State& state) {
    app::Runtime runtime(InMemory());
    Engine& engine = runtime.engine();
    GameObject& player = PlayerOnHuntTerrain(engine, math::Euler(0, 90, 0));
    player.GetComponent<kits::FirstPersonMotor>()->SetLookInput(Vec2(0, 10));  // at the ground
    auto& handler = *player.GetComponent<kits::GunHandler>();
    kits::Gun& rifle = *handler.currentGun();
    rifle.fireRate = 0;
    rifle.magazineSize = 1 << 30;
    rifle.fireSound = nullptr;  // no frames run to let one-shot voices end
    engine.Frame(kFrame);
    int shots = 0;
    handler.SubscribeProjectileFired(handler, [&shots] { ++shots; });
    for (auto _ : state) handler.Shoot();
    state.counters["shots"] = shots;
}
BENCHMARK(BM_WeaponsRifleShot)->Unit(benchmark::kMicrosecond);

}  // namespace
