// Input and UI: sampling device events, taps routed through a canvas of buttons, and an
// interface pass that draws labels.
#include <benchmark/benchmark.h>

#include "bench/alloc_counter.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input_module.hpp"
#include "engine/ui/ui_module.hpp"

using namespace engine;

namespace {

void ReportAllocations(benchmark::State& state, std::size_t before) {
    state.counters["allocs_per_frame"] = static_cast<double>(bench::AllocationCount() - before) /
                                         static_cast<double>(state.iterations());
}

// A frame with a key press or release, a finger move and a mouse move to sample.
void BM_InputFrame(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    Engine engine;
    InputSystem& input = InstallInput(engine);
    input.QueueTouch(0, TouchPhase::Began, {10, 10});
    engine.Frame(1.0f / 60.0f);
    const ButtonId jump = input.FindButton("Jump");
    bool down = false;
    float x = 10;
    int presses = 0;
    const std::size_t before = bench::AllocationCount();
    for (auto _ : state) {
        down = !down;
        x += 1;
        input.QueueKey(Key::Space, down);
        input.QueueTouch(0, TouchPhase::Moved, {x, 10});
        input.QueueMouseMove({x, 20});
        engine.Frame(1.0f / 60.0f);
        presses += input.GetButtonDown(jump);
        benchmark::DoNotOptimize(input.GetAxis("Horizontal"));
    }
    ReportAllocations(state, before);
    benchmark::DoNotOptimize(presses);
    Log::SetConsoleEnabled(true);
}
BENCHMARK(BM_InputFrame)->Unit(benchmark::kMicrosecond);

class Counter : public Behaviour {
public:
    static void Reflect(TypeBuilder<Counter>& t) { t.Method(ENGINE_NAMED(&Counter::Hit)); }
    void Hit() { ++hits; }
    int hits = 0;
};

// Frames that alternate a finger going down and up on one of N buttons laid out in a grid
// under a few panels: every frame walks the canvas once or twice to find the widget.
void BM_TapOnButtonGrid(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    RegisterUiTypes(TypeRegistry::Global());
    TypeRegistry::Global().Register<Counter>("BenchCounter");
    Engine engine;
    UiSystem& ui = InstallUi(engine);
    InputSystem& input = *engine.GetSystem<InputSystem>();
    GameObject& target = CreateObject("Target");
    target.AddComponent<Counter>();
    GameObject& canvas = CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    const int n = static_cast<int>(state.range(0));
    const int columns = 16;
    for (int i = 0; i < n; ++i) {
        GameObject& b = CreateObject("Button");
        b.transform().SetParent(&canvas.transform(), false);
        auto& r = b.AddComponent<RectLayout>();
        r.anchorMin = r.anchorMax = r.pivot = Vec2(0, 0);
        r.sizeDelta = {100, 30};
        r.SetAnchoredPosition(
            {static_cast<float>(i % columns) * 110, static_cast<float>(i / columns) * 33});
        b.AddComponent<Image>();
        b.AddComponent<Button>().onClick.push_back(
            ButtonBinding{target, "BenchCounter", "Hit", Value()});
        GameObject& label = CreateObject("Label");
        label.transform().SetParent(&b.transform(), false);
        label.AddComponent<Text>().text = "Buy";
    }
    const Vec2 at{55, 15};  // the first button: every walk must reach the end to know it is on top
    engine.Frame(1.0f / 60.0f);
    bool down = false;
    const std::size_t before = bench::AllocationCount();
    for (auto _ : state) {
        down = !down;
        input.QueueTouch(0, down ? TouchPhase::Began : TouchPhase::Ended, at);
        engine.Frame(1.0f / 60.0f);
    }
    ReportAllocations(state, before);
    state.counters["clicks"] = target.GetComponent<Counter>()->hits;
    benchmark::DoNotOptimize(ui.RaycastAt(at));
    Log::SetConsoleEnabled(true);
}
BENCHMARK(BM_TapOnButtonGrid)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);

class LabelDrawer : public Behaviour {
public:
    void OnGUI() override {
        GuiStyle style;
        style.fontSize = 24;
        for (int i = 0; i < 100; ++i) {
            Gui::Label(Rect{10, 10.0f + static_cast<float>(i) * 20, 300, 20}, "Score 150", style);
        }
        if (Gui::Button(Rect{400, 10, 200, 50}, "Restart")) ++clicks;
    }
    int clicks = 0;
};

// An interface pass of 100 labels and a button: recorded without allocating once warm.
void BM_GuiLabels(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    Engine engine;
    UiSystem& ui = InstallUi(engine);
    CreateObject("Hud").AddComponent<LabelDrawer>();
    engine.Frame(1.0f / 60.0f);
    engine.Frame(1.0f / 60.0f);
    const std::size_t before = bench::AllocationCount();
    for (auto _ : state) engine.Frame(1.0f / 60.0f);
    ReportAllocations(state, before);
    state.counters["commands"] = static_cast<double>(ui.guiDrawList().size());
    Log::SetConsoleEnabled(true);
}
BENCHMARK(BM_GuiLabels)->Unit(benchmark::kMicrosecond);

}  // namespace
