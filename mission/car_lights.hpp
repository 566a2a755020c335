// The player's car lights and horn, and the screen buttons that work them.
//   CarLights   indicators that blink (dark for the first half of each period, lit for the
//               second), hazard lights, headlights, reversing and brake lights, the horn
//   CarButtons  on the "MAIN" object: forwards the light buttons to the car's CarLights
#pragma once
#include <memory>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/reflect.hpp"
#include "engine/render/material.hpp"
#include "engine/ui/widgets.hpp"

namespace engine {
class AudioSource;
}

namespace kits {
class CarController;
}

namespace game {

class CarLights : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<CarLights>& t);

    float delay = 1;  // blink period, seconds
    std::shared_ptr<engine::Material> lightOnMaterial;
    std::shared_ptr<engine::Material> lightOnMaterialPovorot;
    std::shared_ptr<engine::Material> lightOffMaterial;
    engine::Ref<engine::GameObject> backLeftLightSprite;
    engine::Ref<engine::GameObject> backRightLightSprite;
    engine::Ref<engine::GameObject> frontLeftLightSprite;
    engine::Ref<engine::GameObject> frontRightLightSprite;
    engine::List<engine::Ref<engine::GameObject>> stopLightSprite;
    engine::List<engine::Ref<engine::GameObject>> rearLightSprite;
    engine::Ref<engine::GameObject> backLeftLight;
    engine::Ref<engine::GameObject> backRightLight;
    engine::Ref<engine::GameObject> frontLeftLight;
    engine::Ref<engine::GameObject> frontRightLight;
    engine::Ref<engine::GameObject> rearLight;
    engine::Ref<engine::GameObject> stopLight;
    engine::Ref<engine::GameObject> frontLight;
    engine::Ref<engine::GameObject> spotlight1;
    engine::Ref<engine::GameObject> spotlight2;
    std::shared_ptr<engine::AudioClip> horn;
    std::shared_ptr<engine::AudioClip> tick;  // the indicator relay, at every change of a lit side
    engine::Ref<engine::Image> btnLeftLight;
    engine::Ref<engine::Image> btnRightLight;
    engine::Ref<engine::Image> btnEmergencyLight;
    engine::Ref<engine::Image> btnFrontLight;
    engine::Color leftLightColor = engine::Color::White();
    engine::Color rightLightColor = engine::Color::White();
    engine::Color emergencyLightColor = engine::Color::White();
    engine::Color frontLightColor = engine::Color::White();
    float alphaBtnOff = 0.5f;
    float alphaBtnOn = 1;

    bool leftLightOn = false;
    bool rightLightOn = false;
    bool frontLightOn = false;
    bool emergencyLightOn = false;
    float time = 0;  // the indicators' blink clock, seconds
    std::shared_ptr<engine::Material> lightOnMaterialInst;
    std::shared_ptr<engine::Material> lightOnMaterialPovorotInst;
    std::shared_ptr<engine::Material> lightOffMaterialInst;
    engine::Ref<engine::AudioSource> audioS;

    void Start() override;
    void Update() override;

    void OnLeftLight();
    void OnRightLight();
    void EmergencyLight();
    /// Darkens the indicators and their buttons; whether they blink stays as it is.
    void OffLeftRightLight();
    void FrontLight();
    void Horn();
    void RearMove(bool on);
    void StopMove(bool on);

    /// Whether the left or right side is lit now.
    [[nodiscard]] bool LeftLit() const noexcept { return leftLit_; }
    [[nodiscard]] bool RightLit() const noexcept { return rightLit_; }

private:
    void Side(bool left, bool lit);
    void ButtonOff(engine::Image* button);
    void ButtonOn(engine::Image* button, engine::Color tint);
    void Lamp(const engine::Ref<engine::GameObject>& lamp,
              const std::shared_ptr<engine::Material>& material);
    static void ShowSprite(const engine::Ref<engine::GameObject>& sprite, bool shown);

    void FollowPedals();

    bool leftLit_ = false;
    bool rightLit_ = false;
    engine::Ref<kits::CarController> car_;  // its pedals work the brake and reversing lights
    bool braking_ = false;
    bool reversing_ = false;
};

class CarButtons : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<CarButtons>& t);

    engine::Ref<engine::GameObject> curCar;

    void Start() override;

    void OnBtnOnLeftLight();
    void OnBtnOnRightLight();
    void OnBtnEmergencyLight();
    void OnBtnOffLeftRightLight();
    void OnBtnFrontLight();
    void OnBtnHorn();

private:
    [[nodiscard]] CarLights& Lights() const;
};

}  // namespace game
