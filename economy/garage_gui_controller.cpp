#include "economy/garage_gui_controller.hpp"

namespace game {

using namespace engine;

namespace {
void Show(const Ref<GameObject>& object, bool active) {
    if (GameObject* o = object.Get()) o->SetActive(active);
}
}  // namespace

void GarageGUIController::Reflect(TypeBuilder<GarageGUIController>& t) {
    t.Field("selectBtn", &GarageGUIController::selectBtn)
        .Field("priceLbl", &GarageGUIController::priceLbl)
        .Field("buyBtn", &GarageGUIController::buyBtn)
        .Field("lockIcon", &GarageGUIController::lockIcon)
        .Field("dialogBuying", &GarageGUIController::dialogBuying)
        .Field("dialogNoMoney", &GarageGUIController::dialogNoMoney)
        .Field("dialogFreeCoins", &GarageGUIController::dialogFreeCoins)
        .Field("dialogShowVideo", &GarageGUIController::dialogShowVideo)
        .Field("dialogTimeRemain", &GarageGUIController::dialogTimeRemain)
        .Field("dialogNoConnection", &GarageGUIController::dialogNoConnection)
        .Field("dialogNoVideo", &GarageGUIController::dialogNoVideo)
        .Field("moneyTxt", &GarageGUIController::moneyTxt)
        .Field("colorPanel", &GarageGUIController::colorPanel)
        .Field("prefacePrice", &GarageGUIController::prefacePrice, FieldRole::Code)
        .Method("CarLocked", &GarageGUIController::CarLocked)
        .Method("SetPrice", &GarageGUIController::SetPrice)
        .Method("ShowDialogBuying", &GarageGUIController::ShowDialogBuying)
        .Method("ShowDialogNoMoney", &GarageGUIController::ShowDialogNoMoney)
        .Method("ShowDialogFreeCoins", &GarageGUIController::ShowDialogFreeCoins)
        .Method("ShowDialogNoVideo", &GarageGUIController::ShowDialogNoVideo);
}

void GarageGUIController::CarLocked(bool locked) {
    if (priceLbl) priceLbl->gameObject().SetActive(locked);
    Show(buyBtn, locked);
    Show(lockIcon, locked);
    Show(selectBtn, !locked);
    Show(colorPanel, !locked);
}

void GarageGUIController::SetPrice(int price) {
    if (Text* label = priceLbl.Get()) label->text = prefacePrice + std::to_string(price);
}

void GarageGUIController::ShowDialogBuying() {
    Show(dialogBuying, true);
}
void GarageGUIController::ShowDialogNoMoney() {
    Show(dialogNoMoney, true);
}
void GarageGUIController::ShowDialogFreeCoins() {
    Show(dialogFreeCoins, true);
}
void GarageGUIController::ShowDialogNoVideo() {
    Show(dialogNoVideo, true);
}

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

Routine GarageGUIController::Flash(Color clr) {
    if (flashBack_.empty()) {
        for (const Ref<Text>& widget : moneyTxt)
            flashBack_.push_back(widget ? widget->color : Color::White());
    }
    for (const Ref<Text>& widget : moneyTxt) {
        if (Text* t = widget.Get()) t->color = clr;
    }
    co_await WaitForSeconds(1);
    for (std::size_t i = 0; i < moneyTxt.size() && i < flashBack_.size(); ++i) {
        if (Text* t = moneyTxt[i].Get()) t->color = flashBack_[i];
    }
    flashBack_.clear();
}

}  // namespace game
