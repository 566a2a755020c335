// The game's window: SDL2 with an OpenGL 3.3 core context, resizable, F11 for full screen.
#pragma once
#include <SDL.h>

#include <stdexcept>
#include <string>

#include "frontend/device_input.hpp"

namespace frontend {

/// The window cannot open: no display, no OpenGL 3.3. The text is for the player.
class WindowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Why a window cannot open here before trying (no DISPLAY or WAYLAND_DISPLAY and no video
/// driver forced with SDL_VIDEODRIVER); empty when one might.
[[nodiscard]] std::string DisplayProblem();

struct WindowOptions {
    std::string title = "hunt4x4";
    int width = 1280;  // window points
    int height = 720;
    bool fitDesktop = true;   // shrink the size to what the desktop's usable area holds
    bool fullscreen = false;  // open in the desktop's full screen
    bool vsync = true;
};

class Window {
public:
    /// Opens the window and makes its GL context current. Throws WindowError.
    explicit Window(const WindowOptions& options = {});
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    [[nodiscard]] SDL_Window* handle() const noexcept { return window_; }
    /// Window points and drawable pixels, now.
    [[nodiscard]] ScreenMapping mapping() const;
    [[nodiscard]] bool focused() const;
    [[nodiscard]] bool fullscreen() const;
    /// Between the desktop's full screen and the window.
    void ToggleFullscreen();
    /// Shows the back buffer.
    void Swap();

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
};

}  // namespace frontend
