/*
 * Runs the garage: browsing, buying, painting and choosing a car. Start restores the stored car,
 * and each change of the car on display goes through ShowCar, which activates it and lets
 * CheckCarLock set the screen to match its lock. curCarIndex is the car on display, selCarIndex
 * the one to drive; they differ while the player browses. Purchases and rewards take two steps:
 * one method opens a dialog or asks for a video, and a later call delivers. Start must come first,
 * because it fetches the screen and the wallet the other methods use.
 */
#include "economy/garage_controller.hpp"

#include "economy/color_setting.hpp"
#include "economy/daily_bonus.hpp"
#include "economy/garage_gui_controller.hpp"
#include "economy/player_money.hpp"
#include "economy/settings_keys.hpp"
#include "engine/core/config.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/web_request.hpp"
#include "engine/settings/settings_module.hpp"
#include "shell/ads_manager.hpp"
#include "shell/loading_manager.hpp"

namespace game {

using namespace engine;

namespace {
constexpr int kHuntLevel = 2;  // the scene a selected car drives in
// These two numbers tell ShowAdsReward which reward the video is for: coins or a colour.
constexpr int kCoinsVideo = 2;
constexpr int kColorVideo = 1;
}  // namespace

void CarLocked::Reflect(TypeBuilder<CarLocked>& t) {
    t.Field(ENGINE_NAMED(&CarLocked::carLocked)).Field(ENGINE_NAMED(&CarLocked::carPrice));
}

void GarageController::Reflect(TypeBuilder<GarageController>& t) {
    t.Field(ENGINE_NAMED(&GarageController::freeCoinsReward))
        .Field(ENGINE_NAMED(&GarageController::cars))
        .Field(ENGINE_NAMED(&GarageController::curCarIndex), FieldRole::Code)
        .Field(ENGINE_NAMED(&GarageController::selCarIndex), FieldRole::Code)
        .Field(ENGINE_NAMED(&GarageController::guiController), FieldRole::Code)
        .Field(ENGINE_NAMED(&GarageController::money), FieldRole::Code)
        .Method(ENGINE_NAMED(&GarageController::OnBtnNext))
        .Method(ENGINE_NAMED(&GarageController::OnBtnPrev))
        .Method(ENGINE_NAMED(&GarageController::OnBtnBuy))
        .Method(ENGINE_NAMED(&GarageController::PlayerBuyCar))
        .Method(ENGINE_NAMED(&GarageController::OnBtnSelect))
        .Method(ENGINE_NAMED(&GarageController::OnBtnFreeCoins))
        .Method(ENGINE_NAMED(&GarageController::OnBtnShowRewardedVideo))
        .Method(ENGINE_NAMED(&GarageController::FreeCoinsReward))
        .Method(ENGINE_NAMED(&GarageController::SetColor))
        .Method(ENGINE_NAMED(&GarageController::OnBtnUnlockColor))
        .Method(ENGINE_NAMED(&GarageController::OpenedRewardColor))
        .Method(ENGINE_NAMED(&GarageController::OpenedTimeColor));
}

void GarageController::Start() {
    guiController = GetComponent<GarageGUIController>();
    money = GetComponent<PlayerMoney>();
    if (Settings::HasKey(keys::kSelectedCarIndex)) {
        selCarIndex = Settings::GetInt(keys::kSelectedCarIndex, 0);
        // A stored 6 with 5 cars falls back to 0. Only the member is corrected; the setting keeps
        // its old value until OnBtnSelect writes it.
        if (selCarIndex < 0 || selCarIndex >= CarCount()) {
            Log::Warning(
                "GarageController: the stored car {0} is not one of the {1} cars; car 0 is "
                "shown",
                selCarIndex, CarCount());
            selCarIndex = 0;
        }
    }
    curCarIndex = selCarIndex;
    ShowCar(curCarIndex);
}

void GarageController::Update() {
    // Right arrow and D pressed in the same frame make one step, not two; a next and a previous
    // key together cancel out.
    if (Input::GetKeyDown(Key::RightArrow) || Input::GetKeyDown(Key::D)) OnBtnNext();
    if (Input::GetKeyDown(Key::LeftArrow) || Input::GetKeyDown(Key::A)) OnBtnPrev();
}

// Hides every car before showing one, so an index out of range leaves none visible. CheckCarLock
// looks at curCarIndex, not at the index passed here, so callers set curCarIndex first.
void GarageController::ShowCar(int index) {
    for (const Ref<GameObject>& car : cars) {
        if (GameObject* o = car.Get()) o->SetActive(false);
    }
    if (index < 0 || index >= CarCount()) return;
    if (GameObject* o = cars[static_cast<std::size_t>(index)].Get()) o->SetActive(true);
    CheckCarLock();
}

// Gives nullptr when there is no such car or it has no CarLocked. Buying then does nothing, while
// OnBtnSelect treats the car as free to drive.
CarLocked* GarageController::ShownLock() const {
    if (curCarIndex < 0 || curCarIndex >= CarCount()) return nullptr;
    GameObject* car = cars[static_cast<std::size_t>(curCarIndex)].Get();
    return car != nullptr ? car->GetComponent<CarLocked>() : nullptr;
}

ColorSetting* GarageController::Colors(int car) const {
    if (car < 0 || car >= CarCount()) return nullptr;
    GameObject* o = cars[static_cast<std::size_t>(car)].Get();
    return o != nullptr ? o->GetComponent<ColorSetting>() : nullptr;
}

void GarageController::CheckCarLock() {
    CarLocked* lock = ShownLock();
    if (lock == nullptr) return;
    // The purchase key can only open a car, never lock one: it is read while the flag is still
    // set, and a car that starts open ignores it.
    if (lock->carLocked) lock->carLocked = Settings::GetInt(keys::CarOpen(curCarIndex), 0) != 1;
    GarageGUIController& screen = *guiController;
    if (lock->carLocked) {
        screen.CarLocked(true);
        screen.SetPrice(lock->carPrice);
    } else {
        screen.CarLocked(false);
    }
}

void GarageController::OnBtnNext() {
    if (CarCount() == 0) return;
    // Wraps around: with 5 cars, 4 is followed by 0, and OnBtnPrev goes from 0 back to 4.
    curCarIndex = curCarIndex + 1 >= CarCount() ? 0 : curCarIndex + 1;
    ShowCar(curCarIndex);
}

void GarageController::OnBtnPrev() {
    if (CarCount() == 0) return;
    curCarIndex = curCarIndex <= 0 ? CarCount() - 1 : curCarIndex - 1;
    ShowCar(curCarIndex);
}

// Only picks the dialog; no money moves until PlayerBuyCar, which checks the balance again. A
// balance equal to the price is enough.
void GarageController::OnBtnBuy() {
    CarLocked* lock = ShownLock();
    if (lock == nullptr) return;
    if (money->GetMoney() < lock->carPrice) {
        guiController->ShowDialogNoMoney();
    } else {
        guiController->ShowDialogBuying();
    }
}

void GarageController::PlayerBuyCar() {
    CarLocked* lock = ShownLock();
    if (lock == nullptr) return;
    if (!lock->carLocked) {
        Log::Warning("GarageController: car {0} is already bought; nothing is charged",
                     curCarIndex);
        return;
    }
    if (money->GetMoney() < lock->carPrice) {
        Log::Warning("GarageController: the balance {0} does not cover car {1} ({2})",
                     money->GetMoney(), curCarIndex, lock->carPrice);
        return;
    }
    // The price and the purchase key land together: a crash never keeps one without the other.
    money->AddMoneyWith(-lock->carPrice, false,
                        SettingsBatch().SetInt(keys::CarOpen(curCarIndex), 1));
    // Cleared before ShowCar, so that the refresh below already shows the select button and colour
    // panel.
    lock->carLocked = false;
    ShowCar(curCarIndex);
    GameObject* car = cars[static_cast<std::size_t>(curCarIndex)].Get();
    // The first check stores the unlock moment, so running it here makes the day count from the
    // purchase. Cars without a DailyBonus skip this.
    if (DailyBonus* bonus = car != nullptr ? car->GetComponent<DailyBonus>() : nullptr) {
        bonus->SetEnabled(true);
        bonus->PlayerBuyedCar();
    }
}

void GarageController::OnBtnSelect() {
    if (CarLocked* lock = ShownLock(); lock != nullptr && lock->carLocked) {
        Log::Warning("GarageController: car {0} is not bought yet and cannot be selected",
                     curCarIndex);
        return;
    }
    selCarIndex = curCarIndex;
    // Stored before the scene loads, because GameCarList reads this key in Awake to decide which
    // car to keep.
    Settings::SetInt(keys::kSelectedCarIndex, selCarIndex);
    ShowCar(curCarIndex);
    LoadingManager::LoadScene(kHuntLevel);
}

void GarageController::OnBtnFreeCoins() { guiController->ShowDialogFreeCoins(); }

void GarageController::OnBtnShowRewardedVideo() {
    AdsManager* ads = AdsManager::Instance();
    if (ads == nullptr) return;
    // A true result grants nothing yet; the coins are added when FreeCoinsReward is called.
    if (!ads->ShowAdsReward(kCoinsVideo)) guiController->ShowDialogNoVideo();
}

void GarageController::FreeCoinsReward() {
    money->AddMoney(freeCoinsReward, false);
    // The balance is read back after the addition, so the texts flash the new total: 500 coins and
    // the default reward show 1500.
    guiController->ShowMoney(std::to_string(money->GetMoney()), Color{1, 0.83f, 0.3f, 1});
}

void GarageController::SetColor(int num) {
    if (ColorSetting* colors = Colors(curCarIndex)) colors->SetColor(num);
}

void GarageController::OnBtnUnlockColor() {
    AdsManager* ads = AdsManager::Instance();
    if (ads == nullptr) return;
    // The reward comes seconds later; by then the player may show another car.
    const ColorSetting* colors = Colors(curCarIndex);
    // A shown car without a ColorSetting stores -1, and OpenedRewardColor then falls back to the
    // car on display.
    rewardCar_ = colors != nullptr ? curCarIndex : -1;
    rewardColor_ = colors != nullptr ? colors->colorNum : -1;
    // With no video to show, the connection is probed to choose which dialog explains it.
    if (!ads->ShowAdsReward(kColorVideo)) StartCoroutine(CheckConnection(), "CheckConnection");
}

// If the video was asked for on car 2 with colour 3 and the player has since moved to car 4, car 2
// still gets colour 3. The colour is put back into colorNum first, because the call that opens it
// takes no argument.
void GarageController::OpenedRewardColor() {
    const int car = rewardCar_ >= 0 ? rewardCar_ : curCarIndex;
    ColorSetting* colors = Colors(car);
    if (colors == nullptr) return;
    if (rewardCar_ >= 0) colors->colorNum = rewardColor_;
    // Forgotten once used, so that a later reward cannot reuse this car and colour.
    rewardCar_ = rewardColor_ = -1;
    colors->OpenedRewardColor();
}

// Also closes the remaining-time dialog if it is open, since there is no time left to show.
void GarageController::OpenedTimeColor() {
    if (ColorSetting* colors = Colors(curCarIndex)) colors->OpenedTimeColor();
    if (GameObject* dialog = guiController->dialogTimeRemain.Get();
        dialog != nullptr && dialog->activeSelf())
        dialog->SetActive(false);
}

// Tells a missing connection from a missing video: a request that ends in an error opens the
// no-connection dialog, any other outcome the no-video one. The address and the timeout can be set
// in the build config.
Routine GarageController::CheckConnection() {
    const BuildConfig& config = BuildConfig::Current();
    const std::string address = config.GetString("connectivityProbe", "https://www.google.com/");
    const float timeout = config.GetFloat("connectivityTimeout", 10.0f);
    probe_ = WebRequest::Get(address, timeout);
    // The local copy keeps this request alive across the wait even if another press replaces
    // probe_ meanwhile.
    const std::shared_ptr<WebRequest> request = probe_;
    co_await request->Wait();
    GameObject* dialog = request->hasError() ? guiController->dialogNoConnection.Get()
                                             : guiController->dialogNoVideo.Get();
    if (dialog != nullptr) dialog->SetActive(true);
}

}  // namespace game
