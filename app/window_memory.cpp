/*
 * Turns stored settings into window options at start-up and writes the window's state back at the
 * end of a run. Both directions use the same three keys and the same minimum size, so a size too
 * small to reuse is not stored either.
 */
#include "app/window_memory.hpp"

#include <SDL.h>

#include "engine/settings/settings_module.hpp"

namespace app {

namespace {
constexpr const char* kWidth = "optWindowWidth";
constexpr const char* kHeight = "optWindowHeight";
constexpr const char* kFullscreen = "optFullscreen";
constexpr int kMinWidth = 320, kMinHeight = 240, kMaxSide = 16384;
}  // namespace

frontend::WindowOptions RememberedWindow(const RunOptions& options) {
    frontend::WindowOptions wo;
    if (options.windowWidth > 0 && options.windowHeight > 0) {
        wo.width = options.windowWidth;
        wo.height = options.windowHeight;
        // An explicit size returns before the settings are read, so a remembered full-screen
        // choice does not apply to it.
        wo.fitDesktop = false;
        return wo;
    }
    const int w = engine::Settings::GetInt(kWidth, 0);
    const int h = engine::Settings::GetInt(kHeight, 0);
    // Width and height stand or fall together: a stored 300 × 800 is dropped whole, and an absent
    // key reads as 0 and fails the minimum.
    if (w >= kMinWidth && h >= kMinHeight && w <= kMaxSide && h <= kMaxSide) {
        wo.width = w;
        wo.height = h;
    }
    wo.fullscreen = engine::Settings::GetInt(kFullscreen, 0) == 1;
    return wo;
}

void RememberWindow(const frontend::Window& window) {
    const bool full = window.fullscreen();
    if (!full) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window.handle(), &w, &h);
        if (w >= kMinWidth && h >= kMinHeight) {
            engine::Settings::SetInt(kWidth, w);
            engine::Settings::SetInt(kHeight, h);
        }
    }
    engine::Settings::SetInt(kFullscreen, full ? 1 : 0);
}

}  // namespace app
