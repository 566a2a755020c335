// The rewarded-video rotation over the three local networks, and the rewards it hands to the
// garage (a small stand-in garage here, reached by name as the real one is).
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/config.hpp"
#include "engine/core/reflect.hpp"
#include "kits/ads/ad_networks.hpp"
#include "shell/ads_manager.hpp"
#include "support/game_fixture.hpp"

using namespace engine;
using game::Ads;
using game::AdsManager;
using kits::ads::AdNetworks;
using kits::ads::Fill;

namespace {

class RewardCounter : public Behaviour {
public:
    static void Reflect(TypeBuilder<RewardCounter>& t) {
        t.Method(ENGINE_NAMED(&RewardCounter::FreeCoinsReward))
            .Method(ENGINE_NAMED(&RewardCounter::OpenedRewardColor));
    }
    void FreeCoinsReward() { order.push_back(2); }
    void OpenedRewardColor() { order.push_back(1); }
    std::vector<int> order;  // rewards received, by type
};

int LinesWith(const CaptureSink& sink, std::string_view fragment) {
    int n = 0;
    for (const LogLine& l : sink.Lines()) n += l.text.find(fragment) != std::string::npos ? 1 : 0;
    return n;
}

class AdsTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        TypeRegistry::Global().Register<RewardCounter>("TestRewardCounter");
        AdsManager::rewardReceiverType = "TestRewardCounter";
        WriteBuildList(R"({"scenes": ["s"]})");
        WriteScene("s", R"({"objects": [{"name": "Ads", "components": [{"type": "AdsManager"}]},
                                        {"name": "Garage", "components": [{"type": "TestRewardCounter"}]}]})");
    }
    void TearDown() override {
        AdsManager::rewardReceiverType = "GarageController";
        GameTest::TearDown();
    }
    // The networks as `fills` say (A, B, C), set up with `consent` on `market`, videos loaded.
    void Run(const std::string& market,
             std::array<Fill, 3> fills = {Fill::Ready, Fill::Ready, Fill::Ready},
             bool consent = true) {
        Start();
        BuildConfig::Current().Set("market", market);
        for (int i = 0; i < 3; ++i)
            AdNetworks::Get().SetFill(i, fills[static_cast<std::size_t>(i)]);
        ASSERT_TRUE(scenes().LoadSceneNow("s"));
        Frames(1);
        Ads().Init(consent);
        Frames(90);  // the networks answer their first requests
    }
    AdsManager& Ads() { return *AdsManager::Instance(); }
    AdNetworks& Networks() { return AdNetworks::Get(); }
    std::vector<int>& Received() { return Object("Garage").GetComponent<RewardCounter>()->order; }
    // Shows a video and lets it run to its end; returns which network showed it (A 0, B 1, C 2)
    // or -1 when none did.
    int Watch(int type) {
        const int before[3] = {Networks().a().shown(), Networks().b().shown(),
                               Networks().c().shown()};
        if (!Ads().ShowAdsReward(type)) return -1;
        Frames(7 * 60);  // a video lasts 6 s; the next one loads in 1 s
        const int after[3] = {Networks().a().shown(), Networks().b().shown(),
                              Networks().c().shown()};
        for (int i = 0; i < 3; ++i) {
            if (after[i] > before[i]) return i;
        }
        return -2;
    }
};

}  // namespace

