/*
 * Ties one window to the engine: events become input, the window's size goes to the render and UI
 * systems, and scene and HUD are drawn before the swap. The scan made in Draw stays in scan_ and
 * decides in the next BeforeFrame whether the pointer is captured, so capture follows the game one
 * frame late. Input and sound may be absent, and their pointers are tested before use.
 */
#include "frontend/frontend.hpp"

#include <chrono>

#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/render_system.hpp"
#include "engine/ui/ui_system.hpp"

namespace frontend {

Frontend::Frontend(Window& window, engine::Engine& engine, const FrontendOptions& options)
    : window_(window), engine_(engine) {
    if (engine::InputSystem* input = engine.GetSystem<engine::InputSystem>()) {
        input_ = std::make_unique<DeviceInput>(*input);
    } else {
        engine::Log::Warning("the window found no input system: keys and pointers go nowhere");
    }
    scene_ = std::make_unique<SceneRenderer>(engine);
    hud_ = std::make_unique<HudRenderer>(engine, options.fontFile);
    if (options.sound) audio_ = std::make_unique<AudioOutput>(engine);
    // Pads plugged in before the start arrive as device-added events.
}

Frontend::~Frontend() {
    // Relative mode is SDL's global state, so without this the pointer would stay hidden after the
    // front-end is gone.
    if (captured_) SDL_SetRelativeMouseMode(SDL_FALSE);
}

bool Frontend::PollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) HandleEvent(e);
    return !quit_;
}

void Frontend::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: quit_ = true; return;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && input_) input_->ReleaseAll();
            return;
        case SDL_KEYDOWN:
            // A held key sends repeated key-down events; unfiltered, they would flip these toggles
            // again and again. The same keys still reach the input model below.
            if (e.key.repeat == 0) {
                if (e.key.keysym.scancode == SDL_SCANCODE_F3) frameTimer_.Toggle();
                if (e.key.keysym.scancode == SDL_SCANCODE_F11) window_.ToggleFullscreen();
                if (e.key.keysym.scancode == SDL_SCANCODE_F12) screenshotRequested_ = true;
                if (e.key.keysym.scancode == SDL_SCANCODE_TAB) pointerFreed_ = !pointerFreed_;
            }
            break;
        default: break;
    }
    if (input_) input_->Handle(e);
}

void Frontend::BeforeFrame() {
    const ScreenMapping m = window_.mapping();
    // screen_ starts as zeros, so the first real window size counts as a change and reaches both
    // systems.
    if (m.pixelWidth != screen_.pixelWidth || m.pixelHeight != screen_.pixelHeight) {
        if (auto* render = engine_.GetSystem<engine::RenderSystem>())
            render->SetScreenSize(m.pixelWidth, m.pixelHeight);
        if (auto* ui = engine_.GetSystem<engine::UiSystem>())
            ui->SetScreenSize(m.pixelWidth, m.pixelHeight);
    }
    screen_ = m;
    if (input_) input_->SetScreen(m);
    UpdateCapture();
}

void Frontend::UpdateCapture() {
    const bool onFoot = scan_.playerOnFoot;
    // Tab flips pointerFreed_ even off foot; clearing it here keeps such a press from leaving the
    // next walk uncaptured.
    if (onFoot && !wasOnFoot_) pointerFreed_ = false;  // a new walk starts captured
    wasOnFoot_ = onFoot;
    const bool want =
        onFoot && !pointerFreed_ && window_.focused() && engine_.clock().timeScale > 0.01f;
    if (want == captured_) return;
    if (SDL_SetRelativeMouseMode(want ? SDL_TRUE : SDL_FALSE) != 0) {
        engine::Log::Warning("the pointer cannot be captured: {0}", SDL_GetError());
        // captured_ keeps its old value on failure, so the next frame tries again.
        return;
    }
    captured_ = want;
    if (input_) input_->SetPointerCaptured(want);
}

void Frontend::Draw(float seconds) {
    // Bodies are drawn between their last two physics steps, so 50 steps a second look smooth
    // at any frame rate; their transforms go back before the next frame runs.
    engine::PhysicsWorld* physics = engine_.GetSystem<engine::PhysicsWorld>();
    if (physics != nullptr) physics->BeginPresent(engine_.fixedStepAlpha());
    scan_.Scan(engine_);
    const int w = std::max(screen_.pixelWidth, 1), h = std::max(screen_.pixelHeight, 1);
    hud_->BeginFrame(w, h, seconds);  // makes the font atlas the 3D texts use
    scene_->SetTextFont(hud_->largestFont(), hud_->fontAtlas());
    scene_->Draw(w, h, scan_);
    // Taken after the scene is drawn, so hudMs_ leaves out the 3D picture and the HUD's
    // BeginFrame.
    const auto hudStart = std::chrono::steady_clock::now();
    hud_->Draw(scan_, *scene_);
    frameTimer_.Add(seconds);
    if (frameTimer_.shown()) frameTimer_.Draw();
    hud_->EndFrame();
    if (profiling_) {
        // GL queues its commands; without waiting here the clock would measure little more than
        // their submission.
        glFinish();
        hudMs_ =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - hudStart)
                .count();
    }
    if (physics != nullptr) physics->EndPresent();
}

Picture Frontend::Capture() const {
    // Clamped to at least 1 just as in Draw, so the size read back matches the size drawn.
    return ReadBackBuffer(std::max(screen_.pixelWidth, 1), std::max(screen_.pixelHeight, 1));
}

void Frontend::Present(double seconds) {
    window_.Swap();
    if (audio_) audio_->Feed(seconds);
}

}  // namespace frontend
