// The paints of one garage car: which colours it can wear, their lock states (designed, then
// overridden by the stored unlocks), the colour it wears, and the unlocks by video and by timer.
#pragma once
#include <memory>

#include "engine/core/reflect.hpp"
#include "engine/render/material.hpp"

namespace game {

/// The lock state of a paint colour.
enum class ColorState { Opened = 0, ClosedByAds = 1, ClosedByTime = 2, ClosedByMoney = 3 };

/// One colour of a car.
struct CarColorClass {
    std::shared_ptr<engine::Material> carMaterials;
    ColorState colorState = ColorState::Opened;
    engine::Ref<engine::GameObject> color_lock;  // the lock icon over the colour's button

    static void Reflect(engine::RecordBuilder<CarColorClass>& r);
};

class ColorSetting : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<ColorSetting>& t);

    int carNum = 0;
    engine::List<engine::Ref<engine::Transform>> colorableParts;
    engine::List<CarColorClass> carColorEntity;
    int colorNum = 0;

    /// Wears the stored colour and shows the locks of the stored states.
    void OnEnable() override;
    /// The lock icons belong to the car on display: a hidden car shows none.
    void OnDisable() override;

    /// The player chose colour `num`: a locked colour opens its dialog, an open one is worn and
    /// stored.
    void SetColor(int num);
    /// A colour video was watched to the end: colour colorNum opens and is worn.
    void OpenedRewardColor();
    /// The car's colour timer ran out: its colour opens (and is not worn).
    void OpenedTimeColor();

private:
    [[nodiscard]] bool IsColor(int k) const noexcept {
        return k >= 0 && static_cast<std::size_t>(k) < carColorEntity.size();
    }
    void Paint(int k);
    void Open(int k);
};

}  // namespace game

ENGINE_ENUM(game::ColorState, "Opened", "ClosedByAds", "ClosedByTime", "ClosedByMoney");
