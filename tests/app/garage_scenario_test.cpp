// The garage scene through the headless runner, with a stored-settings file of the test's own:
// buying, refusing, the timed colour under a pinned clock, and the road into the hunting level.
// Also: a purchase killed at any moment leaves the old state or the new, never half of it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/headless.hpp"
#include "app/runtime.hpp"
#include "economy/garage_controller.hpp"
#include "economy/player_money.hpp"
#include "economy/settings_keys.hpp"
#include "economy/utilities.hpp"
#include "engine/core/log.hpp"
#include "engine/settings/settings_module.hpp"
#include "engine/settings/settings_store.hpp"

using namespace engine;
namespace fs = std::filesystem;
namespace keys = game::keys;

namespace {

// A test writes the starting values with Store, plays a script with Run, then looks at the result
// in two places: the dumps, through Dump, Fields and Active, and the settings file, opened again.
// The file has to be closed by one side before the other uses it, which is why stores live in
// short scopes.
class GarageScenarioTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("hunt4x4-garage-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier process with the same id would bring its old settings along.
        fs::remove_all(dir);
        fs::create_directories(dir);
        settings = (dir / "settings.db").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Stored values before a run, written as the game writes them.
    void Store(int money, const std::vector<std::pair<std::string, int>>& ints = {}) {
        SettingsStore store(settings);
        SettingsBatch batch;
        // The balance is stored beside the MD5 sum of its decimal text, so 30000 goes with the sum
        // of "30000". Both go into one batch, as one without the other would not be a state the
        // game writes.
        batch.SetInt(keys::kMoney, money)
            .SetString(game::Utilities::moneyVerifyField(),
                       game::Utilities::Md5Sum(std::to_string(money)));
        for (const auto& [key, value] : ints) batch.SetInt(key, value);
        store.Apply(batch);
    }
    int Run(const std::string& script, long long frames, const std::string& now = "",
            const std::string& dump = "") {
        // A script's dumps land in the test's folder.
        std::string text = script;
        // " dump " is six characters long, so the folder goes in right before the file name: "dump
        // refused.json" becomes "dump", the folder, "/refused.json". The search resumes past the
        // match, so no step is changed twice.
        for (std::size_t at = text.find(" dump "); at != std::string::npos;
             at = text.find(" dump ", at + 6))
            text.insert(at + 6, dir.string() + "/");
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before the run reads it.
        std::ofstream(dir / "script.txt") << text;
        app::RunOptions o;
        o.headless = true;
        o.scene = "garage";
        o.settingsPath = settings;
        o.scriptPath = (dir / "script.txt").string();
        // Must be larger than the last frame the script names, or its final steps would not be
        // reached.
        o.frames = frames;
        o.now = now;
        o.offline = true;
        if (!dump.empty()) o.dumpPath = (dir / dump).string();
        return app::RunHeadless(o);
    }
    nlohmann::json Dump(const std::string& name) {
        std::ifstream in(dir / name);
        return nlohmann::json::parse(in);
    }
    // The fields of the first component of `type` on the object at `path` in a dump.
    static nlohmann::json Fields(const nlohmann::json& dump, const std::string& path,
                                 const std::string& type) {
        for (const auto& o : dump["objects"]) {
            if (o["path"] != path) continue;
            for (const auto& c : o["components"])
                if (c["type"] == type) return c["fields"];
        }
        // Null stands for a missing object as well as a missing component, so a caller can also
        // test that something is absent.
        return nullptr;
    }
    static bool Active(const nlohmann::json& dump, const std::string& path) {
        for (const auto& o : dump["objects"])
            if (o["path"] == path) return o["active"].get<bool>();
        // An object that is not in the dump counts as inactive.
        return false;
    }

    fs::path dir;
    std::string settings;
    ScopedLogCapture log;
};

}  // namespace

// The check at frame 10 falls between the two clicks: the buy button merely asks, and the money
// leaves with the "yes" of the dialog.
TEST_F(GarageScenarioTest, BuyingWithABalanceExactlyThePriceLeavesZeroAndTheCarBoughtForGood) {
    Store(30000);
    // A click on a hidden button fails the run: each dialog must be open when it is clicked.
    ASSERT_EQ(Run("frame 5 click Canvas/NextBtn\n"
                  "frame 8 click Canvas/BuyBtn\n"
                  "frame 10 expect Garage PlayerMoney.money 30000\n"
                  "frame 12 click Canvas/DialogBuying/Panel/YesBtn\n"
                  "frame 14 expect Garage PlayerMoney.money 0\n"
                  "frame 14 expect Cars/Car1 CarLocked.carLocked false\n",
                  20),
              0);
    {
        // The default of -1 tells a balance stored as zero from one that was not stored at all.
        SettingsStore store(settings);
        EXPECT_EQ(store.GetInt(keys::kMoney, -1), 0);
        EXPECT_EQ(store.GetString(game::Utilities::moneyVerifyField()),
                  game::Utilities::Md5Sum("0"));
        EXPECT_EQ(store.GetInt(keys::CarOpen(1), 0), 1);
    }
    // The next start: the car is open (its select button can be clicked), the balance still 0.
    ASSERT_EQ(Run("frame 5 click Canvas/NextBtn\n"
                  "frame 6 expect Cars/Car1 CarLocked.carLocked false\n"
                  "frame 6 expect Garage PlayerMoney.money 0\n",
                  8, "", "after.json"),
              0);
    const nlohmann::json after = Dump("after.json");
    EXPECT_TRUE(Active(after, "Canvas/SelectBtn"));
    EXPECT_FALSE(Active(after, "Canvas/BuyBtn"));
}

