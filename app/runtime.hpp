// The game's runtime: one engine with every module installed and every component registered.
// The windowed and the headless runs both start here.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/platform/date_time.hpp"

#include "engine/core/engine.hpp"
#include "engine/scene/scene_manager.hpp"

namespace app {

struct RuntimeOptions {
    std::uint32_t seed = 1;
    bool headless = true;
    std::string settingsPath;  // empty: the user's data folder; ":memory:" for a throwaway store
    std::string configPath;    // empty: config/build.json of the game's data
    std::filesystem::path dataRoot;       // empty: DataRoot()
    std::optional<engine::DateTime> now;  // the clock starts here and runs with the engine
    bool offline = false;                 // web requests fail at once, without the network
};

/// The game's name: its folder under the user's data folder, its name on the web.
inline constexpr const char* kGameName = "hunt4x4";

/// The folder holding config/ and scenes/: $HUNT4X4_DATA, else the source tree it was built from.
[[nodiscard]] std::filesystem::path DataRoot();

/// Registers every component type of the engine, the kits and the game (once per process).
void RegisterAllTypes();

class Runtime {
public:
    explicit Runtime(const RuntimeOptions& options);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    [[nodiscard]] engine::Engine& engine() noexcept { return *engine_; }
    [[nodiscard]] engine::SceneManager& scenes() noexcept { return *scenes_; }
    [[nodiscard]] const RuntimeOptions& options() const noexcept { return options_; }

private:
    RuntimeOptions options_;
    std::unique_ptr<engine::Engine> engine_;
    engine::SceneManager* scenes_ = nullptr;
};

}  // namespace app
