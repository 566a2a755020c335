/*
 * Passes each log line to a process-wide list of sinks and counts the errors. Log::Write filters
 * and counts a line, then takes the mutex that also guards changes to the sink list and the
 * console flag. The error counter is atomic and works without that lock. ScopedLogCapture adds its
 * own CaptureSink to the list and takes it out when it ends.
 */
#include "engine/core/log.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::shared_ptr<LogSink>> sinks{std::make_shared<ConsoleSink>()};
    std::atomic<int> errors{0};
    bool consoleEnabled = true;
};

LogState& State() {
    // Built on first use, so code that logs while other static objects are being initialised finds
    // it ready.
    static LogState state;
    return state;
}

}  // namespace

std::string_view ToString(LogLevel level) noexcept {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

void ConsoleSink::Write(LogLevel level, std::string_view text) {
    // The level's name comes from a literal and so ends in the null that %s needs; `text` may not,
    // hence the explicit length.
    std::fprintf(stderr, "[%s] %.*s\n", ToString(level).data(), static_cast<int>(text.size()),
                 text.data());
}

FileSink::FileSink(const std::string& path) : file_(std::fopen(path.c_str(), "a")) {}

FileSink::~FileSink() {
    if (file_ != nullptr) std::fclose(file_);
}

void FileSink::Write(LogLevel level, std::string_view text) {
    // After a failed open, lines are dropped without a message; IsOpen() tells.
    if (file_ == nullptr) return;
    std::fprintf(file_, "[%s] %.*s\n", ToString(level).data(), static_cast<int>(text.size()),
                 text.data());
    std::fflush(file_);
}

void CaptureSink::Write(LogLevel level, std::string_view text) {
    lines_.push_back({level, std::string(text)});
}

int CaptureSink::Count(LogLevel level) const noexcept {
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                          [level](const LogLine& l) { return l.level == level; }));
}

bool CaptureSink::Contains(LogLevel level, std::string_view fragment) const {
    return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& l) {
        return l.level == level && l.text.find(fragment) != std::string::npos;
    });
}

bool CaptureSink::Contains(std::string_view fragment) const {
    return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& l) {
        return l.text.find(fragment) != std::string::npos;
    });
}

void Log::AddSink(std::shared_ptr<LogSink> sink) {
    std::lock_guard lock(State().mutex);
    State().sinks.push_back(std::move(sink));
}

void Log::RemoveSink(const std::shared_ptr<LogSink>& sink) {
    std::lock_guard lock(State().mutex);
    auto& sinks = State().sinks;
    // Matches by pointer and removes every entry for this sink; an unknown sink changes nothing.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

// Leaves the error count alone; ResetErrorCount clears that.
void Log::Reset() {
    std::lock_guard lock(State().mutex);
    State().sinks.clear();
    State().sinks.push_back(std::make_shared<ConsoleSink>());
    State().consoleEnabled = true;
}

void Log::SetConsoleEnabled(bool enabled) {
    std::lock_guard lock(State().mutex);
    State().consoleEnabled = enabled;
}

void Log::Write(LogLevel level, std::string_view line) {
    // A log line is one line of printable text, whatever outside text it quotes.
    std::string filtered;
    std::string_view text = line;
    if (std::any_of(line.begin(), line.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u < 0x20 || u == 0x7f;
        })) {
        // Passing the full length keeps Printable from cutting at its default of 200 bytes. A line
        // without control characters is not copied.
        filtered = Printable(line, line.size());
        text = filtered;
    }
    auto& state = State();
    // Counted before the sinks are looked at, so an error counts even while the console is muted.
    if (level == LogLevel::Error) state.errors.fetch_add(1, std::memory_order_relaxed);
    // Held while the sinks write, so lines from several threads do not mix. The mutex is not
    // recursive: a sink must not call Log from its Write.
    std::lock_guard lock(state.mutex);
    for (const auto& sink : state.sinks) {
        if (!state.consoleEnabled && dynamic_cast<ConsoleSink*>(sink.get()) != nullptr) continue;
        sink->Write(level, text);
    }
}

int Log::ErrorCount() noexcept { return State().errors.load(std::memory_order_relaxed); }

void Log::ResetErrorCount() noexcept { State().errors.store(0, std::memory_order_relaxed); }

std::string Printable(std::string_view text, std::size_t maxLength) {
    std::string out;
    for (char c : text.substr(0, maxLength)) {
        // As a signed char, a UTF-8 byte such as 0xC3 would be negative, pass the < 0x20 test and
        // turn into '?'.
        const auto u = static_cast<unsigned char>(c);
        out.push_back(u < 0x20 || u == 0x7f ? '?' : c);
    }
    // The ellipsis comes on top of maxLength: with 3, "a\tbcd" gives "a?b…".
    if (text.size() > maxLength) out += "…";
    return out;
}

ScopedLogCapture::ScopedLogCapture(bool silenceConsole)
    : sink_(std::make_shared<CaptureSink>()), silenced_(silenceConsole) {
    Log::AddSink(sink_);
    if (silenced_) Log::SetConsoleEnabled(false);
}

ScopedLogCapture::~ScopedLogCapture() {
    Log::RemoveSink(sink_);
    // A guard that did not mute the console leaves its setting alone.
    if (silenced_) Log::SetConsoleEnabled(true);
}

}  // namespace engine
