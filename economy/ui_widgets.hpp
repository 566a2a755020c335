// Small widget behaviours: a pulsing button with a sweeping highlight (ButtonScale), a text
// hidden for a moment after the start (ButtonHide), a screen picture sized to the screen
// (GUIAspectRatioScale), a screen text sized to the screen height (GUITextResize), and an
// animal that thinks only while seen (RenderOptimizer).
#pragma once

#include "engine/core/reflect.hpp"
#include "engine/ui/widgets.hpp"

namespace game {

class Enemy2;

class ButtonScale : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<ButtonScale>& t);

    engine::Ref<engine::RectLayout> spark;
    float speedScale = 0;
    float speedSpark = 0;
    float point = 50;
    engine::Vec3 loc{1, 1, 0};
    bool down = false;
    bool init = false;
    float t = 0;

    void Start() override;
    void Update() override;

private:
    engine::Routine InitAtEndOfFrame();
    engine::Ref<engine::Transform> rect_;
};

class ButtonHide : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<ButtonHide>& t);

    float hideTime = 1;

    void Awake() override;
    void Start() override;
    void UnhideButton();
};

enum class SizeBy { Width = 0, Height = 1 };

class GUIAspectRatioScale : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<GUIAspectRatioScale>& t);

    SizeBy sizeBy = SizeBy::Width;
    float sizePercent = 0;
    engine::Vec2 scaleOnRatio1{0.1f, 0.1f};

    void Start() override;

private:
    void SetScale();
};

class GUITextResize : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<GUITextResize>& t);

    int basicHeight = 480;

    void Awake() override;
};

class RenderOptimizer : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<RenderOptimizer>& t);

    engine::Ref<Enemy2> enemy;

    void OnBecameVisible() override;
    void OnBecameInvisible() override;
};

}  // namespace game

ENGINE_ENUM(game::SizeBy, "Width", "Height");
