// The build configuration: the build's own values (market, version code, account ids, the
// stand-ins' readiness…), read once at start-up from one JSON file. Values are looked up by
// key with a default; secrets read from here are never written to the log.
#pragma once
#include <map>
#include <string>
#include <string_view>

namespace engine {

class BuildConfig {
public:
    /// Reads a JSON object of keys to strings, numbers and booleans. On a missing or malformed
    /// file, logs an error and returns false; the values read so far are kept.
    bool Load(const std::string& path);
    /// The same from JSON text; `source` names it in the log.
    bool LoadText(std::string_view text, const std::string& source);
    /// Replaces the values (tests, and the built-in defaults).
    void Set(std::string key, std::string value);

    [[nodiscard]] bool Has(std::string_view key) const;
    [[nodiscard]] std::string GetString(std::string_view key, std::string_view fallback) const;
    [[nodiscard]] int GetInt(std::string_view key, int fallback) const;
    [[nodiscard]] float GetFloat(std::string_view key, float fallback) const;
    [[nodiscard]] bool GetBool(std::string_view key, bool fallback) const;
    [[nodiscard]] const std::string& path() const noexcept { return path_; }

    /// The configuration of this run.
    static BuildConfig& Current();

private:
    std::map<std::string, std::string, std::less<>> values_;
    std::string path_;
};

}  // namespace engine
