/*
 * Carries out what the garage controller asks of the screen. Most calls switch objects on or off
 * through Show, and the rest write the price or the money texts. Only the coloured ShowMoney runs
 * over time: it writes the text, then starts Flash, which tints the texts and gives their colours
 * back from flashBack_.
 */
#include "economy/garage_gui_controller.hpp"

namespace game {

using namespace engine;

namespace {
// A reference that is not set is skipped, so a scene may leave out any of these objects.
void Show(const Ref<GameObject>& object, bool active) {
    if (GameObject* o = object.Get()) o->SetActive(active);
}
}  // namespace

void GarageGUIController::Reflect(TypeBuilder<GarageGUIController>& t) {
    t.Field(ENGINE_NAMED(&GarageGUIController::selectBtn))
        .Field(ENGINE_NAMED(&GarageGUIController::priceLbl))
        .Field(ENGINE_NAMED(&GarageGUIController::buyBtn))
        .Field(ENGINE_NAMED(&GarageGUIController::lockIcon))
        .Field(ENGINE_NAMED(&GarageGUIController::dialogBuying))
        .Field(ENGINE_NAMED(&GarageGUIController::dialogNoMoney))
        .Field(ENGINE_NAMED(&GarageGUIController::dialogFreeCoins))
        .Field(ENGINE_NAMED(&GarageGUIController::dialogShowVideo))
        .Field(ENGINE_NAMED(&GarageGUIController::dialogTimeRemain))
        .Field(ENGINE_NAMED(&GarageGUIController::dialogNoConnection))
        .Field(ENGINE_NAMED(&GarageGUIController::dialogNoVideo))
        .Field(ENGINE_NAMED(&GarageGUIController::moneyTxt))
        .Field(ENGINE_NAMED(&GarageGUIController::colorPanel))
        .Field(ENGINE_NAMED(&GarageGUIController::prefacePrice), FieldRole::Code)
        .Method(ENGINE_NAMED(&GarageGUIController::CarLocked))
        .Method(ENGINE_NAMED(&GarageGUIController::SetPrice))
        .Method(ENGINE_NAMED(&GarageGUIController::ShowDialogBuying))
        .Method(ENGINE_NAMED(&GarageGUIController::ShowDialogNoMoney))
        .Method(ENGINE_NAMED(&GarageGUIController::ShowDialogFreeCoins))
        .Method(ENGINE_NAMED(&GarageGUIController::ShowDialogNoVideo));
}

void GarageGUIController::CarLocked(bool locked) {
    if (priceLbl) priceLbl->gameObject().SetActive(locked);
    Show(buyBtn, locked);
    Show(lockIcon, locked);
    Show(selectBtn, !locked);
    Show(colorPanel, !locked);
}

void GarageGUIController::SetPrice(int price) {
    // A price of 2500 reads "price : 2500" with the default prefix.
    if (Text* label = priceLbl.Get()) label->text = prefacePrice + std::to_string(price);
}

void GarageGUIController::ShowDialogBuying() { Show(dialogBuying, true); }
void GarageGUIController::ShowDialogNoMoney() { Show(dialogNoMoney, true); }
void GarageGUIController::ShowDialogFreeCoins() { Show(dialogFreeCoins, true); }
void GarageGUIController::ShowDialogNoVideo() { Show(dialogNoVideo, true); }

void GarageGUIController::ShowMoney(const std::string& message) {
    for (const Ref<Text>& widget : moneyTxt) {
        if (Text* t = widget.Get()) t->text = message;
    }
}

void GarageGUIController::ShowMoney(const std::string& message, Color clr) {
    ShowMoney(message);
    // A flash over a running one keeps the colours from before the first, not its tint.
    StopAllCoroutines();
    StartCoroutine(Flash(clr), "Flash");
}

// flashBack_ is empty unless a flash is running or was stopped midway. If a second flash starts
// half a second into the first, the list still holds the original colours, so they are kept and
// come back one second after the second start.
Routine GarageGUIController::Flash(Color clr) {
    if (flashBack_.empty()) {
        // Unset widgets get a white placeholder, so that entry i of flashBack_ belongs to entry i
        // of moneyTxt.
        for (const Ref<Text>& widget : moneyTxt)
            flashBack_.push_back(widget ? widget->color : Color::White());
    }
    for (const Ref<Text>& widget : moneyTxt) {
        if (Text* t = widget.Get()) t->color = clr;
    }
    co_await WaitForSeconds(1);
    // Both sizes are checked because moneyTxt is public and may change length during the wait.
    for (std::size_t i = 0; i < moneyTxt.size() && i < flashBack_.size(); ++i) {
        if (Text* t = moneyTxt[i].Get()) t->color = flashBack_[i];
    }
    // Emptied so that the next flash records the colours afresh.
    flashBack_.clear();
}

}  // namespace game
