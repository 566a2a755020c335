#include "app/headless.hpp"

#include <chrono>
#include <cstdio>
#include <fstream>

#include "app/autoplay.hpp"
#include "app/dump.hpp"
#include "app/runtime.hpp"
#include "app/scene_list.hpp"
#include "app/script_runner.hpp"
#include "engine/core/log.hpp"

namespace app {

using namespace engine;

namespace {

// The dump of an autoplay run: the usual state with the player's summary beside it.
bool WriteAutoplayDump(const std::string& path, const AutoplaySummary& summary) {
    nlohmann::json out = DumpState();
    out["summary"] = summary.ToJson();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        Log::Error("the dump {0} cannot be written", path);
        return false;
    }
    file << out.dump(1, '\t') << '\n';
    return static_cast<bool>(file);
}

}  // namespace

int RunHeadless(const RunOptions& options) {
    std::shared_ptr<FileSink> fileLog;
    if (!options.logPath.empty()) {
        fileLog = std::make_shared<FileSink>(options.logPath);
        if (!fileLog->IsOpen()) {
            std::fprintf(stderr, "hunt4x4: the log file %s cannot be written\n", options.logPath.c_str());
            return 2;
        }
        Log::AddSink(fileLog);
    }
    struct SinkGuard {
        std::shared_ptr<FileSink> sink;
        ~SinkGuard() {
            if (sink) Log::RemoveSink(sink);
        }
    } guard{fileLog};

    std::optional<ScriptRunner> script;
    if (!options.scriptPath.empty()) {
        ScriptParse parsed = LoadScript(options.scriptPath);
        if (!parsed.error.empty()) {
            Log::Error("{0}", parsed.error);
            return 2;
        }
        script.emplace(std::move(parsed.script));
    }

    RuntimeOptions ro;
    ro.seed = options.seed;
    ro.headless = true;
    ro.settingsPath = options.settingsPath;
    ro.configPath = options.configPath;
    Runtime runtime(ro);
    Engine& engine = runtime.engine();
    if (!CheckSceneExists(runtime.scenes(), options.scene)) return 2;
    if (!runtime.scenes().LoadSceneNow(options.scene)) return 2;

    long long frameLimit = 600;
    if (options.frames) {
        frameLimit = *options.frames;
    } else if (options.seconds) {
        frameLimit = static_cast<long long>(std::ceil(*options.seconds / options.dt - 1e-9));
    } else if (script) {
        frameLimit = -1;  // until the script has run
    }

    std::optional<Autoplay> autoplay;
    if (options.autoplay) autoplay.emplace(options.dt);

    const auto start = std::chrono::steady_clock::now();
    long long frame = 0;
    while (frameLimit < 0 || frame < frameLimit) {
        if (script && !script->BeforeFrame(frame + 1)) {
            engine.Frame(options.dt);
            ++frame;
            break;
        }
        if (autoplay) autoplay->BeforeFrame();
        engine.Frame(options.dt);
        if (autoplay) autoplay->AfterFrame();
        ++frame;
        if (frameLimit < 0 && script && script->Finished()) break;
    }
    if (script) script->BeforeFrame(frame + 1);  // steps due at the very end (a final dump)
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    bool dumped = true;
    if (autoplay) {
        const AutoplaySummary summary = autoplay->summary();
        Log::Info("{0}", summary.ToText());
        if (!options.dumpPath.empty()) dumped = WriteAutoplayDump(options.dumpPath, summary);
    } else if (!options.dumpPath.empty()) {
        dumped = WriteDump(options.dumpPath);
    }

    const int failures = engine.failureCount();
    const int scriptFailures = script ? script->failures() : 0;
    const int loadErrors = runtime.scenes().loadErrors();
    Log::Info("ran {0} frames, {1:.2f} s of game time, {2:.2f} s of real time in {3:.3f} s ({4:.0f}x); "
              "{5} behaviour failure(s), {6} script failure(s), {7} scene error(s)",
              frame, engine.clock().time, engine.clock().realTime, wall,
              wall > 0 ? engine.clock().realTime / wall : 0.0, failures, scriptFailures, loadErrors);
    return failures == 0 && scriptFailures == 0 && loadErrors == 0 && dumped ? 0 : 1;
}

}  // namespace app
