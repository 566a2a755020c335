// The windowed runner: the game in a window, at real time, with sound and the devices' input.
#pragma once
#include <filesystem>
#include <string>

#include "app/command_line.hpp"
#include "engine/scene/scene_manager.hpp"

namespace app {

/// What a windowed run takes beyond the command line (tests and benchmarks set these).
struct WindowedSetup {
    std::filesystem::path dataRoot;  // empty: DataRoot()
    bool sound = true;
    bool vsync = true;  // off for screenshot runs whatever this says
};

/// The scene a windowed run opens: `requested` when given, else the first scene of the build
/// list whose file exists. Empty when there is none.
[[nodiscard]] std::string StartScene(const engine::SceneManager& scenes,
                                     const std::string& requested);

/// Exit codes: 0 the player closed the window or the game quit; 1 a behaviour failed, a scene
/// load reported an error or the screenshot could not be written; 2 the run could not start
/// (no display, no OpenGL 3.3, a bad scene).
///
/// With --screenshot FILE the run is repeatable: every frame lasts --dt (default 1/60 s), and
/// after --frames N frames (default 60) the picture is saved and the run ends. Otherwise frames
/// last the real time between them, at most 1/3 s; --frames N ends the run after N frames.
int RunWindowed(const RunOptions& options, const WindowedSetup& setup = {});

}  // namespace app
