/*
 * Puts one settings store on an engine and forwards free functions to the store of whichever
 * engine is current, looked up anew on each call.
 */
#include "engine/settings/settings_module.hpp"

#include <memory>
#include <stdexcept>

namespace engine {

SettingsStore& InstallSettings(Engine& engine, const std::string& path) {
    // Checked before the store is built, because its constructor already opens the file and may
    // rename an unreadable one.
    if (engine.GetSystem<SettingsStore>() != nullptr) {
        throw std::logic_error("Settings: the engine already has a settings store");
    }
    return engine.AddSystem(std::make_unique<SettingsStore>(path));
}

namespace Settings {
namespace {
SettingsStore& Store() {
    auto* store = Engine::Current().GetSystem<SettingsStore>();
    if (store == nullptr) {
        throw std::logic_error("Settings: no settings store is installed (InstallSettings)");
    }
    return *store;
}
}  // namespace

bool HasKey(std::string_view key) { return Store().HasKey(key); }
// A key held as another type also yields the default: after SetFloat("x", 2.0f), GetInt("x", 5)
// returns 5.
std::int32_t GetInt(std::string_view key, std::int32_t defaultValue) {
    return Store().GetInt(key, defaultValue);
}
float GetFloat(std::string_view key, float defaultValue) {
    return Store().GetFloat(key, defaultValue);
}
std::string GetString(std::string_view key, std::string_view defaultValue) {
    return Store().GetString(key, defaultValue);
}
void SetInt(std::string_view key, std::int32_t value) { Store().SetInt(key, value); }
void SetFloat(std::string_view key, float value) { Store().SetFloat(key, value); }
void SetString(std::string_view key, std::string_view value) { Store().SetString(key, value); }
void Apply(const SettingsBatch& batch) { Store().Apply(batch); }
void KeepNameOutOfLog(std::string_view key) { Store().KeepNameOutOfLog(key); }
// A batch of three keys with one changed value adds 3, as every entry is cached again.
std::uint64_t Revision() { return Store().revision(); }
}  // namespace Settings

}  // namespace engine
