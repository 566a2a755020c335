// Installing the stored settings on an engine, and the calls game code reaches them through.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/engine.hpp"
#include "engine/settings/settings_store.hpp"

namespace engine {

/// Opens the store at `path` (a file, or SettingsStore::kInMemory) and adds it to the engine.
/// Raises std::logic_error when the engine already has one.
SettingsStore& InstallSettings(Engine& engine, const std::string& path);

/// The current engine's settings store. Each call raises std::logic_error when no engine
/// exists or no store is installed (inside a behaviour the engine contains it).
namespace Settings {
[[nodiscard]] bool HasKey(std::string_view key);
[[nodiscard]] std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0);
[[nodiscard]] float GetFloat(std::string_view key, float defaultValue = 0.0f);
[[nodiscard]] std::string GetString(std::string_view key, std::string_view defaultValue = {});
void SetInt(std::string_view key, std::int32_t value);
void SetFloat(std::string_view key, float value);
void SetString(std::string_view key, std::string_view value);
/// Stores every write of `batch` together (see SettingsStore::Apply).
void Apply(const SettingsBatch& batch);
/// The key's name never reaches the log (see SettingsStore::KeepNameOutOfLog).
void KeepNameOutOfLog(std::string_view key);
/// Moves on at every write (see SettingsStore::revision).
[[nodiscard]] std::uint64_t Revision();
}  // namespace Settings

}  // namespace engine
