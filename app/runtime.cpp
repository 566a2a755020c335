#include "app/runtime.hpp"

#include <cstdlib>

#include "engine/core/config.hpp"
#include "engine/core/log.hpp"
#include "engine/settings/settings_module.hpp"
#include "engine/settings/settings_store.hpp"

namespace app {

std::filesystem::path DataRoot() {
    if (const char* env = std::getenv("HUNT4X4_DATA"); env != nullptr && *env != '\0') return env;
    return HUNT_SOURCE_DIR;
}

void RegisterAllTypes() {
    static const bool registered = [] {
        return true;
    }();
    (void)registered;
}

Runtime::Runtime(const RuntimeOptions& options) : options_(options) {
    RegisterAllTypes();
    const std::filesystem::path root = options_.dataRoot.empty() ? DataRoot() : options_.dataRoot;
    engine::BuildConfig::Current().Load(options_.configPath.empty()
                                            ? (root / "config" / "build.json").string()
                                            : options_.configPath);
    engine_ = std::make_unique<engine::Engine>(engine::EngineOptions{options_.seed});
    engine::InstallSettings(*engine_, options_.settingsPath.empty() ? engine::DefaultSettingsPath()
                                                                    : options_.settingsPath);
    scenes_ = &engine_->AddSystem(
        std::make_unique<engine::SceneManager>(*engine_, engine::SceneFiles(root / "scenes")));
}

Runtime::~Runtime() = default;

}  // namespace app
