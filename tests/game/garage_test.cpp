// The garage controller and its screen on the game's garage scene: browsing, locks, buying,
// free coins, selecting a car, the colour video and the connectivity check.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "engine/platform/web_request.hpp"
#include "shell/ads_manager.hpp"
#include "support/garage_fixture.hpp"

using namespace engine;
using game::GarageController;
namespace keys = game::keys;

namespace {

// Drives the garage through its controller and through clicks on the real scene, then compares the
// screen, the wallet and the stored settings. Browsing changes the car on display, buying stores a
// purchase key and the new balance, and selecting stores the car and leaves through the loading
// scene. Videos and web requests are replaced by a manager without videos and by prepared answers,
// except in the last test, which talks to a local socket. Stored values have to be in place before
// Open, and a reference to the controller is good for one visit.
class GarageControllerTest : public testing_support::GarageTest {
protected:
    // The car shown and whether the screen shows it locked.
    void ExpectShown(int car, bool locked) {
        GarageController& g = Garage();
        EXPECT_EQ(g.curCarIndex, car);
        // Exactly one car may be active, so the cars not on display are checked as well.
        for (int i = 0; i < g.CarCount(); ++i)
            EXPECT_EQ(Car(i).activeSelf(), i == car) << "car " << i;
        // The buy button, price and lock icon appear together, and the select button and colour
        // panel take their place once the car is open.
        EXPECT_EQ(Shown("Canvas/BuyBtn"), locked);
        EXPECT_EQ(Shown("Canvas/PriceLbl"), locked);
        EXPECT_EQ(Shown("Canvas/LockIcon"), locked);
        EXPECT_EQ(Shown("Canvas/SelectBtn"), !locked);
        EXPECT_EQ(Shown("Canvas/ColorPanel"), !locked);
    }
    // A rewarded-video manager in the running game (the one of the start-up scene).
    void AddAdsManager() { CreateObject("AdsManager").AddComponent<game::AdsManager>(); }
    // Web requests answered without the network: every one fails, or every one succeeds.
    void AnswerWeb(bool online) {
        // The answers are set on the web system of the running engine, so this has to be called
        // again after each restart.
        engine().GetSystem<WebSystem>()->SetStandIn([online](std::string_view) {
            // Status 204 is a success without a body. Status 0 with an error text stands for a
            // request that never got an answer.
            return online ? WebSystem::StandInAnswer{204, {}, {}}
                          : WebSystem::StandInAnswer{0, {}, "no route to host"};
        });
    }
};

}  // namespace

TEST_F(GarageControllerTest, AFreshInstallationOpensOnCarZeroWithEveryLockedCarLocked) {
    GarageController& g = Open();
    ASSERT_EQ(g.CarCount(), 4);
    ExpectShown(0, false);
    EXPECT_EQ(Object("Canvas/Top/Money").GetComponent<engine::Text>()->text, "0");
    for (int i = 1; i < 4; ++i) {
        g.OnBtnNext();
        ExpectShown(i, true);
    }
    // The loop ends on car 3, so this is the price of the last car.
    EXPECT_EQ(Object("Canvas/PriceLbl").GetComponent<engine::Text>()->text, "price : 150000");
    EXPECT_EQ(engine().failureCount(), 0);
}

TEST_F(GarageControllerTest, NextAndPreviousWrapAround) {
    struct Case {
        int from;
        bool next;
        int to;
    };
    // With four cars, next from 3 leads to 0 and previous from 0 leads to 3. The cases share one
    // garage, because each first steps forward to its own starting car.
    const Case cases[] = {{3, true, 0}, {0, false, 3}, {1, true, 2}, {2, false, 1}, {0, true, 1}};
    GarageController& g = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << (c.next ? " next" : " previous"));
        while (g.curCarIndex != c.from) g.OnBtnNext();
        c.next ? g.OnBtnNext() : g.OnBtnPrev();
        EXPECT_EQ(g.curCarIndex, c.to);
        EXPECT_TRUE(Car(c.to).activeSelf());
    }
}

