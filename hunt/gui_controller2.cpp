/*
 * Turns the HUD's objects on and off and writes its money text; the callers decide when. The text
 * component is looked up once in Awake, from the object in `money`, and both ShowMoney overloads
 * write through that stored reference, so they must run after Awake. The coloured overload also
 * starts a coroutine that gives the old colour back. The setters use their references without
 * testing them, so a level has to assign them.
 */
#include "hunt/gui_controller2.hpp"

#include "engine/scene/blueprint.hpp"
#include "hunt/floating_messages.hpp"

namespace game {

using namespace engine;

// The cast picks the one-argument ShowMoney, since the bare address of an overloaded method would
// be ambiguous; the coloured overload is not exposed by name.
void GUIController2::Reflect(TypeBuilder<GUIController2>& t) {
    t.Field(ENGINE_NAMED(&GUIController2::pauseGUI))
        .Field(ENGINE_NAMED(&GUIController2::pedalsGUI))
        .Field(ENGINE_NAMED(&GUIController2::buttonsGUI))
        .Field(ENGINE_NAMED(&GUIController2::enterExitBtn))
        .Field(ENGINE_NAMED(&GUIController2::changeCamBtn))
        .Field(ENGINE_NAMED(&GUIController2::resetCarBtn))
        .Field(ENGINE_NAMED(&GUIController2::btnPause))
        .Field(ENGINE_NAMED(&GUIController2::statisticPanel))
        .Field(ENGINE_NAMED(&GUIController2::damagedGui))
        .Field(ENGINE_NAMED(&GUIController2::gameOverGui))
        .Field(ENGINE_NAMED(&GUIController2::messagesGUI))
        .Field(ENGINE_NAMED(&GUIController2::money))
        .Field(ENGINE_NAMED(&GUIController2::floatingMessages))
        .Field(ENGINE_NAMED(&GUIController2::moneyTxt), FieldRole::Code)
        .Method(ENGINE_NAMED(&GUIController2::Pause))
        .Method(ENGINE_NAMED(&GUIController2::ShowCarControls))
        .Method(ENGINE_NAMED(&GUIController2::ShowEnterExitCarBtn))
        .Method("ShowMoney", static_cast<void (GUIController2::*)(const std::string&)>(
                                 &GUIController2::ShowMoney))
        .Method(ENGINE_NAMED(&GUIController2::ShowFloatingMessage));
}

void GUIController2::Awake() {
    if (GameObject* o = money.Get()) moneyTxt = o->GetComponent<Text>();
}

void GUIController2::Pause(bool pause, bool showCarControls) {
    pauseGUI->SetActive(pause);
    btnPause->SetActive(!pause);
    buttonsGUI->SetActive(!pause);
    messagesGUI->SetActive(!pause);
    // With Pause(false, false) the general buttons return while these two stay hidden; during a
    // pause `showCarControls` changes nothing.
    pedalsGUI->SetActive(!pause && showCarControls);
    changeCamBtn->SetActive(!pause && showCarControls);
}

void GUIController2::ShowCarControls(bool show) {
    pedalsGUI->SetActive(show);
    changeCamBtn->SetActive(show);
}

void GUIController2::ShowEnterExitCarBtn(bool show) { enterExitBtn->SetActive(show); }

void GUIController2::ShowMoney(const std::string& message) { moneyTxt->text = message; }

void GUIController2::ShowMoney(const std::string& message, Color clr) {
    moneyTxt->text = message;
    StartCoroutine(FlashMoney(clr), "FlashMoney");
}

Routine GUIController2::FlashMoney(Color clr) {
    // Read before the change, so the flash gives back whatever colour the text had, not a fixed
    // one.
    const Color before = moneyTxt->color;
    moneyTxt->color = clr;
    co_await WaitForSeconds(1.0f);
    moneyTxt->color = before;
}

void GUIController2::ShowFloatingMessage(const std::string& msg) {
    SpawnFloatingMessage(floatingMessages, messagesGUI, msg);
}

}  // namespace game
