// The wallet: loads the stored balance when the scene starts, shows it, stores every change
// at once with its verify string.
#pragma once
#include <string>

#include "engine/audio/audio_source.hpp"
#include "engine/core/reflect.hpp"
#include "engine/settings/settings_store.hpp"
#include "engine/ui/widgets.hpp"

namespace game {

class PlayerMoney : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<PlayerMoney>& t);

    bool withSound = false;
    engine::List<engine::Ref<engine::Text>> moneyTxt;
    int money = 0;
    std::string clickSound = "coin_bay";

    void Start() override;

    /// The current balance.
    [[nodiscard]] int GetMoney() const { return money; }
    /// Adds `_money` (negative to spend), stores the balance and refreshes the texts; plays the
    /// coin sound when `sound` and `withSound` are both set. The balance saturates at the 32-bit
    /// range rather than wrapping.
    void AddMoney(int _money, bool sound);
    /// AddMoney whose stored balance, verify string and every write of `also` (a purchase's
    /// other keys) reach the disk as one transaction: a crash keeps all of them or none.
    void AddMoneyWith(int _money, bool sound, const engine::SettingsBatch& also);

private:
    void LoadMoney();
    void SaveMoney(const engine::SettingsBatch& also = {});
    void ShowMoney();

    engine::Ref<engine::AudioSource> coinSound_;
};

class Patches : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<Patches>& t);

    int newVersionCode = 0;
    int oldVersionCode = 0;

    void Start() override;
};

}  // namespace game
