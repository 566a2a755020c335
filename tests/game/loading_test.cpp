// Moving between scenes through the loading scene, and the overlay fade.
#include "engine/ui/widgets.hpp"
#include "shell/loading_manager.hpp"
#include "support/game_fixture.hpp"

using namespace engine;
using game::LoadingManager;

namespace {

// Sends the game from scene to scene through LoadingManager and checks the scene named loading on
// the way, along with an overlay that fades out and hides. SetUp writes a six-entry build list and
// the scene files, starts the runtime and opens scene a, so the tests begin from one known state.
// A test then names a target by its index in that list, steps frames by hand and watches which
// scene is active. The target travels in the static LoadingManager::sceneToLoad, which outlives a
// scene change, so SetUp puts it back to -1 each time.
class LoadingTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        LoadingManager::sceneToLoad = -1;
        CopyScene("loading");
        // Index 3 is the loading scene; the others are small levels of our own.
        WriteBuildList(R"({"scenes": ["a", "b", "level", "loading", "d", "e"]})");
        // Scenes a, b and d hold one object named after the scene, such as In_a, with a Utils2 on
        // it for the button test. Scene e has no component and serves only as a target.
        for (const char* name : {"a", "b", "d"})
            WriteScene(name, std::string(R"({"objects": [{"name": "In_)") + name +
                                 R"(", "components": [{"type": "Utils2"}]}]})");
        std::string level = R"({"objects": [)";
        // With 1500 objects the load has enough work to last several frames; the bar test needs
        // more than two frames before the bar reaches 0.9.
        for (int i = 0; i < 1500; ++i)
            level += std::string(i ? "," : "") + R"({"name": "L)" + std::to_string(i) + R"("})";
        WriteScene("level", level + "]}");
        WriteScene("e", R"({"objects": [{"name": "In_e"}]})");
        Start();
        EXPECT_TRUE(scenes().LoadSceneNow("a"));
    }
    std::string Active() { return scenes().GetActiveScene()->name(); }
};

}  // namespace

TEST_F(LoadingTest, LoadingSceneFillsItsBarThenHandsOver) {
    LoadingManager::LoadScene(2);
    Frames(1);  // the change happens at the end of the frame
    EXPECT_EQ(Active(), "loading");
    EXPECT_EQ(LoadingManager::sceneToLoad, 2);
    // Held as a Ref, which tests false once the loading scene is destroyed. A raw pointer would
    // dangle at the hand-over inside the loop below.
    Ref<Image> bar = Object("Canvas/Bar/Fill").GetComponent<Image>();
    float highest = 0;
    int readyFrame = -1, frame = 0;
    while (Active() == "loading" && frame < 600) {
        Frames(1);
        ++frame;
        if (!bar) break;  // the loading scene is gone
        highest = std::max(highest, bar->fillAmount());
        // Only the first frame at 0.9 is kept, because the hand-over delay is measured from it.
        if (readyFrame < 0 && bar->fillAmount() >= 0.9f) readyFrame = frame;
        EXPECT_LE(bar->fillAmount(), 0.9f);  // held at 0.9 in single mode
    }
    EXPECT_EQ(Active(), "level");
    EXPECT_FLOAT_EQ(highest, 0.9f);
    // The bar showed real progress on the way up, and the hand-over came 0.25 s after ready.
    EXPECT_GT(readyFrame, 2);
    // A frame lasts 1/60 s, so 0.25 s is 15 frames. Ready at frame 10 and gone at frame 25 is
    // exact; gaps of 13 to 17 frames pass.
    EXPECT_NEAR((frame - readyFrame) / 60.0, 0.25, 2.5 / 60.0);
    EXPECT_EQ(scenes().sceneCount(), 1);
    EXPECT_EQ(engine().failureCount(), 0);
}

// Both calls come before any frame runs. The second one overwrites index 4 (d) with index 1 (b),
// and the loading scene reads the value only when it starts.
TEST_F(LoadingTest, SecondCallBeforeTheLoadingSceneStartsWins) {
    LoadingManager::LoadScene(4);
    LoadingManager::LoadScene(1);
    for (int i = 0; i < 120 && Active() != "b"; ++i) Frames(1);
    EXPECT_EQ(Active(), "b");
    EXPECT_EQ(LoadingManager::sceneToLoad, 1);  // never reset after a load
}

