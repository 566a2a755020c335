// The visibility pass: 1,000 renderers against two cameras, still and moving.
#include <benchmark/benchmark.h>

#include "engine/core/engine.hpp"
#include "engine/render/render_module.hpp"

using namespace engine;

namespace {

// Listens to its renderer's visibility, so the pass tests it every frame.
class Watcher : public Behaviour {
public:
    void OnBecameVisible() override { ++changes; }
    void OnBecameInvisible() override { ++changes; }
    int changes = 0;
};

struct Scene1000 {
    Engine engine;
    RenderSystem& render = InstallRender(engine, RenderOptions{""});
    std::vector<Transform*> boxes;

    Scene1000() {
        // Two cameras looking in opposite directions over a field of boxes; about half are seen.
        GameObject& a = CreateObject("camA");
        a.AddComponent<Camera>();
        GameObject& b = CreateObject("camB");
        b.transform().SetPosition({0, 50, 0});
        b.transform().SetEulerAngles({30, 180, 0});
        b.AddComponent<Camera>();
        for (int i = 0; i < 1000; ++i) {
            GameObject& o = CreateObject("box");
            o.transform().SetPosition({Random::Range(-300.0f, 300.0f), Random::Range(0.0f, 20.0f),
                                       Random::Range(-300.0f, 300.0f)});
            o.AddComponent<MeshFilter>();
            o.AddComponent<MeshRenderer>();
            o.AddComponent<Watcher>();
            boxes.push_back(&o.transform());
        }
        render.UpdateVisibility();
    }
};

void BM_Visibility1000RenderersTwoCameras(benchmark::State& state) {
    Scene1000 scene;
    for (auto _ : state) scene.render.UpdateVisibility();
    int seen = 0;
    for (const Ref<Renderer>& r : scene.render.renderers()) seen += r->isVisible() ? 1 : 0;
    state.counters["seen"] = seen;
}
BENCHMARK(BM_Visibility1000RenderersTwoCameras)->Unit(benchmark::kMicrosecond);

// Every box moves each pass: world matrices are recomputed and renderers cross the view edges.
void BM_Visibility1000MovingRenderersTwoCameras(benchmark::State& state) {
    Scene1000 scene;
    float step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        step += 0.5f;
        for (Transform* t : scene.boxes)
            t->SetPosition(t->position() + Vec3(step > 50 ? -0.5f : 0.5f, 0, 0));
        if (step > 100) step = 0;
        state.ResumeTiming();
        scene.render.UpdateVisibility();
    }
}
BENCHMARK(BM_Visibility1000MovingRenderersTwoCameras)->Unit(benchmark::kMicrosecond);

}  // namespace
