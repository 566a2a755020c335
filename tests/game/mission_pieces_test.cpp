// The pieces of mission levels on the small mission level: the lap course and its prize
// table, the ordered race, single checkpoints and pickups, the race clock and countdown, the
// mission HUD's pause, the rollover watch and damage parts, the gauges, the checkpoint voice and
// prize packs, the car lights and the roaming creature.
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "economy/player_money.hpp"
#include "engine/anim/animation.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/audio/sounds.hpp"
#include "engine/core/engine.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/renderer.hpp"
#include "engine/scene/blueprint.hpp"
#include "engine/ui/screen_elements.hpp"
#include "fixtures/mission_level.hpp"
#include "hunt/gui_controller2.hpp"
#include "mission/car_lights.hpp"
#include "mission/car_watch.hpp"
#include "mission/checkpoint_course.hpp"
#include "mission/checkpoint_voice.hpp"
#include "mission/gauges.hpp"
#include "mission/mission_hud.hpp"
#include "mission/race_clock.hpp"
#include "mission/roaming_enemy.hpp"

using namespace engine;
using game::GameController;

namespace {

// Pieces added to the small level by each test: the course, the race HUD, the voice, packs.
constexpr const char* kCourse = R"([
  {"name": "Course", "components": [{"type": "Checkpoints2"}], "children": [CUBES]},
  {"name": "CheckPoints", "children": [
    {"name": "CP1", "position": [0, 50, 0], "components": [{"type": "BoxCollider", "isTrigger": true}, {"type": "CheckPoint"}]},
    {"name": "CP2", "position": [0, 60, 0], "components": [{"type": "BoxCollider", "isTrigger": true}, {"type": "CheckPoint"}]},
    {"name": "CP3", "position": [0, 70, 0], "components": [{"type": "BoxCollider", "isTrigger": true}, {"type": "CheckPoint"}]}]},
  {"name": "Main Camera", "components": [{"type": "AudioSource", "clip": "checkpoint", "playOnAwake": false},
     {"type": "soundPlayer"}]},
  {"name": "Finish", "position": [0, 90, 0], "components": [{"type": "BoxCollider", "isTrigger": true},
     {"type": "FinishTrigger", "checkpoint": [false, false, false]}]},
  {"name": "Gates", "children": [
    {"name": "G0", "components": [{"type": "CheckpointTrigger", "id": 0}]},
    {"name": "G1", "components": [{"type": "CheckpointTrigger", "id": 1}]},
    {"name": "G2", "components": [{"type": "CheckpointTrigger", "id": 2}]}]},
  {"name": "GUIController", "components": [
    {"type": "GUIController", "pedals": "HUD/CarGui/Pedals", "menuPause": "GUIController/MenuPause",
     "menuTimeIsOut": "GUIController/TimeOut", "countdown": "GUIController/Countdown", "timerT": "GUIController/Timer",
     "missionStatus": "GUIController/Status", "labelYouWinT": "GUIController/Win"},
    {"type": "Paused", "guiController": "GUIController"}],
   "children": [
    {"name": "MenuPause", "children": [{"name": "A", "active": false}, {"name": "B", "active": false}]},
    {"name": "TimeOut", "active": false},
    {"name": "Countdown", "active": false, "components": [{"type": "Text"},
        {"type": "Countdown", "timer": "GUIController/Timer"}, {"type": "AudioSource", "playOnAwake": false}]},
    {"name": "Timer", "active": false, "components": [{"type": "Text"}, {"type": "Timer", "guiController": "GUIController"}]},
    {"name": "Status", "components": [{"type": "Text"}]},
    {"name": "Win", "active": false}]},
  {"name": "Gauges", "children": [
    {"name": "Speed", "components": [{"type": "SpriteRenderer"}, {"type": "Speedometr"}]},
    {"name": "Rpm", "components": [{"type": "SpriteRenderer"}, {"type": "Tachometr", "currentRPM": 4000}]}]},
  {"name": "Arrow", "rotation": [90, 0, 0], "components": [{"type": "GPSArrow", "player": "CarList/Car0"}]},
  {"name": "Prize", "components": [{"type": "PrizeMoney", "prizeAmount": 250, "money": "MAIN",
     "pack": ["Packs/P1", "Packs/P2", "Packs/P3", "Packs/P4", "Packs/P5"]}]},
  {"name": "Packs", "children": [
    {"name": "P1", "components": [{"type": "MeshFilter"}, {"type": "MeshRenderer"}]},
    {"name": "P2", "components": [{"type": "MeshFilter"}, {"type": "MeshRenderer"}]},
    {"name": "P3", "components": [{"type": "MeshFilter"}, {"type": "MeshRenderer"}]},
    {"name": "P4", "components": [{"type": "MeshFilter"}, {"type": "MeshRenderer"}]},
    {"name": "P5", "components": [{"type": "MeshFilter"}, {"type": "MeshRenderer"}]}]},
  {"name": "Stuff", "components": [{"type": "CheckPoints"}], "children": [
    {"name": "S1", "tag": "Stuff", "components": [{"type": "MeshFilter"}, {"type": "MeshRenderer"}]},
    {"name": "S2", "tag": "Stuff"}, {"name": "Other"}]},
  {"name": "Roamer", "position": [5, 2, 5], "components": [{"type": "Enemy", "Myself": "Roamer/Model"}], "children": [
    {"name": "Model", "components": [{"type": "Animation", "clips": [{"name": "Run"}]}]}]}])";

