/*
 * Keeps the build's settings as text in one map from key to value and converts a value only when
 * it is read. Load reads a whole file and hands it to LoadText, which turns strings, booleans and
 * numbers of a JSON object into text. Loading overwrites the keys it meets and leaves the others,
 * so a later load or Set wins. The getters return the caller's fallback for an absent key or a
 * text that does not convert.
 */
#include "engine/core/config.hpp"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "engine/core/json_text.hpp"
#include "engine/core/log.hpp"

namespace engine {

BuildConfig& BuildConfig::Current() {
    static BuildConfig config;
    return config;
}

bool BuildConfig::Load(const std::string& path) {
    // Set before the file is opened, so path() names the file that was asked for even when loading
    // fails.
    path_ = path;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error("the build configuration {0} cannot be opened; built-in defaults are used",
                   path);
        return false;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return LoadText(text, path);
}

bool BuildConfig::LoadText(std::string_view text, const std::string& source) {
    path_ = source;
    const std::string& path = path_;
    nlohmann::json j;
    try {
        j = ParseJsonText(text);
    } catch (const JsonTextError& e) {
        Log::Error("the build configuration {0} is malformed ({1}); built-in defaults are used",
                   path, e.what());
        return false;
    }
    if (!j.is_object()) {
        Log::Error("the build configuration {0} must be a JSON object", path);
        return false;
    }
    for (const auto& [key, value] : j.items()) {
        if (value.is_string()) {
            values_[key] = value.get<std::string>();
        } else if (value.is_boolean()) {
            values_[key] = value.get<bool>() ? "true" : "false";
        } else if (value.is_number()) {
            // The number keeps its JSON form: 3 becomes "3" and 1.5 becomes "1.5", which GetFloat
            // reads but GetInt answers with its fallback.
            values_[key] = value.dump();
        } else {
            Log::Warning("{0}: \"{1}\" must be a string, a number or a boolean; it is ignored",
                         path, Printable(key, 64));
        }
    }
    return true;
}

void BuildConfig::Set(std::string key, std::string value) {
    values_[std::move(key)] = std::move(value);
}

bool BuildConfig::Has(std::string_view key) const { return values_.find(key) != values_.end(); }

std::string BuildConfig::GetString(std::string_view key, std::string_view fallback) const {
    auto it = values_.find(key);
    return it != values_.end() ? it->second : std::string(fallback);
}

int BuildConfig::GetInt(std::string_view key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    int v = 0;
    const auto [p, ec] =
        std::from_chars(it->second.data(), it->second.data() + it->second.size(), v);
    // The whole text must be the number: "12px" stops at the p and gives the fallback, as does a
    // value too large for an int.
    return ec == std::errc{} && p == it->second.data() + it->second.size() ? v : fallback;
}

float BuildConfig::GetFloat(std::string_view key, float fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    char* end = nullptr;
    const float v = std::strtof(it->second.c_str(), &end);
    return end == it->second.c_str() + it->second.size() ? v : fallback;
}

bool BuildConfig::GetBool(std::string_view key, bool fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    // Only these two exact spellings count; a JSON number 1 is stored as "1" and gives the
    // fallback.
    if (it->second == "true") return true;
    if (it->second == "false") return false;
    return fallback;
}

}  // namespace engine
