// What the fuzz targets share: one quiet runtime of the game's own data, made once per process.
#pragma once
#include <memory>

#include "app/runtime.hpp"
#include "engine/core/log.hpp"
#include "engine/settings/settings_store.hpp"

namespace fuzz {

/// The game's runtime (every type registered, templates loadable from scenes/templates),
/// with the log kept off the console: bad input is the point, its errors are expected.
inline app::Runtime& Game() {
    static app::Runtime* runtime = [] {
        engine::Log::SetConsoleEnabled(false);
        app::RuntimeOptions options;
        options.settingsPath = engine::SettingsStore::kInMemory;
        return new app::Runtime(options);  // lives until the process ends
    }();
    return *runtime;
}

}  // namespace fuzz