// Adds the pieces under test to the small mission level and checks them by their effects on money,
// HUD text, object states and the time scale. OpenWith puts generated cubes into the kCourse text,
// splices the result into the fixture's level, lets the test edit it, then writes and opens it.
// Tests mostly call the trigger handlers directly, with a collider of the car or a made-up probe,
// and step simulated time where a delay matters. Objects are looked up by path, so a name changed
// in kCourse must change in the paths used here too.
class MissionPiecesTest : public mission_fixture::MissionLevelTest {
protected:
    /// The small level with the pieces above, `cubes` checkpoint cubes on the course.
    GameController& OpenWith(int cubes, int frames = 1,
                             const std::function<void(std::string&)>& edit = {}) {
        std::string children;
        // Cubes stand 10 apart along x, at -100, -110, -120 and so on. With a size of 2 they do
        // not overlap, and generated names such as Cube0 are what the Cube helper looks up.
        for (int i = 0; i < cubes; ++i) {
            children +=
                std::string(i ? "," : "") + R"({"name": "Cube)" + std::to_string(i) +
                R"(", "position": [)" + std::to_string(-100 - 10 * i) +
                R"(, 5, 0], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
                            {"type": "MeshFilter"}, {"type": "MeshRenderer"}, {"type": "CheckCube"}]})";
        }
        std::string pieces = kCourse;
        // Fills the placeholder, five characters long, in the children list of Course. With no
        // cubes the text is empty and the list becomes [], which is still valid JSON.
        pieces.replace(pieces.find("CUBES"), 5, children);
        std::string level = mission_fixture::Level();
        // The substr drops the outer brackets of the kCourse array. Its objects then go in before
        // the last "]}" of the level, behind a comma, so the level's own list must not be empty.
        level.insert(level.rfind("]}"), "," + pieces.substr(1, pieces.size() - 2));
        // Runs on the joined text, so an edit reaches the fixture's objects as well as the added
        // ones.
        if (edit) edit(level);
        WriteScene("mission_level", level);
        return Open(frames);
    }
    // The collider that cubes and single checkpoints accept as the player's car.
    Collider& CarBody() { return *Object("CarList/Car0/Body").GetComponent<Collider>(); }
    // Makes a new object with a box collider on each call. It has the tag but is no part of the
    // car, which separates pieces that go by the tag from those that want the car's own body.
    Collider& Other(const std::string& tag) {
        GameObject& o = CreateObject("Probe" + tag);
        o.SetTag(tag);
        return o.AddComponent<BoxCollider>();
    }
    game::Checkpoints2& Course() { return *Object("Course").GetComponent<game::Checkpoints2>(); }
    game::CheckCube& Cube(int i) {
        return *Object("Course/Cube" + std::to_string(i)).GetComponent<game::CheckCube>();
    }
    int Money() { return Object("MAIN").GetComponent<game::PlayerMoney>()->money; }
    std::string TextOf(const std::string& path) { return Object(path).GetComponent<Text>()->text; }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The lap course

TEST_F(MissionPiecesTest, ThreeCubesPayTheTableOverTwoLapsAndEndTheCourse) {
    GameController& c = OpenWith(3);
    std::vector<int> paid;
    // Takes cube i and records how much money that brought. The frame at the end keeps the pickups
    // in separate steps.
    auto take = [&](int i) {
        const int before = Money();
        Cube(i).OnTriggerEnter(CarBody());
        paid.push_back(Money() - before);
        Frames(1);
    };
    take(2);
    take(0);  // any order: the count decides the prize
    take(1);
    // The cubes were taken in the order 2, 0, 1 and still paid the first, second and third prize.
    EXPECT_EQ(paid, (std::vector<int>{100, 200, 250}));
    Frames(10);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(Object("Course/Cube" + std::to_string(i)).activeSelf());
    // By now the first lap's cubes have come back for the second. Renderer and collider are
    // checked too, since an active cube with either one off could not be seen or taken.
    Seconds(2.5f);
    for (int i = 0; i < 3; ++i) {
        GameObject& cube = Object("Course/Cube" + std::to_string(i));
        EXPECT_TRUE(cube.activeSelf());
        EXPECT_TRUE(cube.GetComponent<MeshRenderer>()->enabled());
        EXPECT_TRUE(cube.GetComponent<Collider>()->enabled());
    }
    take(1);
    take(2);
    take(0);
    // The second lap goes on in the table where the first stopped, so its first cube pays the
    // fourth prize, 500, and not 100 again.
    EXPECT_EQ(paid, (std::vector<int>{100, 200, 250, 500, 750, 900}));
    // Counted from the sixth cube: still running at 4.9 s, paused by 5.1 s.
    Seconds(4.9f);
    EXPECT_FALSE(c.paused());
    Seconds(0.2f);
    EXPECT_TRUE(c.paused()) << "the controller pauses 5 s after the sixth cube";
}

TEST_F(MissionPiecesTest, OnlyThePlayersBodyTakesACubeAndTwoCollidersInOneStepPayOnce) {
    OpenWith(2);
    // The CarCollider tag alone is not enough for a cube, unlike for the race gates further down.
    Cube(0).OnTriggerEnter(Other("CarCollider"));
    EXPECT_EQ(Course().currentCheckpointNum, 0);
    const int before = Money();
    Cube(0).OnTriggerEnter(CarBody());
    // No frame passes between the two calls, as when two colliders of the car meet the cube in one
    // physics step. Counting both would pay 100 + 200 = 300 and use up two checkpoints.
    Cube(0).OnTriggerEnter(*Object("CarList/Car0").GetComponentInChildren<BoxCollider>());
    EXPECT_EQ(Course().currentCheckpointNum, 1);
    EXPECT_EQ(Money() - before, 100);
    EXPECT_FALSE(Object("Course/Cube0").GetComponent<MeshRenderer>()->enabled());
}

TEST_F(MissionPiecesTest, ACubeBackForLapTwoIsNotHiddenByItsLapOneDeactivation) {
    OpenWith(1);
    game::CheckCube& cube = Cube(0);
    // A long sound keeps the lap-one deactivation pending past the second lap's return.
    cube.GetComponent<AudioSource>()->clip = Sounds::Load("win");
    cube.OnTriggerEnter(CarBody());
    // Starts the second lap by hand while the cube still waits to be deactivated for the first.
    Course().SecondLap();
    Seconds(2.0f);  // past the long sound
    EXPECT_TRUE(cube.gameObject().activeSelf());
    EXPECT_TRUE(cube.GetComponent<Collider>()->enabled());
}

