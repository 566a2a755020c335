// First-run hints: a short prompt the first time each thing can be done in a hunting level —
// drive, get out, aim and zoom, collect a carcass, beware of predators — each shown once and
// remembered in the stored settings ("hintDrive", "hintGetOut", "hintAim", "hintCollect",
// "hintPredators": 1 once shown). One hint shows at a time, for `seconds` of real time, or
// until it no longer fits (the drive hint goes when the player gets out).
#pragma once
#include <array>
#include <string>

#include "engine/core/reflect.hpp"
#include "engine/ui/widgets.hpp"

namespace game {

class FirstRunHints : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<FirstRunHints>& t);

    engine::Ref<engine::Text> hintText;
    float seconds = 7;          // real seconds a hint stays
    float getOutAfter = 25;     // real seconds of driving before the get-out hint
    float getOutDistance = 90;  // or an animal this close to the car, world units

    // -- Set by code --------------------------------------------------------------------------
    std::string current;  // the stored key of the hint on screen, or empty
    int shownCount = 0;   // hints shown in this level

    enum Hint { kDrive, kGetOut, kAim, kCollect, kPredators, kHintCount };
    static constexpr std::array<const char*, kHintCount> kKeys = {
        "hintDrive", "hintGetOut", "hintAim", "hintCollect", "hintPredators"};

    void Start() override;
    void Update() override;

    /// The text of `hint` for the input in use (touch or keys).
    [[nodiscard]] static std::string TextOf(Hint hint, bool touch);

private:
    [[nodiscard]] bool Due(Hint hint) const;
    void Show(Hint hint);

    int shown_ = -1;                       // the hint on screen, or −1
    std::array<bool, kHintCount> done_{};  // shown in an earlier run or this one (read once)
    double until_ = -1;                    // real time the hint on screen goes
    double drivingSince_ = -1;             // real time the current drive began
};

}  // namespace game
