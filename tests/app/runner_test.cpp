// The headless runner end to end: exit codes, errors that name the culprit, repeatable runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/headless.hpp"
#include "app/runtime.hpp"
#include "engine/core/log.hpp"
#include "engine/core/reflect.hpp"
#include "support/scratch_data.hpp"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Moves at random every frame and spawns children now and then: a run that is easy to perturb.
class Wanderer : public Behaviour {
public:
    // Registering steps as a field lets script lines name it, as in "expect A Wanderer.steps 4".
    static void Reflect(TypeBuilder<Wanderer>& t) {
        t.Field(ENGINE_NAMED(&Wanderer::steps), FieldRole::Code);
    }
    void Update() override {
        // The braces fix the order of the draws: x is drawn before z. As plain function arguments
        // the two calls could run in either order.
        transform().Translate({Random::Range(-1.0f, 1.0f), 0, Random::Range(-1.0f, 1.0f)},
                              Space::World);
        // This draw is made every frame, spark or not, after the two for the move. Adding or
        // moving a draw shifts the random numbers of everything that follows.
        if (Random::Range(0, 10) == 0)
            CreateObject("Spark").transform().SetPosition(transform().position());
        ++steps;
    }
    int steps = 0;
};

// Reads the bytes unchanged for an exact comparison. A file that cannot be opened gives an empty
// string, not an error.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The scene files name Wanderer by its type, so it has to be registered before a run loads
        // them.
        TypeRegistry::Global().Register<Wanderer>();
        root = testing_support::ScratchFolder("hunt4x4-runner");
        testing_support::FillDataRoot(root);
        Write("scenes/build.json", R"({"scenes": ["field"]})");
        Write("scenes/field.json", R"({"objects": [
            {"name": "A", "components": [{"type": "Wanderer"}]},
            {"name": "B", "position": [5, 0, 0], "components": [{"type": "Wanderer"}]},
            {"name": "Wallet", "components": [{"type": "PlayerMoney"}]}]})");
        setenv("HUNT4X4_DATA", root.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("HUNT4X4_DATA");
        fs::remove_all(root);
    }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(root / name) << text;
    }
    // Takes option names and values in pairs. Script and dump names are put under root, while a
    // scene name is passed on as it is. Other names are skipped without a message, and so is a
    // last word without a value: of three words only the first two are read.
    int Run(std::vector<std::string> extra) {
        app::RunOptions o;
        o.headless = true;
        o.scene = "field";
        o.settingsPath = ":memory:";
        o.frames = 120;
        for (std::size_t i = 0; i + 1 < extra.size(); i += 2) {
            if (extra[i] == "--script") o.scriptPath = (root / extra[i + 1]).string();
            if (extra[i] == "--dump") o.dumpPath = (root / extra[i + 1]).string();
            if (extra[i] == "--seed") o.seed = static_cast<std::uint32_t>(std::stoul(extra[i + 1]));
            if (extra[i] == "--scene") o.scene = extra[i + 1];
        }
        return app::RunHeadless(o);
    }
    fs::path root;
    // Captures for the whole test, so lines from an earlier Run are still there when a later one
    // is checked.
    ScopedLogCapture log;
};

}  // namespace

TEST_F(RunnerTest, SameSeedAndScriptGiveByteIdenticalDumps) {
    Write("s.txt",
          "frame 30 call Wallet PlayerMoney.AddMoney 25 false\nframe 60 send A Shoot 1000\n");
    // All three runs share one process, so state left behind by the first run would show up as a
    // difference in the second.
    ASSERT_EQ(Run({"--script", "s.txt", "--dump", "one.json", "--seed", "7"}), 0);
    ASSERT_EQ(Run({"--script", "s.txt", "--dump", "two.json", "--seed", "7"}), 0);
    ASSERT_EQ(Run({"--script", "s.txt", "--dump", "other.json", "--seed", "8"}), 0);
    const std::string one = Read(root / "one.json");
    // Two dumps that were never written would both read as empty and compare equal; the size check
    // rules that out.
    EXPECT_GT(one.size(), 1000u);
    EXPECT_EQ(one, Read(root / "two.json"));
    EXPECT_NE(one, Read(root / "other.json"));  // the seed matters
    EXPECT_NE(one.find("\"money\": 25"), std::string::npos);
}

TEST_F(RunnerTest, BadSceneOrScriptStopsTheRunBeforeItStarts) {
    Write("scenes/broken.json",
          R"({"objects": [{"name": "A", "components": [{"type": "Wanderer", "stepz": 1}]}]})");
    EXPECT_EQ(Run({"--scene", "broken"}), 2);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "broken.json: A: Wanderer has no field \"stepz\""));
    EXPECT_EQ(Run({"--scene", "nowhere"}), 2);
    Write("bad.txt", "frame 1 log fine\nframe two quit\n");
    EXPECT_EQ(Run({"--script", "bad.txt"}), 2);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "bad.txt:2: \"two\" is not a frame number"));
}

TEST_F(RunnerTest, FailuresDuringTheRunGiveExitCodeOne) {
    Write("fail.txt", "frame 5 expect A Wanderer.steps 1000\n");
    EXPECT_EQ(Run({"--script", "fail.txt"}), 1);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "fail.txt:1: expect failed: A Wanderer.steps is"));
    // An object path that does not exist is not refused up front: the step fails when frame 5
    // comes, hence exit code 1 and not 2.
    Write("missing.txt", "frame 5 click Nowhere/Button\n");
    EXPECT_EQ(Run({"--script", "missing.txt"}), 1);
    // Steps run before the update of their frame: at frame 5 the object has been updated in frames
    // 1 to 4, so steps is 4.
    Write("ok.txt", "frame 5 expect A Wanderer.steps 4\nframe 6 quit\n");
    EXPECT_EQ(Run({"--script", "ok.txt"}), 0);
}