TEST_F(MissionPiecesTest, FourteenCubesPayTenThousandLastAndLongerCoursesKeepPayingIt) {
    OpenWith(15, 2);
    game::Checkpoints2& course = Course();
    int last = 0;
    // 15 cubes over two laps make 30 pickups, but the table has 28 prizes, enough for 14 cubes.
    // Pickup 28 pays the last entry, 10000, and pickups 29 and 30 pay the same.
    for (int n = 1; n <= 30; ++n) {
        const int before = Money();
        // Called on the course itself, because only the running count matters here and no cube has
        // to be touched.
        course.CheckpointTriggered();
        last = Money() - before;
        if (n == 28) {
            EXPECT_EQ(last, 10000);
        }
    }
    EXPECT_EQ(last, 10000);
    int warnings = 0;
    for (const LogLine& line : log->Lines())
        warnings += line.text.find("past the 28 prizes") != std::string::npos;
    // Two pickups lie past the table, 29 and 30, yet the warning is logged once.
    EXPECT_EQ(warnings, 1);
}

TEST_F(MissionPiecesTest, ACubeSpinsAboutItsOwnUpAxis) {
    OpenWith(1);
    const Quat before = Cube(0).transform().rotation();
    Seconds(1);
    // inverse(before) * after is the turn made since the start, seen in the cube's own axes. One
    // second gives 50 degrees, and the tolerance of 1.5 covers a frame more or less, about 0.83
    // degrees.
    EXPECT_NEAR(glm::degrees(glm::angle(glm::inverse(before) * Cube(0).transform().rotation())), 50,
                1.5f);
}

// ---------------------------------------------------------------------------------------------
// The ordered race, single checkpoints and pickups

TEST_F(MissionPiecesTest, RaceCheckpointsCountInOrderAndTheFinishReportsEveryCrossing) {
    OpenWith(0, 2);
    auto& finish = *Object("Finish").GetComponent<game::FinishTrigger>();
    // Sends a new probe tagged CarCollider through the gate with this id.
    auto pass = [&](int id) {
        Object("Gates/G" + std::to_string(id))
            .GetComponent<game::CheckpointTrigger>()
            ->OnTriggerEnter(Other("CarCollider"));
    };
    pass(0);
    pass(2);
    pass(1);
    // Gate 2 came before gate 1 and was ignored, so only the first two flags are set. It has to be
    // passed again, after gate 1, before the race can be won.
    EXPECT_EQ(std::vector<bool>(finish.checkpoint), (std::vector<bool>{true, true, false}));
    finish.OnTriggerEnter(Other("CarCollider"));
    EXPECT_FALSE(Object("GUIController/Win").activeSelf());
    pass(2);
    // Ids outside 0 to 2 must be ignored and not written past the ends of the list.
    finish.SetCheckPointState(7);
    finish.SetCheckPointState(-1);
    EXPECT_TRUE(finish.AllCheckPointsChecked());
    // The race script completes the mission on "RaceOver".
    Object("GUIController").AddComponent<game::RaceMission>().finish = &finish;
    // One frame lets the added component start before the finish reports a crossing.
    Frames(1);
    // All checkpoints are done by now, so the tag of the collider is the only reason why this
    // crossing does not win.
    finish.OnTriggerEnter(Other("Player"));
    EXPECT_FALSE(Object("GUIController/Win").activeSelf()) << "only the car's collider counts";
    finish.OnTriggerEnter(Other("CarCollider"));
    EXPECT_TRUE(Object("GUIController/Win").activeSelf());
}

TEST_F(MissionPiecesTest, WithoutFinishOrHudTheCourseWarnsAndReportsNothing) {
    // Renames the finish and the HUD object together with the paths that lead to them. The
    // components and their references stay whole, and only a lookup by the old object name fails.
    OpenWith(0, 2, [](std::string& level) {
        const std::pair<std::string, std::string> renames[] = {
            {R"("name": "Finish")", R"("name": "Finale")"},
            {R"("name": "GUIController")", R"("name": "GUIKontroller")"},
            {R"("GUIController/)", R"("GUIKontroller/)"},
            {R"("guiController": "GUIController")", R"("guiController": "GUIKontroller")"}};
        for (const auto& [from, to] : renames) {
            // Goes on searching behind the inserted text, so each occurrence is replaced once and
            // the loop ends.
            for (auto at = level.find(from); at != std::string::npos;
                 at = level.find(from, at + to.size()))
                level.replace(at, from.size(), to);
        }
    });
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "GameObject Finish not found. This is NO GOOD !"));
    EXPECT_TRUE(
        log->Contains(LogLevel::Warning, "GameObject GUIController not found. This is NO GOOD !"));
    Object("Gates/G0")
        .GetComponent<game::CheckpointTrigger>()
        ->OnTriggerEnter(Other("CarCollider"));
    auto& finale = *Object("Finale").GetComponent<game::FinishTrigger>();
    // The gate found no finish by name at its start, so passing it leaves the flag clear even
    // though a FinishTrigger exists in the scene.
    EXPECT_FALSE(std::vector<bool>(finale.checkpoint)[0]);
}

TEST_F(MissionPiecesTest, ASingleCheckpointCountsOnceAnnouncesItselfAndGoes) {
    OpenWith(0, 2);
    auto& voice = *Object("Main Camera").GetComponent<game::soundPlayer>();
    // Three is the number of objects under CheckPoints. Until one is picked up, the last name
    // reads StartPoint.
    EXPECT_EQ(voice.cpAmount, 3);
    EXPECT_EQ(voice.LastCPname(), "StartPoint");
    auto& cp = *Object("CheckPoints/CP2").GetComponent<game::CheckPoint>();
    cp.OnTriggerEnter(Other("Player"));
    EXPECT_FALSE(cp.check) << "a collider without the car's body";
    cp.OnTriggerEnter(CarBody());
    // The second hit on the same checkpoint must not count, or the text below would read "2 of 3".
    cp.OnTriggerEnter(CarBody());
    EXPECT_EQ(voice.cpPickedUp, 1);
    EXPECT_EQ(voice.LastCPname(), "CP2");
    EXPECT_EQ(voice.count->text, "1 of 3");
    // The praise word is drawn at random, so the test asks only that the text shown is one of the
    // list.
    EXPECT_NE(std::find(voice.awards.begin(), voice.awards.end(), voice.award->text),
              voice.awards.end());
    // The checkpoint can no longer be found although no frame has run since it was taken.
    EXPECT_EQ(engine().FindByPath("CheckPoints/CP2"), nullptr);
}

