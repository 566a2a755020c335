// The garage's view: shows and hides the screen's buttons, labels and dialogs for the garage
// controller and the paint colours, and flashes the money texts. It decides nothing itself.
#pragma once
#include <string>
#include <vector>

#include "engine/core/reflect.hpp"
#include "engine/ui/widgets.hpp"

namespace game {

class GarageGUIController : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<GarageGUIController>& t);

    engine::Ref<engine::GameObject> selectBtn;
    engine::Ref<engine::Text> priceLbl;
    engine::Ref<engine::GameObject> buyBtn;
    engine::Ref<engine::GameObject> lockIcon;
    engine::Ref<engine::GameObject> dialogBuying;
    engine::Ref<engine::GameObject> dialogNoMoney;
    engine::Ref<engine::GameObject> dialogFreeCoins;
    engine::Ref<engine::GameObject> dialogShowVideo;
    engine::Ref<engine::GameObject> dialogTimeRemain;
    engine::Ref<engine::GameObject> dialogNoConnection;
    engine::Ref<engine::GameObject> dialogNoVideo;
    engine::List<engine::Ref<engine::Text>> moneyTxt;
    engine::Ref<engine::GameObject> colorPanel;
    std::string prefacePrice = "price : ";

    /// Locked: price, buy button and padlock shown, select button and colour panel hidden;
    /// open: the reverse.
    void CarLocked(bool locked);
    /// The price label reads prefacePrice followed by `price` in plain decimal.
    void SetPrice(int price);
    void ShowDialogBuying();
    void ShowDialogNoMoney();
    void ShowDialogFreeCoins();
    void ShowDialogNoVideo();
    /// Writes `message` into every money text.
    void ShowMoney(const std::string& message);
    /// As ShowMoney, then shows the texts in `clr` for one second of game time.
    void ShowMoney(const std::string& message, engine::Color clr);

private:
    engine::Routine Flash(engine::Color clr);
    std::vector<engine::Color> flashBack_;  // the colours a running flash gives back
};

}  // namespace game
