// The UI module: screen widgets (widgets.hpp), screen-space and 3D texts and pictures
// (screen_elements.hpp), immediate-mode labels and buttons (gui.hpp) and the UI system that
// routes presses and keeps the screen size (ui_system.hpp).
#pragma once
#include "engine/core/engine.hpp"
#include "engine/core/reflect.hpp"
#include "engine/ui/axis_pedal.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/screen_elements.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/ui/widgets.hpp"

namespace engine {

/// Registers Canvas, RectLayout, CanvasGroup, Text, Image, Button, ScreenText, ScreenPicture
/// TextMesh and AxisPedal for scene files.
void RegisterUiTypes(TypeRegistry& registry);

/// Adds the UI system to `engine` (and the input system before it, when missing) and returns
/// it; a second call returns the first one. The screen starts at 1920 x 1080 pixels.
UiSystem& InstallUi(Engine& engine);

}  // namespace engine