TEST_F(MissionPiecesTest, EveryPraiseWordCanComeUp) {
    OpenWith(0, 2);
    auto& voice = *Object("Main Camera").GetComponent<game::soundPlayer>();
    std::set<std::string> seen;
    // With 11 equally likely words, the chance that a given one is missing after 400 draws is
    // (10/11)^400, about 3 in 10^17, so the test does not fail by bad luck.
    for (int i = 0; i < 400; ++i) {
        voice.GotCheckPoint("x");
        seen.insert(voice.award->text);
    }
    EXPECT_EQ(seen.size(), 11u);
    EXPECT_TRUE(seen.count("You Rock"));
    // The count is not held at the number of checkpoints in the level.
    EXPECT_EQ(voice.count->text, "400 of 3");
    // A voice name is the word in lower case, with hyphens and spaces turned into underscores.
    EXPECT_EQ(game::soundPlayer::VoiceName("Bang-up"), "bang_up");
    EXPECT_EQ(game::soundPlayer::VoiceName("Not Bad"), "not_bad");
}

TEST_F(MissionPiecesTest, APickupContainerShowsItsChildrenAgainWhenEnabled) {
    OpenWith(0);
    auto& stuff = *Object("Stuff").GetComponent<game::CheckPoints>();
    // S1 and S2 carry the tag Stuff and are counted. Other does not, yet it is shown again below
    // like its siblings.
    EXPECT_EQ(stuff.goldCount, 2);
    stuff.GoldFind();
    Object("Stuff/S1").GetComponent<MeshRenderer>()->SetEnabled(false);
    Object("Stuff/Other").SetActive(false);
    // Switching the container off and on is what triggers the reset: the found count returns to 0,
    // and hidden children and renderers come back. S2 has no renderer, so the reset has to cope
    // with a child without one.
    Object("Stuff").SetActive(false);
    Object("Stuff").SetActive(true);
    EXPECT_EQ(stuff.goldFinded, 0);
    EXPECT_TRUE(Object("Stuff/Other").activeSelf());
    EXPECT_TRUE(Object("Stuff/S1").GetComponent<MeshRenderer>()->enabled());
}

// ---------------------------------------------------------------------------------------------
// Prize packs

TEST_F(MissionPiecesTest, PrizePacksAreStoredHiddenPaidAndExtended) {
    struct Case {
        const char* name;
        const char* stored;  // nullptr: nothing stored
        std::string atStart;
        std::vector<bool> shown;
    };
    // One character stands for each pack in order, 1 for still there and 0 for found. A string
    // that is too short is filled up with 1, so "01" becomes "01111" and only the first pack is
    // hidden.
    const Case cases[] = {
        {"first run", nullptr, "11111", {true, true, true, true, true}},
        {"two found", "10110", "10110", {true, false, true, true, false}},
        {"shorter string", "01", "01111", {false, true, true, true, true}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        runtime_.reset();
        Start();
        // Stored between Start and OpenWith, because the prize reads the string when the level
        // starts.
        if (k.stored != nullptr) Settings::SetString("moneyPack", k.stored);
        OpenWith(0);
        auto& prize = *Object("Prize").GetComponent<game::PrizeMoney>();
        EXPECT_EQ(prize.moneyPack, k.atStart);
        // The completed string is written back at the start, before anything is collected.
        EXPECT_EQ(Settings::GetString("moneyPack"), k.atStart);
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_EQ(prize.pack[i]->gameObject().activeSelf(), k.shown[i]) << i;
    }
    // Collecting pack 3 of 11111: paid once, stored 11011; a call with nothing hidden still pays.
    runtime_.reset();
    Start();
    OpenWith(0);
    auto& prize = *Object("Prize").GetComponent<game::PrizeMoney>();
    const int before = Money();
    // Collecting is shown to the prize by a switched-off renderer. GoldFind looks for such a pack
    // and clears its character, here the third.
    Object("Packs/P3").GetComponent<MeshRenderer>()->SetEnabled(false);
    prize.GoldFind();
    EXPECT_EQ(Money() - before, 250);
    EXPECT_EQ(Settings::GetString("moneyPack"), "11011");
    prize.GoldFind();
    EXPECT_EQ(Money() - before, 500);
    EXPECT_EQ(Settings::GetString("moneyPack"), "11011");
}

// ---------------------------------------------------------------------------------------------
// The race clock, countdown and mission HUD

TEST_F(MissionPiecesTest, TheClockCountsDownFreezesAndTimesOutOnce) {
    OpenWith(0, 2);
    auto& hud = *Object("GUIController").GetComponent<game::GUIController>();
    auto& timer = *Object("GUIController/Timer").GetComponent<game::Timer>();
    hud.SetTimer(90);
    EXPECT_EQ(TextOf("GUIController/Timer"), "Time: 90.00");
    timer.StartTimer();
    Seconds(30);
    EXPECT_EQ(TextOf("GUIController/Timer"), "Time: 60.00");

    timer.InitRaceTime(12.5f);
    timer.StartTimer();
    // Freezes the clock through the isSaveTime flag: 3 s later the text still shows the full
    // 12.50, although the timer was started.
    timer.SaveTime();
    Seconds(3);
    EXPECT_EQ(TextOf("GUIController/Timer"), "Time: 12.50") << "frozen";

    // InitRaceTime is not relied on to clear the freeze, so the flag is reset by hand before the
    // next run.
    timer.isSaveTime = false;
    timer.InitRaceTime(1);
    timer.StartTimer();
    // A little more than the 1 s on the clock, so it is sure to have run out.
    Seconds(1.05f);
    EXPECT_EQ(TextOf("GUIController/Timer"), "Time is out ");
    EXPECT_TRUE(Object("GUIController/TimeOut").activeSelf());
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1e-9f);
    EXPECT_TRUE(AudioListener::IsPaused());
    EXPECT_FALSE(Object("HUD/CarGui/Pedals").activeSelf());
    // Escape on the time-out screen keeps time stopped.
    Press(Key::Escape);
    // Half a second, twice the quarter second that a pause by the back key takes to arrive, so a
    // late pause would have shown by now.
    Frames(30);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1e-9f);
    EXPECT_FALSE(Object("GUIController").GetComponent<game::Paused>()->paused);
    // Closing the time-out screen undoes what it set: time runs, the sound is back and the pedals
    // are shown.
    hud.HideMissionTimeIsOut();
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_FALSE(AudioListener::IsPaused());
    EXPECT_TRUE(Object("HUD/CarGui/Pedals").activeSelf());
}