TEST_F(LoadingTest, WithoutATargetTheLoadingSceneStays) {
    ASSERT_TRUE(scenes().LoadSceneNow("loading"));
    Frames(120);
    EXPECT_EQ(Active(), "loading");
    EXPECT_EQ(engine().failureCount(), 0);
}

TEST_F(LoadingTest, AdditiveLoadAddsTheTargetThenUnloadsTheLoadingScene) {
    LoadingManager::sceneToLoad = 4;
    ASSERT_TRUE(scenes().LoadSceneNow("loading"));
    // Changed before a frame has run, so the component has not yet started its load in the default
    // mode.
    Object("LoadingManager").GetComponent<LoadingManager>()->loadSceneMode =
        LoadSceneMode::Additive;
    bool sawBoth = false;
    // Both conditions are needed: the count is also 1 at the start, while the loading scene is
    // still alone.
    for (int i = 0; i < 120 && !(scenes().sceneCount() == 1 && Active() == "d"); ++i) {
        Frames(1);
        sawBoth |= scenes().sceneCount() == 2;
    }
    EXPECT_TRUE(sawBoth);
    EXPECT_EQ(scenes().sceneCount(), 1);
    EXPECT_EQ(Active(), "d");
}

TEST_F(LoadingTest, ButtonLoadRestoresTimeFirstThenWaits) {
    Frames(1);
    Time::SetTimeScale(0);  // a paused screen
    Object("In_a").GetComponent<game::Utils2>()->LoadScene(5);
    // Checked with no frame in between, so the call itself has to restore the time scale.
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1.0f);
    Frames(125);  // 2.08 s
    EXPECT_EQ(Active(), "a");
    Frames(2);
    EXPECT_EQ(Active(), "loading");
    EXPECT_EQ(LoadingManager::sceneToLoad, 5);
}

TEST_F(LoadingTest, OverlayFadesOverOneSecondThenHides) {
    WriteScene("fade",
               R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Overlay", "components": [{"type": "RectLayout"}, {"type": "Image"}, {"type": "CanvasGroup"},
                                           {"type": "LoadImage"}]}]}]})");
    ASSERT_TRUE(scenes().LoadSceneNow("fade"));
    GameObject& overlay = Object("Canvas/Overlay");
    CanvasGroup& group = *overlay.GetComponent<CanvasGroup>();
    std::vector<float> alphas;
    for (int i = 0; i < 4; ++i) {
        // Steps of 0.25 are exact in binary, which lets the alphas be compared without a
        // tolerance. The overlay hides in the same frame in which its alpha reaches 0.
        Frames(1, 0.25f);
        alphas.push_back(group.alpha());
        EXPECT_EQ(overlay.activeSelf(), i < 3) << "frame " << i + 1;
    }
    EXPECT_EQ(alphas, (std::vector<float>{0.75f, 0.5f, 0.25f, 0.0f}));
}

TEST_F(LoadingTest, AFailedLoadSaysSoThenGoesBackToTheMenu) {
    struct Case {
        int target;
        const char* back;  // the menu (index 1), or the start-up scene when the menu itself failed
    };
    for (const Case& c : {Case{4, "b"}, Case{1, "a"}}) {
        SCOPED_TRACE(c.target);
        // The scene file is missing: the background load fails.
        std::filesystem::remove(root_ / "scenes" /
                                (std::string(c.target == 4 ? "d" : "b") + ".json"));
        LoadingManager::LoadScene(c.target);
        Frames(6);  // the loading scene starts, waits a frame, starts the load, which fails
        ASSERT_EQ(Active(), "loading");
        EXPECT_NE(Object("Canvas/Hint").GetComponent<Text>()->text.find("could not be loaded"),
                  std::string::npos);
        bool logged = false;
        for (const LogLine& l : log->Lines())
            logged |= l.level == LogLevel::Error &&
                      l.text.find("could not load scene") != std::string::npos;
        EXPECT_TRUE(logged);
        Frames(150);  // 2.5 s
        EXPECT_EQ(Active(), c.back);
        EXPECT_EQ(engine().failureCount(), 0);
        // The second case deletes b.json, so it is written again. d.json stays missing, but no
        // later step loads it.
        WriteScene("b", R"({"objects": [{"name": "In_b", "components": [{"type": "Utils2"}]}]})");
        ASSERT_TRUE(scenes().LoadSceneNow("a"));
    }
}
