/*
 * Copies the log to a file by registering a sink, which the destructor takes out again. A later
 * Open swaps sinks after its file has opened; a failed one keeps the earlier copy running.
 */
#include "app/log_file.hpp"

#include <cstdio>

#include "engine/core/log.hpp"

namespace app {

LogFile::~LogFile() {
    if (sink_) engine::Log::RemoveSink(sink_);
}

bool LogFile::Open(const std::string& path) {
    if (path.empty()) return true;
    auto sink = std::make_shared<engine::FileSink>(path);
    if (!sink->IsOpen()) {
        std::fprintf(stderr, "hunt4x4: the log file %s cannot be written\n",
                     engine::Printable(path).c_str());
        return false;
    }
    if (sink_) engine::Log::RemoveSink(sink_);
    sink_ = std::move(sink);
    engine::Log::AddSink(sink_);
    return true;
}

}  // namespace app
