// Headless scripts and runs at their limits: values past the range of a double or nested too
// deep, long scripts, lines naming members that do not exist, whole frame counts, and the
// player's own save left alone.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/headless.hpp"
#include "app/runtime.hpp"
#include "app/script.hpp"
#include "app/script_runner.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "support/scratch_data.hpp"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Puts the script parser, the step runner and whole headless runs under input at the edge of what
// they accept. The ScriptLimitsTest tests call app::ParseScript directly, and two of them drive a
// ScriptRunner by hand, with BeforeFrame ahead of each Engine::Frame. The HeadlessRunTest tests go
// through app::RunHeadless on a data folder with one scene and one Wallet object. Bad text must
// come back as an error naming its line, and a bad name must end the run with exit code 2.
std::string Deep(int depth) {
    // Deep(2) gives "[[]]": the brackets balance, so depth is the only thing wrong with the value.
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}

class HeadlessRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = testing_support::ScratchFolder("hunt4x4-hardening");
        testing_support::FillDataRoot(root);
        Write("scenes/build.json", R"({"scenes": ["field"]})");
        Write("scenes/field.json",
              R"({"objects": [{"name": "Wallet", "components": [{"type": "PlayerMoney"}]}]})");
        setenv("HUNT4X4_DATA", root.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("HUNT4X4_DATA");
        fs::remove_all(root);
    }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(root / name) << text;
    }
    // Each call with a script overwrites s.txt, the name the expected messages begin with. An
    // empty script leaves scriptPath unset, so the run has no steps.
    app::RunOptions Options(const std::string& script) {
        app::RunOptions o;
        o.headless = true;
        o.scene = "field";
        o.settingsPath = ":memory:";
        o.frames = 10;
        if (!script.empty()) {
            Write("s.txt", script);
            o.scriptPath = (root / "s.txt").string();
        }
        return o;
    }
    fs::path root;
    ScopedLogCapture log;
};

}  // namespace

TEST(ScriptLimitsTest, ValuesNoReaderCanHoldAreErrorsOfTheirLine) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"frame 1 set Wallet PlayerMoney.money 1e400", "s.txt:1: \"1e400\" is not a JSON value"},
        {"\nframe 1 call Wallet PlayerMoney.AddMoney -1e999 false",
         "s.txt:2: \"-1e999\" is not a JSON value"},
        {"frame 1 call Wallet PlayerMoney.AddMoney [1e400] false",
         "a number past the range of a double"},
        {"frame 1 send Wallet Shoot " + Deep(100000), "nest deeper than 1000 levels"},
        {"frame 1 call A Stats.Kill " + Deep(2000), "s.txt:1:"},
    };
    for (const auto& [text, message] : cases) {
        const auto r = app::ParseScript(text, "s.txt");
        EXPECT_NE(r.error.find(message), std::string::npos)
            << text.substr(0, 80) << " → " << r.error.substr(0, 200);
    }
    // Every step name the parser takes is one the runner knows.
    for (const app::StepName& step : app::StepNames()) EXPECT_EQ(app::FindStep(step.name), &step);
    EXPECT_EQ(app::FindStep("jump"), nullptr);
}

