// The main menu of the game (the real scene file) and its companions.
#include "engine/input/input.hpp"
#include "engine/platform/application.hpp"
#include "engine/scene/scene_manager.hpp"
#include "kits/services/game_services.hpp"
#include "shell/main_menu_controller.hpp"
#include "shell/store_links.hpp"
#include "support/game_fixture.hpp"

using namespace engine;
using game::MainMenuController;

namespace {

// Runs the menu scene against captured side effects: addresses land in a list through a replaced
// launcher, messages are counted in the captured log, and quitting is read back as a request.
// SetUp only writes files and installs the launcher; Open starts the engine and loads the menu, so
// a test can still alter the scene files in between. Clicks go through the scene's own buttons
// where the wiring matters, and straight to the controller where only the handler does.
int LinesWith(const CaptureSink& sink, std::string_view fragment) {
    int n = 0;
    for (const LogLine& l : sink.Lines()) n += l.text.find(fragment) != std::string::npos ? 1 : 0;
    return n;
}

class MenuTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        CopyScene("menu");
        WriteBuildList(
            R"({"scenes": ["startup", "menu", "hunt", "loading", "garage", "forestRace_v4", "race", "ads"]})");
        for (const char* n : {"garage", "forestRace_v4", "ads"})
            WriteScene(n, std::string(R"({"objects": [{"name": "In_)") + n + R"("}]})");
        // Addresses are captured, not opened.
        Application::SetLauncher([this](const std::vector<std::string>& argv) {
            // The address is the last argument of the command; returning true reports the launch
            // as done.
            opened.push_back(argv.back());
            return true;
        });
    }
    void TearDown() override {
        // The launcher holds a pointer to this fixture, so it has to go before the fixture does.
        // The two lines after it undo Open's headless switch and any quit request, which would
        // otherwise reach the next test.
        Application::SetLauncher({});
        Application::SetHeadless(true);
        Application::ClearQuitRequest();
        GameTest::TearDown();
    }
    void Open() {
        Start();
        Application::SetHeadless(false);  // so that addresses reach the launcher
        ASSERT_TRUE(scenes().LoadSceneNow("menu"));
        Frames(2);
    }
    MainMenuController& Menu() {
        return *Object("MenuController").GetComponent<MainMenuController>();
    }
    void Click(const std::string& path) { Object(path).GetComponent<Button>()->Click(); }
    std::string Active() { return scenes().GetActiveScene()->name(); }
    // Counts by the state of the whole parent chain, so a button that is active itself but sits
    // under a hidden panel, such as those of ExitPanel, is left out.
    int VisibleButtons() {
        int n = 0;
        for (Button* b : engine().FindObjectsOfType<Button>())
            n += b->gameObject().activeInHierarchy() ? 1 : 0;
        return n;
    }
    void PressEscape() {
        InputSystem::Current()->QueueKeyDown(Key::Escape);
        Frames(1);
        InputSystem::Current()->QueueKeyUp(Key::Escape);
        Frames(1);
    }
    std::vector<std::string> opened;
};

}  // namespace

TEST_F(MenuTest, StartShowsTheNoticeHidesEveryButtonAndOpensThePlayLevelLater) {
    Open();
    ASSERT_GT(VisibleButtons(), 5);
    Click("Canvas/PlayBtn");
    EXPECT_TRUE(Object("Canvas/LoadingLbl").activeSelf());
    EXPECT_EQ(VisibleButtons(), 0);
    // The two checks bracket the delay: after 125 frames the menu is still active, after 128 (2.13
    // s) the level has replaced it.
    Frames(125);  // 2.08 s
    EXPECT_EQ(Active(), "menu");
    Frames(3);
    EXPECT_EQ(Active(), "forestRace_v4");
}

TEST_F(MenuTest, GarageOpensAtOnce) {
    Open();
    Click("Canvas/GarageBtn");
    // Checked before the next frame runs, since by then the garage has replaced the menu and its
    // buttons.
    EXPECT_EQ(VisibleButtons(), 0);
    Frames(1);
    EXPECT_EQ(Active(), "garage");
}

TEST_F(MenuTest, APlayLevelThatCannotBeOpenedGivesTheMenuBack) {
    // The build list still names the level, so the failure comes from the absent file and not from
    // an unknown scene name.
    std::filesystem::remove(root_ / "scenes" / "forestRace_v4.json");
    Open();
    // Taken before the click, so that the menu must come back with the same number of buttons and
    // not just some of them.
    const int buttons = VisibleButtons();
    Click("Canvas/PlayBtn");
    // 130 frames is past the point, 128 at the latest, where the level opens when its file is
    // there.
    Frames(130);
    EXPECT_EQ(Active(), "menu");
    EXPECT_EQ(VisibleButtons(), buttons);
    EXPECT_FALSE(Object("Canvas/LoadingLbl").activeSelf());
    EXPECT_TRUE(Object("Canvas/ErrorLbl").activeSelf());
    EXPECT_FALSE(Menu().leaving());
    EXPECT_GE(LinesWith(*log, "forestRace_v4"), 1);
    // The player can go on: the garage still opens.
    Click("Canvas/GarageBtn");
    Frames(1);
    EXPECT_EQ(Active(), "garage");
}

