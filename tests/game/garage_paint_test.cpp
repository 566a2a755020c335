// Paint colours and the daily bonus colour on the game's garage scene.
#include "engine/platform/culture.hpp"
#include "engine/platform/date_time.hpp"
#include "engine/platform/web_request.hpp"
#include "shell/ads_manager.hpp"
#include "support/garage_fixture.hpp"

using namespace engine;
using game::ColorState;
namespace keys = game::keys;

namespace {

// Opens the garage scene with chosen stored settings and a controlled clock, then checks which
// colour a car wears, which locks show and what was stored. A choice passes from SetColor through
// the colour's lock state either to the paint and the settings or to a dialog; a video or the
// passing of a stored moment turns a locked colour into an opened one. Settings are written before
// Open, since the garage reads them as it opens. The clock is shared by the whole program, so a
// test that freezes it must leave it on system time.
class GaragePaintTest : public testing_support::GarageTest {
protected:
    // The clock is given back before the base class clears up, otherwise the frozen date would
    // carry over into the next test.
    void TearDown() override {
        Clock::UseSystemTime();
        GarageTest::TearDown();
    }
    // A colour without a lock object counts as unlocked. activeInHierarchy also takes in the
    // parents, so a lock under a hidden parent counts as hidden.
    bool LockShown(int car, int k) {
        const auto& lock = Colors(car).carColorEntity[static_cast<std::size_t>(k)].color_lock;
        return lock && lock->activeInHierarchy();
    }
    // The parts must form a real date, because the result is dereferenced without a check.
    DateTime At(int y, int mo, int d, int h, int mi, int s) {
        return *DateTime::FromParts(y, mo, d, h, mi, s);
    }
};

}  // namespace

TEST_F(GaragePaintTest, AFreshCarWearsColourZeroAndShowsTheLocksOfItsLockedColours) {
    Open();
    EXPECT_EQ(Paint(0), "PaintRed");
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(LockShown(0, k), k >= 3) << "colour " << k;  // white, black: video; blue: timer
    // The locks of the cars not on display are hidden.
    EXPECT_FALSE(LockShown(1, 2));
    Garage().OnBtnNext();
    Frames(1);
    // This lock was showing before the step to car 1, so browsing has to hide the locks of the car
    // that leaves as well.
    EXPECT_FALSE(LockShown(0, 3));
}

