/*
 * Runs a car's lamps, their sprites, the matching screen buttons and the horn. Each Update first
 * turns brake and speed readings into brake and reversing lamps, then counts down one blink clock
 * that both indicator sides share, and Side applies a side's change between lit and dark. The
 * indicator handlers darken both sides, switch the flags and restart the clock; the blinking
 * itself is left to Update. Start has to come first, since it fills in the materials and the audio
 * source used later. A second component takes the player's car from the game controller on its own
 * object and passes button presses on to that car.
 */
#include "mission/car_lights.hpp"

#include "engine/audio/audio_source.hpp"
#include "engine/core/engine.hpp"
#include "engine/render/renderer.hpp"
#include "kits/vehicle/car_controller.hpp"
#include "mission/game_controller.hpp"

namespace game {

using namespace engine;

// ---------------------------------------------------------------------------------------------
// CarLights

void CarLights::Reflect(TypeBuilder<CarLights>& t) {
    t.Field(ENGINE_NAMED(&CarLights::delay))
        .Field(ENGINE_NAMED(&CarLights::lightOnMaterial))
        .Field(ENGINE_NAMED(&CarLights::lightOnMaterialPovorot))
        .Field(ENGINE_NAMED(&CarLights::lightOffMaterial))
        .Field(ENGINE_NAMED(&CarLights::backLeftLightSprite))
        .Field(ENGINE_NAMED(&CarLights::backRightLightSprite))
        .Field(ENGINE_NAMED(&CarLights::frontLeftLightSprite))
        .Field(ENGINE_NAMED(&CarLights::frontRightLightSprite))
        .Field(ENGINE_NAMED(&CarLights::stopLightSprite))
        .Field(ENGINE_NAMED(&CarLights::rearLightSprite))
        .Field(ENGINE_NAMED(&CarLights::backLeftLight))
        .Field(ENGINE_NAMED(&CarLights::backRightLight))
        .Field(ENGINE_NAMED(&CarLights::frontLeftLight))
        .Field(ENGINE_NAMED(&CarLights::frontRightLight))
        .Field(ENGINE_NAMED(&CarLights::rearLight))
        .Field(ENGINE_NAMED(&CarLights::stopLight))
        .Field(ENGINE_NAMED(&CarLights::frontLight))
        .Field(ENGINE_NAMED(&CarLights::spotlight1))
        .Field(ENGINE_NAMED(&CarLights::spotlight2))
        .Field(ENGINE_NAMED(&CarLights::horn))
        .Field(ENGINE_NAMED(&CarLights::tick))
        .Field(ENGINE_NAMED(&CarLights::btnLeftLight))
        .Field(ENGINE_NAMED(&CarLights::btnRightLight))
        .Field(ENGINE_NAMED(&CarLights::btnEmergencyLight))
        .Field(ENGINE_NAMED(&CarLights::btnFrontLight))
        .Field(ENGINE_NAMED(&CarLights::leftLightColor))
        .Field(ENGINE_NAMED(&CarLights::rightLightColor))
        .Field(ENGINE_NAMED(&CarLights::emergencyLightColor))
        .Field(ENGINE_NAMED(&CarLights::frontLightColor))
        .Field(ENGINE_NAMED(&CarLights::alphaBtnOff))
        .Field(ENGINE_NAMED(&CarLights::alphaBtnOn))
        .Field(ENGINE_NAMED(&CarLights::leftLightOn), FieldRole::Code)
        .Field(ENGINE_NAMED(&CarLights::rightLightOn), FieldRole::Code)
        .Field(ENGINE_NAMED(&CarLights::frontLightOn), FieldRole::Code)
        .Field(ENGINE_NAMED(&CarLights::emergencyLightOn), FieldRole::Code)
        .Field(ENGINE_NAMED(&CarLights::time), FieldRole::Code)
        .Field(ENGINE_NAMED(&CarLights::lightOnMaterialInst), FieldRole::Code)
        .Field(ENGINE_NAMED(&CarLights::lightOnMaterialPovorotInst), FieldRole::Code)
        .Field(ENGINE_NAMED(&CarLights::lightOffMaterialInst), FieldRole::Code)
        .Field(ENGINE_NAMED(&CarLights::audioS), FieldRole::Code)
        .Method(ENGINE_NAMED(&CarLights::OnLeftLight))
        .Method(ENGINE_NAMED(&CarLights::OnRightLight))
        .Method(ENGINE_NAMED(&CarLights::EmergencyLight))
        .Method(ENGINE_NAMED(&CarLights::OffLeftRightLight))
        .Method(ENGINE_NAMED(&CarLights::FrontLight))
        .Method(ENGINE_NAMED(&CarLights::Horn))
        .Method(ENGINE_NAMED(&CarLights::RearMove))
        .Method(ENGINE_NAMED(&CarLights::StopMove));
}

void CarLights::Start() {
    // These pointers share the assigned materials and do not copy them, so a change made to one
    // shows wherever that material is used.
    lightOnMaterialInst = lightOnMaterial;
    lightOnMaterialPovorotInst = lightOnMaterialPovorot;
    lightOffMaterialInst = lightOffMaterial;
    AudioSource& audio = gameObject().AddComponent<AudioSource>();
    audio.playOnAwake = false;
    audio.spatialBlend = 1;
    audio.minDistance = 5;
    audio.clip = horn;
    audioS = &audio;
    for (Image* b :
         {btnLeftLight.Get(), btnRightLight.Get(), btnEmergencyLight.Get(), btnFrontLight.Get()})
        ButtonOff(b);
    // Without a car controller on this object, FollowPedals returns early and the brake and
    // reversing lamps change only through direct calls.
    car_ = GetComponent<kits::CarController>();
}

void CarLights::FollowPedals() {
    const kits::CarController* car = car_.Get();
    if (car == nullptr) return;
    // The lamps change only when the pedals do: a brake pressed while rolling forward, and
    // the car rolling backward.
    const float speed = car->speedKmh();
    // Braking needs the pedal past 0.05 and forward speed above 0.5 km/h: a brake of 0.3 lights
    // the lamps at 20 km/h but not at a standstill. Between -0.5 and 0.5 km/h neither pair is lit,
    // which keeps tiny movements of a resting car from flickering them.
    const bool braking = car->brake() > 0.05f && speed > 0.5f;
    const bool reversing = speed < -0.5f;
    // Acting on changes alone means a state set by calling StopMove or RearMove directly stays
    // until the pedals or speed next cross a threshold.
    if (braking != braking_) StopMove(braking);
    if (reversing != reversing_) RearMove(reversing);
    braking_ = braking;
    reversing_ = reversing;
}

void CarLights::Update() {
    FollowPedals();
    // The clock runs down even when no side blinks, so the handlers set it back to `delay` when
    // they switch a side on.
    time -= Time::DeltaTime();
    if (leftLightOn) {
        if (time < 0) {
            time = delay;
        } else {
            // With a delay of 1 the side is dark while the clock falls from 1 to 0.5 and lit below
            // 0.5. In the frame the clock passes zero it is only reset, and the lamps go dark on a
            // later pass.
            Side(true, time < delay * 0.5f);
        }
    }
    if (rightLightOn) {
        if (time < 0) {
            time = delay;
        } else {
            Side(false, time < delay * 0.5f);
        }
    }
}

void CarLights::Side(bool left, bool lit) {
    // A reference, so the assignment below updates the stored state of the chosen side.
    bool& was = left ? leftLit_ : rightLit_;
    if (was == lit) return;  // the lamps change only when the side does
    was = lit;
    const std::shared_ptr<Material>& material =
        lit ? lightOnMaterialPovorotInst : lightOffMaterialInst;
    Lamp(left ? backLeftLight : backRightLight, material);
    Lamp(left ? frontLeftLight : frontRightLight, material);
    ShowSprite(left ? backLeftLightSprite : backRightLightSprite, lit);
    ShowSprite(left ? frontLeftLightSprite : frontRightLightSprite, lit);
    Image* button = left ? btnLeftLight.Get() : btnRightLight.Get();
    if (lit) {
        // With the hazards on, the two side buttons flash in their own colours while the hazard
        // button stays steadily lit.
        ButtonOn(button, left ? leftLightColor : rightLightColor);
    } else {
        ButtonOff(button);
    }
    // One relay click per change of the lit state, and one for both sides of the hazards.
    if (tick && audioS && (left || !leftLightOn)) audioS->PlayOneShot(tick, 0.6f);
}

// Sets the lamps directly instead of going through Side, so it makes no relay click and works
// whatever the stored state says. Clearing that state matters: were it left true, Side would take
// the next lit half for no change and the lamps would stay dark. A side whose flag is still on
// lights up again with the clock.
void CarLights::OffLeftRightLight() {
    for (const auto* sprite : {&backLeftLightSprite, &backRightLightSprite, &frontLeftLightSprite,
                               &frontRightLightSprite})
        ShowSprite(*sprite, false);
    for (const auto* lamp : {&backLeftLight, &backRightLight, &frontLeftLight, &frontRightLight})
        Lamp(*lamp, lightOffMaterialInst);
    ButtonOff(btnLeftLight.Get());
    ButtonOff(btnRightLight.Get());
    leftLit_ = false;
    rightLit_ = false;
}

void CarLights::OnLeftLight() {
    OffLeftRightLight();
    if (emergencyLightOn) {
        emergencyLightOn = false;
        // Hazards hold both flags on, so the left one is cleared before the toggle below: true
        // becomes false, then true, and the press moves from hazards to the left indicator.
        // Without this the toggle would switch the left side off.
        leftLightOn = false;
        ButtonOff(btnEmergencyLight.Get());
    }
    rightLightOn = false;
    leftLightOn = !leftLightOn;
    // Restarting the clock begins with the dark half: at a delay of 1 the lamps first light after
    // about half a second.
    time = delay;
}

void CarLights::OnRightLight() {
    OffLeftRightLight();
    if (emergencyLightOn) {
        emergencyLightOn = false;
        // Cleared for the same reason as in OnLeftLight, so that the toggle leaves the right side
        // blinking after the hazards.
        rightLightOn = false;
        ButtonOff(btnEmergencyLight.Get());
    }
    leftLightOn = false;
    rightLightOn = !rightLightOn;
    time = delay;
}

void CarLights::EmergencyLight() {
    emergencyLightOn = !emergencyLightOn;
    OffLeftRightLight();
    time = delay;
    // Both flags are overwritten, so an indicator that was blinking before the hazards does not
    // resume when they are switched off.
    leftLightOn = emergencyLightOn;
    rightLightOn = emergencyLightOn;
    if (emergencyLightOn) {
        ButtonOn(btnEmergencyLight.Get(), emergencyLightColor);
    } else {
        ButtonOff(btnEmergencyLight.Get());
    }
}

// Takes effect at once and does not depend on the blink clock. The starting state is off, so the
// first call switches the headlights on.
void CarLights::FrontLight() {
    frontLightOn = !frontLightOn;
    Lamp(frontLight, frontLightOn ? lightOnMaterialInst : lightOffMaterialInst);
    ShowSprite(spotlight1, frontLightOn);
    ShowSprite(spotlight2, frontLightOn);
    if (frontLightOn) {
        ButtonOn(btnFrontLight.Get(), frontLightColor);
    } else {
        ButtonOff(btnFrontLight.Get());
    }
}

// Plays through the source that Start adds, so Start must have run.
void CarLights::Horn() { audioS->PlayOneShot(horn, 1); }

void CarLights::RearMove(bool on) {
    Lamp(rearLight, on ? lightOnMaterialInst : lightOffMaterialInst);
    for (const Ref<GameObject>& sprite : rearLightSprite) ShowSprite(sprite, on);
}

void CarLights::StopMove(bool on) {
    Lamp(stopLight, on ? lightOnMaterialInst : lightOffMaterialInst);
    for (const Ref<GameObject>& sprite : stopLightSprite) ShowSprite(sprite, on);
}

// Off is white at alphaBtnOff, not a dimmed tint, so the colour given by ButtonOn is lost and must
// be passed again.
void CarLights::ButtonOff(Image* button) {
    if (button == nullptr) return;
    button->color = Color::White();
    button->color.a = alphaBtnOff;
}

void CarLights::ButtonOn(Image* button, Color tint) {
    if (button == nullptr) return;
    button->color = tint;
    button->color.a = alphaBtnOn;
}

void CarLights::Lamp(const Ref<GameObject>& lamp, const std::shared_ptr<Material>& material) {
    GameObject* o = lamp.Get();
    // An unassigned lamp or material leaves things as they are, so a car may be fitted with just
    // some of the lamps.
    if (o == nullptr || !material) return;
    if (auto* r = o->GetComponent<Renderer>()) r->SetMaterial(material);
}

void CarLights::ShowSprite(const Ref<GameObject>& sprite, bool shown) {
    if (GameObject* o = sprite.Get()) o->SetActive(shown);
}

// ---------------------------------------------------------------------------------------------
// CarButtons

void CarButtons::Reflect(TypeBuilder<CarButtons>& t) {
    t.Field(ENGINE_NAMED(&CarButtons::curCar), FieldRole::Code)
        .Method(ENGINE_NAMED(&CarButtons::OnBtnOnLeftLight))
        .Method(ENGINE_NAMED(&CarButtons::OnBtnOnRightLight))
        .Method(ENGINE_NAMED(&CarButtons::OnBtnEmergencyLight))
        .Method(ENGINE_NAMED(&CarButtons::OnBtnOffLeftRightLight))
        .Method(ENGINE_NAMED(&CarButtons::OnBtnFrontLight))
        .Method(ENGINE_NAMED(&CarButtons::OnBtnHorn));
}

// The car is read once here: the controller must have its playerCar set by now, and a later change
// of car is not followed.
void CarButtons::Start() { curCar = GetComponent<GameController>()->playerCar; }

// Looks the component up on each press; the car must exist and carry a CarLights, because the
// result is dereferenced.
CarLights& CarButtons::Lights() const { return *Ref<CarLights>(curCar->GetComponent<CarLights>()); }

void CarButtons::OnBtnOnLeftLight() { Lights().OnLeftLight(); }
void CarButtons::OnBtnOnRightLight() { Lights().OnRightLight(); }
void CarButtons::OnBtnEmergencyLight() { Lights().EmergencyLight(); }
void CarButtons::OnBtnOffLeftRightLight() { Lights().OffLeftRightLight(); }
void CarButtons::OnBtnFrontLight() { Lights().FrontLight(); }
void CarButtons::OnBtnHorn() { Lights().Horn(); }

}  // namespace game
