// The game-services facade over the local client: who registers, what reports reach the
// leaderboard and the achievements, and what is written to the log.
#include <cmath>
#include <limits>

#include "engine/core/config.hpp"
#include "kits/services/game_services.hpp"
#include "shell/ads_manager.hpp"
#include "shell/social_instance.hpp"
#include "support/game_fixture.hpp"

using namespace engine;
using game::SocialInstance;
using kits::services::GameServices;

namespace {

// Runs the social component against the local game-services client inside a full runtime and
// judges it by the captured log and the client's state. SetUp only writes scene files; Run then
// starts the runtime, sets the market and the sign-in outcome, loads the scene and lets frames
// pass until the sign-in is answered. Requests made afterwards need frames of their own before
// their results can be checked. The log belongs to the fixture, so it spans several runs in one
// test unless it is cleared.
int LinesWith(const CaptureSink& sink, std::string_view fragment) {
    int n = 0;
    // Counts lines, not occurrences: a line holding the fragment twice still adds one.
    for (const LogLine& l : sink.Lines()) n += l.text.find(fragment) != std::string::npos ? 1 : 0;
    return n;
}

class SocialTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        WriteBuildList(R"({"scenes": ["s"]})");
        // SocialInstance sits below an object with an AdsManager because it does not register
        // without one.
        WriteScene("s", R"({"objects": [{"name": "Ads", "components": [{"type": "AdsManager"}],
            "children": [{"name": "Social", "components": [{"type": "SocialInstance"}]}]}]})");
    }
    void Run(const std::string& market = "GooglePlay", bool signInWorks = true) {
        Start();
        // Market and sign-in outcome are set before the scene loads, since registration and the
        // first sign-in follow from the load and the frames after it.
        BuildConfig::Current().Set("market", market);
        GameServices::Get().SetSignInSucceeds(signInWorks);
        ASSERT_TRUE(scenes().LoadSceneNow("s"));
        Frames(30);  // the sign-in is answered
    }
    GameServices& Client() { return GameServices::Get(); }
    // Dereferences the instance unchecked, so call it only after a Run that registers one; tests
    // of a refused registration compare Instance() with nullptr instead.
    SocialInstance& Social() { return *SocialInstance::Instance(); }
};

}  // namespace

TEST_F(SocialTest, OnlyTheGooglePlayBuildRegisters) {
    for (const char* market : {"Amazon", "AppStore"}) {
        SCOPED_TRACE(market);
        Run(market);
        EXPECT_EQ(SocialInstance::Instance(), nullptr);
        EXPECT_FALSE(Client().IsAuthenticated());
        // Start builds the new runtime before assigning it to runtime_, so without this reset the
        // old one would still be alive during the next construction.
        runtime_.reset();
    }
    Run("GooglePlay");
    ASSERT_NE(SocialInstance::Instance(), nullptr);
    EXPECT_TRUE(Client().IsAuthenticated());
    // The log was never cleared, so the count of one also shows that the two other markets logged
    // no successful sign-in.
    EXPECT_EQ(LinesWith(*log, "Connect to game services - result:True"), 1);
}

TEST_F(SocialTest, WithoutAnAdvertisingManagerNothingRegisters) {
    // Overwrites the scene from SetUp with one that has no AdsManager; it has to happen before Run
    // loads the file.
    WriteScene("s",
               R"({"objects": [{"name": "Social", "components": [{"type": "SocialInstance"}]}]})");
    Run();
    EXPECT_EQ(SocialInstance::Instance(), nullptr);
}

TEST_F(SocialTest, AFailedSignInIsLoggedAndToldToListeners) {
    std::vector<bool> results;
    // Added before Run so that it hears the answer to the sign-in made there. The lambda refers to
    // the local results, so it must be removed before the test returns.
    const int token = SocialInstance::AddAuthListener([&](bool ok) { results.push_back(ok); });
    Run("GooglePlay", false);
    SocialInstance::RemoveAuthListener(token);
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(LinesWith(*log, "Connect to game services - result:False"), 1);
}

TEST_F(SocialTest, TimesBecomeWholeScoresAndNonNumbersReportNothing) {
    struct Case {
        double seconds;
        // No value means the time must be refused with a log line instead of being reported.
        std::optional<std::int64_t> reported;
    };
    // Fractions are cut toward zero: 12.9 gives 12 and -0.5 gives 0. The value 1e19 is finite but
    // above the 64-bit maximum of about 9.22e18, so it is refused like the infinities.
    const Case cases[] = {
        {12.9, 12},
        {-0.5, 0},
        {7.0, 7},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {-std::numeric_limits<double>::infinity(), std::nullopt},
        {1e19, std::nullopt},
        {1e300, std::nullopt},
    };
    Run();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        log->Clear();
        Social().ReportScore("hunt_score", c.seconds);
        // The same time goes through the double and the float form, which is why each case expects
        // two lines.
        Social().ReportScore("hunt_score", static_cast<float>(c.seconds));
        Frames(30);
        if (c.reported) {
            EXPECT_EQ(
                LinesWith(*log,
                          fmt::format("Report score {0} of leaderboard hunt_score - result:True",
                                      *c.reported)),
                2);
        } else {
            // Not even a failed result may appear: a refused time never gets as far as a report.
            EXPECT_EQ(LinesWith(*log, "Report score"), 0);
            EXPECT_EQ(LinesWith(*log, "is not a score"), 2);
        }
    }
    // Whole numbers take the score form, without a cast.
    log->Clear();
    Social().ReportScore("hunt_score", 40);
    Frames(30);
    EXPECT_EQ(LinesWith(*log, "Report score 40 of leaderboard hunt_score - result:True"), 1);
}

