// The kill tally: counts per kind, the score line, and the report to the leaderboard through
// the game-services facade when one is registered.
#include <fstream>

#include "hunt/stats.hpp"
#include "shell/social_instance.hpp"
#include "support/game_fixture.hpp"

using namespace engine;
using game::Animal;
using game::Stats;

namespace {

// A facade of the test's own: records what would reach the leaderboard.
class ScoreRecorder : public game::SocialInstance {
public:
    using game::SocialInstance::ReportScore;
    // Stores the call instead of passing it on. Both lists grow together, so boards[i] belongs to
    // scores[i].
    void ReportScore(const std::string& board, std::int64_t score) override {
        boards.push_back(board);
        scores.push_back(score);
    }
    std::vector<std::string> boards;
    std::vector<std::int64_t> scores;
};

// Writes a small scene with a Stats component and its text labels, and gives each test the means
// to open it, register a recording facade and read a label. Tests call Start() first, then Open();
// a facade is registered only where reports are to be seen.
class StatsTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The rows cover the odd cases as well. The rabbit is worth 0 and has no labels, so a kill
        // must cope without them, and the second fox row, worth 99, would show up in the score if
        // a kill matched more than the first row of its kind.
        WriteScene("tally", R"({"objects": [
            {"name": "Stats", "components": [{"type": "Stats", "scoreTableTxt": "Canvas/Table",
                "scoreScreenTxt": "Canvas/Score", "animalEntity": [
                {"animalType": "fox", "animalScore": 10, "animalKillCountTxt": "Canvas/FoxCount",
                 "animalScoreSumTxt": "Canvas/FoxSum"},
                {"animalType": "wolf", "animalScore": 25, "animalKillCountTxt": "Canvas/WolfCount",
                 "animalScoreSumTxt": "Canvas/WolfSum"},
                {"animalType": "rabbit", "animalScore": 0},
                {"animalType": "fox", "animalScore": 99}]}]},
            {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
                {"name": "Table", "components": [{"type": "Text"}]},
                {"name": "Score", "components": [{"type": "Text"}]},
                {"name": "FoxCount", "components": [{"type": "Text"}]},
                {"name": "FoxSum", "components": [{"type": "Text"}]},
                {"name": "WolfCount", "components": [{"type": "Text"}]},
                {"name": "WolfSum", "components": [{"type": "Text"}]}]}]})");
        WriteBuildList(R"({"scenes": ["tally"]})");
    }
    Stats& Open() {
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only return from a void
        // function.
        EXPECT_TRUE(scenes().LoadSceneNow("tally"));
        // One frame runs before the component is handed out. Each call loads the scene afresh, so
        // use the reference it returns, not one from an earlier call.
        Frames(1);
        return *Object("Stats").GetComponent<Stats>();
    }
    ScoreRecorder& RegisterFacade() {
        auto& facade = engine().CreateObject("Services").AddComponent<ScoreRecorder>();
        // Once this has run, SocialInstance::Instance() gives this recorder, until its object is
        // destroyed.
        facade.Init();
        return facade;
    }
    std::string Shown(const char* path) { return Object(path).GetComponent<Text>()->text; }
};

}  // namespace

