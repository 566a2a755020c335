/*
 * Registers the widget types for scene files and adds the UI system to an engine at most once,
 * together with the input it reads.
 */
#include "engine/ui/ui_module.hpp"

#include "engine/input/input_module.hpp"

namespace engine {

void RegisterUiTypes(TypeRegistry& registry) {
    registry.Register<Canvas>();
    registry.Register<RectLayout>();
    registry.Register<CanvasGroup>();
    registry.Register<Text>();
    registry.Register<Image>();
    registry.Register<Button>();
    registry.Register<ScreenText>();
    registry.Register<ScreenPicture>();
    registry.Register<TextMesh>();
    registry.Register<AxisPedal>();
}

UiSystem& InstallUi(Engine& engine) {
    if (UiSystem* existing = engine.GetSystem<UiSystem>()) return *existing;
    // Input comes first because the UiSystem constructor takes a reference to it.
    InputSystem& input = InstallInput(engine);
    return engine.AddSystem(std::make_unique<UiSystem>(engine, input));
}

}  // namespace engine
