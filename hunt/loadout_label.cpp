/*
 * Shows the selected car, the gun in hand and its rounds as one text line, rebuilt only when one
 * of them changes. Update gathers the current values each frame, compares them with the copies
 * kept in members, and formats the line only on a difference. The car index is cached too, behind
 * the settings store's revision number.
 */
#include "hunt/loadout_label.hpp"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "economy/settings_keys.hpp"
#include "engine/settings/settings_module.hpp"
#include "hunt/game_controller2.hpp"
#include "kits/weapons/gun.hpp"
#include "kits/weapons/gun_handler.hpp"

namespace game {

using namespace engine;

namespace {
std::string Upper(std::string s) {
    // The lambda takes unsigned char because std::toupper is undefined for the negative values a
    // plain char can hold.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    return s;
}
}  // namespace

void LoadoutLabel::Reflect(TypeBuilder<LoadoutLabel>& t) {
    t.Field(ENGINE_NAMED(&LoadoutLabel::label)).Field(ENGINE_NAMED(&LoadoutLabel::carNames));
}

void LoadoutLabel::Update() {
    Text* text = label.Get();
    const GameController2* c = GameController2::Instance();
    if (text == nullptr || c == nullptr || !c->playerCar || !c->playerFirstPerson) return;
    // Read again only after a write to the store: no key lookup each frame.
    if (const std::uint64_t revision = Settings::Revision(); revision != settingsRevision_) {
        carIndex_ = Settings::GetInt(keys::kSelectedCarIndex, 0);
        settingsRevision_ = revision;
    }
    const int index = carIndex_;
    // An index outside the list, such as 3 with three names, falls back to the car object's own
    // name.
    const std::string& car = index >= 0 && index < carNames.Count()
                                 ? carNames[static_cast<std::size_t>(index)]
                                 : c->playerCar->name();
    const kits::GunHandler* hands = c->playerFirstPerson->GetComponent<kits::GunHandler>();
    const kits::Gun* gun = hands != nullptr ? hands->currentGun() : nullptr;
    static const std::string kNoGun;
    const std::string& gunName = gun != nullptr ? gun->gameObject().name() : kNoGun;
    const int rounds = gun != nullptr ? gun->bulletsLeft() : 0;
    const bool reloading = gun != nullptr && gun->reloading();
    // rounds_ starts at -1, so even without a gun, where rounds is 0, the first pass gets through
    // and writes the text.
    if (car == car_ && gunName == gun_ && rounds == rounds_ && reloading == reloading_) return;
    car_ = car;
    gun_ = gunName;
    rounds_ = rounds;
    reloading_ = reloading;
    std::string line = Upper(car);
    if (gun != nullptr) {
        line += "  |  " + Upper(gunName);
        line += reloading ? std::string("  reloading")
                          : fmt::format("  {0}/{1}", rounds, gun->magazineSize);
    }
    text->text = line;
}

}  // namespace game
