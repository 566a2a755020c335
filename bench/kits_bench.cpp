// Kits: frames of the hunt level (its 500 × 500 heightfield) with the player's car driving laps
// over the hills at full throttle, the follow camera behind it. One iteration is 100 frames of
// 1/60 s; the counters give the cost and the heap allocations per frame. The argument is the
// garage index of the car.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "bench/alloc_counter.hpp"
#include "engine/audio/audio_module.hpp"
#include "engine/input/input_module.hpp"
#include "engine/physics/physics_module.hpp"
#include "engine/render/render_module.hpp"
#include "engine/scene/blueprint.hpp"
#include "kits/vehicle/car_camera.hpp"
#include "kits/vehicle/car_controller.hpp"
#include "kits/vehicle/vehicle_module.hpp"
#include "shell/sound_library.hpp"
#include "tests/support/module_engine.hpp"

namespace {

using namespace engine;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFrames = 100;

struct DrivingLevel {
    explicit DrivingLevel(int carIndex) {
        testing_support::RegisterEngineTypes();
        kits::RegisterVehicleTypes(TypeRegistry::Global());
        input = testing_support::InstallModules(engine, {.input = true,
                                                         .physics = true,
                                                         .render = true,
                                                         .audio = true,
                                                         .templates = true,
                                                         .sounds = game::AddGameSounds})
                    .input;

        terrain = engine.assets().Find<TerrainData>("hunt");
        GameObject& ground = engine.CreateObject("Terrain");
        ground.SetTag("Terrain");
        ground.AddComponent<Terrain>().terrainData = terrain;
        ground.AddComponent<TerrainCollider>().SetTerrainData(terrain);

        const float x = kCentre.x + kRadius, z = kCentre.z;
        GameObject& car =
            Instantiate(engine.assets().Find<Template>("Car" + std::to_string(carIndex)),
                        Vec3(x, terrain->SampleHeight(x, z) + 1, z), math::Identity());
        body = &car.transform();
        GameObject& camera = engine.CreateObject("CarCamera");
        camera.SetTag("MainCamera");
        camera.AddComponent<Camera>();
        camera.AddComponent<AudioListener>();
        camera.AddComponent<kits::CarCamera>().SetTarget(body);

        input->QueueAxis("Throttle", 1);
        for (int i = 0; i < 120; ++i) Frame();  // under way
    }

    // One frame, steering along a circle about the middle of the level.
    void Frame() {
        Vec3 radial = body->position() - kCentre;
        const float angle = std::atan2(radial.z, radial.x) + 0.3f;
        Vec3 aim = kCentre + Vec3(kRadius * std::cos(angle), 0, kRadius * std::sin(angle)) -
                   body->position();
        aim.y = 0;
        Vec3 heading = body->forward();
        heading.y = 0;
        input->QueueAxis(
            "Steer", math::Clamp(math::SignedAngle(heading, aim, math::kUp) / 20.0f, -1.0f, 1.0f));
        engine.Frame(kFrame);
    }

    static constexpr Vec3 kCentre{250, 0, 250};
    static constexpr float kRadius = 140;
    Engine engine;
    InputSystem* input = nullptr;
    std::shared_ptr<TerrainData> terrain;
    Transform* body = nullptr;
};

void BM_KitsCarDrivingOverTheHills(benchmark::State& state) {
    DrivingLevel level(static_cast<int>(state.range(0)));
    std::size_t allocations = 0;
    double distance = 0;
    int upright = 0;
    for (auto _ : state) {
        const Vec3 start = level.body->position();
        const std::size_t before = bench::AllocationCount();
        for (int i = 0; i < kFrames; ++i) level.Frame();
        allocations += bench::AllocationCount() - before;
        distance += glm::length(level.body->position() - start);
        if (level.body->up().y > 0.7f) ++upright;
    }
    const double frames = static_cast<double>(state.iterations()) * kFrames;
    state.counters["per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
    // Proof that it drove: mean speed over the ground, and the share of upright samples.
    state.counters["km_per_h"] = distance / (frames * kFrame) * 3.6;
    state.counters["upright"] =
        static_cast<double>(upright) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_KitsCarDrivingOverTheHills)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
