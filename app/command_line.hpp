// The command line of hunt4x4: windowed by default, headless with --headless.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/date_time.hpp"

namespace app {

struct RunOptions {
    bool headless = false;
    std::string scene;         // name or build index; empty: the start-up scene
    std::string settingsPath;  // empty: the user's data folder
    std::string configPath;    // empty: config/build.json beside the game
    std::uint32_t seed = 1;
    float dt = 1.0f / 60.0f;  // headless frame duration, seconds
    std::optional<long long> frames;
    std::optional<double> seconds;
    std::string scriptPath;
    std::string dumpPath;
    std::string logPath;
    bool autoplay = false;
    std::string screenshotPath;  // windowed: save one screenshot and quit
    int windowWidth = 0;         // --size WxH, window points; 0: fit the screen / remembered
    int windowHeight = 0;
    bool help = false;
    std::string now;       // --now: the local clock's starting moment, "YYYY-MM-DD HH:MM:SS"
    bool offline = false;  // --offline: web requests fail at once, without the network
};

struct ParseResult {
    RunOptions options;
    std::string error;  // empty when the command line was understood
};

/// Parses argv (without the program name).
[[nodiscard]] ParseResult ParseCommandLine(const std::vector<std::string>& args);

/// "YYYY-MM-DD HH:MM:SS" as a local moment; nothing when it is not one.
[[nodiscard]] std::optional<engine::DateTime> ParseMoment(const std::string& text);

/// The usage text printed by --help and after a bad command line.
[[nodiscard]] std::string Usage();

}  // namespace app
