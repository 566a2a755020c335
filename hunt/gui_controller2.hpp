// The level HUD's switchboard: pause panel, driving controls, the enter/exit-car button, the
// message layer, the money text (optionally flashed in a colour) and floating messages.
#pragma once
#include <string>

#include "engine/core/reflect.hpp"
#include "engine/ui/widgets.hpp"

namespace game {

class GUIController2 : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<GUIController2>& t);

    engine::Ref<engine::GameObject> pauseGUI;
    engine::Ref<engine::GameObject> pedalsGUI;
    engine::Ref<engine::GameObject> buttonsGUI;
    engine::Ref<engine::GameObject> enterExitBtn;
    engine::Ref<engine::GameObject> changeCamBtn;
    engine::Ref<engine::GameObject> resetCarBtn;
    engine::Ref<engine::GameObject> btnPause;
    engine::Ref<engine::GameObject> statisticPanel;
    engine::Ref<engine::GameObject> damagedGui;
    engine::Ref<engine::GameObject> gameOverGui;
    engine::Ref<engine::GameObject> messagesGUI;
    engine::Ref<engine::GameObject> money;
    engine::TemplateRef floatingMessages;

    void Awake() override;

    /// Shows the pause panel and hides the play controls, or the other way round; the pedals and
    /// the camera button come back only with `showCarControls`.
    void Pause(bool pause, bool showCarControls);
    void ShowCarControls(bool show);
    void ShowEnterExitCarBtn(bool show);
    void ShowMoney(const std::string& message);
    /// Shows `message` in `clr` for 1 s of game time, then in the colour the text had before.
    void ShowMoney(const std::string& message, engine::Color clr);
    void ShowFloatingMessage(const std::string& msg);

private:
    engine::Routine FlashMoney(engine::Color clr);

    engine::Ref<engine::Text> moneyTxt;
};

}  // namespace game
