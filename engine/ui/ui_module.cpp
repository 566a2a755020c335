#include "engine/ui/ui_module.hpp"

#include "engine/input/input_module.hpp"

namespace engine {

void RegisterUiTypes(TypeRegistry& registry) {
    registry.Register<Canvas>("Canvas");
    registry.Register<RectLayout>("RectLayout");
    registry.Register<CanvasGroup>("CanvasGroup");
    registry.Register<Text>("Text");
    registry.Register<Image>("Image");
    registry.Register<Button>("Button");
    registry.Register<ScreenText>("ScreenText");
    registry.Register<ScreenPicture>("ScreenPicture");
    registry.Register<TextMesh>("TextMesh");
    registry.Register<AxisPedal>("AxisPedal");
}

UiSystem& InstallUi(Engine& engine) {
    if (UiSystem* existing = engine.GetSystem<UiSystem>()) return *existing;
    InputSystem& input = InstallInput(engine);
    return engine.AddSystem(std::make_unique<UiSystem>(engine, input));
}

}  // namespace engine
