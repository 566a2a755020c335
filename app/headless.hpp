// The headless runner: the same game without a window, at a fixed frame duration, driven by a
// script, ending with a dump and a summary. Exit status 0 when nothing failed.
#pragma once
#include "app/command_line.hpp"

namespace app {

/// Exit codes: 0 ran cleanly; 1 a behaviour failed, a script step failed, or an error was logged
/// by a scene load; 2 the run could not start (bad command line, scene, script or dump path).
/// Without --settings the run uses a fresh store in memory, thrown away at the end.
int RunHeadless(const RunOptions& options);

/// The number of frames of `dt` seconds that cover `seconds` (600 s at 0.02 s: 30000 frames).
[[nodiscard]] long long FramesFor(double seconds, float dt);

}  // namespace app