// One less than the price, the nearest balance that must be refused. The dump is taken at frame
// 10, while the dialog is still open, as the click at frame 12 closes it.
TEST_F(GarageScenarioTest, NotEnoughMoneyShowsItsDialogAndChangesNothing) {
    Store(29999);
    ASSERT_EQ(Run("frame 5 click Canvas/NextBtn\n"
                  "frame 8 click Canvas/BuyBtn\n"
                  "frame 10 dump refused.json\n"
                  "frame 12 click Canvas/DialogNoMoney/Panel/OkBtn\n"
                  "frame 14 expect Garage PlayerMoney.money 29999\n"
                  "frame 14 expect Cars/Car1 CarLocked.carLocked true\n",
                  20),
              0);
    const nlohmann::json refused = Dump("refused.json");
    EXPECT_TRUE(Active(refused, "Canvas/DialogNoMoney"));
    EXPECT_FALSE(Active(refused, "Canvas/DialogBuying"));
    SettingsStore store(settings);
    EXPECT_EQ(store.GetInt(keys::kMoney, -1), 29999);
    // Stricter than reading a zero: the refused purchase must not have written the key at all.
    EXPECT_FALSE(store.HasKey(keys::CarOpen(1)));
}

// Two runs share one settings file. The first buys the car on the 24th at 10:00:00; the second
// starts 23 hours, 59 minutes and 59 seconds later by its own pinned clock, so the change falls
// inside its 64 frames.
TEST_F(GarageScenarioTest, ATimedColourOpensOnTheFirstFrameAfterItsMomentWithThePinnedClock) {
    Store(30000);
    ASSERT_EQ(Run("frame 5 click Canvas/NextBtn\n"
                  "frame 8 click Canvas/BuyBtn\n"
                  "frame 10 click Canvas/DialogBuying/Panel/YesBtn\n",
                  12, "2026-12-24 10:00:00"),
              0);
    {
        SettingsStore store(settings);
        store.SetInt(keys::kSelectedCarIndex, 1);  // the garage opens on car 1
    }
    // One second before the moment: frame 60 runs at 10:00:00 exactly, frame 61 just after.
    ASSERT_EQ(Run("frame 61 expect Cars/Car1 DailyBonus.isWorked true\n"
                  "frame 61 expect Cars/Car1 DailyBonus.formattedTime \"00:00:00\"\n"
                  "frame 61 dump before.json\n"
                  "frame 62 expect Cars/Car1 DailyBonus.isWorked false\n"
                  "frame 62 dump after.json\n",
                  64, "2026-12-25 09:59:59"),
              0);
    EXPECT_TRUE(Active(Dump("before.json"), "Canvas/ColorPanel/Color5/Lock1"));
    EXPECT_FALSE(Active(Dump("after.json"), "Canvas/ColorPanel/Color5/Lock1"));
    SettingsStore store(settings);
    // The default is -1, so the zero must really have been written: the opened colour is stored,
    // not just shown.
    EXPECT_EQ(store.GetInt(keys::ColorState(1, 5), -1), 0);
}

TEST_F(GarageScenarioTest, SelectGoesThroughTheLoadingSceneToTheHuntWithTheChosenCarAndColour) {
    // The car is already open and selected, so no money is needed and the script can go straight
    // to the colour and the select button.
    Store(0, {{keys::CarOpen(1), 1}, {keys::kSelectedCarIndex, 1}});
    ASSERT_EQ(Run("frame 5 click Canvas/ColorPanel/Color3\n"
                  "frame 8 click Canvas/SelectBtn\n"
                  "frame 12 expect LoadingManager LoadingManager.waitOnLoadEnd 0.25\n",
                  600, "", "hunt.json"),
              0);
    const nlohmann::json hunt = Dump("hunt.json");
    // A single scene means that neither the garage nor the loading scene is still loaded beside
    // the hunt.
    ASSERT_EQ(hunt["scenes"].size(), 1u);
    EXPECT_EQ(hunt["scenes"][0]["name"], "hunt");
    const nlohmann::json paint = Fields(hunt, "Car1/Paint/Body", "MeshRenderer");
    ASSERT_FALSE(paint.is_null()) << "the hunting level has no car 1";
    EXPECT_EQ(paint["material"], "PaintWhite");
    // The default car must be gone, not merely joined by the chosen one.
    EXPECT_TRUE(Fields(hunt, "Car0/Paint/Body", "MeshRenderer").is_null());
    SettingsStore store(settings);
    EXPECT_EQ(store.GetInt(keys::kSelectedCarIndex, -1), 1);
    EXPECT_EQ(store.GetInt(keys::CarColor(1), -1), 3);
}

