// The --log copy of the log, shared by the windowed and the headless runs.
#pragma once
#include <memory>
#include <string>

namespace engine {
class FileSink;
}

namespace app {

/// Copies every log line to a file while it lives.
class LogFile {
public:
    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    /// Starts the copy to `path`; an empty path copies nothing. False (and a line on standard
    /// error) when the file cannot be written: the run should not start.
    [[nodiscard]] bool Open(const std::string& path);

private:
    std::shared_ptr<engine::FileSink> sink_;
};

}  // namespace app