TEST_F(GarageControllerTest, ACarMarkedLockedOpensOnlyOnAPurchaseKeyOfExactlyOne) {
    struct Case {
        const char* name;
        bool designedLocked;
        int stored;  // -1: no key
        bool locked;
    };
    // The key must be exactly 1: a 2 does not open the car although it is not zero. A car not
    // marked as locked is open whatever is stored, even 0.
    const Case cases[] = {
        {"no key", true, -1, true},
        {"key 0", true, 0, true},
        {"key 2", true, 2, true},
        {"key 1", true, 1, false},
        {"not marked, no key", false, -1, false},
        {"not marked, key 0", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runtime_.reset();
        Start();
        if (c.stored >= 0) Settings::SetInt(keys::CarOpen(2), c.stored);
        GarageController& g = Open();
        // The mark is changed while car 0 is on display. It counts when car 2 is reached two steps
        // later, which shows that the lock is worked out on display and not once at the start.
        Lock(2).carLocked = c.designedLocked;
        g.OnBtnNext();
        g.OnBtnNext();
        ExpectShown(2, c.locked);
        // The car's own mark follows the result, so a key of 1 also clears it.
        EXPECT_EQ(Lock(2).carLocked, c.locked);
    }
}

TEST_F(GarageControllerTest, BuyingWithExactlyThePriceLeavesZeroAndTheCarOpenAfterARestart) {
    // Car 1 costs 30000, so the balance comes out at exactly zero.
    StoreMoney(30000);
    GarageController& g = Open();
    g.OnBtnNext();
    Click("Canvas/BuyBtn");
    EXPECT_TRUE(Shown("Canvas/DialogBuying"));
    EXPECT_FALSE(Shown("Canvas/DialogNoMoney"));
    Click("Canvas/DialogBuying/Panel/YesBtn");
    EXPECT_FALSE(Shown("Canvas/DialogBuying"));  // closed by its own button
    EXPECT_EQ(Wallet().GetMoney(), 0);
    EXPECT_EQ(Settings::GetInt(keys::kMoney, -1), 0);
    // The balance is stored together with the MD5 sum of its decimal text, under a field name of
    // its own. Both have to change in the same purchase, or they would no longer match.
    EXPECT_EQ(Settings::GetString(game::Utilities::moneyVerifyField()),
              game::Utilities::Md5Sum("0"));
    EXPECT_EQ(Settings::GetInt(keys::CarOpen(1), 0), 1);
    EXPECT_FALSE(Settings::HasKey(keys::kSelectedCarIndex));  // buying does not select
    ExpectShown(1, false);
    // The bought car's timed colour starts its day now.
    EXPECT_TRUE(Settings::HasKey(keys::LastPlayTime(1, 5)));
    EXPECT_TRUE(Bonus(1).isWorked);

    // A second tap on the confirmation charges nothing.
    g.PlayerBuyCar();
    EXPECT_EQ(Wallet().GetMoney(), 0);

    // Away and back, and after a restart.
    g.OnBtnNext();
    g.OnBtnPrev();
    ExpectShown(1, false);
    Open();
    // Buying stored no selection, so the new visit starts on car 0 again and car 1 is one step on.
    // The controller is fetched anew, since g belongs to the visit before.
    Garage().OnBtnNext();
    ExpectShown(1, false);
    EXPECT_EQ(Wallet().GetMoney(), 0);
}

TEST_F(GarageControllerTest, NotEnoughMoneyShowsItsDialogAndChangesNothing) {
    // One less than the price of car 1.
    StoreMoney(29999);
    GarageController& g = Open();
    g.OnBtnNext();
    Click("Canvas/BuyBtn");
    EXPECT_TRUE(Shown("Canvas/DialogNoMoney"));
    EXPECT_FALSE(Shown("Canvas/DialogBuying"));
    // Confirming anyway (a stale dialog) is refused too.
    g.PlayerBuyCar();
    // PlayerBuyCar checks the money itself and does not rely on the dialog that led to it. The
    // balance, its stored copy and the purchase key all stay as they were.
    EXPECT_EQ(Wallet().GetMoney(), 29999);
    EXPECT_EQ(Settings::GetInt(keys::kMoney, -1), 29999);
    EXPECT_FALSE(Settings::HasKey(keys::CarOpen(1)));
    ExpectShown(1, true);
    // The dialog's own button closes it; its free-coins button leads on to the offer.
    Click("Canvas/DialogNoMoney/Panel/FreecoinsBtn");
    EXPECT_FALSE(Shown("Canvas/DialogNoMoney"));
    EXPECT_TRUE(Shown("Canvas/DialogFreeCoins"));
}

TEST_F(GarageControllerTest, SelectingStoresTheCarAndLeavesThroughTheLoadingScene) {
    GarageController& g = Open();
    Click("Canvas/SelectBtn");  // the car already selected is stored all the same
    EXPECT_EQ(Settings::GetInt(keys::kSelectedCarIndex, -1), 0);
    // The target is handed over as a scene number, and the loading scene goes on to it. Number 2
    // turns out to be hunt below.
    EXPECT_EQ(game::LoadingManager::sceneToLoad, 2);
    Frames(1);
    EXPECT_EQ(scenes().GetActiveScene()->name(), "loading");
    // Loading may take several frames. The limit of 300 ends the wait, and the check after the
    // loop then reports the scene that is still active.
    for (int i = 0; i < 300 && scenes().GetActiveScene()->name() != "hunt"; ++i) Frames(1);
    EXPECT_EQ(scenes().GetActiveScene()->name(), "hunt");
    (void)g;
}

TEST_F(GarageControllerTest, ALockedCarCannotBeSelected) {
    GarageController& g = Open();
    g.OnBtnNext();
    // The select button is hidden for a locked car, so the controller is called directly to show
    // that it refuses by itself.
    g.OnBtnSelect();
    EXPECT_FALSE(Settings::HasKey(keys::kSelectedCarIndex));
    // -1 means that no scene has been asked for.
    EXPECT_EQ(game::LoadingManager::sceneToLoad, -1);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "car 1 is not bought yet"));
}

