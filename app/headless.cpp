/*
 * Plays the game without a window for a bounded number of frames and turns the outcome into an
 * exit code. RunHeadless checks the script first, then builds the runtime, loads the scene and
 * picks what drives the run: a script, one built-in player, or nothing. Each frame the driver acts
 * before Engine::Frame, and a player looks at the result after it. Setup problems return 2 before
 * any frame has run; failures counted during the run, or a dump that could not be written, return
 * 1.
 */
#include "app/headless.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <optional>

#include "app/autoplay.hpp"
#include "app/autoplay_flow.hpp"
#include "app/autoplay_garage.hpp"
#include "app/autoplay_mission.hpp"
#include "app/dump.hpp"
#include "app/log_file.hpp"
#include "app/runtime.hpp"
#include "app/scene_list.hpp"
#include "app/script_runner.hpp"
#include "engine/core/log.hpp"
#include "engine/platform/application.hpp"
#include "engine/settings/settings_store.hpp"

namespace app {

using namespace engine;

namespace {

// The dump of an autoplay run: the usual state with the player's summary beside it.
bool WriteAutoplayDump(const std::string& path, const nlohmann::json& summary) {
    // DumpState yields an object, so the summary becomes one more top-level key next to "frame",
    // "objects" and the others.
    nlohmann::json out = DumpState();
    out["summary"] = summary;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        Log::Error("the dump {0} cannot be written", path);
        return false;
    }
    file << out.dump(1, '\t') << '\n';
    return static_cast<bool>(file);
}

}  // namespace

// The number of frames that covers `seconds`, rounded up. 10 s at 0.02f gives about 500.00001,
// which is within the tolerance of 0.0005 and so counts as 500, where ceil alone would give 501. 1
// s at 0.03f gives 33.33 and becomes 34 frames.
long long FramesFor(double seconds, float dt) {
    // dt is a float (0.02 is 0.0199999995…): a ratio a hair above a whole number is that number.
    const double exact = seconds / static_cast<double>(dt);
    const double nearest = std::round(exact);
    // The tolerance grows with the count, as the float's relative error does; max keeps it at 1e-6
    // or more when the nearest count is 0.
    if (std::fabs(exact - nearest) <= 1e-6 * std::max(1.0, nearest))
        return static_cast<long long>(nearest);
    return static_cast<long long>(std::ceil(exact));
}

