/*
 * Opens an SDL window with an OpenGL context and owns both until destruction. The constructor
 * checks for a display, starts SDL, sets the context attributes, creates the window and then the
 * context; this order matters, since the context needs the window and the window needs SDL
 * running. If one of these fails, a WindowError carries the reason. The size, focus and full
 * screen queries ask SDL on each call, so they follow changes the user makes.
 */
#include "frontend/window.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>

#include "engine/core/log.hpp"

namespace frontend {
namespace {

// A variable set to an empty string counts as unset.
bool Set(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

}  // namespace

std::string DisplayProblem() {
    if (Set("SDL_VIDEODRIVER") || Set("DISPLAY") || Set("WAYLAND_DISPLAY")) return {};
    return "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)";
}

Window::Window(const WindowOptions& options) {
    if (const std::string problem = DisplayProblem(); !problem.empty()) throw WindowError(problem);
    // Touches arrive as touches; the mouse does not pretend to be a finger.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
        throw WindowError(std::string("the video system cannot start: ") + SDL_GetError());
    }
    // SDL uses these attributes when it creates the window and context, so they must be set before
    // both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    int width = options.width, height = options.height;
    if (SDL_Rect usable{}; options.fitDesktop && SDL_GetDisplayUsableBounds(0, &usable) == 0 &&
                           usable.w > 0 && usable.h > 0) {
        // Room for the window's frame: a window a little smaller than the desktop, same shape.
        const double scale = std::min({1.0, usable.w * 0.95 / width, usable.h * 0.9 / height});
        // With 1280 × 720 wanted and 1366 × 768 usable, the height limits: 691.2 / 720 = 0.96,
        // giving 1228 × 691. The lower bounds keep a tiny desktop from shrinking the window
        // further.
        width = std::max(320, static_cast<int>(width * scale));
        height = std::max(240, static_cast<int>(height * scale));
    }
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                   (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    if (window_ == nullptr) {
        const std::string why = SDL_GetError();
        SDL_Quit();
        throw WindowError("the window cannot open: " + why);
    }
    context_ = SDL_GL_CreateContext(window_);
    if (context_ == nullptr) {
        // The text is copied before the cleanup calls, which may replace SDL's error. The
        // destructor does not run when a constructor throws, so the window and SDL are released
        // here.
        const std::string why = SDL_GetError();
        SDL_DestroyWindow(window_);
        SDL_Quit();
        throw WindowError("OpenGL 3.3 is not available: " + why);
    }
    SDL_GL_MakeCurrent(window_, context_);
    // -1 asks for adaptive sync, which swaps late frames at once; where that is refused, plain
    // vsync is tried.
    if (options.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    if (!options.vsync) SDL_GL_SetSwapInterval(0);
    engine::Log::Info("window: OpenGL {0} on {1}",
                      reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                      reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}

Window::~Window() {
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
}

ScreenMapping Window::mapping() const {
    ScreenMapping m;
    SDL_GetWindowSize(window_, &m.windowWidth, &m.windowHeight);
    SDL_GL_GetDrawableSize(window_, &m.pixelWidth, &m.pixelHeight);
    return m;
}

bool Window::focused() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0; }

bool Window::fullscreen() const {
    // The desktop full screen flag includes this bit, so the test is true for both kinds of full
    // screen.
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Window::ToggleFullscreen() {
    if (SDL_SetWindowFullscreen(window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        engine::Log::Warning("full screen cannot be switched: {0}", SDL_GetError());
    }
}

void Window::Swap() { SDL_GL_SwapWindow(window_); }

}  // namespace frontend