TEST_F(GarageControllerTest, AStoredCarIndexOutsideTheGarageShowsCarZero) {
    // With cars 0 to 3, 4 is the first index past the end, and -1 lies below the start.
    for (int stored : {4, 99, -1}) {
        SCOPED_TRACE(stored);
        runtime_.reset();
        Start();
        Settings::SetInt(keys::kSelectedCarIndex, stored);
        GarageController& g = Open();
        EXPECT_EQ(g.selCarIndex, 0);
        ExpectShown(0, false);
        EXPECT_TRUE(log->Contains(LogLevel::Warning, "is not one of the 4 cars"));
    }
    runtime_.reset();
    Start();
    // The counter-check: index 2 is valid and its car is bought, so the garage opens on it.
    Settings::SetInt(keys::kSelectedCarIndex, 2);
    Settings::SetInt(keys::CarOpen(2), 1);
    EXPECT_EQ(Open().curCarIndex, 2);
}

TEST_F(GarageControllerTest, FreeCoinsComeFromACompletedVideoOnly) {
    GarageController& g = Open();
    // No video manager in this run: the video button does nothing.
    Click("Canvas/Top/FreeCoinsBtn");
    EXPECT_TRUE(Shown("Canvas/DialogFreeCoins"));
    Click("Canvas/DialogFreeCoins/Panel/WatchBtn");
    EXPECT_FALSE(Shown("Canvas/DialogFreeCoins"));
    EXPECT_FALSE(Shown("Canvas/DialogNoVideo"));
    EXPECT_EQ(Wallet().GetMoney(), 0);

    // A manager with no video to show: the no-video dialog.
    AddAdsManager();
    // The dialog with the watch button is closed by now, so the controller is called directly.
    g.OnBtnShowRewardedVideo();
    EXPECT_TRUE(Shown("Canvas/DialogNoVideo"));

    // The manager's call at the end of a video: the coins, stored, shown and flashed.
    engine::Text& money = *Object("Canvas/Top/Money").GetComponent<engine::Text>();
    const Color before = money.color;
    // The coins are paid by this call alone; asking for a video above left the balance at 0.
    g.FreeCoinsReward();
    EXPECT_EQ(Wallet().GetMoney(), 1000);
    EXPECT_EQ(Settings::GetInt(keys::kMoney, -1), 1000);
    EXPECT_EQ(money.text, "1000");
    EXPECT_NE(money.color, before);
    // Half a second in, the flash must still be on. The 35 frames after it bring the total to
    // 1.083 s, just past its end.
    Frames(30);
    EXPECT_NE(money.color, before);
    Frames(35);  // a second of game time later
    EXPECT_EQ(money.color, before);
}

