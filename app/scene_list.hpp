// For a newcomer at the command line: the scenes of the build by index and name (which exist
// yet), the help text that lists them and points to the controls, and the check that turns an
// unknown --scene into that list rather than a bare file error.
#pragma once
#include <string>

namespace engine {
class SceneManager;
}

namespace app {

/// "  0  startup (not built yet)\n  1  menu\n  2  hunt\n…", one line per scene of the build.
[[nodiscard]] std::string SceneList(const engine::SceneManager& scenes);
/// The same from the build list under `dataRoot` (scenes/build.json), without a runtime.
[[nodiscard]] std::string SceneListFromFiles(const std::string& dataRoot);
/// --help: the usage, the scenes, where the controls are and the keys of the window.
[[nodiscard]] std::string HelpText(const std::string& dataRoot);
/// True when `nameOrIndex` is a build index or a plain scene name whose file exists; otherwise
/// logs which scenes the build has and returns false.
[[nodiscard]] bool CheckSceneExists(const engine::SceneManager& scenes,
                                    const std::string& nameOrIndex);

}  // namespace app