int RunHeadless(const RunOptions& options) {
    // Declared first and so destroyed last, after the runtime and the players.
    LogFile logFile;
    if (!logFile.Open(options.logPath)) return 2;

    std::optional<ScriptRunner> script;
    if (!options.scriptPath.empty()) {
        ScriptParse parsed = LoadScript(options.scriptPath);
        if (parsed.error.empty()) {
            RegisterAllTypes();  // the script's components and members are checked before anything runs
            parsed.error = CheckScript(parsed.script);
        }
        if (!parsed.error.empty()) {
            Log::Error("{0}", parsed.error);
            return 2;
        }
        script.emplace(std::move(parsed.script));
    }

    RuntimeOptions ro;
    ro.seed = options.seed;
    ro.headless = true;
    // Without --settings a run plays on a fresh store of its own: the player's save is not touched.
    ro.settingsPath =
        options.settingsPath.empty() ? SettingsStore::kInMemory : options.settingsPath;
    ro.configPath = options.configPath;
    // ParseCommandLine has already checked this text, so an empty result here normally means that
    // --now was not given.
    ro.now = options.now.empty() ? std::nullopt : ParseMoment(options.now);
    ro.offline = options.offline;
    Runtime runtime(ro);
    Engine& engine = runtime.engine();
    // The loop below ends on a quit request, so one still standing from earlier would stop this
    // run after its first frame.
    Application::ClearQuitRequest();
    if (!CheckSceneExists(runtime.scenes(), options.scene)) return 2;
    if (!runtime.scenes().LoadSceneNow(options.scene)) return 2;

    // Used when no length and no script is given: 600 frames are 10 s at the default 1/60 s. An
    // explicit --frames or --seconds also overrides a script's own length.
    long long frameLimit = 600;
    if (options.frames) {
        frameLimit = *options.frames;
    } else if (options.seconds) {
        frameLimit = FramesFor(*options.seconds, options.dt);
    } else if (script) {
        frameLimit = -1;  // until the script has run
    }

    // From the start-up scene the built-in player walks the whole game; elsewhere it plays the
    // scene the run starts in.
    std::optional<Autoplay> autoplay;
    std::optional<AutoplayFlow> flow;
    std::optional<AutoplayGarage> garagePlayer;
    std::optional<MissionAutoplay> missionAutoplay;
    if (options.autoplay) {
        // The option may be a name or an index, so it is resolved before comparing. Plays() looks
        // at the loaded scene, which is why this follows LoadSceneNow. At most one of the four
        // players is created.
        const std::string first = runtime.scenes().Resolve(options.scene);
        if (first == "startup") flow.emplace(options.dt);
        else if (first == "garage") garagePlayer.emplace(options.dt);
        else if (MissionAutoplay::Plays()) missionAutoplay.emplace(options.dt);
        else autoplay.emplace(options.dt);
    }

    const auto start = std::chrono::steady_clock::now();
    long long frame = 0;
    while (frameLimit < 0 || frame < frameLimit) {
        // Frames are numbered from 1 for the script. When BeforeFrame returns false, one last
        // frame still runs, so what the script did just before it takes effect, and then the loop
        // ends.
        if (script && !script->BeforeFrame(frame + 1)) {
            engine.Frame(options.dt);
            ++frame;
            break;
        }
        if (autoplay) autoplay->BeforeFrame();
        if (flow) flow->BeforeFrame();
        if (garagePlayer) garagePlayer->BeforeFrame();
        if (missionAutoplay) missionAutoplay->BeforeFrame();
        engine.Frame(options.dt);
        if (autoplay) autoplay->AfterFrame();
        if (flow) flow->AfterFrame();
        if (garagePlayer) garagePlayer->AfterFrame();
        if (missionAutoplay) missionAutoplay->AfterFrame();
        ++frame;
        // Only an unlimited run stops with its script; under "--frames 300" the frames go on to
        // 300 even if the script finishes earlier.
        if (frameLimit < 0 && script && script->Finished()) break;
        if (Application::quitRequested()) break;  // the game's own quit (the menu's, say)
    }
    // This has to come before the failure counts are read, so that a failing last step still
    // affects the exit code.
    if (script) script->BeforeFrame(frame + 1);  // steps due at the very end (a final dump)
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // Starts true so that a run without --dump is not counted as a failed one.
    bool dumped = true;
    if (autoplay) {
        const AutoplaySummary summary = autoplay->summary();
        Log::Info("{0}", summary.ToText());
        if (!options.dumpPath.empty())
            dumped = WriteAutoplayDump(options.dumpPath, summary.ToJson());
    } else if (flow) {
        const FlowSummary summary = flow->summary();
        Log::Info("{0}", summary.ToText());
        if (!options.dumpPath.empty())
            dumped = WriteAutoplayDump(options.dumpPath, summary.ToJson());
    } else if (garagePlayer) {
        const GarageAutoplaySummary summary = garagePlayer->summary();
        Log::Info("{0}", summary.ToText());
        if (!options.dumpPath.empty())
            dumped = WriteAutoplayDump(options.dumpPath, summary.ToJson());
    } else if (missionAutoplay) {
        const MissionAutoplaySummary summary = missionAutoplay->summary();
        Log::Info("{0}", summary.ToText());
        if (!options.dumpPath.empty())
            dumped = WriteAutoplayDump(options.dumpPath, summary.ToJson());
    } else if (!options.dumpPath.empty()) {
        // No player means no summary, so a plain or scripted run writes the bare state.
        dumped = WriteDump(options.dumpPath);
    }

    const int failures = engine.failureCount();
    const int scriptFailures = script ? script->failures() : 0;
    const int loadErrors = runtime.scenes().loadErrors();
    Log::Info(
        "ran {0} frames, {1:.2f} s of game time, {2:.2f} s of real time in {3:.3f} s ({4:.0f}x); "
        "{5} behaviour failure(s), {6} script failure(s), {7} scene error(s)",
        frame, engine.clock().time, engine.clock().realTime, wall,
        wall > 0 ? engine.clock().realTime / wall : 0.0, failures, scriptFailures, loadErrors);
    // The conditional applies to the whole && chain: 0 needs all three counts at zero and the
    // dump, if requested, written.
    return failures == 0 && scriptFailures == 0 && loadErrors == 0 && dumped ? 0 : 1;
}

}  // namespace app
