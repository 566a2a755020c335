// The game from its first scene, through the headless runner: the first start and its prompt,
// the next start with the stored answer, the menu, a load that fails, and the built-in player
// of the whole flow.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/headless.hpp"
#include "app/runtime.hpp"
#include "engine/core/log.hpp"
#include "engine/settings/settings_store.hpp"
#include "support/scratch_data.hpp"

using namespace engine;
namespace fs = std::filesystem;

namespace {

nlohmann::json ReadJson(const fs::path& p) {
    std::ifstream in(p);
    return nlohmann::json::parse(in);
}

const nlohmann::json* FindObject(const nlohmann::json& dump, const std::string& path) {
    for (const auto& o : dump["objects"]) {
        if (o["path"] == path) return &o;
    }
    return nullptr;
}

const nlohmann::json* Field(const nlohmann::json& object, const std::string& type,
                            const std::string& field) {
    for (const auto& c : object["components"]) {
        if (c["type"] == type) return &c["fields"][field];
    }
    return nullptr;
}

std::string ActiveScene(const nlohmann::json& dump) {
    for (const auto& s : dump["scenes"]) {
        if (s["active"]) return s["name"];
    }
    return {};
}

int LinesWith(const CaptureSink& sink, std::string_view fragment) {
    int n = 0;
    for (const LogLine& l : sink.Lines()) n += l.text.find(fragment) != std::string::npos ? 1 : 0;
    return n;
}

class ShellFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("hunt4x4-shell-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        unsetenv("HUNT4X4_DATA");
        fs::remove_all(dir);
    }
    // A run of the game's own scenes; `script` lines, when given, drive it.
    int Run(const std::string& scene, double seconds, const std::string& script = {},
            const std::string& dump = "dump.json") {
        app::RunOptions o;
        o.headless = true;
        o.scene = scene;
        o.settingsPath = (dir / "settings.db").string();
        o.seconds = seconds;
        o.dumpPath = (dir / dump).string();
        if (!script.empty()) {
            // "dump NAME" writes into this test's folder.
            std::string text = script;
            for (std::size_t at = text.find("dump "); at != std::string::npos;
                 at = text.find("dump ", at + 1))
                text.insert(at + 5, (dir / "").string());
            std::ofstream(dir / "script.txt") << text;
            o.scriptPath = (dir / "script.txt").string();
        }
        return app::RunHeadless(o);
    }
    nlohmann::json Dump(const std::string& name = "dump.json") { return ReadJson(dir / name); }
    // A data root of our own: the game's start-up, menu and loading scenes, and `extra` scenes.
    void OwnData(const std::vector<std::pair<std::string, std::string>>& extra) {
        const fs::path root = dir / "data";
        testing_support::FillDataRoot(root);
        for (const char* f : {"build", "startup", "menu", "loading"})
            fs::copy_file(app::DataRoot() / "scenes" / (std::string(f) + ".json"),
                          root / "scenes" / (std::string(f) + ".json"));
        for (const auto& [name, text] : extra)
            std::ofstream(root / "scenes" / (name + ".json")) << text;
        setenv("HUNT4X4_DATA", root.c_str(), 1);
    }
    fs::path dir;
    ScopedLogCapture log;
};

}  // namespace

TEST_F(ShellFlowTest, FirstStartPromptsThenTheStoredAnswerIsUsed) {
    // First start: the prompt waits, nothing is set up, the scene stays.
    EXPECT_EQ(Run("startup", 8), 0);
    nlohmann::json d = Dump();
    EXPECT_EQ(ActiveScene(d), "startup");
    ASSERT_NE(FindObject(d, "Canvas/PanelPrivacy"), nullptr);
    EXPECT_TRUE((*FindObject(d, "Canvas/PanelPrivacy"))["active"]);
    EXPECT_FALSE(*Field(*FindObject(d, "AdsManager"), "AdsManager", "initialized"));
    {
        // Every real run marks the version of the build it ran.
        SettingsStore stored((dir / "settings.db").string());
        const int version = ReadJson(app::DataRoot() / "config" / "build.json")["versionCode"];
        EXPECT_EQ(stored.GetInt("VersionCode", -1), version);
        EXPECT_FALSE(stored.HasKey("PP"));
    }

    // The player accepts: the networks are set up, the splash runs, the menu opens.
    EXPECT_EQ(Run("startup", 12,
                  "at 1 click Canvas/PanelPrivacy/Dialog/AcceptBtn\nat 1.1 dump accepted.json\n"),
              0);
    nlohmann::json accepted = Dump("accepted.json");
    EXPECT_FALSE((*FindObject(accepted, "Canvas/PanelPrivacy"))["active"]);
    EXPECT_TRUE(*Field(*FindObject(accepted, "AdsManager"), "AdsManager", "initialized"));
    EXPECT_EQ(ActiveScene(Dump()), "menu");

    // The next start goes on without the prompt.
    EXPECT_EQ(Run("startup", 1), 0);
    d = Dump();
    EXPECT_FALSE((*FindObject(d, "Canvas/PanelPrivacy"))["active"]);
    EXPECT_TRUE(*Field(*FindObject(d, "AdsManager"), "AdsManager", "initialized"));
}

