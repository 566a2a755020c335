// The built-in player: it plays the hunt level through the game's own inputs, collects
// animals, and reports what it did in the summary line and in the dump.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/autoplay.hpp"
#include "app/command_line.hpp"
#include "app/headless.hpp"
#include "app/runtime.hpp"
#include "engine/core/log.hpp"
#include "engine/settings/settings_store.hpp"
#include "hunt/game_controller2.hpp"

namespace fs = std::filesystem;

namespace {

nlohmann::json ReadJson(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return nlohmann::json::parse(s.str());
}

}  // namespace

TEST(AutoplayCommandLineTest, PlaysTheWholeGameUnlessToldOtherwiseAndOnlyHeadless) {
    EXPECT_EQ(app::ParseCommandLine({"--headless", "--autoplay"}).options.scene, "startup");
    EXPECT_EQ(app::ParseCommandLine({"--headless", "--autoplay", "--scene", "2"}).options.scene,
              "2");
    EXPECT_NE(app::ParseCommandLine({"--autoplay"}).error.find("--autoplay needs --headless"),
              std::string::npos);
    EXPECT_NE(app::ParseCommandLine({"--headless", "--autoplay", "--script", "s.txt"})
                  .error.find("not both"),
              std::string::npos);
}

// A few minutes of play: the player drives out, hunts, collects and goes on, and nothing fails.
TEST(AutoplayTest, HuntsAndCollectsAnimalsWithNoErrorAndReportsItInTheDump) {
    engine::ScopedLogCapture log;
    const fs::path dump =
        fs::temp_directory_path() / ("hunt4x4-autoplay-" + std::to_string(::getpid()) + ".json");
    app::RunOptions o;
    o.headless = true;
    o.autoplay = true;
    o.scene = "hunt";
    o.seed = 1;
    o.settingsPath = ":memory:";
    o.seconds = 180;
    o.dumpPath = dump.string();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(app::RunHeadless(o), 0);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(log->Count(engine::LogLevel::Error), 0);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Info, "autoplay: 180 s played"));

    const auto summary = ReadJson(dump)["summary"];
    fs::remove(dump);
    RecordProperty("wall_seconds", std::to_string(wall));
    EXPECT_GE(summary["collected"].get<int>(), 5) << summary.dump();
    EXPECT_GE(summary["kills"].get<int>(), summary["collected"].get<int>());
    int byKind = 0;
    for (const auto& [kind, n] : summary["collectedByKind"].items()) byKind += n.get<int>();
    EXPECT_EQ(byKind, summary["collected"].get<int>());
    EXPECT_GT(summary["moneyEarned"].get<long long>(), 0);
    EXPECT_EQ(summary["moneyEarned"].get<long long>(), summary["balance"].get<long long>());
    EXPECT_GT(summary["score"].get<int>(), 0);
    EXPECT_GE(summary["shots"].get<int>(), summary["kills"].get<int>());
}

// Struck down: the player answers the game-over screen with its restart button, the level loads
// again through the loading scene, and the player plays on, the summary counting both levels.
TEST(AutoplayTest, RestartsFromTheGameOverScreenAndPlaysOn) {
    engine::ScopedLogCapture log;
    app::RuntimeOptions options;
    options.settingsPath = engine::SettingsStore::kInMemory;
    app::Runtime runtime(options);
    ASSERT_TRUE(runtime.scenes().LoadSceneNow("hunt"));
    app::Autoplay player(1.0f / 60.0f);
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            player.BeforeFrame();
            runtime.engine().Frame(1.0f / 60.0f);
            player.AfterFrame();
        }
    };
    frames(60);
    // A handle, not a pointer: the next level's controller may take the old one's memory.
    const engine::Ref<game::GameController2> first = game::GameController2::Instance();
    ASSERT_TRUE(first);
    game::GameController2::Instance()->PlayerDamaged();
    int waited = 0;
    auto back = [&] { return !first && game::GameController2::Instance() != nullptr; };
    while (!back() && waited++ < 1200) frames(1);
    ASSERT_TRUE(back()) << "the level did not come back";
    frames(600);
    const app::AutoplaySummary s = player.summary();
    EXPECT_TRUE(s.struck);
    EXPECT_EQ(s.restarts, 1);
    const game::GameController2& again = *game::GameController2::Instance();
    EXPECT_FALSE(again.playerDamaged);
    EXPECT_GT(
        glm::length(again.playerCar->transform().position() - again.carSpawnPoint->position()),
        20.0f)
        << "the new level is driven";
    EXPECT_EQ(log->Count(engine::LogLevel::Error), 0);
}