TEST_F(GarageControllerTest, AColourVideoThatCannotStartChecksTheConnection) {
    struct Case {
        bool online;
        const char* dialog;
    };
    // The manager has no video in either case. The web answer alone decides between the two
    // dialogs: a failed request means no connection, a successful one means there is just no
    // video.
    for (const Case& c :
         {Case{false, "Canvas/DialogNoConnection"}, Case{true, "Canvas/DialogNoVideo"}}) {
        SCOPED_TRACE(c.dialog);
        runtime_.reset();
        Start();
        GarageController& g = Open();
        g.OnBtnUnlockColor();  // no manager: nothing
        Frames(2);
        EXPECT_FALSE(Shown("Canvas/DialogNoConnection"));
        EXPECT_FALSE(Shown("Canvas/DialogNoVideo"));
        AddAdsManager();
        AnswerWeb(c.online);
        g.OnBtnUnlockColor();
        // The request is answered during the frames, so the dialog cannot be expected straight
        // after the call.
        Frames(2);
        EXPECT_TRUE(Shown(c.dialog));
    }
}

TEST_F(GarageControllerTest, TheConnectivityProbeGivesUpAfterItsTimeOut) {
    // A server that takes the connection and never answers.
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left at 0, so the system picks a free one and getsockname reads it back. A
    // fixed number could already be taken.
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The system completes connections to a listening socket by itself. As accept is never called,
    // the client is connected but waits in vain for an answer.
    ASSERT_EQ(::listen(server, 4), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);

    runtime_.reset();
    // The settings must be on disk before Start. The unnamed stream closes at the end of the
    // statement, which writes everything out.
    std::ofstream(root_ / "config" / "build.json")
        << R"({"market": "GooglePlay", "moneyVerifyField": "mV7kQ2xR9p", "randomString": "H4tZ8wLp3N",)"
        << R"("connectivityProbe": "http://127.0.0.1:)" << port
        << R"(/", "connectivityTimeout": 0.3})";
    Start();
    GarageController& g = Open();
    AddAdsManager();
    g.OnBtnUnlockColor();
    const auto start = std::chrono::steady_clock::now();
    // The time-out runs in real time, so the loop goes by the steady clock and not by a number of
    // frames. Five seconds end the wait if the dialog never comes.
    while (!Shown("Canvas/DialogNoConnection") &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        Frames(1);
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(Shown("Canvas/DialogNoConnection"));
    EXPECT_FALSE(Shown("Canvas/DialogNoVideo"));
    // The measurement starts after the request was made, so slightly less than the 0.3 s time-out
    // is accepted. The lower bound shows that the probe really waited and did not fail at once.
    EXPECT_GE(waited, 0.25);
    EXPECT_LT(waited, 3.0);
    ::close(server);
}
