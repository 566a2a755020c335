// What the player sees of a shot that struck an animal, and of the hunt turning dangerous:
//   - a marker around the crosshair for a moment: white for the body, orange for the head,
//     red and larger for the shot that killed;
//   - a short puff at the point hit (a copy of `puffTemplate`, gone after `puffSeconds`);
//   - on a kill, a line naming the kind and what collecting it pays;
//   - once per level, a line when predators start to charge (the controller's CanAttack).
// The hit zones report every hit on a living animal through HitFeedback::Report; a level
// without a HitFeedback simply shows nothing.
#pragma once
#include <string>

#include "engine/core/reflect.hpp"
#include "engine/ui/widgets.hpp"

namespace game {

class Enemy2;

class HitFeedback : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<HitFeedback>& t);
    ~HitFeedback() override;

    // -- Designer fields ----------------------------------------------------------------------
    engine::TemplateRef puffTemplate;       // made at the point hit; none: no puff
    engine::Ref<engine::Text> messageText;  // the kill and warning line; none: no line
    float markerSeconds = 0.35f;            // real seconds the crosshair marker shows
    float messageSeconds = 4.0f;            // real seconds a line shows
    float puffSeconds = 0.4f;               // game seconds a puff lasts
    float markerSize = 0.022f;              // half the marker's span, share of the screen height
    std::string killFormat = "{0} down! Walk into it to collect +{1}";
    std::string predatorMessage =
        "Predators hunt you now: wolves, bears and lions charge when you come near";

    // -- Set by code --------------------------------------------------------------------------
    int lastHit = 0;  // 0 none yet, 1 body, 2 head, 3 the killing shot
    int hits = 0;     // hits on living animals in this level
    int kills = 0;    // of them, the shots that killed
    bool predatorsWarned = false;

    /// The live feedback of the current level, or nullptr.
    [[nodiscard]] static HitFeedback* Current() noexcept;
    /// A bullet struck `animal` (living before the hit) at `point`; `head` for the head zone.
    static void Report(const Enemy2& animal, engine::Vec3 point, bool head);

    void Awake() override;
    void Update() override;
    void OnGUI() override;

    /// Shows `text` on the message line for `messageSeconds`.
    void ShowMessage(const std::string& text);
    /// Whether the crosshair marker shows now.
    [[nodiscard]] bool markerShown() const;

private:
    void OnHit(const Enemy2& animal, engine::Vec3 point, bool head);

    double markerUntil_ = -1;   // real time
    double messageUntil_ = -1;  // real time
};

}  // namespace game