TEST_F(StatsTest, FoxWolfFoxCountsEachKindAndReportsTheRunningScore) {
    Start();
    Stats& stats = Open();
    ScoreRecorder& facade = RegisterFacade();
    // The running score goes 10, then 10 + 25 = 35, then 35 + 10 = 45.
    for (Animal kind : {Animal::fox, Animal::wolf, Animal::fox}) stats.Kill(kind);

    EXPECT_EQ(stats.animalEntity[0].animalKillCount, 2);
    EXPECT_EQ(stats.animalEntity[1].animalKillCount, 1);
    EXPECT_EQ(stats.animalEntity[0].animalScoreSum, 20);
    EXPECT_EQ(stats.animalEntity[1].animalScoreSum, 25);
    EXPECT_EQ(stats.animalEntity[3].animalKillCount, 0);  // a later row of the same kind stays
    EXPECT_EQ(stats.score, 45);
    EXPECT_EQ(Shown("Canvas/Score"), "Score 45");
    // The table label carries the bare number, the screen label the word "Score" before it.
    EXPECT_EQ(Shown("Canvas/Table"), "45");
    EXPECT_EQ(Shown("Canvas/FoxCount"), "2");
    EXPECT_EQ(Shown("Canvas/FoxSum"), "20");
    EXPECT_EQ(Shown("Canvas/WolfCount"), "1");
    EXPECT_EQ(Shown("Canvas/WolfSum"), "25");
    // Each kill reports the total so far, not the points of that kill, which would have read 10,
    // 25, 10.
    EXPECT_EQ(facade.scores, (std::vector<std::int64_t>{10, 35, 45}));
    EXPECT_EQ(facade.boards, std::vector<std::string>(3, game::SocialInstance::LeaderboardId()));
    EXPECT_EQ(engine().failureCount(), 0);
}

TEST_F(StatsTest, ReportsGoOnlyWithAFacadeAndAScoreAboveZero) {
    // The leaderboard comes from the build configuration.
    std::ofstream(root_ / "config" / "build.json")
        << R"({"market": "GooglePlay", "leaderboardId": "board-7"})";
    // Comes after the write, so the configuration is in place however early it is read.
    Start();
    // One row of the table: the kills to make in order, then the final score, the score line and
    // the reports expected from them.
    struct Case {
        const char* name;
        std::vector<Animal> kills;
        int score;
        const char* line;
        std::vector<std::int64_t> reports;
    };
    // Two rabbits at 0 points leave the score at 0, and a zero score is not reported. In the
    // second case the fox brings 10 and the bear, having no row, adds nothing, yet its kill sends
    // the 10 again.
    const Case cases[] = {
        {"no points yet: nothing to report", {Animal::rabbit, Animal::rabbit}, 0, "Score 0", {}},
        {"a kind without a row still refreshes the report",
         {Animal::fox, Animal::bear},
         10,
         "Score 10",
         {10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stats& stats = Open();
        // A new recorder for each case, so its lists start empty and hold only that case's
        // reports.
        ScoreRecorder& facade = RegisterFacade();
        for (Animal kind : c.kills) stats.Kill(kind);
        EXPECT_EQ(stats.score, c.score);
        EXPECT_EQ(Shown("Canvas/Score"), c.line);
        EXPECT_EQ(facade.scores, c.reports);
        // Checks nothing when there were no reports; their number is already settled by the scores
        // above, as the recorder fills both lists together.
        for (const std::string& board : facade.boards) EXPECT_EQ(board, "board-7");
    }
    EXPECT_EQ(Open().animalEntity[2].animalKillCount, 0);  // a new level starts from its scene
}

TEST_F(StatsTest, WithoutAFacadeTheTallyCountsAndReportsNothing) {
    Start();
    // The starting condition of the test: nothing has registered a facade yet, so the first kill
    // has nowhere to report.
    EXPECT_EQ(game::SocialInstance::Instance(), nullptr);
    Stats& stats = Open();
    stats.Kill(Animal::wolf);
    EXPECT_EQ(stats.score, 25);
    EXPECT_EQ(Shown("Canvas/Score"), "Score 25");
    // A facade serves while its object exists.
    ScoreRecorder& facade = RegisterFacade();
    EXPECT_EQ(game::SocialInstance::Instance(), &facade);
    engine().Destroy(facade.gameObject());
    // No frame runs between the destruction and this check, so the facade must stop serving at
    // once, not at the end of a frame.
    EXPECT_EQ(game::SocialInstance::Instance(), nullptr);
    // A kill after the facade has gone must still count, 25 + 25 = 50, without reaching for the
    // destroyed object.
    stats.Kill(Animal::wolf);
    EXPECT_EQ(stats.score, 50);
    EXPECT_EQ(engine().failureCount(), 0);
}
