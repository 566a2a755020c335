/*
 * Drives small screen effects, each behaviour working alone on its own object or on one it refers
 * to. ButtonScale runs every frame on unscaled time, so its pulse and sweep go on while the game
 * is paused. The sizing behaviours compute once, at Awake or Start, and do not follow a later
 * change of screen size. RenderOptimizer acts only when visibility changes.
 */
#include "economy/ui_widgets.hpp"

#include <algorithm>
#include <cmath>

#include "engine/ui/screen_elements.hpp"
#include "engine/ui/ui_system.hpp"
#include "hunt/enemy2.hpp"

namespace game {

using namespace engine;

// ---------------------------------------------------------------------------------------------
// ButtonScale

void ButtonScale::Reflect(TypeBuilder<ButtonScale>& r) {
    r.Field(ENGINE_NAMED(&ButtonScale::spark))
        .Field(ENGINE_NAMED(&ButtonScale::speedScale))
        .Field(ENGINE_NAMED(&ButtonScale::speedSpark))
        .Field(ENGINE_NAMED(&ButtonScale::point))
        .Field(ENGINE_NAMED(&ButtonScale::loc), FieldRole::Code)
        .Field(ENGINE_NAMED(&ButtonScale::down), FieldRole::Code)
        .Field(ENGINE_NAMED(&ButtonScale::init), FieldRole::Code)
        .Field(ENGINE_NAMED(&ButtonScale::t), FieldRole::Code);
}

void ButtonScale::Start() {
    rect_ = &transform();
    if (RectLayout* s = spark.Get()) s->transform().SetLocalPosition(Vec3(-point, -point, 0));
    down = false;
    init = false;
    StartCoroutine(InitAtEndOfFrame(), "InitAtEndOfFrame");
}

Routine ButtonScale::InitAtEndOfFrame() {
    // Update returns early until init is set, so the pulse and the sweep hold still until the
    // first frame has ended.
    co_await WaitForEndOfFrame();
    init = true;
}

void ButtonScale::Update() {
    if (!init || !rect_) return;
    Transform& own = *rect_;
    const float real = Time::UnscaledDeltaTime();
    const Vec3 scale = own.localScale();
    // The direction flips only outside the band: the scale grows until it passes 1.15, then
    // shrinks until it falls below 1. Between the limits `down` keeps its last value, which is
    // what makes the pulse swing.
    if (scale.x < 1) down = false;
    if (static_cast<double>(scale.x) > 1.15) down = true;
    // A long frame does not throw the pulse out of its range.
    const float d = std::min(real, 0.017f);
    const float step = d * speedScale;
    own.SetLocalScale(scale + Vec3(down ? -step : step));
    RectLayout* s = spark.Get();
    if (s == nullptr) return;
    Transform& sweep = s->transform();
    // Only x decides when the sweep has arrived, so loc.x and speedSpark must both be positive for
    // it to end. With point 50, loc.x 1 and speedSpark 100 it crosses from -50 to 50 in about a
    // second.
    if (sweep.localPosition().x < point) {
        sweep.SetLocalPosition(sweep.localPosition() + loc * d * speedSpark);
        return;
    }
    // The highlight rests at the far end for two seconds, counted with the uncapped frame time,
    // before it jumps back to its start.
    if (t < 2) {
        t += real;
    } else {
        t = 0;
        sweep.SetLocalPosition(Vec3(-point, -point, 0));
    }
}

// ---------------------------------------------------------------------------------------------
// ButtonHide

void ButtonHide::Reflect(TypeBuilder<ButtonHide>& r) {
    r.Field(ENGINE_NAMED(&ButtonHide::hideTime)).Method(ENGINE_NAMED(&ButtonHide::UnhideButton));
}

void ButtonHide::Awake() {
    if (ScreenText* text = GetComponent<ScreenText>()) text->SetEnabled(false);
}

// The method is passed by name as text, so renaming UnhideButton means changing this string too.
void ButtonHide::Start() { Invoke("UnhideButton", hideTime); }

void ButtonHide::UnhideButton() {
    if (ScreenText* text = GetComponent<ScreenText>()) text->SetEnabled(true);
}

// ---------------------------------------------------------------------------------------------
// GUIAspectRatioScale

void GUIAspectRatioScale::Reflect(TypeBuilder<GUIAspectRatioScale>& r) {
    r.Field(ENGINE_NAMED(&GUIAspectRatioScale::sizeBy))
        .Field(ENGINE_NAMED(&GUIAspectRatioScale::sizePercent))
        .Field(ENGINE_NAMED(&GUIAspectRatioScale::scaleOnRatio1), FieldRole::Code);
}

void GUIAspectRatioScale::Start() {
    const ScreenPicture* picture = GetComponent<ScreenPicture>();
    // A texture without a size says nothing about its proportions.
    if (picture != nullptr && !picture->texture.empty() && picture->textureWidth > 0 &&
        picture->textureHeight > 0) {
        // The scale is worked out as if for a square screen. A 200 by 100 texture at 50 percent
        // gives (1, 0.5) by height and (0.5, 0.25) by width; without a usable picture the field's
        // own value stands.
        const float a = sizePercent * 0.01f;
        const float w = static_cast<float>(picture->textureWidth);
        const float h = static_cast<float>(picture->textureHeight);
        if (sizeBy == SizeBy::Height) scaleOnRatio1 = Vec2(a * w / h, a);
        if (sizeBy == SizeBy::Width) scaleOnRatio1 = Vec2(a, a * h / w);
    }
    SetScale();
}

void GUIAspectRatioScale::SetScale() {
    const float w = static_cast<float>(Screen::Width());
    const float h = static_cast<float>(Screen::Height());
    if (w <= 0 || h <= 0) return;
    // Corrects the free axis for the screen's shape. On 1920 by 1080, (1, 0.5) by height becomes
    // (0.5625, 0.5), which is 1080 by 540 pixels as fractions of the screen: still two to one.
    if (sizeBy == SizeBy::Height)
        transform().SetLocalScale(Vec3(h / w * scaleOnRatio1.x, scaleOnRatio1.y, 1));
    if (sizeBy == SizeBy::Width)
        transform().SetLocalScale(Vec3(scaleOnRatio1.x, w / h * scaleOnRatio1.y, 1));
}

// ---------------------------------------------------------------------------------------------
// GUITextResize

void GUITextResize::Reflect(TypeBuilder<GUITextResize>& r) {
    r.Field(ENGINE_NAMED(&GUITextResize::basicHeight));
}

void GUITextResize::Awake() {
    ScreenText* text = GetComponent<ScreenText>();
    // A designed height of 0 (or less) names no screen to scale from: the size stays.
    if (text == nullptr || basicHeight <= 0) return;
    // Size 15 designed for height 480 becomes 22.5 at height 720 and is stored as 22. The result
    // replaces the input, so a second run would scale it again.
    const float size = static_cast<float>(text->fontSize) / static_cast<float>(basicHeight) *
                       static_cast<float>(Screen::Height());
    text->fontSize = static_cast<int>(std::nearbyint(size));  // halves to even
}

// ---------------------------------------------------------------------------------------------
// RenderOptimizer

void RenderOptimizer::Reflect(TypeBuilder<RenderOptimizer>& r) {
    r.Field(ENGINE_NAMED(&RenderOptimizer::enemy));
}

void RenderOptimizer::OnBecameVisible() {
    // The reference may be empty or its target gone, in which case nothing is switched.
    if (Enemy2* e = enemy.Get()) e->SetEnabled(true);
}

void RenderOptimizer::OnBecameInvisible() {
    if (Enemy2* e = enemy.Get()) e->SetEnabled(false);
}

}  // namespace game
