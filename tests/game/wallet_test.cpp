// The wallet: tamper-evident balance, stored at once, shown on its texts; the version marker.
#include "economy/player_money.hpp"
#include "economy/settings_keys.hpp"
#include "economy/utilities.hpp"
#include "support/game_fixture.hpp"

using namespace engine;
using game::PlayerMoney;
using game::Utilities;

namespace {

// Exercises the wallet through a small level with two balance texts and a version marker,
// comparing what it reports, shows and stores. Settings live in memory for the life of a runtime.
// Calling Open again therefore acts as the next scene start over the same store, while a new Start
// begins with an empty one. Values the wallet should find must be stored between Start and Open.
class WalletTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        WriteScene("level", R"({"objects": [
            {"name": "Main", "components": [
                {"type": "PlayerMoney", "moneyTxt": ["Canvas/A", "Canvas/B"]},
                {"type": "Patches", "newVersionCode": 7}]},
            {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
                {"name": "A", "components": [{"type": "RectLayout"}, {"type": "Text"}]},
                {"name": "B", "components": [{"type": "RectLayout"}, {"type": "Text"}]}]}]})");
        WriteBuildList(R"({"scenes": ["level"]})");
        Start();
    }
    // Loads the level and runs its first frame.
    PlayerMoney& Open() {
        EXPECT_TRUE(scenes().LoadSceneNow("level"));
        // The balance and the texts are checked only after a frame has run, not straight after the
        // load.
        Frames(1);
        return *Object("Main").GetComponent<PlayerMoney>();
    }
    std::string Shown(const char* path) { return Object(path).GetComponent<Text>()->text; }
    const std::string& field = Utilities::moneyVerifyField();
};

}  // namespace

TEST_F(WalletTest, StoredBalanceIsCheckedAgainstItsVerifyString) {
    struct Case {
        const char* name;
        bool storeMoney;
        const char* verify;  // nullptr: no verify key
        int shown;
        // Whether opening the level must replace the stored pair with a zero balance and its
        // digest.
        bool rewritten;
    };
    const std::string good = Utilities::Md5Sum("500");
    std::string upper = good;
    // The same digest in capitals must be refused: the comparison is case-sensitive.
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    // Same amount, different suffix, hence a digest the wallet does not accept.
    const std::string otherSalt = Utilities::Md5Sum("500", "AnotherOne");
    const Case cases[] = {
        {"right verify string", true, good.c_str(), 500, false},
        {"no verify key", true, nullptr, 0, true},
        {"uppercase verify string", true, upper.c_str(), 0, true},
        {"verify string of another salt", true, otherSalt.c_str(), 0, true},
        {"verify key without a balance", false, good.c_str(), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the previous case's runtime before Start builds the next, so two never exist at
        // once.
        runtime_.reset();
        Start();  // an empty store
        // Written past the wallet, which is how a mismatched pair gets into the store.
        if (c.storeMoney) Settings::SetInt(game::keys::kMoney, 500);
        if (c.verify) Settings::SetString(field, c.verify);
        PlayerMoney& wallet = Open();
        EXPECT_EQ(wallet.GetMoney(), c.shown);
        EXPECT_EQ(Shown("Canvas/A"), std::to_string(c.shown));
        EXPECT_EQ(Shown("Canvas/B"), std::to_string(c.shown));
        if (c.rewritten) {
            // The default of -1 tells a stored 0 from a missing key.
            EXPECT_EQ(Settings::GetInt(game::keys::kMoney, -1), 0);
            // The zero gets a matching digest, so the next start finds a valid pair.
            EXPECT_EQ(Settings::GetString(field, ""), Utilities::Md5Sum("0"));
        }
        if (!c.storeMoney) {
            EXPECT_FALSE(Settings::HasKey(game::keys::kMoney));  // nothing rewritten
        }
    }
}

TEST_F(WalletTest, EveryChangeIsStoredAndAcceptedByTheNextScene) {
    PlayerMoney& wallet = Open();
    EXPECT_FALSE(Settings::HasKey(game::keys::kMoney));  // nothing written before the first change
    wallet.AddMoney(10000, false);
    wallet.AddMoney(-2500, false);
    EXPECT_EQ(Settings::GetInt(game::keys::kMoney, 0), 7500);
    // The digest belongs to the final sum, 10000 - 2500 = 7500, so it was renewed along with the
    // balance.
    EXPECT_EQ(Settings::GetString(field, ""), Utilities::Md5Sum("7500"));
    EXPECT_EQ(Shown("Canvas/A"), "7500");
    // The next scene start reads it back and accepts it.
    PlayerMoney& again = Open();
    EXPECT_EQ(again.GetMoney(), 7500);
    // Sums past the 32-bit range saturate instead of wrapping.
    again.AddMoney(std::numeric_limits<int>::max(), false);
    // 7500 + 2147483647 does not fit in 32 bits, so the balance stops at 2147483647.
    EXPECT_EQ(again.GetMoney(), std::numeric_limits<int>::max());
    // The capped balance was stored with a valid digest too, or this load would show 0.
    EXPECT_EQ(Open().GetMoney(), std::numeric_limits<int>::max());
}

TEST_F(WalletTest, EmptyTextListStillStores) {
    WriteScene(
        "bare",
        R"({"objects": [{"name": "Main", "components": [{"type": "PlayerMoney", "withSound": true}]}]})");
    ASSERT_TRUE(scenes().LoadSceneNow("bare"));
    Frames(1);
    auto& wallet = *Object("Main").GetComponent<PlayerMoney>();
    wallet.AddMoney(5, true);
    EXPECT_EQ(Settings::GetInt(game::keys::kMoney, 0), 5);
    // withSound gives the wallet a coin player with the coin clip, not playing on its own.
    auto* coin = Object("Main").GetComponent<AudioSource>();
    ASSERT_NE(coin, nullptr);
    ASSERT_TRUE(coin->clip);
    EXPECT_EQ(coin->clip->name(), "coin_bay");
    // No frame has run since AddMoney, so the call itself started the coin sound, as its second
    // argument asked.
    EXPECT_TRUE(coin->isPlaying());
    EXPECT_EQ(engine().failureCount(), 0);
}

TEST_F(WalletTest, VersionMarkerKeepsThePreviousCode) {
    Open();
    auto& patches = *Object("Main").GetComponent<game::Patches>();
    // Nothing was stored before the first load, so the previous code is 0, and the scene's 7 is
    // then saved.
    EXPECT_EQ(patches.oldVersionCode, 0);
    EXPECT_EQ(Settings::GetInt(game::keys::kVersionCode, 0), 7);
    Open();
    // The second load finds that saved 7 and keeps it as the previous code.
    EXPECT_EQ(Object("Main").GetComponent<game::Patches>()->oldVersionCode, 7);
}