TEST_F(MissionPiecesTest, TheCountdownShowsFourToOneThenGoAndReleasesTheCar) {
    OpenWith(0, 2);
    auto& hud = *Object("GUIController").GetComponent<game::GUIController>();
    auto* car = Object("CarList/Car0").GetComponent<Rigidbody>();
    hud.SetTimer(60);
    hud.StartCountdown();
    std::vector<std::pair<int, std::string>> changes;  // frame → text
    std::string last;
    // 240 frames of 1/60 s are 4 s, half a second past the GO text.
    for (int f = 1; f <= 4 * 60; ++f) {
        Frames(1);
        // A hidden label is recorded as "-", so that its showing and hiding would also count as
        // changes.
        const std::string now = Object("GUIController/Countdown").activeSelf()
                                    ? TextOf("GUIController/Countdown")
                                    : "-";
        // Keeps only the frame in which the text changes. The whole countdown then comes down to
        // five entries, and any flicker or repeat would add one.
        if (now != last) changes.emplace_back(f, now);
        last = now;
    }
    // 4 from 4 s down to 3.5 s left, then 3, 2, 1; GO 3.5 s in (the first frame counts 1/60 s).
    const std::vector<std::pair<int, std::string>> wanted = {
        {1, "4"}, {31, "3"}, {91, "2"}, {151, "1"}};
    // The number is the time left, rounded: frame 31 is 31/60 = 0.52 s in, which leaves 3.48 s and
    // shows 3. The size must hold before the first four entries are cut out below.
    ASSERT_EQ(changes.size(), 5u);
    EXPECT_EQ(std::vector(changes.begin(), changes.begin() + 4), wanted);
    EXPECT_EQ(changes[4].second, "GO !!!");
    EXPECT_NEAR(changes[4].first, 210, 1) << "GO at 3.5 s";
    // At GO the car's body is no longer kinematic, so it can move, and the race timer has been
    // started.
    EXPECT_FALSE(car->isKinematic());
    EXPECT_TRUE(Object("GUIController/Timer").GetComponent<game::Timer>()->startTimer);
    // The loop ended about 0.5 s after GO, so this point is about 2.6 s after it.
    Seconds(2.1f);
    EXPECT_FALSE(Object("GUIController/Countdown").activeSelf());
}

TEST_F(MissionPiecesTest, TheStatusLineAndTheWinLabel) {
    OpenWith(0, 2);
    auto& hud = *Object("GUIController").GetComponent<game::GUIController>();
    // Two empty strings give an empty line, without the 0 that would otherwise stand between the
    // parts.
    hud.SetMissionString("", "");
    EXPECT_EQ(TextOf("GUIController/Status"), "");
    hud.SetMissionString("P", "E");
    EXPECT_EQ(TextOf("GUIController/Status"), "P 0 E");
    hud.UpdateMissionStatus(3);
    EXPECT_EQ(TextOf("GUIController/Status"), "P 3 E");
    // The form with one string replaces the whole line but does not forget the parts set earlier.
    // The next status update therefore builds "P 4 E" again.
    hud.SetMissionString(std::string("M"));
    EXPECT_EQ(TextOf("GUIController/Status"), "M");
    hud.UpdateMissionStatus(4);
    EXPECT_EQ(TextOf("GUIController/Status"), "P 4 E");

    hud.SetTimer(1);
    Object("GUIController/Timer").GetComponent<game::Timer>()->StartTimer();
    // Lets the 1 s clock run out, so the mission is completed after the time-out.
    Seconds(1.5f);
    // The time-out left the time scale at 1e-9. Closing its screen sets it back to 1 before the
    // wait below.
    hud.HideMissionTimeIsOut();
    hud.MissionComplete();  // out of time: nothing to freeze, the label still shows
    EXPECT_FALSE(Object("GUIController/Timer").GetComponent<game::Timer>()->isSaveTime);
    EXPECT_TRUE(Object("GUIController/Win").activeSelf());
    // The win label stays for about 5 s, then it goes together with the timer and the status line.
    Seconds(5.1f);
    EXPECT_FALSE(Object("GUIController/Win").activeSelf());
    EXPECT_FALSE(Object("GUIController/Timer").activeSelf());
    EXPECT_FALSE(Object("GUIController/Status").activeSelf());
}

