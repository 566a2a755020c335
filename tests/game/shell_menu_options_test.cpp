// The main menu's options button, the panel it opens and the back key over it, and the
// menu's way into the time race, behind the loading notice (the real menu scene).
#include "economy/game_options.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/application.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/settings/settings_store.hpp"
#include "engine/ui/widgets.hpp"
#include "shell/main_menu_controller.hpp"
#include "shell/options_panel.hpp"
#include "support/game_fixture.hpp"

using namespace engine;

namespace {

// Drives the menu scene through button clicks and queued Escape keys, then reads back the panel's
// state, the active objects and the stored settings. SetUp leaves the menu loaded with two frames
// run, so a test can click at once. The panel component sits on MenuController, outside Canvas,
// and so stays within reach while Canvas is hidden.
class MenuOptionsTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        CopyScene("menu");
        CopyScene("loading");
        WriteBuildList(
            R"({"scenes": ["startup", "menu", "hunt", "loading", "garage", "forestRace_v4", "race", "ads"]})");
        // Reaching the race is checked by scene name alone, so one object is enough here.
        WriteScene("race", R"({"objects": [{"name": "In_race"}]})");
        Start();
        ASSERT_TRUE(scenes().LoadSceneNow("menu"));
        Frames(2);
    }
    void TearDown() override {
        // The quit request is kept by Application rather than by the fixture, so it is cleared
        // here and cannot carry over into the next test.
        Application::ClearQuitRequest();
        GameTest::TearDown();
    }
    game::OptionsPanel& Panel() {
        return *Object("MenuController").GetComponent<game::OptionsPanel>();
    }
    void Click(const std::string& path) { Object(path).GetComponent<Button>()->Click(); }
    // Down and up fall in separate frames, so that a second call counts as a new press and not as
    // a key still held.
    void PressEscape() {
        InputSystem::Current()->QueueKeyDown(Key::Escape);
        Frames(1);
        InputSystem::Current()->QueueKeyUp(Key::Escape);
        Frames(1);
    }
};

}  // namespace

TEST_F(MenuOptionsTest, TheOptionsButtonOpensThePanelInPlaceOfTheMenu) {
    ASSERT_FALSE(Panel().shown);
    Click("Canvas/OptionsBtn");
    Frames(1);
    EXPECT_TRUE(Panel().shown);
    EXPECT_FALSE(Object("Canvas").activeSelf());

    // A value set there is stored and applied at once.
    Panel().SetMusicVolume(0.3f);
    Panel().SetMouseSensitivity(2.0f);
    EXPECT_FLOAT_EQ(Settings::GetFloat(game::GameOptions::kMusicVolume, 0), 0.3f);
    EXPECT_FLOAT_EQ(Settings::GetFloat(game::GameOptions::kMouseSensitivity, 0), 2.0f);
    EXPECT_FLOAT_EQ(runtime_->engine().GetSystem<AudioSystem>()->musicVolume(), 0.3f);
}

TEST_F(MenuOptionsTest, EscapeClosesTheOptionsFirstAndOnlyThenAsksBeforeQuitting) {
    Click("Canvas/OptionsBtn");
    Frames(1);
    PressEscape();
    EXPECT_FALSE(Panel().shown);
    EXPECT_TRUE(Object("Canvas").activeSelf());
    // The same key press must not also reach the menu: if both handled it, the exit question would
    // be open already.
    EXPECT_FALSE(Object("Canvas/ExitPanel").activeSelf());
    PressEscape();
    EXPECT_TRUE(Object("Canvas/ExitPanel").activeSelf());
    EXPECT_FALSE(Application::quitRequested());
}

TEST_F(MenuOptionsTest, EscapeWhileAKeyIsReboundKeepsTheOldKeyAndThePanel) {
    Click("Canvas/OptionsBtn");
    Frames(1);
    // Puts the panel straight into its rebinding state, without a click on a key's row. The first
    // Escape then ends only the rebinding, and it takes the second to close the panel.
    Panel().capturing = 5;
    PressEscape();
    EXPECT_TRUE(Panel().shown);
    EXPECT_FALSE(Panel().rebinding());
    EXPECT_EQ(Settings::GetString("optKeyGetOut", ""), "");
    PressEscape();
    EXPECT_FALSE(Panel().shown);
}

TEST_F(MenuOptionsTest, ThePanelsOwnBackButtonGivesTheMenuBack) {
    Click("Canvas/OptionsBtn");
    Frames(1);
    Panel().OnBackBtn();
    Frames(1);
    EXPECT_TRUE(Object("Canvas").activeSelf());
    EXPECT_FALSE(Object("Canvas/ExitPanel").activeSelf());
}

TEST_F(MenuOptionsTest, TheTimeRaceButtonShowsTheNoticeAndReachesTheRaceLevel) {
    Click("Canvas/RaceBtn");
    EXPECT_TRUE(Object("Canvas/LoadingLbl").activeSelf());
    EXPECT_FALSE(Object("Canvas/HuntBtn").activeSelf());
    EXPECT_FALSE(Object("Canvas/OptionsBtn").activeSelf());
    // Waits at most 600 frames, 10 s at 60 frames a second, and stops as soon as the race is
    // active. If it never is, the check below fails instead of the loop hanging.
    for (int i = 0; i < 600 && scenes().GetActiveScene()->name() != "race"; ++i) Frames(1);
    EXPECT_EQ(scenes().GetActiveScene()->name(), "race");
}
