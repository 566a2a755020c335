// The wallet where a player can lose money: a kill at any moment of a stream of earnings, a
// configured verify key that collides with another key, and reports that must not name it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "app/runtime.hpp"
#include "economy/player_money.hpp"
#include "economy/settings_keys.hpp"
#include "economy/utilities.hpp"
#include "engine/core/config.hpp"
#include "engine/core/log.hpp"
#include "engine/settings/settings_store.hpp"

using namespace engine;
using game::PlayerMoney;
using game::Utilities;
namespace fs = std::filesystem;

namespace {

fs::path TestFolder() {
    fs::path dir = fs::temp_directory_path() /
                   fmt::format("hunt4x4-wallet-{0}-{1}", getpid(),
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The game's wallet scene in a runtime of its own over the settings file at `path`.
std::unique_ptr<app::Runtime> WalletRun(const std::string& path) {
    app::RuntimeOptions options;
    options.settingsPath = path;
    auto runtime = std::make_unique<app::Runtime>(options);
    if (!runtime->scenes().LoadSceneNow("wallet")) return nullptr;
    runtime->engine().Frame(1.0f / 60.0f);  // the wallet reads its balance on its first frame
    return runtime;
}

PlayerMoney& Wallet(app::Runtime& runtime) {
    return *runtime.engine().FindByPath("Wallet")->GetComponent<PlayerMoney>();
}

}  // namespace

TEST(SettingsKeysTest, CatalogueKeysAreKnownInEveryForm) {
    for (const char* key : {"money", "VersionCode", "SelectedCarIndex", "PlayTime", "moneyPack",
                            "playerLevel", "PP", "GDPR", "CarColor12", "CarColor0", "Car3Open",
                            "Car12Open", "ColorState_3_2", "LastPlayTime_12_0"}) {
        EXPECT_TRUE(game::keys::IsCatalogueKey(key)) << key;
    }
    for (const char* key :
         {"mV7kQ2xR9p", "CarColor", "CarColor01", "CarColor1x", "Car3Opens", "CarOpen", "Car-1Open",
          "ColorState_3", "ColorState_3_", "LastPlayTime_1_2_3", "money2", ""}) {
        EXPECT_FALSE(game::keys::IsCatalogueKey(key)) << key;
    }
}

TEST(UtilitiesConfigTest, AVerifyKeyThatIsMalformedOrACatalogueKeyIsRefusedWithoutNamingIt) {
    ScopedLogCapture log;
    for (const char* configured : {"CarColor12", "Car123Open", "short", "has space!"}) {
        BuildConfig config;
        config.Set("moneyVerifyField", configured);
        EXPECT_EQ(Utilities::VerifyFieldFrom(config), "mV7kQ2xR9p") << configured;
        EXPECT_FALSE(log->Contains(configured));
    }
    EXPECT_EQ(log->Count(LogLevel::Warning), 4);
    BuildConfig good;
    good.Set("moneyVerifyField", "Zx81Qw27Lm");
    EXPECT_EQ(Utilities::VerifyFieldFrom(good), "Zx81Qw27Lm");
}

TEST(WalletCasesTest, ReportsOfUnsavedMoneyNeverNameTheVerifyKey) {
    ScopedLogCapture log;
    const fs::path dir = TestFolder();
    fs::create_directories(dir /
                           "settings.db");  // a folder where the file should be: nothing is saved
    auto runtime = WalletRun((dir / "settings.db").string());
    ASSERT_NE(runtime, nullptr);
    Wallet(*runtime).AddMoney(100, false);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "'money' is not saved"));
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "a private key is not saved"));
    EXPECT_FALSE(log->Contains(Utilities::moneyVerifyField()));
    runtime.reset();
    fs::remove_all(dir);
}

// Kills the game while its wallet earns without pause, many times: after every kill the stored
// balance verifies and is one the wallet had reached (the last acknowledged one, or the one
// being written when the kill came). Nothing is ever reset to 0.
TEST(WalletCasesTest, AKillDuringAStreamOfEarningsNeverLosesTheBalance) {
    const fs::path dir = TestFolder();
    const std::string path = (dir / "settings.db").string();
    constexpr std::int32_t kStep = 7;
    constexpr int kRounds = 20;
    std::mt19937 rng(99u);
    std::uniform_int_distribution<int> earnings(5, 400);
    std::int32_t acknowledged = 0;
    int progressed = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            Log::SetConsoleEnabled(false);
            auto runtime = WalletRun(path);
            if (!runtime) _exit(3);
            PlayerMoney& wallet = Wallet(*runtime);
            std::int32_t start = wallet.GetMoney();
            if (write(fds[1], &start, sizeof start) != sizeof start) _exit(4);
            for (;;) {
                wallet.AddMoney(kStep, false);
                const std::int32_t now = wallet.GetMoney();
                if (write(fds[1], &now, sizeof now) != sizeof now) _exit(4);
            }
        }
        close(fds[1]);
        // Let it earn a while, then kill it in the middle of whatever it does.
        std::vector<std::int32_t> seen;
        const int wanted = earnings(rng);
        std::int32_t value = 0;
        while (static_cast<int>(seen.size()) < wanted &&
               read(fds[0], &value, sizeof value) == sizeof value)
            seen.push_back(value);
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the game stopped by itself, status " << status;
        while (read(fds[0], &value, sizeof value) == sizeof value) seen.push_back(value);
        close(fds[0]);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front(), acknowledged);  // the balance the last round left
        const std::int32_t last = seen.back();

        SettingsStore store(path);
        ASSERT_TRUE(store.HasKey(game::keys::kMoney));
        const std::int32_t money = store.GetInt(game::keys::kMoney);
        EXPECT_EQ(store.GetString(Utilities::moneyVerifyField()),
                  Utilities::Md5Sum(std::to_string(money)))
            << "the stored pair does not verify: the next start would reset " << money << " to 0";
        EXPECT_TRUE(money == last || money == last + kStep)
            << money << " after acknowledging " << last;
        if (money > acknowledged) ++progressed;
        acknowledged = money;
        if (HasFailure()) break;
    }
    EXPECT_GT(progressed, kRounds / 2);
    fs::remove_all(dir);
}
