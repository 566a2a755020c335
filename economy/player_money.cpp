/*
 * Keeps the player's balance in step between memory, the settings store and the screen. Start
 * loads and checks the stored balance before showing it; later changes pass through AddMoneyWith,
 * which clamps, saves and then refreshes the texts. Loading and saving share one rule: the verify
 * string is the digest of the balance's decimal text, stored under a configured key. Patches
 * separately records the version code when it starts.
 */
#include "economy/player_money.hpp"

#include <limits>

#include "economy/settings_keys.hpp"
#include "economy/utilities.hpp"
#include "engine/audio/sounds.hpp"
#include "engine/settings/settings_module.hpp"

namespace game {

using namespace engine;

namespace {
// The verify key, kept out of the store's reports: its name is as secret as the salt.
const std::string& VerifyField() {
    const std::string& field = Utilities::moneyVerifyField();
    // Load and save both fetch the name here, so it is registered before either hands it to the
    // store.
    Settings::KeepNameOutOfLog(field);
    return field;
}
}  // namespace

void PlayerMoney::Reflect(TypeBuilder<PlayerMoney>& t) {
    t.Field(ENGINE_NAMED(&PlayerMoney::withSound))
        .Field(ENGINE_NAMED(&PlayerMoney::moneyTxt))
        .Field(ENGINE_NAMED(&PlayerMoney::money), FieldRole::Code)
        .Field(ENGINE_NAMED(&PlayerMoney::clickSound), FieldRole::Code)
        .Method(ENGINE_NAMED(&PlayerMoney::GetMoney))
        .Method(ENGINE_NAMED(&PlayerMoney::AddMoney));
}

void PlayerMoney::Start() {
    // The source exists only if withSound is set by now; switching it on later leaves coinSound_
    // empty and AddMoneyWith silent.
    if (withSound) {
        AudioSource& source = gameObject().AddComponent<AudioSource>();
        source.playOnAwake = false;
        source.clip = Sounds::Load(clickSound);
        coinSound_ = source;
    }
    LoadMoney();
    ShowMoney();
}

void PlayerMoney::AddMoney(int _money, bool sound) { AddMoneyWith(_money, sound, SettingsBatch{}); }

void PlayerMoney::AddMoneyWith(int _money, bool sound, const SettingsBatch& also) {
    // Adding in 64 bits avoids signed overflow: 2147483600 + 100 gives 2147483700, which the clamp
    // brings down to 2147483647.
    const long long sum = static_cast<long long>(money) + _money;
    money = static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
    SaveMoney(also);
    ShowMoney();
    if (withSound && sound && coinSound_) coinSound_->Play();
}

void PlayerMoney::LoadMoney() {
    std::string expected;
    const bool hasMoney = Settings::HasKey(keys::kMoney);
    if (hasMoney) {
        money = Settings::GetInt(keys::kMoney, 0);
        expected = Utilities::Md5Sum(std::to_string(money));
    }
    const std::string& field = VerifyField();
    const bool hasVerify = Settings::HasKey(field);
    const std::string stored = hasVerify ? Settings::GetString(field, "") : std::string();
    // A balance without its exact verify string was edited outside the game.
    if (hasMoney && (!hasVerify || stored != expected)) {
        // The reset is saved at once with a matching verify string, so the next start accepts the
        // 0.
        money = 0;
        SaveMoney();
    }
}

void PlayerMoney::SaveMoney(const SettingsBatch& also) {
    // The balance and its verify string go to disk together: one without the other would
    // reset the balance at the next start.
    SettingsBatch batch = also;
    batch.SetInt(keys::kMoney, money)
        .SetString(VerifyField(), Utilities::Md5Sum(std::to_string(money)));
    Settings::Apply(batch);
}

void PlayerMoney::ShowMoney() {
    const std::string text = std::to_string(money);
    for (const Ref<Text>& widget : moneyTxt) {
        if (Text* t = widget.Get()) t->text = text;
    }
}

void Patches::Reflect(TypeBuilder<Patches>& t) {
    t.Field(ENGINE_NAMED(&Patches::newVersionCode))
        .Field(ENGINE_NAMED(&Patches::oldVersionCode), FieldRole::Code);
}

void Patches::Start() {
    // Read before the write below replaces the stored code; 0 stands for none stored.
    oldVersionCode = Settings::GetInt(keys::kVersionCode, 0);
    Settings::SetInt(keys::kVersionCode, newVersionCode);
}

}  // namespace game