TEST_F(MenuTest, QuitAsksFirst) {
    Open();
    PressEscape();
    EXPECT_TRUE(Object("Canvas/ExitPanel").activeSelf());
    EXPECT_FALSE(Application::quitRequested());
    PressEscape();  // a second press takes the question back
    EXPECT_FALSE(Object("Canvas/ExitPanel").activeSelf());
    Click("Canvas/ExitBtn");
    EXPECT_TRUE(Object("Canvas/ExitPanel").activeSelf());
    Click("Canvas/ExitPanel/Dialog/NoBtn");
    EXPECT_FALSE(Object("Canvas/ExitPanel").activeSelf());
    EXPECT_FALSE(Application::quitRequested());
    Click("Canvas/ExitBtn");
    Click("Canvas/ExitPanel/Dialog/YesBtn");
    EXPECT_TRUE(Application::quitRequested());
}

TEST_F(MenuTest, QuitSignsOutOnlyWhereTheServicesServe) {
    // Without the facade the services are signed in directly and no SocialInstance exists; with
    // it, the scene's own objects bring the sign-in about.
    for (const bool facade : {false, true}) {
        SCOPED_TRACE(facade);
        WriteScene("svc", R"({"objects": [{"name": "Ads", "components": [{"type": "AdsManager"}],
            "children": [{"name": "Social", "components": [{"type": "SocialInstance"}]}]}]})");
        Open();
        auto& services = kits::services::GameServices::Get();
        if (facade) {
            // Additive keeps the menu loaded, which Menu() needs further down.
            ASSERT_TRUE(scenes().LoadSceneNow("svc", LoadSceneMode::Additive));
        } else {
            services.Activate();
            services.Authenticate({});
        }
        // Signing in may take some frames; the check after this makes sure there is a session to
        // sign out of.
        Frames(30);
        ASSERT_TRUE(services.IsAuthenticated());
        Menu().OnBtnExitOk();
        EXPECT_TRUE(Application::quitRequested());
        EXPECT_EQ(services.IsAuthenticated(), !facade);  // signed out through the facade only
        // A request left from the first pass would let the second pass's check succeed without any
        // quit.
        Application::ClearQuitRequest();
        runtime_.reset();
    }
}

TEST_F(MenuTest, StorePagesAndLinks) {
    Open();
    Click("Canvas/RateBtn");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://play.google.com/store/apps/details?id=com.hunt4x4.game");
    Menu().bundleIdentifier = "com.x&y=1 z";  // the identifier never adds query keys
    // The & becomes %26, the = becomes %3D and the space %20, so the whole text stays the value of
    // id. A bare & would end that value and start a second key, y.
    Menu().OnBtnRate();
    EXPECT_EQ(opened.back(), "https://play.google.com/store/apps/details?id=com.x%26y%3D1%20z");
    Menu().bundleIdentifier.clear();
    Menu().OnBtnRate();
    EXPECT_EQ(LinesWith(*log, "Google Play Game Link not defined"), 1);

    struct Case {
        std::string link;
        bool opens;
        // Null where the link opens and no message is looked for.
        const char* line;
    };
    const Case cases[] = {
        {"https://example.org/game", true, nullptr},
        {"", false, "Game Link 1 not defined"},
        {"javascript:alert(1)", false, "only http and https"},
        {"file:///etc/passwd", false, "only http and https"},
        {"market://details?id=x", false, "only http and https"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        // The list keeps growing over the cases, so growth is measured from here. The log is
        // emptied for the same reason: two cases in a row can expect the same message, and each
        // must find it once.
        const std::size_t before = opened.size();
        log->Clear();
        Menu().game1Link = c.link;
        Menu().OnBtnGame1();
        EXPECT_EQ(opened.size(), before + (c.opens ? 1u : 0u));
        if (c.line) {
            EXPECT_EQ(LinesWith(*log, c.line), 1);
        }
    }
    Menu().socialGroupLink.clear();
    Menu().OnBtnJoin();
    Menu().socialGroupLink2.clear();
    Menu().OnBtnJoin2();
    // This text is not contained in the message for link 2, which has the 2 before "not defined",
    // so each count sees only its own line.
    EXPECT_EQ(LinesWith(*log, "Social Group Link not defined"), 1);
    EXPECT_EQ(LinesWith(*log, "Social Group Link 2 not defined"), 1);
    const std::size_t before = opened.size();
    // This link answers a press on the object itself, so the handler is called directly instead of
    // through Click.
    Object("Canvas/DeveloperBtn").GetComponent<game::DeveloperPageLink>()->OnMouseDown();
    ASSERT_EQ(opened.size(), before + 1);
    EXPECT_EQ(opened.back(), game::DeveloperPage());
    // A search from position 0 backwards can match only at the start, so this checks the prefix.
    EXPECT_EQ(opened.back().rfind("https://", 0), 0u);
}

TEST_F(MenuTest, TheBackKeyOpensItsSceneAds) {
    WriteScene("lvl",
               R"({"objects": [{"name": "Back", "components": [{"type": "ExitByEscBtn"}]}]})");
    // Open is not used, as this test needs no menu and launches no address. The scene gives
    // ExitByEscBtn no settings, so the target "ads" comes from the component itself.
    Start();
    ASSERT_TRUE(scenes().LoadSceneNow("lvl"));
    Frames(1);
    PressEscape();
    EXPECT_EQ(Active(), "ads");
}