TEST_F(AdsTest, RotationOrdersByMarket) {
    struct Case {
        const char* market;
        std::array<Fill, 3> fills;
        std::vector<int> networks;  // which network plays each of four requests in a row
    };
    const Case cases[] = {
        {"GooglePlay", {Fill::Ready, Fill::Ready, Fill::Ready}, {0, 1, 2, 0}},
        {"AppStore", {Fill::Ready, Fill::Ready, Fill::Ready}, {0, 1, 2, 0}},
        // Amazon passes network A over; with B empty, C plays, and the next request starts at A
        // again, so it passes to B, then C.
        {"Amazon", {Fill::Ready, Fill::NoFill, Fill::Ready}, {2, 2, 2, 2}},
        {"Amazon", {Fill::Ready, Fill::Ready, Fill::Ready}, {1, 2, 1, 2}},
        // A network that is not ready is passed over without moving the rotation.
        {"GooglePlay", {Fill::NoFill, Fill::Ready, Fill::NoFill}, {1, 1, 1, 1}},
        {"GooglePlay", {Fill::NoFill, Fill::NoFill, Fill::NoFill}, {-1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.market);
        Run(c.market, c.fills);
        std::vector<int> played;
        played.reserve(4);
        for (int i = 0; i < 4; ++i) played.push_back(Watch(2));
        EXPECT_EQ(played, c.networks);
        EXPECT_EQ(engine().failureCount(), 0);
        runtime_.reset();
    }
}

TEST_F(AdsTest, AFinishedVideoGrantsFreeCoinsOnce) {
    Run("GooglePlay");
    EXPECT_EQ(Watch(2), 0);
    EXPECT_EQ(Received(), (std::vector<int>{2}));
    EXPECT_EQ(LinesWith(*log, "The ad was successfully shown."), 1);
    EXPECT_EQ(Ads().rewardsGranted(), 1);
}

TEST_F(AdsTest, EachVideoGrantsTheRewardItWasStartedFor) {
    Run("GooglePlay");
    ASSERT_TRUE(Ads().ShowAdsReward(1));  // a colour, on network A
    Frames(60);
    EXPECT_FALSE(Ads().ShowAdsReward(2));  // the screen is busy with the first video
    EXPECT_EQ(LinesWith(*log, "Fail"), 1);
    Frames(6 * 60);  // the first video ends: it grants the colour it was started for
    EXPECT_EQ(Received(), (std::vector<int>{1}));
    EXPECT_EQ(Watch(2), 1);  // then free coins, on network B
    EXPECT_EQ(Received(), (std::vector<int>{1, 2}));
}

TEST_F(AdsTest, ASecondNoticeForTheSameVideoGrantsNothing) {
    Run("GooglePlay", {Fill::NoFill, Fill::NoFill, Fill::Ready});
    EXPECT_EQ(Watch(2), 2);
    EXPECT_EQ(Received(), (std::vector<int>{2}));
    Networks().c().didCompleteRewardedVideo.Raise("Default", 1);  // a repeated notice
    EXPECT_EQ(Received(), (std::vector<int>{2}));
}

TEST_F(AdsTest, VideosThatDoNotFinishGrantNothing) {
    struct Case {
        const char* name;
        std::array<Fill, 3> fills;
        int type;
        bool closeEarly;
        const char* line;  // what the log says, when it says something
    };
    const Case cases[] = {
        {"A closed early",
         {Fill::Ready, Fill::NoFill, Fill::NoFill},
         2,
         true,
         "The ad was skipped before reaching the end."},
        {"A failing",
         {Fill::Fail, Fill::NoFill, Fill::NoFill},
         2,
         false,
         "The ad failed to be shown."},
        {"B closed early", {Fill::NoFill, Fill::Ready, Fill::NoFill}, 2, true, nullptr},
        {"C closed early", {Fill::NoFill, Fill::NoFill, Fill::Ready}, 1, true, nullptr},
        {"no type",
         {Fill::Ready, Fill::NoFill, Fill::NoFill},
         -1,
         false,
         "The ad was successfully shown."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run("GooglePlay", c.fills);
        ASSERT_TRUE(Ads().ShowAdsReward(c.type));
        Frames(60);
        if (c.closeEarly) Networks().Close();  // the panel's CLOSE before the countdown ends
        Frames(7 * 60);
        EXPECT_TRUE(Received().empty());
        if (c.line) {
            EXPECT_EQ(LinesWith(*log, c.line), 1);
        }
        runtime_.reset();
    }
}

TEST_F(AdsTest, SkippingAfterTheCountdownCompletes) {
    Run("GooglePlay");
    ASSERT_TRUE(Ads().ShowAdsReward(2));
    Frames(5 * 60);  // past the 4 s countdown
    EXPECT_LE(Networks().countdown(), 0.0f);
    Object("AdPanel/Close").GetComponent<Button>()->Click();  // "SKIP"
    EXPECT_FALSE(Networks().playing());
    Frames(1);
    EXPECT_EQ(Received(), (std::vector<int>{2}));
}

TEST_F(AdsTest, ARewardWithNoGarageLoadedIsLoggedAndDropped) {
    Run("GooglePlay");
    Object("Garage").SetActive(false);
    EXPECT_EQ(Watch(2), 0);
    EXPECT_EQ(LinesWith(*log, "no garage loaded"), 1);
    EXPECT_EQ(Ads().rewardsGranted(), 0);
    EXPECT_EQ(engine().failureCount(), 0);
}

TEST_F(AdsTest, ConsentReachesEachNetworkAsItExpects) {
    for (const bool consent : {true, false}) {
        SCOPED_TRACE(consent);
        Run("GooglePlay", {Fill::Ready, Fill::Ready, Fill::Ready}, consent);
        EXPECT_EQ(Networks().a().metaData().count("gdpr.consent"), consent ? 1u : 0u);
        EXPECT_TRUE(Networks().a().initialized());
        ASSERT_TRUE(Networks().b().configured());
        EXPECT_EQ(Networks().b().options().has_value(), consent);
        if (consent) {
            EXPECT_EQ(Networks().b().options()->gdprConsentString, "1");
        }
        EXPECT_EQ(Networks().c().consent(), consent);
        runtime_.reset();
    }
}

TEST_F(AdsTest, NetworkBWithoutAnApplicationIdStaysOff) {
    BuildConfig::Current().Set("networkBAppId_GP", "");
    Start();
    BuildConfig::Current().Set("networkBAppId_GP", "");
    ASSERT_TRUE(scenes().LoadSceneNow("s"));
    Frames(1);
    Ads().Init(true);
    EXPECT_FALSE(Networks().b().configured());
    EXPECT_EQ(Networks().b().requests(), 0);
}

TEST_F(AdsTest, AmazonSwitcherShowsObjectsByMarket) {
    WriteScene("s", R"({"objects": [{"name": "Ads", "components": [{"type": "AdsManager"}]},
        {"name": "AmazonOnly", "components": [{"type": "AmazonSwitcher", "isAmazon": true}]},
        {"name": "Others", "components": [{"type": "AmazonSwitcher", "isAmazon": false}]}]})");
    for (const auto& [market, amazonShown] : std::vector<std::pair<std::string, bool>>{
             {"GooglePlay", false}, {"Amazon", true}, {"AppStore", false}}) {
        SCOPED_TRACE(market);
        Start();
        BuildConfig::Current().Set("market", market);
        ASSERT_TRUE(scenes().LoadSceneNow("s"));
        Frames(1);
        EXPECT_EQ(engine().FindByPath("AmazonOnly")->activeSelf(), amazonShown);
        EXPECT_EQ(engine().FindByPath("Others")->activeSelf(), !amazonShown);
        runtime_.reset();
    }
}

TEST_F(AdsTest, AnExpiredNetworkBAdIsAskedForAgain) {
    // Ads of network B expire after 2 s here.
    auto config = nlohmann::json::parse(std::ifstream(root_ / "config" / "build.json"));
    config["adsExpireSeconds"] = 2;
    std::ofstream(root_ / "config" / "build.json") << config.dump();
    Start();
    for (int i = 0; i < 3; ++i) AdNetworks::Get().SetFill(i, i == 1 ? Fill::Ready : Fill::NoFill);
    ASSERT_TRUE(scenes().LoadSceneNow("s"));
    Frames(1);
    Ads().Init(true);
    EXPECT_EQ(Networks().b().requests(), 1);
    Frames(60 * 3 + 30);  // delivered at 1 s, expired at 3 s, asked for again
    EXPECT_EQ(Networks().b().requests(), 2);
    EXPECT_FALSE(Ads().ShowAdsReward(2));  // the expired ad is gone, the new one not here yet
    Frames(60);
    EXPECT_EQ(Watch(2), 1);  // the new one plays
    EXPECT_EQ(Received(), (std::vector<int>{2}));
}
