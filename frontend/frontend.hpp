// The front-end of a windowed run: it reads the engine's models to draw and play them, and
// writes the devices' input into the input model. The engine runs the same without it.
//
// A windowed frame, as the app's loop runs it:
//   frontend.PollEvents()      SDL events → input model; F3 frame time, F11 full screen,
//                              F12 screenshot
//   frontend.BeforeFrame()     the window's pixel size becomes the screen size the behaviours
//                              see; the pointer is captured while the player walks
//   engine.Frame(dt)
//   frontend.Draw(dt)          the 3D picture, then the screen widgets, into the back buffer
//   (a screenshot reads the back buffer here)
//   frontend.Present(dt)       swap; the frame's share of sound goes to the device
//
// Pointer capture: while an active object tagged "PlayerFPS" exists (the player is on foot),
// the window has the focus and the game is not paused (time scale above 0.01), the pointer is
// hidden and mouse motion turns the view ("Mouse X" / "Mouse Y"). Tab lets the pointer go, to
// click the screen's buttons, and takes it again.
#pragma once
#include <memory>

#include "engine/core/engine.hpp"
#include "frontend/audio_output.hpp"
#include "frontend/device_input.hpp"
#include "frontend/frame_timer.hpp"
#include "frontend/hud_renderer.hpp"
#include "frontend/scene_renderer.hpp"
#include "frontend/scene_scan.hpp"
#include "frontend/screenshot.hpp"
#include "frontend/window.hpp"

namespace frontend {

struct FrontendOptions {
    std::string fontFile = FindFontFile();
    bool sound = true;
};

class Frontend {
public:
    /// Needs the window's GL context current and the engine's systems installed (input, UI,
    /// render, audio; those missing are skipped). Throws gl::ShaderError when GL fails.
    Frontend(Window& window, engine::Engine& engine, const FrontendOptions& options = {});
    ~Frontend();
    Frontend(const Frontend&) = delete;
    Frontend& operator=(const Frontend&) = delete;

    /// Handles every pending event; false once the player has closed the window.
    bool PollEvents();
    /// Handles one event (PollEvents' step).
    void HandleEvent(const SDL_Event& event);
    void BeforeFrame();
    void Draw(float seconds);
    void Present(double seconds);

    /// The back buffer as drawn (between Draw and Present).
    [[nodiscard]] Picture Capture() const;
    /// True once after F12 was pressed.
    [[nodiscard]] bool TakeScreenshotRequest() noexcept {
        const bool r = screenshotRequested_;
        screenshotRequested_ = false;
        return r;
    }

    [[nodiscard]] const RenderStats& renderStats() const noexcept { return scene_->stats(); }
    /// Waits for the GPU after the 3D picture and after the HUD, to time them apart (benchmarks).
    void SetProfiling(bool on) noexcept {
        profiling_ = on;
        scene_->SetProfiling(on);
    }
    /// Milliseconds of the last frame's HUD, while profiling.
    [[nodiscard]] double hudMs() const noexcept { return hudMs_; }
    [[nodiscard]] SceneRenderer& sceneRenderer() noexcept { return *scene_; }
    [[nodiscard]] bool pointerCaptured() const noexcept { return captured_; }
    [[nodiscard]] bool soundOpen() const noexcept { return audio_ != nullptr && audio_->isOpen(); }

private:
    void UpdateCapture();

    Window& window_;
    engine::Engine& engine_;
    std::unique_ptr<DeviceInput> input_;
    std::unique_ptr<SceneRenderer> scene_;
    std::unique_ptr<HudRenderer> hud_;
    std::unique_ptr<AudioOutput> audio_;
    SceneScan scan_;
    ScreenMapping screen_{0, 0, 0, 0};
    bool quit_ = false;
    bool screenshotRequested_ = false;
    bool captured_ = false;
    bool pointerFreed_ = false;  // Tab let it go while on foot
    bool wasOnFoot_ = false;
    FrameTimer frameTimer_;  // F3
    bool profiling_ = false;
    double hudMs_ = 0;
};

}  // namespace frontend
