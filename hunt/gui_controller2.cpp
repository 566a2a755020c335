#include "hunt/gui_controller2.hpp"

#include "engine/scene/blueprint.hpp"
#include "hunt/floating_messages.hpp"

namespace game {

using namespace engine;

void GUIController2::Reflect(TypeBuilder<GUIController2>& t) {
    t.Field("pauseGUI", &GUIController2::pauseGUI)
        .Field("pedalsGUI", &GUIController2::pedalsGUI)
        .Field("buttonsGUI", &GUIController2::buttonsGUI)
        .Field("enterExitBtn", &GUIController2::enterExitBtn)
        .Field("changeCamBtn", &GUIController2::changeCamBtn)
        .Field("resetCarBtn", &GUIController2::resetCarBtn)
        .Field("btnPause", &GUIController2::btnPause)
        .Field("statisticPanel", &GUIController2::statisticPanel)
        .Field("damagedGui", &GUIController2::damagedGui)
        .Field("gameOverGui", &GUIController2::gameOverGui)
        .Field("messagesGUI", &GUIController2::messagesGUI)
        .Field("money", &GUIController2::money)
        .Field("floatingMessages", &GUIController2::floatingMessages)
        .Field("moneyTxt", &GUIController2::moneyTxt, FieldRole::Code)
        .Method("Pause", &GUIController2::Pause)
        .Method("ShowCarControls", &GUIController2::ShowCarControls)
        .Method("ShowEnterExitCarBtn", &GUIController2::ShowEnterExitCarBtn)
        .Method("ShowMoney", static_cast<void (GUIController2::*)(const std::string&)>(
                                 &GUIController2::ShowMoney))
        .Method("ShowFloatingMessage", &GUIController2::ShowFloatingMessage);
}

void GUIController2::Awake() {
    if (GameObject* o = money.Get()) moneyTxt = o->GetComponent<Text>();
}

void GUIController2::Pause(bool pause, bool showCarControls) {
    pauseGUI->SetActive(pause);
    btnPause->SetActive(!pause);
    buttonsGUI->SetActive(!pause);
    messagesGUI->SetActive(!pause);
    pedalsGUI->SetActive(!pause && showCarControls);
    changeCamBtn->SetActive(!pause && showCarControls);
}

void GUIController2::ShowCarControls(bool show) {
    pedalsGUI->SetActive(show);
    changeCamBtn->SetActive(show);
}

void GUIController2::ShowEnterExitCarBtn(bool show) {
    enterExitBtn->SetActive(show);
}

void GUIController2::ShowMoney(const std::string& message) {
    moneyTxt->text = message;
}

void GUIController2::ShowMoney(const std::string& message, Color clr) {
    moneyTxt->text = message;
    StartCoroutine(FlashMoney(clr), "FlashMoney");
}

Routine GUIController2::FlashMoney(Color clr) {
    const Color before = moneyTxt->color;
    moneyTxt->color = clr;
    co_await WaitForSeconds(1.0f);
    moneyTxt->color = before;
}

void GUIController2::ShowFloatingMessage(const std::string& msg) {
    SpawnFloatingMessage(floatingMessages, messagesGUI, msg);
}

}  // namespace game