TEST_F(MissionPiecesTest, TheBackKeyPausesAQuarterSecondLaterOnceAndResumesAtOnce) {
    GameController& c = OpenWith(0, 2);
    auto& paused = *Object("GUIController").GetComponent<game::Paused>();
    // With this flag set the controller leaves Escape to the Paused component. Otherwise one press
    // would start two pauses.
    EXPECT_TRUE(Field<bool>(c, "backKeyOwned"));
    Press(Key::Escape);
    // Comes while the first pause is still pending. It must neither cancel that pause nor queue
    // another one.
    paused.SetPause();  // a second press before the pause came
    EXPECT_FALSE(paused.paused);
    Seconds(0.25f);
    EXPECT_TRUE(paused.paused);
    EXPECT_FALSE(c.paused()) << "the race's pause, not the controller's";
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1e-9f);
    EXPECT_TRUE(Object("GUIController/MenuPause/A").activeSelf());
    EXPECT_TRUE(AudioListener::IsPaused());
    // Resuming has no delay: the flag, the time scale and the menu entries are checked right after
    // the press.
    Press(Key::Escape);
    EXPECT_FALSE(paused.paused);
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_FALSE(Object("GUIController/MenuPause/B").activeSelf());
    // Well past the quarter second, so a leftover pause from the extra press would have arrived by
    // now.
    Seconds(1);
    EXPECT_FALSE(paused.paused) << "one press, one pause";
}

// ---------------------------------------------------------------------------------------------
// Rollover watch and damage parts

namespace {
// Records the deformation messages it receives.
class DeformRecorder : public Behaviour {
public:
    // The messages arrive by method name, so the handlers have to be registered here to be found.
    static void Reflect(TypeBuilder<DeformRecorder>& t) {
        t.Method(ENGINE_NAMED(&DeformRecorder::SetDeformMeshesLength))
            .Method(ENGINE_NAMED(&DeformRecorder::SetDeformMeshes))
            .Method(ENGINE_NAMED(&DeformRecorder::ResetDeformMeshes))
            .Method(ENGINE_NAMED(&DeformRecorder::SetDeformation));
    }
    void SetDeformMeshesLength(int n) { got.push_back("length " + std::to_string(n)); }
    // An empty reference is recorded as "none" and not followed.
    void SetDeformMeshes(Ref<MeshFilter> m) {
        got.push_back("mesh " + (m ? m->gameObject().name() : "none"));
    }
    void ResetDeformMeshes() { got.push_back("reset"); }
    void SetDeformation() { got.push_back("deform"); }
    std::vector<std::string> got;
};
}  // namespace

TEST_F(MissionPiecesTest, TheRolloverWatchSwapsTheButtonsOnlyWhileDriving) {
    GameController& c = OpenWith(0, 2);
    GameObject& watchObject = CreateObject("Watch");
    auto& watch = watchObject.AddComponent<game::Perevorot>();
    // Only the collider tagged Terrain counts as the ground; the untagged rock must leave the flag
    // alone.
    Collider& ground = Other("Terrain");
    Collider& rock = Other("Untagged");
    watch.OnTriggerEnter(rock);
    EXPECT_FALSE(game::Perevorot::IsTriggered());
    watch.OnTriggerEnter(ground);
    EXPECT_TRUE(game::Perevorot::IsTriggered());
    EXPECT_TRUE(Shown("HUD/Buttons/Reset"));
    EXPECT_FALSE(Shown("HUD/Buttons/EnterExit"));
    // Leaving the ground puts the usual enter and exit button back in place of the reset button.
    watch.OnTriggerExit(ground);
    EXPECT_FALSE(Shown("HUD/Buttons/Reset"));
    EXPECT_TRUE(Shown("HUD/Buttons/EnterExit"));

    // On foot the flag changes alone, and entering the overturned car changes nothing.
    c.EnterExitCar();
    // Staying in contact sets the flag just as entering does, but on foot the buttons are left
    // alone.
    watch.OnTriggerStay(ground);
    EXPECT_TRUE(game::Perevorot::IsTriggered());
    EXPECT_FALSE(Shown("HUD/Buttons/Reset"));
    c.EnterExitCar();
    EXPECT_FALSE(Shown("HUD/Buttons/Reset"));

    // A restart of the level starts upright.
    Open(2);
    // The flag is static and would outlive the old level's objects, so the new level has to clear
    // it.
    EXPECT_FALSE(game::Perevorot::IsTriggered());
}

TEST_F(MissionPiecesTest, DamagePartsHandTheirMeshesOnByMessages) {
    // The recorder type is known only to this test and must be registered before its component is
    // added and messaged.
    TypeRegistry::Global().Register<DeformRecorder>();
    OpenWith(0);
    GameObject& car = CreateObject("Wreck");
    auto& parts = car.AddComponent<game::DamageParts>();
    auto& recorder = car.AddComponent<DeformRecorder>();
    // With no parts added yet the hand-over still happens, as "length 0" and "deform".
    parts.SetDamageParts();
    parts.AddDamagePart(Object("Packs/P1").GetComponent<MeshFilter>());
    parts.AddDamagePart(Object("Packs/P2").GetComponent<MeshFilter>());
    // The length goes out first, then each mesh in the order it was added, then the request to
    // deform. A receiver can thus make room before the meshes arrive.
    parts.SetDamageParts();
    parts.SetNoDamageParts();
    EXPECT_EQ(recorder.got, (std::vector<std::string>{"length 0", "deform", "length 2", "mesh P1",
                                                      "mesh P2", "deform", "reset", "deform"}));
}

// ---------------------------------------------------------------------------------------------
// Gauges and the GPS arrow

TEST_F(MissionPiecesTest, NeedleAnglesFollowTheValueBetweenTheStops) {
    struct Case {
        float value, top;
        std::optional<float> angle;
    };
    // The angle runs evenly from -90 at zero to 180 at the top: 75 of 150 is half way, -90 + 0.5 *
    // 270 = 45. Values past the top stop at 180, negative values count by their size, and a top of
    // zero or less gives no angle.
    const Case cases[] = {{0, 150, -90.0f},  {75, 150, 45.0f},      {200, 150, 180.0f},
                          {-75, 150, 45.0f}, {10, 0, std::nullopt}, {10, -5, std::nullopt}};
    for (const Case& k : cases) {
        const std::optional<float> got = game::NeedleAngle(k.value, k.top, -90, 180);
        // Must hold before the angle is read, since an empty optional has no value to compare.
        ASSERT_EQ(got.has_value(), k.angle.has_value()) << k.value << " of " << k.top;
        if (got) {
            EXPECT_NEAR(*got, *k.angle, 1e-4f) << k.value << " of " << k.top;
        }
    }
}

