// The start-up scene's prompt and splash, and the preview scene, on small scenes of their own.
#include "engine/core/config.hpp"
#include "engine/settings/settings_module.hpp"
#include "engine/ui/widgets.hpp"
#include "kits/ads/ad_networks.hpp"
#include "shell/ads_manager.hpp"
#include "shell/loading_manager.hpp"
#include "shell/screen_fader.hpp"
#include "support/game_fixture.hpp"

using namespace engine;
using game::AdsManager;
using game::LoadingManager;
using game::ScreenFader;

namespace {

int LinesWith(const CaptureSink& sink, std::string_view fragment) {
    int n = 0;
    for (const LogLine& l : sink.Lines()) n += l.text.find(fragment) != std::string::npos ? 1 : 0;
    return n;
}

constexpr const char* kStartup = R"({"objects": [
    {"name": "Ads", "components": [{"type": "AdsManager"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Splash", "components": [{"type": "RectLayout"}, {"type": "Image"},
            {"type": "ScreenFader", "panelPrivacy": "Canvas/Prompt", "adsm": "Ads"}]},
        {"name": "Prompt", "active": false, "components": [{"type": "RectLayout"}]}]}]})";

class ConsentTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        LoadingManager::sceneToLoad = -1;
        WriteBuildList(R"({"scenes": ["startup", "next", "x", "loading"]})");
        WriteScene("startup", kStartup);
        WriteScene("next", R"({"objects": [{"name": "Next"}]})");
        WriteScene("loading", R"({"objects": [{"name": "Loading"}]})");
    }
    // A run of the start-up scene on `market`, with the settings of earlier runs already stored.
    void Run(const std::string& market) {
        Start();
        BuildConfig::Current().Set("market", market);
        for (const auto& [key, value] : stored) Settings::SetInt(key, value);
        ASSERT_TRUE(scenes().LoadSceneNow("startup"));
    }
    ScreenFader& Fader() { return *Object("Canvas/Splash").GetComponent<ScreenFader>(); }
    AdsManager& Ads() { return *AdsManager::Instance(); }
    int Alpha() {
        return game::Color32::From(Object("Canvas/Splash").GetComponent<Image>()->color).a;
    }
    bool PromptShown() { return Object("Canvas/Prompt").activeSelf(); }
    // What network C was told: the consent flag handed to Init.
    std::optional<bool> Consent() { return kits::ads::AdNetworks::Get().c().consent(); }

    std::vector<std::pair<std::string, int>> stored;
};

}  // namespace

TEST_F(ConsentTest, FirstStartShowsThePromptAndSetsNothingUp) {
    Run("GooglePlay");
    Frames(120);
    EXPECT_TRUE(PromptShown());
    EXPECT_FALSE(Ads().initialized());
    EXPECT_FALSE(Consent().has_value());
    EXPECT_EQ(Alpha(), 0);  // nothing fades before the answer
    EXPECT_EQ(scenes().GetActiveScene()->name(), "startup");
}

// The consent flag by market: the first run's answer, then what a later run hands over.
TEST_F(ConsentTest, ConsentByMarketOnTheFirstRunAndTheNext) {
    struct Case {
        const char* market;
        bool accept;
        bool firstRun;  // the flag handed over on the answer
        int gdpr;       // stored "GDPR" afterwards
        bool laterRun;  // the flag handed over on the next run, without a prompt
    };
    const Case cases[] = {
        {"GooglePlay", true, true, 0, true}, {"GooglePlay", false, false, 0, true},
        {"Amazon", true, true, 1, true},     {"Amazon", false, false, 0, false},
        {"AppStore", true, true, 0, false},  {"AppStore", false, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.market) + (c.accept ? " accept" : " decline"));
        stored.clear();
        Run(c.market);
        Frames(2);
        if (c.accept) Fader().Accept();
        else Fader().Renouncement();
        EXPECT_EQ(Consent(), c.firstRun);
        EXPECT_FALSE(PromptShown());
        EXPECT_EQ(Settings::GetInt("PP", 0), 1);
        EXPECT_EQ(Settings::GetInt("GDPR", 0), c.gdpr);
        // The next run: the stored answer, no prompt.
        stored = {{"PP", 1}};
        if (c.gdpr) stored.emplace_back("GDPR", 1);
        runtime_.reset();
        Run(c.market);
        Frames(1);
        EXPECT_FALSE(PromptShown());
        EXPECT_EQ(Consent(), c.laterRun);
        runtime_.reset();
    }
}

TEST_F(ConsentTest, ADoubleTapSetsTheNetworksUpOnce) {
    Run("GooglePlay");
    Frames(2);
    Fader().Accept();
    Fader().Renouncement();
    Fader().Accept();
    EXPECT_EQ(Consent(), true);
    EXPECT_EQ(kits::ads::AdNetworks::Get().b().requests(), 1);  // one set-up, one first request
    EXPECT_EQ(LinesWith(*log, "are set up already"), 0);        // the second tap never reaches Init
}

TEST_F(ConsentTest, WithoutAnAdvertisingManagerTheSplashStillRuns) {
    WriteScene("startup",
               R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Splash", "components": [{"type": "RectLayout"}, {"type": "Image"},
            {"type": "ScreenFader", "panelPrivacy": "Canvas/Prompt", "showLogoDelay": 1}]},
        {"name": "Prompt", "active": false, "components": [{"type": "RectLayout"}]}]}]})");
    Run("GooglePlay");
    Frames(1);
    Fader().Accept();
    EXPECT_EQ(LinesWith(*log, "no advertising manager"), 1);
    for (int i = 0; i < 240 && scenes().GetActiveScene()->name() == "startup"; ++i) Frames(1);
    EXPECT_EQ(scenes().GetActiveScene()->name(), "loading");
    EXPECT_EQ(engine().failureCount(), 0);
}