TEST_F(GaragePaintTest, ChoosingAColourFollowsItsLockState) {
    struct Case {
        ColorState state;
        const char* dialog;  // nullptr: painted and stored
    };
    // A colour closed by money behaves like an opened one here: it is painted and stored at once,
    // without a dialog.
    const Case cases[] = {
        {ColorState::Opened, nullptr},
        {ColorState::ClosedByAds, "Canvas/DialogShowVideo"},
        {ColorState::ClosedByTime, "Canvas/DialogTimeRemain"},
        {ColorState::ClosedByMoney, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        runtime_.reset();
        Start();
        Open();
        // The state is set after Open, so neither the scene's design nor a stored unlock decides
        // the case.
        Colors(0).carColorEntity[2].colorState = c.state;
        Garage().SetColor(2);
        // The choice is remembered even if a dialog holds it back; the paint and the stored colour
        // are what stay unchanged.
        EXPECT_EQ(Colors(0).colorNum, 2);
        if (c.dialog != nullptr) {
            EXPECT_TRUE(Shown(c.dialog));
            EXPECT_EQ(Paint(0), "PaintRed");
            EXPECT_FALSE(Settings::HasKey(keys::CarColor(0)));
        } else {
            EXPECT_EQ(Paint(0), "PaintSand");
            EXPECT_EQ(Settings::GetInt(keys::CarColor(0), -1), 2);
        }
    }
}

TEST_F(GaragePaintTest, AStoredColourThatTheCarLacksWearsColourZero) {
    // The car has colours 0 to 5, so 6 is the first number past the end.
    for (int stored : {6, -1, 1000}) {
        SCOPED_TRACE(stored);
        runtime_.reset();
        Start();
        Settings::SetInt(keys::CarColor(0), stored);
        Open();
        EXPECT_EQ(Colors(0).colorNum, 0);
        EXPECT_EQ(Paint(0), "PaintRed");
        EXPECT_TRUE(log->Contains(LogLevel::Warning, "car 0 has no colour"));
    }
    // The counter-check: 4 is a valid number and is worn as stored.
    runtime_.reset();
    Start();
    Settings::SetInt(keys::CarColor(0), 4);
    Open();
    EXPECT_EQ(Paint(0), "PaintBlack");
}

TEST_F(GaragePaintTest, StoredUnlocksOverrideTheDesignedState) {
    struct Case {
        int stored;  // -1: none
        bool lock;
        ColorState state;
    };
    // Colour 3 is designed to open by video. With no key that design holds; a stored 0 opens it,
    // and 1 and 3 stand for closed by video and closed by money.
    const Case cases[] = {{-1, true, ColorState::ClosedByAds},
                          {0, false, ColorState::Opened},
                          {1, true, ColorState::ClosedByAds},
                          {3, true, ColorState::ClosedByMoney}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        runtime_.reset();
        Start();
        if (c.stored >= 0) Settings::SetInt(keys::ColorState(0, 3), c.stored);
        Open();
        EXPECT_EQ(LockShown(0, 3), c.lock);
        EXPECT_EQ(Colors(0).carColorEntity[3].colorState, c.state);
    }
}

TEST_F(GaragePaintTest, AColourVideoUnlocksTheColourChosenWhenItWasAskedFor) {
    game::GarageController& g = Open();
    CreateObject("AdsManager").AddComponent<game::AdsManager>();
    // The empty answer stands in for the network, so no request leaves the test.
    engine().GetSystem<WebSystem>()->SetStandIn(
        [](std::string_view) { return WebSystem::StandInAnswer{}; });
    g.SetColor(3);  // white, behind a video
    EXPECT_TRUE(Shown("Canvas/DialogShowVideo"));
    Click("Canvas/DialogShowVideo/Panel/WatchBtn");
    // While the video runs the player steps on to car 3 and picks another colour there.
    Settings::SetInt(keys::CarOpen(3), 1);
    // From car 0 the step back wraps around to car 3.
    g.OnBtnPrev();
    g.SetColor(0);
    // The call names neither car nor colour. The controller must go by what was noted when the
    // video was asked for, car 0 and colour 3; going by the current view would unlock colour 0 of
    // car 3.
    g.OpenedRewardColor();  // the manager's call at the end of the video
    EXPECT_EQ(Settings::GetInt(keys::ColorState(0, 3), -1), 0);
    EXPECT_EQ(Settings::GetInt(keys::CarColor(0), -1), 3);
    EXPECT_FALSE(Settings::HasKey(keys::ColorState(3, 0)));
    EXPECT_EQ(Settings::GetInt(keys::CarColor(3), -1), 0);  // car 3's own choice stands
    g.OnBtnNext();
    Frames(1);
    EXPECT_EQ(Paint(0), "PaintWhite");
    EXPECT_FALSE(LockShown(0, 3));
    EXPECT_EQ(Colors(0).carColorEntity[3].colorState, ColorState::Opened);
    EXPECT_EQ(engine().failureCount(), 0);
}

// -- The daily bonus colour --------------------------------------------------------------------

TEST_F(GaragePaintTest, CarZeroStartsItsDayOnTheFirstVisitAndCountsDown) {
    // The clock starts at this moment and advances with the frames, so the countdown can be driven
    // by frame counts.
    Clock::FollowEngineTime(At(2026, 12, 24, 10, 0, 0));
    Open();
    // Whatever the key's name suggests, it holds the moment at which the colour opens, one day
    // ahead.
    EXPECT_EQ(Settings::GetString(keys::LastPlayTime(0, 5)), At(2026, 12, 25, 10, 0, 0).ToString());
    EXPECT_EQ(Bonus(0).formattedTime, "23:59:59");
    EXPECT_EQ(Object("Canvas/ColorPanel/Timer").GetComponent<engine::Text>()->text, "23:59:59");
    Frames(90);  // 1.5 s
    // After 1.5 s at most 23:59:58.5 are left, and the fraction is dropped, not rounded.
    EXPECT_EQ(Bonus(0).formattedTime, "23:59:58");
    EXPECT_EQ(Object("Canvas/DialogTimeRemain/Panel/Time").GetComponent<engine::Text>()->text,
              "23:59:58");
    // An unowned car stores no moment.
    EXPECT_FALSE(Settings::HasKey(keys::LastPlayTime(1, 5)));
    EXPECT_FALSE(Bonus(1).isWorked);
}

TEST_F(GaragePaintTest, ABoughtCarsTimedColourOpensOnTheFirstFrameAfterItsMoment) {
    Clock::Freeze(At(2026, 12, 24, 10, 0, 0));
    StoreMoney(30000);
    game::GarageController& g = Open();
    g.OnBtnNext();
    // Buying starts the day, so the colour's moment becomes 10:00:00 on the 25th.
    g.PlayerBuyCar();
    g.SetColor(5);
    EXPECT_TRUE(Shown("Canvas/DialogTimeRemain"));
    EXPECT_TRUE(LockShown(1, 5));
    Clock::Freeze(At(2026, 12, 25, 10, 0, 0));  // exactly the moment: not yet
    Frames(1);
    EXPECT_TRUE(LockShown(1, 5));
    EXPECT_EQ(Bonus(1).formattedTime, "00:00:00");
    Clock::Freeze(At(2026, 12, 25, 10, 0, 1));
    Frames(1);
    EXPECT_FALSE(LockShown(1, 5));
    // The dialog was opened by SetColor above and closes by itself when the wait is over.
    EXPECT_FALSE(Shown("Canvas/DialogTimeRemain"));
    EXPECT_EQ(Settings::GetInt(keys::ColorState(1, 5), -1), 0);
    EXPECT_EQ(Colors(1).carColorEntity[5].colorState, ColorState::Opened);
    EXPECT_FALSE(Bonus(1).isWorked);
    EXPECT_EQ(Paint(1), "PaintRed");  // opened, not worn
    // A later visit: the timer stays off.
    Open().OnBtnNext();
    // The stored 0 for this colour keeps the countdown from starting again.
    EXPECT_FALSE(Bonus(1).isWorked);
}

TEST_F(GaragePaintTest, AMomentPassedWhileAwayOpensOnTheFirstFrameTheCarIsShown) {
    Clock::Freeze(At(2026, 12, 24, 10, 0, 0));
    Settings::SetInt(keys::CarOpen(2), 1);
    Settings::SetString(keys::LastPlayTime(2, 5), At(2026, 12, 23, 9, 0, 0).ToString());
    // With car 2 selected in the settings it is the first car on display, so its moment of the day
    // before is checked without browsing.
    Settings::SetInt(keys::kSelectedCarIndex, 2);
    Open();
    EXPECT_EQ(Settings::GetInt(keys::ColorState(2, 5), -1), 0);
    EXPECT_EQ(Bonus(2).formattedTime, "00:00:00");  // never a negative time
    EXPECT_FALSE(LockShown(2, 5));
}

TEST_F(GaragePaintTest, AMomentThatCannotBeReadStartsTheDayAgainOnce) {
    Clock::Freeze(At(2026, 12, 24, 10, 0, 0));
    Settings::SetString(keys::LastPlayTime(0, 5), "24/12/2026 à 10 h");
    // Warnings are counted from here, so that exactly one new one can be demanded whatever was
    // logged earlier.
    const int before = log->Count(LogLevel::Warning);
    Open();
    const std::string rewritten = Settings::GetString(keys::LastPlayTime(0, 5));
    EXPECT_EQ(rewritten, At(2026, 12, 25, 10, 0, 0).ToString());
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "cannot be read"));
    EXPECT_EQ(log->Count(LogLevel::Warning), before + 1);
    // Read back in the next run without a word.
    Clock::Freeze(At(2026, 12, 24, 12, 0, 0));
    Open();
    // The moment written on the first visit is kept. Had the day started again, it would now be
    // 12:00 on the 25th and the text would not read 22 hours.
    EXPECT_EQ(Settings::GetString(keys::LastPlayTime(0, 5)), rewritten);
    EXPECT_EQ(log->Count(LogLevel::Warning), before + 1);
    EXPECT_EQ(Bonus(0).formattedTime, "22:00:00");
}

TEST_F(GaragePaintTest, TheCountdownTextsHoursMinutesAndSeconds) {
    struct Case {
        double seconds;  // from now to the moment
        const char* text;
    };
    // A full day would need 24 in the hours, so the text stops at 23:59:59. Fractions are cut off,
    // and a moment already past reads as zero.
    const Case cases[] = {{86400, "23:59:59"},
                          {3 * 3600 + 25 * 60 + 7, "03:25:07"},
                          {59, "00:00:59"},
                          {0.5, "00:00:00"},
                          {-10, "00:00:00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        runtime_.reset();
        Start();
        const DateTime now = At(2026, 12, 24, 10, 0, 0);
        Clock::Freeze(now);
        Settings::SetString(keys::LastPlayTime(0, 5),
                            now.AddSeconds(c.seconds).WholeSeconds().ToString());
        // The moment is stored in whole seconds, so half a second ahead is lost in the text.
        // Moving the clock back by 0.5 s brings the remainder back.
        if (c.seconds == 0.5) Clock::Freeze(now.AddSeconds(-0.5));  // half a second to go
        Open();
        EXPECT_EQ(Bonus(0).formattedTime, c.text);
    }
}
