// For a newcomer at the command line: --help lists the scenes by index and name and points to
// the controls; an unknown scene lists the ones that exist; --size gives the window's size.
#include <gtest/gtest.h>

#include "app/command_line.hpp"
#include "app/headless.hpp"
#include "app/runtime.hpp"
#include "app/scene_list.hpp"
#include "engine/core/log.hpp"
#include "engine/settings/settings_store.hpp"

// Covers the help text built from a data folder, the refusal of unknown scenes by a headless run,
// and the parsing of --size. The tests share no state and may run in any order. The first two read
// the game's own data folder, so their expected indexes and names follow its scene list: moving
// hunt away from index 2 fails both.
TEST(SceneListTest, HelpListsEveryBuildSceneByIndexAndNameAndPointsToTheControls) {
    const std::string help = app::HelpText(app::DataRoot().string());
    EXPECT_NE(help.find("usage: hunt4x4"), std::string::npos);
    EXPECT_NE(help.find("   2  hunt\n"), std::string::npos) << help;
    EXPECT_NE(help.find("   3  loading\n"), std::string::npos);
    EXPECT_NE(help.find("How to play"), std::string::npos);
    EXPECT_NE(help.find("Escape pauses"), std::string::npos);
    // A folder that does not exist still gives a help text, with the problem stated in it.
    EXPECT_NE(app::HelpText("/no/such/folder").find("cannot be read"), std::string::npos);
}

TEST(SceneListTest, AnUnknownSceneListsTheScenesThereAre) {
    // A misspelled name, an index past the end of the list, and a path that climbs out of the
    // folder must all be refused alike.
    for (const char* scene : {"huntt", "99", "../hunt"}) {
        SCOPED_TRACE(scene);
        engine::ScopedLogCapture log;
        app::RunOptions o;
        o.headless = true;
        o.scene = scene;
        o.settingsPath = engine::SettingsStore::kInMemory;
        EXPECT_EQ(app::RunHeadless(o), 2);
        EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "the scenes of the build are"));
        EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "2  hunt"));
    }
}

TEST(SceneListTest, SizeTakesTheWindowsWidthAndHeight) {
    const auto ok = app::ParseCommandLine({"--size", "800x600"});
    ASSERT_EQ(ok.error, "");
    EXPECT_EQ(ok.options.windowWidth, 800);
    EXPECT_EQ(ok.options.windowHeight, 600);
    // In order: no height, no width, one part too many, a well-formed size that is still refused,
    // and a valid size combined with --headless.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--size", "800"},
             {"--size", "x600"},
             {"--size", "100x100"},
             {"--size", "800x600x2"},
             {"--headless", "--scene", "hunt", "--size", "800x600"}}) {
        EXPECT_NE(app::ParseCommandLine(bad).error, "") << bad.back();
    }
}
