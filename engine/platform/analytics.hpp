// The analytics sink: custom events by name, one JSON line each, appended to a local file
// ({"time":"2026-12-22T23:41:08.250","name":"menu_rate","params":{"car":3}}). Writing never stops
// the game: an I/O failure is reported once per file and the event is dropped. Thread-safe.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

/// One parameter value of an event.
struct AnalyticsValue {
    std::variant<bool, std::int64_t, double, std::string> data;

    AnalyticsValue(bool v) : data(v) {}                            // NOLINT
    AnalyticsValue(int v) : data(static_cast<std::int64_t>(v)) {}  // NOLINT
    AnalyticsValue(std::int64_t v) : data(v) {}                    // NOLINT
    AnalyticsValue(float v) : data(static_cast<double>(v)) {}      // NOLINT
    AnalyticsValue(double v) : data(v) {}                          // NOLINT
    AnalyticsValue(std::string v) : data(std::move(v)) {}          // NOLINT
    AnalyticsValue(std::string_view v) : data(std::string(v)) {}   // NOLINT
    AnalyticsValue(const char* v) : data(std::string(v)) {}        // NOLINT
};

using AnalyticsParams = std::map<std::string, AnalyticsValue, std::less<>>;

namespace Analytics {

/// Records an event. An empty name is refused with a warning. True when the line was written.
bool CustomEvent(std::string_view name);
bool CustomEvent(std::string_view name, const AnalyticsParams& params);

/// The file events go to: Application::userDataFolder() + "/analytics.jsonl" unless set. Its
/// folder is created on the first event.
[[nodiscard]] std::string path();
/// Sends events to another file (tests use a temporary folder); empty restores the default.
void SetPath(std::string path);

}  // namespace Analytics
}  // namespace engine