TEST_F(ShellFlowTest, TheStartButtonOpensThePlayLevelAfterTwoSeconds) {
    OwnData({{"forestRace_v4", R"({"objects": [{"name": "Level"}]})"}});
    EXPECT_EQ(Run("menu", 3.2, "at 1 click Canvas/PlayBtn\nat 3.05 dump before.json\n"), 0);
    EXPECT_EQ(ActiveScene(Dump("before.json")), "menu");
    EXPECT_EQ(ActiveScene(Dump()), "forestRace_v4");
}

TEST_F(ShellFlowTest, QuitAsksFirst) {
    EXPECT_EQ(Run("menu", 5,
                  "at 1 key press Escape\nat 1.5 dump asked.json\nat 2 click "
                  "Canvas/ExitPanel/Dialog/YesBtn\n"),
              0);
    EXPECT_TRUE((*FindObject(Dump("asked.json"), "Canvas/ExitPanel"))["active"]);
    EXPECT_LT(Dump()["time"].get<double>(), 2.5);  // the game quit when asked to
}

TEST_F(ShellFlowTest, AFailedLoadReturnsToTheMenuWithTheErrorLogged) {
    // The hunting level is missing: its MENU-and-RESTART route goes through the loading scene.
    OwnData({});
    EXPECT_EQ(Run("menu", 10, "at 1 click Canvas/HuntBtn\nat 3.5 dump loading.json\n"),
              1);  // a scene error
    EXPECT_EQ(ActiveScene(Dump("loading.json")), "loading");
    EXPECT_EQ(ActiveScene(Dump()), "menu");
    bool logged = false;
    for (const LogLine& l : log->Lines())
        logged |= l.level == LogLevel::Error &&
                  l.text.find("could not load scene 2") != std::string::npos;
    EXPECT_TRUE(logged);
    // And a play level that cannot be opened leaves the menu as it was.
    EXPECT_EQ(Run("menu", 4, "at 1 click Canvas/PlayBtn\n"), 1);
    const nlohmann::json d = Dump();
    EXPECT_EQ(ActiveScene(d), "menu");
    EXPECT_TRUE((*FindObject(d, "Canvas/PlayBtn"))["active"]);
    EXPECT_TRUE((*FindObject(d, "Canvas/ErrorLbl"))["active"]);
}

TEST_F(ShellFlowTest, TheBuiltInPlayerWalksTheWholeGameTheSameWayTwice) {
    app::RunOptions o;
    o.headless = true;
    o.autoplay = true;
    o.scene = "startup";
    o.seed = 7;
    o.seconds = 460;
    o.settingsPath = ":memory:";
    o.dumpPath = (dir / "flow1.json").string();
    ASSERT_EQ(app::RunHeadless(o), 0);
    o.dumpPath = (dir / "flow2.json").string();
    ASSERT_EQ(app::RunHeadless(o), 0);
    std::ifstream a(dir / "flow1.json"), b(dir / "flow2.json");
    std::stringstream sa, sb;
    sa << a.rdbuf();
    sb << b.rdbuf();
    EXPECT_EQ(sa.str(), sb.str());
    const nlohmann::json summary = ReadJson(dir / "flow1.json")["summary"];
    std::vector<std::string> scenes = summary["scenes"];
    ASSERT_GE(scenes.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(scenes.begin(), scenes.begin() + 4),
              (std::vector<std::string>{"startup", "menu", "garage", "hunt"}));
    EXPECT_GT(summary["kills"].get<int>(), 0);
    EXPECT_GE(summary["rewardsGranted"].get<int>(), 1);  // the garage's free-coins video
    EXPECT_GT(summary["money"].get<long long>(), 0);
    EXPECT_EQ(LinesWith(*log, "autoplay: consent accepted"), 2);
}
