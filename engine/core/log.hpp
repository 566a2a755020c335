// Log: info, warning and error lines with numbered placeholders ({0}, {1}) and pluggable sinks.
#pragma once
#include <fmt/format.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

[[nodiscard]] std::string_view ToString(LogLevel level) noexcept;

struct LogLine {
    LogLevel level;
    std::string text;
};

/// Receives every line written to the log.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(LogLevel level, std::string_view text) = 0;
};

/// Writes to standard error ("[warning] text").
class ConsoleSink final : public LogSink {
public:
    void Write(LogLevel level, std::string_view text) override;
};

/// Appends to a file, flushed after every line so a killed run keeps its log.
class FileSink final : public LogSink {
public:
    explicit FileSink(const std::string& path);
    ~FileSink() override;
    [[nodiscard]] bool IsOpen() const noexcept { return file_ != nullptr; }
    void Write(LogLevel level, std::string_view text) override;

private:
    std::FILE* file_ = nullptr;
};

/// Keeps every line in memory; tests read it.
class CaptureSink final : public LogSink {
public:
    void Write(LogLevel level, std::string_view text) override;
    [[nodiscard]] const std::vector<LogLine>& Lines() const noexcept { return lines_; }
    /// Number of lines of the given level.
    [[nodiscard]] int Count(LogLevel level) const noexcept;
    /// True when a line of the given level contains `fragment`.
    [[nodiscard]] bool Contains(LogLevel level, std::string_view fragment) const;
    [[nodiscard]] bool Contains(std::string_view fragment) const;
    void Clear() noexcept { lines_.clear(); }

private:
    std::vector<LogLine> lines_;
};

/// The process-wide log. Sinks are shared so tests can add a capture and remove it again.
class Log {
public:
    static void AddSink(std::shared_ptr<LogSink> sink);
    static void RemoveSink(const std::shared_ptr<LogSink>& sink);
    /// Removes every sink and adds a console sink (the state at start-up).
    static void Reset();
    /// Silences the console sink (tests keep their output short); other sinks still receive lines.
    static void SetConsoleEnabled(bool enabled);

    static void Write(LogLevel level, std::string_view text);

    /// Number of error lines written since start-up or since ResetErrorCount.
    [[nodiscard]] static int ErrorCount() noexcept;
    static void ResetErrorCount() noexcept;

    template <typename... Args>
    static void Info(fmt::format_string<Args...> format, Args&&... args) {
        Write(LogLevel::Info, fmt::format(format, std::forward<Args>(args)...));
    }
    template <typename... Args>
    static void Warning(fmt::format_string<Args...> format, Args&&... args) {
        Write(LogLevel::Warning, fmt::format(format, std::forward<Args>(args)...));
    }
    template <typename... Args>
    static void Error(fmt::format_string<Args...> format, Args&&... args) {
        Write(LogLevel::Error, fmt::format(format, std::forward<Args>(args)...));
    }
};

/// Outside text made fit for a log line: control characters shown as '?', cut after
/// `maxLength` bytes with an ellipsis.
[[nodiscard]] std::string Printable(std::string_view text, std::size_t maxLength = 200);

/// Adds a capture sink for the lifetime of the guard (tests).
class ScopedLogCapture {
public:
    explicit ScopedLogCapture(bool silenceConsole = true);
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
    CaptureSink& operator*() noexcept { return *sink_; }
    CaptureSink* operator->() noexcept { return sink_.get(); }

private:
    std::shared_ptr<CaptureSink> sink_;
    bool silenced_;
};

}  // namespace engine
