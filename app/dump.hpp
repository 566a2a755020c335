// The state dump: time, loaded scenes, and every object with every component and reflected field.
#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace app {

/// The current engine's state as JSON.
[[nodiscard]] nlohmann::json DumpState();
/// Writes DumpState to a file; false (with the error logged) when the file cannot be written.
bool WriteDump(const std::string& path);

}  // namespace app
