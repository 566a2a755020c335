// The options from the mission levels' pause screens, played by the headless runner: the
// options take the pause screen's place, the back key closes them and leaves the game paused,
// and a second press resumes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/headless.hpp"

namespace fs = std::filesystem;

namespace {

// Plays one frame-timed script in each of two levels through app::RunHeadless, then reads back the
// two JSON dumps the script made. A Case holds the names that differ between the levels; the steps
// and their frames are the same for both. The paused and shown flags are checked by expect steps
// inside the run, the pause panel's active flag afterwards from the dumps. Script, settings and
// dumps share one folder, which has to exist before the script is written.
struct Case {
    const char* scene;
    const char* pausedField;  // the object and field that say the level is paused
    const char* optionsBtn;
    const char* pausePanel;
};

class MissionPauseOptionsTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        // The process id and scene name keep the two levels, and test processes running side by
        // side, out of each other's folders.
        dir = fs::temp_directory_path() /
              ("hunt4x4-pause-options-" + std::to_string(::getpid()) + "-" + GetParam().scene);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// A path that is not in the dump adds a failure before returning false; otherwise the EXPECT_FALSE
// on the open options would pass with a misspelled panel path.
bool Active(const nlohmann::json& dump, const std::string& path) {
    for (const auto& o : dump["objects"])
        if (o["path"] == path) return o["active"].get<bool>();
    ADD_FAILURE() << "no object at " << path;
    return false;
}

}  // namespace

TEST_P(MissionPauseOptionsTest, OptionsOpenFromThePauseAndTheBackKeyReturnsToIt) {
    const Case& c = GetParam();
    const std::string paused = c.pausedField;
    // Frames, not seconds: game time stands still while paused.
    std::ofstream(dir / "script.txt") << "frame 30 key press Escape\n"
                                      << "frame 70 expect " << paused << " true\n"
                                      << "frame 71 click " << c.optionsBtn << "\n"
                                      << "frame 73 expect MAIN OptionsPanel.shown true\n"
                                      << "frame 73 dump " << (dir / "open.json").string() << "\n"
                                      << "frame 75 key press Escape\n"
                                      << "frame 78 expect MAIN OptionsPanel.shown false\n"
                                      << "frame 78 expect " << paused << " true\n"
                                      << "frame 79 dump " << (dir / "closed.json").string() << "\n"
                                      << "frame 81 key press Escape\n"
                                      << "frame 84 expect " << paused << " false\n"
                                      << "frame 90 quit\n";
    app::RunOptions o;
    o.headless = true;
    o.scene = c.scene;
    o.settingsPath = (dir / "settings.db").string();
    o.scriptPath = (dir / "script.txt").string();
    // A failed expect step makes the run return 1, so this one check covers every expect line of
    // the script.
    ASSERT_EQ(app::RunHeadless(o), 0);
    std::ifstream open(dir / "open.json"), closed(dir / "closed.json");
    // Escape has three jobs here: frame 30 pauses, frame 75 closes the options, frame 81 resumes.
    // The dumps at frames 73 and 79 lie on either side of the second press.
    EXPECT_FALSE(Active(nlohmann::json::parse(open), c.pausePanel));
    EXPECT_TRUE(Active(nlohmann::json::parse(closed), c.pausePanel));
}

INSTANTIATE_TEST_SUITE_P(Levels, MissionPauseOptionsTest,
                         testing::Values(Case{"forestRace_v4", "MAIN GameController.paused",
                                              "HUD/PausePanel/OptionsBtn", "HUD/PausePanel"},
                                         Case{"race", "GUIController Paused.paused",
                                              "GUIController/MenuPause/OptionsBtn",
                                              "GUIController/MenuPause"}),
                         [](const testing::TestParamInfo<Case>& level) {
                             // Test names must be unique, and any scene but race becomes
                             // LapCourse, so a third level needs its own name here.
                             return std::string(level.param.scene) == "race" ? "Race" : "LapCourse";
                         });
