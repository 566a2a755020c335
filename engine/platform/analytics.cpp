/*
 * Turns each event into one JSON line and appends it to a file kept open between events.
 * CustomEvent builds the text before taking any lock, then holds the mutex of the single shared
 * Sink while it resolves the path, opens or reuses the file, writes and flushes. SetPath closes
 * the file, so the next event opens the new one.
 */
#include "engine/platform/analytics.hpp"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "engine/core/log.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/date_time.hpp"

namespace engine {
namespace {

// The methods take no lock: callers hold `mutex` around them. While `file` is set, `openPath`
// names it.
struct Sink {
    std::mutex mutex;
    std::string customPath;  // empty: the default
    std::string openPath;    // the file held open, if any
    std::FILE* file = nullptr;
    std::string reportedPath;  // the file whose failure was reported

    ~Sink() { Close(); }
    void Close() {
        if (file != nullptr) std::fclose(file);
        file = nullptr;
        openPath.clear();
    }
    [[nodiscard]] std::string Path() const {
        return customPath.empty() ? Application::userDataFolder() + "/analytics.jsonl" : customPath;
    }
    // Remembers the last reported path only, so a lasting failure logs one warning instead of one
    // per event.
    void ReportOnce(const std::string& path, std::string_view what) {
        if (reportedPath == path) return;
        reportedPath = path;
        Log::Warning("analytics: cannot write {0}: {1}; events are dropped", path, what);
    }
    // The open file for `path`, creating its folder; nullptr after a failure.
    std::FILE* Open(const std::string& path) {
        if (file != nullptr && openPath == path) return file;
        // The path can change without SetPath, since the default one follows the application's
        // name; the old file is closed first.
        Close();
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        // A bare file name such as "a.jsonl" has an empty parent, which needs no folder.
        if (!folder.empty()) std::filesystem::create_directories(folder, ec);
        if (ec) {
            ReportOnce(path, ec.message());
            return nullptr;
        }
        file = std::fopen(path.c_str(), "a");
        if (file == nullptr) {
            ReportOnce(path, std::strerror(errno));
            return nullptr;
        }
        openPath = path;
        return file;
    }
};

Sink& State() {
    static Sink sink;
    return sink;
}

nlohmann::ordered_json ToJson(const AnalyticsValue& v) {
    // Each alternative keeps its JSON type: true stays a boolean, 3 an integer, "3" a string.
    return std::visit([](const auto& x) { return nlohmann::ordered_json(x); }, v.data);
}

}  // namespace

bool Analytics::CustomEvent(std::string_view name) { return CustomEvent(name, {}); }

bool Analytics::CustomEvent(std::string_view name, const AnalyticsParams& params) {
    if (name.empty()) {
        Log::Warning("analytics: an event without a name is dropped");
        return false;
    }
    nlohmann::ordered_json line;
    line["time"] = Clock::Now().ToIsoString();
    line["name"] = std::string(name);
    // Starts as an object so that an event without parameters writes {} and not null.
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    for (const auto& [key, value] : params) p[key] = ToJson(value);
    line["params"] = std::move(p);
    // Invalid UTF-8 in a name becomes U+FFFD instead of failing the whole line.
    const std::string text =
        line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";

    Sink& s = State();
    std::lock_guard lock(s.mutex);
    const std::string path = s.Path();
    std::FILE* f = s.Open(path);
    if (f == nullptr) return false;
    // Flushing each line hands it to the system at once, so a later crash of the game does not
    // lose it.
    if (std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fflush(f) != 0) {
        s.ReportOnce(path, std::strerror(errno));
        // With the file closed, the next event tries to open it again.
        s.Close();
        return false;
    }
    return true;
}

std::string Analytics::path() {
    Sink& s = State();
    std::lock_guard lock(s.mutex);
    return s.Path();
}

void Analytics::SetPath(std::string path) {
    Sink& s = State();
    std::lock_guard lock(s.mutex);
    s.Close();
    s.customPath = std::move(path);
    // Lets a failure be reported again, even when the same path is set twice.
    s.reportedPath.clear();
}

}  // namespace engine
