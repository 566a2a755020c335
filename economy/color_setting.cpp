/*
 * Keeps a car's paint and locks in step with the settings store, where the worn colour is kept per
 * car and the lock state per car and colour. OnEnable loads both; SetColor then either paints and
 * stores a choice or opens the dialog for its lock. colorNum links the steps: it remembers the
 * choice even when locked, so that OpenedRewardColor knows which colour to open.
 */
#include "economy/color_setting.hpp"

#include "economy/daily_bonus.hpp"
#include "economy/garage_gui_controller.hpp"
#include "economy/settings_keys.hpp"
#include "engine/core/log.hpp"
#include "engine/render/renderer.hpp"
#include "engine/settings/settings_module.hpp"

namespace game {

using namespace engine;

namespace {
GarageGUIController* Screen() {
    GameObject* main = FindWithTag("MAIN");
    return main != nullptr ? main->GetComponent<GarageGUIController>() : nullptr;
}
// The pointer to member lets one function serve each dialog of the screen. A missing screen is
// logged, while an unset dialog is passed over silently.
void OpenDialog(Ref<GameObject> GarageGUIController::*dialog) {
    GarageGUIController* screen = Screen();
    if (screen == nullptr) {
        Log::Warning("ColorSetting: no garage screen on the MAIN object");
        return;
    }
    if (GameObject* d = (screen->*dialog).Get()) d->SetActive(true);
}
}  // namespace

void CarColorClass::Reflect(RecordBuilder<CarColorClass>& r) {
    r.Field(ENGINE_NAMED(&CarColorClass::carMaterials))
        .Field(ENGINE_NAMED(&CarColorClass::colorState))
        .Field(ENGINE_NAMED(&CarColorClass::color_lock));
}

void ColorSetting::Reflect(TypeBuilder<ColorSetting>& t) {
    t.Field(ENGINE_NAMED(&ColorSetting::carNum))
        .Field(ENGINE_NAMED(&ColorSetting::colorableParts))
        .Field(ENGINE_NAMED(&ColorSetting::carColorEntity))
        .Field(ENGINE_NAMED(&ColorSetting::colorNum), FieldRole::Code)
        .Method(ENGINE_NAMED(&ColorSetting::SetColor))
        .Method(ENGINE_NAMED(&ColorSetting::OpenedRewardColor))
        .Method(ENGINE_NAMED(&ColorSetting::OpenedTimeColor));
}

void ColorSetting::OnEnable() {
    colorNum = Settings::GetInt(keys::CarColor(carNum), 0);
    if (!IsColor(colorNum)) {
        // Only an edited store holds such a value: wear the first paint rather than none.
        Log::Warning("ColorSetting: car {0} has no colour {1}; it wears colour 0", carNum,
                     colorNum);
        // The fallback is not written back: the store keeps its value until SetColor stores
        // another.
        colorNum = 0;
    }
    Paint(colorNum);
    for (std::size_t k = 0; k < carColorEntity.size(); ++k) {
        CarColorClass& color = carColorEntity[k];
        // The default of -1 lies outside the enum, so a colour with no stored state keeps its
        // designed colorState.
        const int stored = Settings::GetInt(keys::ColorState(carNum, static_cast<int>(k)), -1);
        if (GameObject* lock = color.color_lock.Get()) lock->SetActive(stored != 0);
        // The range is checked before the cast; a stored 7, for instance, leaves the designed
        // state in place.
        if (stored >= 0 && stored <= static_cast<int>(ColorState::ClosedByMoney))
            color.colorState = static_cast<ColorState>(stored);
    }
}

// Only the icons change. The states stay, and OnEnable sets the icons again from the store.
void ColorSetting::OnDisable() {
    for (const CarColorClass& color : carColorEntity) {
        if (GameObject* lock = color.color_lock.Get()) lock->SetActive(false);
    }
}

void ColorSetting::SetColor(int num) {
    // Set before the checks, so it can hold an invalid number; OpenedRewardColor therefore tests
    // it again.
    colorNum = num;
    if (!IsColor(num)) {
        Log::Warning("ColorSetting: car {0} has no colour {1}", carNum, num);
        return;
    }
    switch (carColorEntity[static_cast<std::size_t>(num)].colorState) {
        // Both dialog cases return before painting and storing, so the car keeps its present
        // colour.
        case ColorState::ClosedByAds: OpenDialog(&GarageGUIController::dialogShowVideo); return;
        case ColorState::ClosedByTime: OpenDialog(&GarageGUIController::dialogTimeRemain); return;
        default: Paint(num); Settings::SetInt(keys::CarColor(carNum), num);
    }
}

void ColorSetting::OpenedRewardColor() {
    if (!IsColor(colorNum)) return;
    // Open must come first: SetColor then finds the colour opened and wears it, where the reverse
    // order would show the dialog again.
    Open(colorNum);
    SetColor(colorNum);
}

void ColorSetting::OpenedTimeColor() {
    const DailyBonus* bonus = GetComponent<DailyBonus>();
    if (bonus == nullptr) {
        Log::Warning("ColorSetting: car {0} has no DailyBonus to name its timed colour", carNum);
        return;
    }
    // The timed colour is named by the DailyBonus on the same object, not by the player's last
    // choice, which this replaces.
    colorNum = bonus->colorNum;
    if (IsColor(colorNum)) Open(colorNum);
}

void ColorSetting::Paint(int k) {
    // Needed even after OnEnable's fallback, since colour 0 does not exist when the list is empty.
    if (!IsColor(k)) return;
    const std::shared_ptr<Material>& material =
        carColorEntity[static_cast<std::size_t>(k)].carMaterials;
    for (const Ref<Transform>& part : colorableParts) {
        Transform* t = part.Get();
        if (t == nullptr) continue;
        if (Renderer* renderer = t->gameObject().GetComponent<Renderer>())
            renderer->SetMaterial(material);
    }
}

// The caller must have checked k with IsColor, as the list is indexed directly. The stored 0 is
// also what DailyBonus::Awake reads to leave its timer off.
void ColorSetting::Open(int k) {
    Settings::SetInt(keys::ColorState(carNum, k), static_cast<int>(ColorState::Opened));
    CarColorClass& color = carColorEntity[static_cast<std::size_t>(k)];
    if (GameObject* lock = color.color_lock.Get()) lock->SetActive(false);
    color.colorState = ColorState::Opened;
}

}  // namespace game
