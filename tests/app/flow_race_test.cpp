// The built-in player of the whole game reaches the time race from the menu's button after the
// mission level, and comes back to the menu from it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/headless.hpp"

namespace fs = std::filesystem;

TEST(FlowRaceTest, TheWholeGameGoesOnFromTheMissionToTheRaceAndBack) {
    const fs::path dump =
        fs::temp_directory_path() / ("hunt4x4-flow-race-" + std::to_string(::getpid()) + ".json");
    app::RunOptions o;
    o.headless = true;
    o.autoplay = true;
    o.scene = "startup";
    o.seed = 7;
    o.seconds = 1200;
    o.settingsPath = ":memory:";
    o.dumpPath = dump.string();
    ASSERT_EQ(app::RunHeadless(o), 0);
    std::ifstream in(dump);
    const nlohmann::json summary = nlohmann::json::parse(in)["summary"];
    fs::remove(dump);
    const std::vector<std::string> scenes = summary["scenes"];
    ASSERT_GE(scenes.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(scenes.end() - 4, scenes.end()),
              (std::vector<std::string>{"forestRace_v4", "menu", "race", "menu"}));
}