TEST_F(MissionPiecesTest, TheSpeedometerReadsGroundSpeedEveryThirdFrame) {
    OpenWith(0, 2);
    auto& speed = *Object("Gauges/Speed").GetComponent<game::Speedometr>();
    auto* body = Object("CarList/Car0").GetComponent<Rigidbody>();
    // Made dynamic so that the velocities set below belong to a body that can really move.
    body->SetIsKinematic(false);
    Transform& car = Object("CarList/Car0").transform();
    struct Case {
        Vec3 velocity;  // in the car's own axes
        float kmh;
    };
    // 10 m/s along the car's x axis is 10 * 3.6 = 36 km/h. The 7 m/s straight up reads 0, because
    // vertical movement does not count as ground speed.
    for (const Case& k : {Case{{10, 0, 0}, 36}, Case{{0, 7, 0}, 0}, Case{{0, 0, 0}, 0}}) {
        // Turned from the car's axes into world axes, so the cases hold whatever way the car
        // faces.
        body->SetVelocity(car.TransformDirection(k.velocity));
        // The speed is read on each third update. Setting the counter to 2 makes the next call
        // that third one.
        speed.showSpeedCounter = 2;
        // Called directly, with no physics step in between that could change the velocity just
        // set.
        speed.Update();
        EXPECT_NEAR(speed.currentSpeed, k.kmh, 0.01f);
    }
    EXPECT_NEAR(std::remainder(math::EulerAngles(speed.transform().localRotation()).z, 360.0f), 90,
                0.01f);
    // With no top speed there is no scale, so the needle keeps its 90 degrees from speed 0
    // although the speed is now 50.
    speed.topSpeed = 0;
    speed.currentSpeed = 50;
    speed.Update();
    EXPECT_NEAR(std::remainder(math::EulerAngles(speed.transform().localRotation()).z, 360.0f), 90,
                0.01f)
        << "no scale: the needle stays";
}

TEST_F(MissionPiecesTest, TheGpsArrowHoversSeventyAboveThePlayerAndTurnsWithIt) {
    OpenWith(0, 2);
    Transform& car = Object("CarList/Car0").transform();
    car.SetRotation(math::Euler(Vec3(0, 40, 0)));
    Frames(1);
    const Transform& arrow = Object("Arrow").transform();
    EXPECT_NEAR(glm::distance(arrow.position(), car.position() + Vec3(0, 70, 0)), 0, 1e-3f);
    // The scene lays the arrow down with 90 degrees about x. The car's rotation is on the left of
    // the product, so this tilt applies in the car's own axes and the arrow turns with the car.
    const Quat wanted = car.rotation() * math::Euler(Vec3(90, 0, 0));
    // A quaternion and its negative are the same rotation, so the size of the dot product is
    // compared with 1, not its sign.
    EXPECT_NEAR(std::fabs(glm::dot(arrow.rotation(), wanted)), 1, 1e-4f);
}

// ---------------------------------------------------------------------------------------------
// Lights and horn

