// The garage's built-in player and the run's pinned outside world (--now, --offline).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/command_line.hpp"
#include "app/headless.hpp"
#include "engine/core/log.hpp"

namespace fs = std::filesystem;

TEST(RunPinningCommandLineTest, NowTakesALocalMomentAndOfflineStandsAlone) {
    const auto ok = app::ParseCommandLine(
        {"--headless", "--scene", "garage", "--now", "2026-12-24 10:00:00", "--offline"});
    ASSERT_EQ(ok.error, "");
    EXPECT_EQ(ok.options.now, "2026-12-24 10:00:00");
    EXPECT_TRUE(ok.options.offline);
    // In turn: no time, month 13, a day February lacks, hour 24, a trailing character, a word, and
    // a "T" in place of the space. The calendar is checked as well as the shape.
    for (const char* bad :
         {"2026-12-24", "2026-13-01 10:00:00", "2026-02-30 10:00:00", "2026-12-24 24:00:00",
          "2026-12-24 10:00:00x", "yesterday", "2026-12-24T10:00:00"}) {
        const auto r = app::ParseCommandLine({"--headless", "--scene", "garage", "--now", bad});
        EXPECT_NE(r.error.find("--now needs a local date and time"), std::string::npos) << bad;
    }
    // With the value left out altogether, just the start of the message is compared.
    EXPECT_NE(app::ParseCommandLine({"--headless", "--scene", "garage", "--now"})
                  .error.find("--now needs"),
              std::string::npos);
    // Asserted first, because the next line dereferences the result.
    ASSERT_TRUE(app::ParseMoment("2026-12-24 10:00:00"));
    EXPECT_EQ(app::ParseMoment("2026-12-24 10:00:00")->hour(), 10);
}

TEST(GarageAutoplayTest, BuysACarAndEndsInTheHuntingLevelWithIt) {
    engine::ScopedLogCapture log;
    const fs::path dir =
        fs::temp_directory_path() / ("hunt4x4-garage-autoplay-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Seed, clock, network and settings are all pinned, so the run depends on nothing from the
    // machine or from earlier runs; the in-memory settings also leave no purchase behind.
    auto run = [&](const std::string& dump) {
        app::RunOptions o;
        o.headless = true;
        o.scene = "garage";
        o.autoplay = true;
        o.seconds = 120;
        o.seed = 7;
        o.settingsPath = ":memory:";
        o.now = "2026-12-24 10:00:00";
        o.offline = true;
        o.dumpPath = (dir / dump).string();
        return app::RunHeadless(o);
    };
    ASSERT_EQ(run("one.json"), 0);
    std::ifstream in(dir / "one.json");
    const nlohmann::json dump = nlohmann::json::parse(in);
    const nlohmann::json& s = dump["summary"];
    EXPECT_EQ(s["carsSeen"], 4);
    // An assertion, since the next line takes the first element of this list.
    ASSERT_GE(s["carsBought"].size(), 1u);
    const int bought = s["carsBought"][0].get<int>();
    // Car 0 does not count as a purchase, so the index must be above zero.
    EXPECT_GT(bought, 0);
    // The index is followed through the whole run: bought, then selected, then driven. For car 2
    // the hunting level must hold an object named "Car2".
    EXPECT_EQ(s["selectedCar"], bought);
    EXPECT_TRUE(s["reachedHunt"].get<bool>());
    EXPECT_EQ(s["huntCar"], "Car" + std::to_string(bought));
    // The dump shows the scene loaded when the run ended, so this confirms the summary's
    // reachedHunt from a second source.
    EXPECT_EQ(dump["scenes"][0]["name"], "hunt");
    EXPECT_GT(s["hunt"]["seconds"].get<double>(), 0);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Info, "autoplay (garage): 4 car(s) seen"));
    fs::remove_all(dir);
}