TEST_F(SocialTest, TheLeaderboardKeepsTheTenBestScoresBestFirst) {
    Run();
    // Twelve scores in no order, for a board that holds ten: 5 and 10 are the two that fall off.
    for (int s : {30, 10, 70, 50, 20, 90, 60, 80, 40, 100, 5, 65})
        Social().ReportScore("hunt_score", s);
    Frames(30);
    std::vector<std::int64_t> kept;
    for (const auto& s : Client().Scores("hunt_score")) kept.push_back(s.value);
    EXPECT_EQ(kept, (std::vector<std::int64_t>{100, 90, 80, 70, 65, 60, 50, 40, 30, 20}));
    EXPECT_FALSE(Client().Scores("hunt_score").front().date.empty());
    // An unknown board is refused by the client, and the log says so.
    Social().ReportScore("no_such_board", std::int64_t{5});
    Frames(30);
    EXPECT_EQ(LinesWith(*log, "Report score 5 of leaderboard no_such_board - result:False"), 1);
}

TEST_F(SocialTest, AchievementsUnlockAndCount) {
    Run();
    Social().UnlockAchievement("first_hunt");
    Social().IncrementAchievement("hunter", 5, 25);
    Social().IncrementAchievement("hunter", 5, 25);
    Social().ReportProgress("big_game", 12.5);
    Frames(30);
    // Fragments are matched exactly, and this message has a space after "result:" that the others
    // lack.
    EXPECT_EQ(LinesWith(*log, "Unlock achievement first_hunt - result: True"), 1);
    EXPECT_EQ(LinesWith(*log, "Increment achievement hunter on 5 step(s) - result:True"), 2);
    EXPECT_EQ(LinesWith(*log, "Report progress 12.5 of achievement big_game - result:True"), 1);
    // Progress is a percentage, so an unlock reads back as 100.
    EXPECT_DOUBLE_EQ(Client().Progress("first_hunt"), 100.0);
    EXPECT_DOUBLE_EQ(Client().Progress("hunter"), 40.0);  // 10 of 25 steps
    EXPECT_DOUBLE_EQ(Client().Progress("big_game"), 12.5);
}

TEST_F(SocialTest, SignedOutReportsLeaveNoTrace) {
    Run();
    Social().SignOut();
    // Cleared after signing out, so the empty log checked below speaks only for the calls that
    // follow.
    log->Clear();
    Social().ReportScore("hunt_score", 10);
    Social().UnlockAchievement("first_hunt");
    Social().IncrementAchievement("hunter", 1, 25);
    bool called = false;
    // The callback must not run at all, not even with an empty list.
    Social().LoadScores("hunt_score", [&](const auto&) { called = true; });
    Frames(30);
    EXPECT_TRUE(log->Lines().empty());
    EXPECT_FALSE(called);
    EXPECT_TRUE(Client().Scores("hunt_score").empty());
}

TEST_F(SocialTest, ScreensAndSignInOnDemand) {
    Run("GooglePlay", false);  // not signed in
    Social().ShowLeaderboard("hunt_score");
    EXPECT_FALSE(Client().screenShowing());  // one board: neither signs in nor shows
    // Drops the failed sign-in logged during Run, so the single line counted below comes from
    // ShowLeaderboards. That attempt fails as well, yet the screen is already up before any frame
    // has run.
    log->Clear();
    Social().ShowLeaderboards();
    EXPECT_TRUE(Client().screenShowing());  // all boards: signs in and shows at once
    Frames(30);
    EXPECT_EQ(LinesWith(*log, "Connect to game services"), 1);
    Object("ServicesPanel/Close").GetComponent<Button>()->Click();
    Frames(1);
    EXPECT_FALSE(Client().screenShowing());
    // With autoConnect off, a player who is not signed in gets no screen.
    Social().autoConnect = false;
    Social().ShowAchievements();
    EXPECT_FALSE(Client().screenShowing());
}

TEST_F(SocialTest, TheHelperForwardsAndIsQuietWithoutAFacade) {
    WriteScene("s", R"({"objects": [{"name": "Ads", "components": [{"type": "AdsManager"}],
        "children": [{"name": "Social", "components": [{"type": "SocialInstance"}]}]},
        {"name": "Buttons", "components": [{"type": "SocialHelper"}]}]})");
    Run("Amazon");
    auto& helper = *Object("Buttons").GetComponent<game::SocialHelper>();
    helper.ShowAchievements();
    helper.ReportScore("hunt_score", 10);
    EXPECT_FALSE(Client().screenShowing());
    // Destroys the scene that helper refers to, so the second run has to look up its own helper.
    runtime_.reset();
    Run("GooglePlay");
    auto& helper2 = *Object("Buttons").GetComponent<game::SocialHelper>();
    helper2.ReportScore("hunt_score", 10);
    helper2.ShowAchievements();
    Frames(30);
    EXPECT_EQ(Client().Scores("hunt_score").size(), 1u);
    EXPECT_TRUE(Client().screenShowing());
}