// A child process buys and sells back without pause until the parent kills it after a random
// delay. The parent then opens the settings file and sorts what it finds into "before", "bought"
// or torn.
TEST_F(GarageScenarioTest, APurchaseKilledAtAnyMomentIsAllOrNothing) {
    // A fixed seed repeats the same delays, though the scheduler still moves the exact point of
    // each kill.
    std::mt19937 rng(20261225u);
    std::uniform_int_distribution<int> microseconds(2000, 20000);
    constexpr int kRounds = 24;
    int before = 0, bought = 0;
    for (int round = 0; round < kRounds; ++round) {
        fs::remove(settings);
        // SQLite's companion files belong to the database just removed, so they go with it and the
        // round starts from nothing but what Store writes.
        fs::remove(settings + "-wal");
        fs::remove(settings + "-shm");
        // Done before the fork, so the store is closed again and the child inherits no open
        // database.
        Store(30000);
        // Carries one byte from child to parent once the garage is ready, so the delay does not
        // run out during loading.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            app::RuntimeOptions o;
            o.settingsPath = settings;
            app::Runtime runtime(o);
            // _exit leaves at once, without the exit handlers and test reporting copied from the
            // parent. The codes 3 and 4 tell which preparation failed.
            if (!runtime.scenes().LoadSceneNow("garage")) _exit(3);
            runtime.engine().Frame(1.0f / 60.0f);
            auto* garage = FindWithTag("MAIN")->GetComponent<game::GarageController>();
            garage->OnBtnNext();
            const char go = 'x';
            if (write(fds[1], &go, 1) != 1) _exit(4);
            // Buy, sell back (one batch as well), buy again...: the kill lands at any phase.
            for (;;) {
                garage->PlayerBuyCar();
                Settings::Apply(SettingsBatch()
                                    .SetInt(keys::kMoney, 30000)
                                    .SetString(game::Utilities::moneyVerifyField(),
                                               game::Utilities::Md5Sum("30000"))
                                    .SetInt(keys::CarOpen(1), 0));
                // The batch resets the stored values; the live balance and lock are reset here, or
                // the next purchase would find no money and an open car.
                garage->money->money = 30000;
                garage->cars[1]->GetComponent<game::CarLocked>()->carLocked = true;
            }
        }
        // With the parent's copy of the write end closed, a child that dies early makes the read
        // below return 0 and fail, instead of blocking forever.
        close(fds[1]);
        char go = 0;
        ASSERT_EQ(read(fds[0], &go, 1), 1);
        close(fds[0]);
        usleep(static_cast<useconds_t>(microseconds(rng)));
        // SIGKILL cannot be caught, so no destructor or handler gets to finish a write.
        kill(child, SIGKILL);
        int status = 0;
        // The child has to be gone before the file is opened, so that nothing is still writing to
        // it or locking it.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the buyer stopped by itself, status " << status;

        SettingsStore store(settings);
        ASSERT_TRUE(store.keptAsidePath().empty());
        const int money = store.GetInt(keys::kMoney, -1);
        const int open = store.GetInt(keys::CarOpen(1), 0);
        // Compared with whatever balance was found, so the sum must fit in both permitted
        // outcomes.
        EXPECT_EQ(store.GetString(game::Utilities::moneyVerifyField()),
                  game::Utilities::Md5Sum(std::to_string(money)));
        // The two whole states are 30000 with the car closed, and 0 with the car open. A balance
        // of 0 with a closed car, for example, is a torn purchase.
        if (money == 30000 && open == 0) {
            ++before;
        } else if (money == 0 && open == 1) {
            ++bought;
        } else {
            ADD_FAILURE() << "torn purchase: balance " << money << ", car open " << open;
        }
    }
    RecordProperty("killedBefore", before);
    RecordProperty("killedAfter", bought);
    // Both outcomes must occur in the 24 rounds; if all kills fell on one side, the test would say
    // little about the moment between them.
    EXPECT_GT(bought, 0);
    EXPECT_GT(before, 0);
}
