// The built-in player of the mission levels: both laps of the cube course, the race to its
// finish, reported in the summary line and in the dump, the same run twice to the byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/autoplay_mission.hpp"
#include "app/command_line.hpp"
#include "app/headless.hpp"
#include "app/runtime.hpp"
#include "engine/core/log.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/terrain.hpp"
#include "engine/settings/settings_store.hpp"
#include "mission/game_controller.hpp"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as written, which the byte-for-byte comparison of two runs relies
// on. A missing file reads as an empty string, which the JSON parser then rejects.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class MissionAutoplayTest : public ::testing::Test {
protected:
    // The process id keeps test processes running side by side apart. Within one process the same
    // name gives the same path, so TearDown can work out the paths again instead of remembering
    // them.
    fs::path Dump(const std::string& name) {
        return fs::temp_directory_path() /
               ("hunt4x4-mission-autoplay-" + std::to_string(::getpid()) + "-" + name);
    }
    /// Plays `scene` for `seconds` of game time; the run's exit status.
    int Play(const std::string& scene, double seconds, const fs::path& dump) {
        app::RunOptions o;
        o.headless = true;
        o.autoplay = true;
        o.scene = scene;
        // The fixed seed is what makes two calls with the same scene and duration comparable.
        o.seed = 7;
        o.seconds = seconds;
        o.dumpPath = dump.string();
        return app::RunHeadless(o);
    }
    void TearDown() override {
        // Removing a file that does not exist is no error, so the whole list can be tried after
        // every test.
        for (const auto& name : {"laps.json", "race1.json", "race2.json"}) fs::remove(Dump(name));
    }
    engine::ScopedLogCapture log;
};

}  // namespace

TEST_F(MissionAutoplayTest, DrivesBothLapsOfTheCubeCourseAndTheLevelPauses) {
    ASSERT_EQ(Play("forestRace_v4", 130, Dump("laps.json")), 0);
    const auto summary = nlohmann::json::parse(Read(Dump("laps.json")))["summary"];
    EXPECT_EQ(summary["level"], "laps");
    EXPECT_EQ(summary["laps"], 2);
    EXPECT_EQ(summary["cubes"], 2 * summary["cubesPerLap"].get<int>());
    EXPECT_GT(summary["prizeMoney"].get<long long>(), 0);
    // The prize is the sole income of this level, so the two sums must agree.
    EXPECT_EQ(summary["moneyEarned"], summary["prizeMoney"]);
    EXPECT_TRUE(summary["paused"].get<bool>());
    EXPECT_TRUE(log->Contains(engine::LogLevel::Info, "autoplay: laps,"));
}

TEST_F(MissionAutoplayTest, FinishesTheRaceInTimeTheSameWayTwice) {
    ASSERT_EQ(Play("race", 75, Dump("race1.json")), 0);
    ASSERT_EQ(Play("race", 75, Dump("race2.json")), 0);
    const std::string one = Read(Dump("race1.json"));
    // The raw text is compared before any parsing, so even a changed digit or key order in the
    // dump counts as a difference.
    EXPECT_EQ(one, Read(Dump("race2.json")));
    const auto summary = nlohmann::json::parse(one)["summary"];
    EXPECT_TRUE(summary["finished"].get<bool>());
    EXPECT_FALSE(summary["timedOut"].get<bool>());
    EXPECT_GT(summary["timeLeft"].get<double>(), 0);
    EXPECT_EQ(summary["gates"].get<int>(), 6);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Info, "autoplay: race,"));
}

TEST_F(MissionAutoplayTest, PutsARolledCarBackOnItsWheelsAndDrivesOn) {
    app::RuntimeOptions options;
    options.seed = 7;
    options.settingsPath = engine::SettingsStore::kInMemory;
    app::Runtime runtime(options);
    ASSERT_TRUE(runtime.scenes().LoadSceneNow("forestRace_v4"));
    app::MissionAutoplay player(1.0f / 60.0f);
    // The player acts before the engine's frame and observes after it; all three calls belong to
    // one step of 1/60 s.
    auto frame = [&] {
        player.BeforeFrame();
        runtime.engine().Frame(1.0f / 60.0f);
        player.AfterFrame();
    };
    // 20 * 60 frames of 1/60 s are 20 seconds of game time, enough to have the car under way
    // before it is turned over.
    for (int i = 0; i < 20 * 60; ++i) frame();
    // On its roof where it drives.
    engine::GameObject& car = *game::GameController::Instance()->playerCar;
    const engine::Vec3 at = car.transform().position();
    const float ground =
        runtime.engine().FindByPath("Terrain")->GetComponent<engine::Terrain>()->SampleHeight(at);
    // Multiplying the half turn on the right applies it about the car's own z axis, so the heading
    // is kept. The height is taken from the terrain below the car, because the course is not flat
    // ground at zero.
    car.transform().SetPositionAndRotation(
        engine::Vec3(at.x, ground + 1.45f, at.z),
        car.transform().rotation() * engine::math::Euler(engine::Vec3(0, 0, 180)));
    // Without this the car would keep the speed it was driving at and slide or tumble away from
    // the spot.
    car.GetComponent<engine::Rigidbody>()->SetVelocity(engine::Vec3(0));
    // Stops at the second lap, or after 9000 frames (150 s), so a player that never recovers fails
    // the checks below instead of looping forever.
    for (int i = 0; i < 150 * 60 && player.summary().laps < 2; ++i) frame();
    const app::MissionAutoplaySummary summary = player.summary();
    EXPECT_GE(summary.resets, 1);
    EXPECT_EQ(summary.laps, 2);
    EXPECT_EQ(runtime.engine().failureCount(), 0);
}