TEST_F(MissionPiecesTest, IndicatorsBlinkDarkThenLitAndTheModesExcludeEachOther) {
    GameController& c = OpenWith(0, 2);
    auto& lights = *c.playerCar->GetComponent<game::CarLights>();
    auto& buttons = *Object("MAIN").GetComponent<game::CarButtons>();
    // A lamp counts as lit when its renderer carries the lit indicator material of this car. The
    // lamp objects themselves do not tell the two states apart.
    auto lit = [&](const char* lamp) {
        return c.playerCar->transform()
                   .Find(std::string("Lamps/") + lamp)
                   ->gameObject()
                   .GetComponent<Renderer>()
                   ->material() == lights.lightOnMaterialPovorotInst;
    };
    Image& left = *Object("HUD/Lights/Left").GetComponent<Image>();
    // The HUD icon is dim, at alpha 0.4, while its light is off and rises to 0.9 with the lit half
    // of the blink.
    EXPECT_FLOAT_EQ(left.color.a, 0.4f);
    buttons.OnBtnOnLeftLight();
    Seconds(0.4f);
    EXPECT_FALSE(lit("FL")) << "dark for the first half";
    Seconds(0.2f);
    EXPECT_TRUE(lit("FL"));
    EXPECT_TRUE(lit("BL"));
    EXPECT_TRUE(c.playerCar->transform().Find("Sprites/FL")->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(left.color.a, 0.9f);
    EXPECT_FLOAT_EQ(left.color.r, 1);
    // The off button darkens at once; the indicator lights again at its next lit half.
    buttons.OnBtnOffLeftRightLight();
    EXPECT_FALSE(lit("FL"));
    // The button darkens the lamps but leaves the mode on, which is why the blinking can bring
    // them back.
    EXPECT_TRUE(lights.leftLightOn);
    Seconds(1);
    EXPECT_TRUE(lit("FL") || lights.time >= 0.5f);

    buttons.OnBtnOnRightLight();
    // Choosing the right side darkens the left lamps at once instead of leaving them lit until the
    // next blink.
    EXPECT_FALSE(lit("FL"));
    EXPECT_FALSE(lights.leftLightOn);
    EXPECT_TRUE(lights.rightLightOn);
    buttons.OnBtnEmergencyLight();
    // The emergency mode sets both side flags as well as its own.
    EXPECT_TRUE(lights.leftLightOn && lights.rightLightOn && lights.emergencyLightOn);
    Seconds(0.6f);
    EXPECT_TRUE(lit("FL") && lit("FR")) << "both sides in step";
    // Choosing one side ends the emergency mode and clears the other side's flag too.
    buttons.OnBtnOnLeftLight();
    EXPECT_FALSE(lights.emergencyLightOn);
    EXPECT_TRUE(lights.leftLightOn);
    EXPECT_FALSE(lights.rightLightOn);
    buttons.OnBtnEmergencyLight();
    // The second press switches the emergency mode off and takes both side flags with it,
    // including the left one that was on before.
    buttons.OnBtnEmergencyLight();
    EXPECT_FALSE(lights.leftLightOn || lights.rightLightOn || lights.emergencyLightOn);
    EXPECT_FLOAT_EQ(Object("HUD/Lights/Hazard").GetComponent<Image>()->color.a, 0.4f);

    lights.delay = 0;
    lights.OnLeftLight();
    Seconds(1);
    EXPECT_FALSE(lit("FL")) << "a zero period never lights";
}

TEST_F(MissionPiecesTest, HeadlightsBrakeAndReverseLightsAndTheHorn) {
    GameController& c = OpenWith(0, 2);
    auto& lights = *c.playerCar->GetComponent<game::CarLights>();
    auto material = [&](const char* lamp) {
        return c.playerCar->transform()
            .Find(std::string("Lamps/") + lamp)
            ->gameObject()
            .GetComponent<Renderer>()
            ->material();
    };
    // The button and FrontLight toggle the same state, so the direct call below switches the lamps
    // off again.
    Object("MAIN").GetComponent<game::CarButtons>()->OnBtnFrontLight();
    EXPECT_EQ(material("Head"), lights.lightOnMaterialInst);
    EXPECT_TRUE(c.playerCar->transform().Find("Sprites/Spot1")->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(Object("HUD/Lights/Front").GetComponent<Image>()->color.b, 0);
    lights.FrontLight();
    EXPECT_EQ(material("Head"), lights.lightOffMaterialInst);
    lights.StopMove(true);
    // Brake and reversing lights are separate and can be on together, unlike the indicator modes.
    lights.RearMove(true);
    EXPECT_EQ(material("Stop"), lights.lightOnMaterialInst);
    EXPECT_TRUE(c.playerCar->transform().Find("Sprites/Rear")->gameObject().activeSelf());
    lights.StopMove(false);
    EXPECT_FALSE(c.playerCar->transform().Find("Sprites/Stop")->gameObject().activeSelf());
    Object("MAIN").GetComponent<game::CarButtons>()->OnBtnHorn();
    ASSERT_TRUE(lights.audioS);
    // The horn plays as a one-shot, so it is found in this list and needs no clip set on the
    // source. One press adds one entry.
    ASSERT_EQ(lights.audioS->oneShots().size(), 1u);
    EXPECT_EQ(lights.audioS->oneShots()[0].clip->name(), "horn");
}

// ---------------------------------------------------------------------------------------------
// The roaming creature

TEST_F(MissionPiecesTest, TheRoamerRunsLevelTowardItsPointAndKeepsItsHeadingThere) {
    OpenWith(0, 1);
    auto& roamer = *Object("Roamer").GetComponent<game::Enemy>();
    EXPECT_GE(roamer.timethink, 99);
    EXPECT_LT(roamer.timethink, 500);
    // The target's x is chosen at random, from -200 up to but not including 200, so only the range
    // can be checked.
    EXPECT_GE(roamer.targetPosition.x, -200);
    EXPECT_LT(roamer.targetPosition.x, 200);
    EXPECT_EQ(Object("Roamer/Model").GetComponent<Animation>()->IsPlaying("Run"), true);
    // At 30 frames a second, 3 units a second: 0.1 a frame; a point 0.05 away is reached exactly.
    Transform& t = roamer.transform();
    t.SetPosition(Vec3(5, 2, 5));
    // The target is 7 higher than the roamer, yet the roamer is expected to stay at y = 2: height
    // plays no part in its movement.
    roamer.targetPosition = Vec3(5.05f, 9, 5);
    // A newly drawn target would spoil the checks below. Seven frames follow in all, fewer than
    // the 10 set here.
    roamer.timethink = 10;
    Frames(1, 1.0f / 30.0f);
    EXPECT_NEAR(glm::distance(t.position(), Vec3(5.05f, 2, 5)), 0, 1e-5f)
        << "reached, level, not overshot";
    const Quat facing = t.rotation();
    Frames(5, 1.0f / 30.0f);
    // On its point the direction to the target has no length, and a heading worked out from it
    // would be meaningless, so the old one must stay.
    EXPECT_NEAR(std::fabs(glm::dot(t.rotation(), facing)), 1, 1e-6f)
        << "standing on its point it keeps its heading";
    roamer.targetPosition = Vec3(105.05f, 2, 5);
    Frames(1, 1.0f / 30.0f);
    // The target is 100 away along x, too far to reach, so the step is the full 3 / 30 = 0.1.
    EXPECT_NEAR(t.position().x - 5.05f, 0.1f, 1e-4f);
}

TEST_F(MissionPiecesTest, TheBrakeAndReversingLightsFollowThePedals) {
    GameController& c = OpenWith(0, 2);
    auto* body = c.playerCar->GetComponent<Rigidbody>();
    body->SetIsKinematic(false);
    auto shown = [&](const char* sprite) {
        return c.playerCar->transform()
            .Find(std::string("Sprites/") + sprite)
            ->gameObject()
            .activeSelf();
    };
    // Rolling backwards at 3 with no pedal pressed is enough for the reversing light and must not
    // light the brake light.
    body->SetVelocity(c.playerCar->transform().forward() * -3.0f);
    Frames(1);
    EXPECT_TRUE(shown("Rear"));
    EXPECT_FALSE(shown("Stop"));
    engine().GetSystem<InputSystem>()->QueueAxis("Brake", 1);
    body->SetVelocity(c.playerCar->transform().forward() * 8.0f);
    Frames(2);
    // Set again because the brake and the physics change the speed during the two frames before.
    // The frame that is judged thus starts with the car clearly rolling forward.
    body->SetVelocity(c.playerCar->transform().forward() * 8.0f);
    Frames(1);
    EXPECT_FALSE(shown("Rear"));
    EXPECT_TRUE(shown("Stop"));
}
