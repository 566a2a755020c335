/*
 * Runs the game in a window from start-up to exit code. The set-up order matters: the runtime
 * opens the settings, the window takes its size from them, the render and UI systems learn that
 * size before the scene loads, and the front end comes last because it is handed the window and
 * the engine. The loop then polls events, advances the engine by dt, draws and presents, adding up
 * the time spent as it goes. Set-up steps that fail return 2; after the loop, failure counts
 * decide between 0 and 1.
 */
#include "app/windowed.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "app/log_file.hpp"
#include "app/runtime.hpp"
#include "app/scene_list.hpp"
#include "app/window_memory.hpp"
#include "engine/core/log.hpp"
#include "engine/platform/application.hpp"
#include "engine/render/render_system.hpp"
#include "engine/ui/ui_system.hpp"
#include "frontend/frontend.hpp"

namespace app {

using Clock = std::chrono::steady_clock;

std::string StartScene(const engine::SceneManager& scenes, const std::string& requested) {
    // A requested name is returned unchecked; RunWindowed tests it afterwards with
    // CheckSceneExists.
    if (!requested.empty()) return requested;
    for (int i = 0; i < scenes.sceneCountInBuildSettings(); ++i) {
        std::string name = scenes.NameAt(i);
        // The error_code overload does not throw: a path that cannot be examined counts as no
        // file, and the search moves on to the next name.
        std::error_code ec;
        if (std::filesystem::is_regular_file(scenes.files().ScenePath(name), ec)) return name;
    }
    return {};
}

int RunWindowed(const RunOptions& options, const WindowedSetup& setup) {
    LogFile logFile;
    if (!logFile.Open(options.logPath)) return 2;

    RuntimeOptions ro;
    ro.seed = options.seed;
    ro.headless = false;
    ro.settingsPath = options.settingsPath;
    ro.configPath = options.configPath;
    ro.dataRoot = setup.dataRoot;
    ro.now = options.now.empty() ? std::nullopt : ParseMoment(options.now);
    ro.offline = options.offline;
    Runtime runtime(ro);
    engine::Engine& engine = runtime.engine();
    // The quit request is static, not part of this runtime, so one left by an earlier run in the
    // same process would end the loop after its first frame.
    engine::Application::ClearQuitRequest();

    const bool screenshotRun = !options.screenshotPath.empty();
    std::unique_ptr<frontend::Window> window;
    try {
        // The size it had last time (the settings are open now), or what fits the screen.
        frontend::WindowOptions wo = RememberedWindow(options);
        // Screenshot runs advance by a fixed dt, so waiting for the display would only slow them
        // down.
        wo.vsync = setup.vsync && !screenshotRun;
        if (screenshotRun) wo.fitDesktop = false;  // the picture has the size asked for
        window = std::make_unique<frontend::Window>(wo);
    } catch (const frontend::WindowError& e) {
        std::fprintf(
            stderr,
            "hunt4x4: the game cannot open its window: %s.\n"
            "Run it without a window instead: hunt4x4 --headless --scene NAME (see --help).\n",
            e.what());
        return 2;
    }

    // The screen is the window's from the start: behaviours created by the scene load read it.
    const frontend::ScreenMapping screen = window->mapping();
    if (auto* render = engine.GetSystem<engine::RenderSystem>())
        render->SetScreenSize(screen.pixelWidth, screen.pixelHeight);
    if (auto* ui = engine.GetSystem<engine::UiSystem>())
        ui->SetScreenSize(screen.pixelWidth, screen.pixelHeight);

    const std::string scene = StartScene(runtime.scenes(), options.scene);
    if (scene.empty()) {
        engine::Log::Error(
            "no scene to start: the build list names no scene file that exists; give --scene");
        return 2;
    }
    if (!CheckSceneExists(runtime.scenes(), scene)) return 2;
    if (!runtime.scenes().LoadSceneNow(scene)) return 2;

    std::unique_ptr<frontend::Frontend> fe;
    try {
        frontend::FrontendOptions fo;
        fo.sound = setup.sound;
        fe = std::make_unique<frontend::Frontend>(*window, engine, fo);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hunt4x4: the window cannot draw: %s\n", e.what());
        return 2;
    }

    // -1 stands for no limit. A screenshot run always has one, of at least 1, so --frames 0 still
    // draws the frame that is saved.
    const long long frameLimit = screenshotRun ? std::max<long long>(options.frames.value_or(60), 1)
                                               : options.frames.value_or(-1);
    bool failedScreenshot = false;
    long long frame = 0;
    double logicSeconds = 0, drawSeconds = 0;
    auto last = Clock::now();
    const auto start = last;
    for (;;) {
        if (!fe->PollEvents()) break;
        fe->BeforeFrame();
        const auto now = Clock::now();
        // Real time between frames, capped so that a stall does not run a burst of physics.
        float dt = std::min(std::chrono::duration<float>(now - last).count(), 1.0f / 3.0f);
        // On the first pass `last` was set just before the loop, so the measured time says nothing
        // about a frame; 1/60 s stands in for it, as it does when the clock has not advanced.
        if (frame == 0 || dt <= 0) dt = 1.0f / 60.0f;
        if (screenshotRun) dt = options.dt;
        last = now;

        engine.Frame(dt);
        ++frame;
        const auto afterLogic = Clock::now();
        if (engine::Application::quitRequested()) break;

        fe->Draw(dt);
        const bool lastFrame = frameLimit >= 0 && frame >= frameLimit;
        if (screenshotRun && lastFrame) {
            failedScreenshot = !frontend::WritePng(options.screenshotPath, fe->Capture());
        }
        if (fe->TakeScreenshotRequest()) {
            frontend::WritePng(
                frontend::ScreenshotFolder() / frontend::ScreenshotName(std::time(nullptr)),
                fe->Capture());
        }
        fe->Present(dt);
        const auto afterDraw = Clock::now();
        // Logic runs from `now` to the end of engine.Frame. Drawing includes Present, and so any
        // wait for vsync; event polling falls in neither sum, only in the wall time.
        logicSeconds += std::chrono::duration<double>(afterLogic - now).count();
        drawSeconds += std::chrono::duration<double>(afterDraw - afterLogic).count();
        if (lastFrame) break;
        if (options.seconds && engine.clock().realTime >= *options.seconds) break;
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    // Turns a sum of seconds into milliseconds per frame: 120 frames in 2 s give a factor of 8.33
    // and so 16.67 ms. The loop can end before any frame ran, hence the guard against dividing by
    // zero.
    const double perFrame = frame > 0 ? 1000.0 / static_cast<double>(frame) : 0;
    engine::Log::Info(
        "drew {0} frames in {1:.2f} s: {2:.2f} ms per frame, game logic {3:.2f} ms, drawing "
        "{4:.2f} ms; "
        "{5} behaviour failure(s), {6} scene error(s)",
        frame, wall, wall * perFrame, logicSeconds * perFrame, drawSeconds * perFrame,
        engine.failureCount(), runtime.scenes().loadErrors());
    // A screenshot run has the size asked for the picture, which must not replace the player's
    // own.
    if (!screenshotRun) RememberWindow(*window);
    fe.reset();
    return engine.failureCount() == 0 && runtime.scenes().loadErrors() == 0 && !failedScreenshot
               ? 0
               : 1;
}

}  // namespace app