TEST_F(ConsentTest, SplashFadesInByTruncatedStepsHoldsThenGoesInOneFrame) {
    stored = {{"PP", 1}};
    Run("GooglePlay");
    std::vector<int> alphas;
    for (int i = 0; i < 3; ++i) {
        Frames(1);
        alphas.push_back(Alpha());
    }
    EXPECT_EQ(alphas, (std::vector<int>{6, 18, 35}));
    Frames(37);  // T = 40/60 s = 0.667 s: the fraction reaches 1
    EXPECT_EQ(Alpha(), 255);
    // It holds until 5 s after the first frame, then vanishes in one frame and scene 1 is asked for
    // (the loading scene replaces the start-up scene at the end of that frame).
    int frame = 40, lastAlpha = -1;
    while (LoadingManager::sceneToLoad != 1 && frame < 600) {
        lastAlpha = Alpha();
        Frames(1);
        ++frame;
    }
    EXPECT_EQ(lastAlpha, 255);
    EXPECT_NEAR(frame / 60.0, 5.0 + 1 / 60.0, 1.5 / 60.0);
    EXPECT_EQ(scenes().GetActiveScene()->name(), "loading");
}

TEST_F(ConsentTest, TwoOutOf255CountsAsGoneThreeDoesNot) {
    for (const auto& [alpha, requested] :
         std::vector<std::pair<int, bool>>{{2, true}, {3, false}}) {
        SCOPED_TRACE(alpha);
        LoadingManager::sceneToLoad = -1;
        stored = {{"PP", 1}};
        Run("GooglePlay");
        Frames(1);
        Fader().fadeSpeed = 0;
        Fader().Invoke("ShowLogo", 0);
        Frames(1);
        Object("Canvas/Splash").GetComponent<Image>()->color =
            game::Color32{255, 255, 255, static_cast<std::uint8_t>(alpha)}.ToColor();
        Frames(1);
        EXPECT_EQ(LoadingManager::sceneToLoad == 1, requested);
        runtime_.reset();
    }
}

TEST_F(ConsentTest, SceneOneIsRequestedOnceWhileTheImageStaysClear) {
    // Without a loading scene in the build the change cannot happen: the splash stays, clear.
    WriteBuildList(R"({"scenes": ["startup", "next"]})");
    stored = {{"PP", 1}};
    Run("GooglePlay");
    Frames(1);
    Fader().fadeSpeed = 1000;
    Fader().Invoke("ShowLogo", 0);
    Frames(30);
    EXPECT_EQ(Alpha(), 0);
    EXPECT_EQ(LinesWith(*log, "no scene at build index 3"), 1);
}

// ---------------------------------------------------------------------------------------------
// The preview scene

namespace {

class PreviewTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        WriteBuildList(R"({"scenes": ["s", "menu", "l0", "l1", "l2", "l3", "l4", "ads"]})");
        for (const char* n : {"s", "menu", "l0", "l1", "l2", "l3", "l4"})
            WriteScene(n, std::string(R"({"objects": [{"name": ")") + n + R"("}]})");
    }
    std::string Run(const std::string& levels, std::optional<int> playerLevel) {
        WriteScene(
            "ads",
            R"({"objects": [{"name": "P", "components": [{"type": "PreviewSceneController", "levels": )" +
                levels + "}]}]}");
        Start();
        if (playerLevel) Settings::SetInt("playerLevel", *playerLevel);
        EXPECT_TRUE(scenes().LoadSceneNow("ads"));
        Frames(299);  // 4.98 s
        EXPECT_EQ(scenes().GetActiveScene()->name(), "ads");
        Frames(2);
        return scenes().GetActiveScene()->name();
    }
};

}  // namespace

TEST_F(PreviewTest, OpensALevelOfItsListAfterFiveSeconds) {
    struct Case {
        const char* levels;
        std::optional<int> stored;
        const char* opens;
        std::optional<int> storedAfter;
    };
    const char* five = R"(["l0", "l1", "l2", "l3", "l4"])";
    const Case cases[] = {
        {five, std::nullopt, "l0", std::nullopt},  // nothing stored, nothing written
        {five, 4, "l4", 3},                    // rewritten as 3, this visit still opens the fifth
        {five, 9, "l0", 3},                    // a level of a longer, earlier list: the first
        {five, -2, "l0", -2},                  // below the list: the first, nothing written
        {R"(["l2"])", std::nullopt, "l2", 0},  // one name: the clamp stores 0, never -1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.levels) + " " + (c.stored ? std::to_string(*c.stored) : "none"));
        EXPECT_EQ(Run(c.levels, c.stored), c.opens);
        EXPECT_EQ(Settings::HasKey("playerLevel"), c.storedAfter.has_value());
        if (c.storedAfter) {
            EXPECT_EQ(Settings::GetInt("playerLevel", 99), *c.storedAfter);
        }
        EXPECT_EQ(engine().failureCount(), 0);
        runtime_.reset();
    }
}

TEST_F(PreviewTest, ALevelThatCannotBeOpenedLeadsBackToTheMenu) {
    EXPECT_EQ(Run(R"(["missing", "l1"])", std::nullopt), "ads");  // the change failed
    Frames(1);
    EXPECT_EQ(scenes().GetActiveScene()->name(), "menu");
    EXPECT_GE(LinesWith(*log, "missing"), 1);
}