TEST(ScriptLimitsTest, ALongScriptCostsLittleMorePerFrameThanAShortOne) {
    ScopedLogCapture log;
    std::string text;
    constexpr int kSteps = 100000;
    constexpr int kFrames = 20000;
    // The steps are written last frame first, five to a frame: i = 0 gives 1 + 99999 * 20000 /
    // 100000 = 20000, and the last i gives 1. The largest product, 1,999,980,000, just fits a
    // 32-bit int, so raising either constant needs a wider type.
    for (int i = 0; i < kSteps; ++i)
        text += fmt::format("frame {0} log step\n", 1 + (kSteps - 1 - i) * kFrames / kSteps);
    app::ScriptParse parsed = app::ParseScript(text, "long.txt");
    ASSERT_EQ(parsed.error, "");
    Engine engine;
    app::ScriptRunner runner(std::move(parsed.script));
    // The clock starts after parsing, so only the running of the steps is timed.
    const auto start = std::chrono::steady_clock::now();
    for (long long frame = 1; frame <= kFrames; ++frame) {
        runner.BeforeFrame(frame);
        engine.Frame(1.0f / 60.0f);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(runner.Finished());
    // Each step logs one line, so the count shows that none was dropped or run twice.
    EXPECT_EQ(log->Count(LogLevel::Info), kSteps);
    // Scanning every step every frame took minutes here; looking at the next one takes well
    // under a second.
    EXPECT_LT(seconds, 8.0);
}

TEST(ScriptLimitsTest, StepsOfEveryClockRunInFileOrderWhenDueTogether) {
    ScopedLogCapture log;
    app::ScriptParse parsed = app::ParseScript(
        "frame 3 log c\nat 0 log a\nframe 1 log b\nreal 0 log d\nframe 2 log e\nframe 2 log f\n",
        "s.txt");
    ASSERT_EQ(parsed.error, "");
    Engine engine;
    app::ScriptRunner runner(std::move(parsed.script));
    for (long long frame = 1; frame <= 3; ++frame) {
        runner.BeforeFrame(frame);
        engine.Frame(1.0f / 60.0f);
    }
    std::string order;
    for (const LogLine& line : log->Lines()) order += line.text;
    // Before frame 1 the steps "at 0", "frame 1" and "real 0" are all due and run in file order:
    // a, b, d. Frame 2 adds e and f, and c, though first in the file, waits for frame 3.
    EXPECT_EQ(order, "abdefc");
}

TEST_F(HeadlessRunTest, AScriptNamingWhatDoesNotExistStopsBeforeTheFirstFrame) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"frame 1 dump first.json\nframe 2 call Wallet NoSuchThing.AddMoney 1 false\n",
         "s.txt:2: there is no component \"NoSuchThing\""},
        {"frame 1 dump first.json\nframe 3 call Wallet PlayerMoney.Spend 1\n",
         "s.txt:2: PlayerMoney has no method \"Spend\""},
        {"frame 1 dump first.json\nframe 3 call Wallet PlayerMoney.AddMoney 1\n",
         "s.txt:2: PlayerMoney.AddMoney takes 2 argument(s), 1 given"},
        {"frame 1 dump first.json\nframe 3 set Wallet PlayerMoney.balance 5\n",
         "s.txt:2: PlayerMoney has no field \"balance\""},
        {"frame 1 dump first.json\nframe 3 expect Wallet PlayerMoney.cash 5\n",
         "s.txt:2: PlayerMoney has no field \"cash\""},
    };
    for (const auto& [script, message] : cases) {
        // The log lasts for the whole test; without clearing it, a message from an earlier case
        // could satisfy or break the checks below.
        log->Clear();
        app::RunOptions o = Options(script);
        EXPECT_EQ(app::RunHeadless(o), 2) << script;
        EXPECT_TRUE(log->Contains(LogLevel::Error, message)) << message;
        EXPECT_FALSE(fs::exists("first.json"));
        EXPECT_FALSE(log->Contains("ran "));  // no frame ran
    }
}

TEST_F(HeadlessRunTest, SecondsBecomeAWholeNumberOfFrames) {
    // Neither step length is exact as a float. 0.02f is slightly under 0.02, so 600 / 0.02f is a
    // little over 30000 and plain rounding up would give 30001. 1.0f / 60.0f is slightly over a
    // sixtieth, so cutting off the fraction would give 35999.
    EXPECT_EQ(app::FramesFor(600, 0.02f), 30000);
    EXPECT_EQ(app::FramesFor(600, 1.0f / 60.0f), 36000);
    EXPECT_EQ(app::FramesFor(1, 0.3f), 4);  // a part of a frame still runs
    EXPECT_EQ(app::FramesFor(0, 0.02f), 0);
    app::RunOptions o = Options("");
    // Options sets 10 frames; that count is cleared so the length comes from the seconds: 3 / 0.02
    // = 150.
    o.frames.reset();
    o.seconds = 3;
    o.dt = 0.02f;
    EXPECT_EQ(app::RunHeadless(o), 0);
    EXPECT_TRUE(log->Contains(LogLevel::Info, "ran 150 frames"));
}

TEST_F(HeadlessRunTest, WithoutSettingsARunLeavesThePlayersSaveAlone) {
    const fs::path data = root / "xdg";
    const char* saved = std::getenv("XDG_DATA_HOME");
    // A copy is needed because the setenv below may invalidate the pointer from getenv.
    const std::string savedXdg = saved != nullptr ? saved : "";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    app::RunOptions o = Options(
        "frame 2 call Wallet PlayerMoney.AddMoney 500 false\nframe 3 expect Wallet "
        "PlayerMoney.money 500\n");
    // The empty path is the case under test: a run for which no settings file was named.
    o.settingsPath.clear();
    const int first = app::RunHeadless(o);
    const int second = app::RunHeadless(o);  // starts from nothing again: 500, not 1000
    if (saved != nullptr) setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    // The results are checked only after XDG_DATA_HOME is back to what it was, so later tests in
    // this process do not inherit the scratch folder.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_FALSE(fs::exists(data / "hunt4x4" / "settings.db"));
}
