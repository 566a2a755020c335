// The window remembers its size and full-screen choice between runs, in the stored settings
// ("optWindowWidth", "optWindowHeight": window points; "optFullscreen": 0 or 1). The first run
// opens at 1280 × 720 shrunk to what the desktop holds; --size WxH opens at that size.
#pragma once
#include "app/command_line.hpp"
#include "frontend/window.hpp"

namespace app {

/// The window to open: --size, else the remembered size and full screen, else the default.
[[nodiscard]] frontend::WindowOptions RememberedWindow(const RunOptions& options);
/// Stores the window's size (unless full screen, which keeps the size it had before) and
/// whether it is full screen.
void RememberWindow(const frontend::Window& window);

}  // namespace app
