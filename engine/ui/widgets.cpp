/*
 * Places and dims the screen widgets and carries out button clicks. A layout frame flows from the
 * canvas down: CanvasFrame starts it, ChildFrame derives the next level, and FrameOf rebuilds the
 * chain for one object by climbing its parents. Canvas group state is folded along the same
 * hierarchy, downwards with Combine or from one object with StateOf. Canvases join the UI system
 * while enabled; Size, GetScreenRect and EffectiveScale read its screen size and throw when none
 * is installed.
 */
#include "engine/ui/widgets.hpp"

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/ui/ui_system.hpp"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Canvas

void Canvas::Reflect(TypeBuilder<Canvas>& t) {
    t.Field(ENGINE_NAMED(&Canvas::uiScaleMode))
        .Field(ENGINE_NAMED(&Canvas::scaleFactor))
        .Field(ENGINE_NAMED(&Canvas::referenceResolution))
        .Field(ENGINE_NAMED(&Canvas::matchWidthOrHeight))
        .Field(ENGINE_NAMED(&Canvas::sortingOrder));
}

float Canvas::ScaleFor(Vec2 screen) const noexcept {
    if (uiScaleMode == CanvasScaleMode::ConstantPixelSize) {
        return scaleFactor > 0 && std::isfinite(scaleFactor) ? scaleFactor : 1.0f;
    }
    const Vec2 ref = referenceResolution;
    // Written as a negated test so that NaN sizes also fall back to 1.
    if (!(ref.x > 0 && ref.y > 0 && screen.x > 0 && screen.y > 0)) return 1.0f;
    const float logWidth = std::log2(screen.x / ref.x);
    const float logHeight = std::log2(screen.y / ref.y);
    const float match = math::Clamp01(std::isfinite(matchWidthOrHeight) ? matchWidthOrHeight : 0);
    // Blending the logarithms makes doubling and halving cancel out. For a reference of 1000 x
    // 1000 and a screen of 2000 x 500 they are 1 and -1, and a match of 0.5 gives 2^0 = 1, where a
    // plain average of 2 and 0.5 would give 1.25.
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

float Canvas::EffectiveScale() const { return ScaleFor(Screen::Size()); }

void Canvas::OnEnable() {
    if (UiSystem* ui = UiSystem::Current()) ui->AddCanvas(*this);
}

void Canvas::OnDisable() {
    if (UiSystem* ui = UiSystem::Current()) ui->RemoveCanvas(*this);
}

// ---------------------------------------------------------------------------------------------
// Layout rectangle

void RectLayout::Reflect(TypeBuilder<RectLayout>& t) {
    t.Field(ENGINE_NAMED(&RectLayout::anchorMin))
        .Field(ENGINE_NAMED(&RectLayout::anchorMax))
        .Field(ENGINE_NAMED(&RectLayout::pivot))
        .Property("anchoredPosition", &RectLayout::anchoredPosition,
                  &RectLayout::SetAnchoredPosition)
        .Field(ENGINE_NAMED(&RectLayout::sizeDelta));
}

Vec2 RectLayout::anchoredPosition() const {
    const Vec3& p = transform().localPosition();
    return {p.x, p.y};
}

void RectLayout::SetAnchoredPosition(Vec2 position) {
    const Vec3& p = transform().localPosition();
    transform().SetLocalPosition({position.x, position.y, p.z});
}

// In layout units and before the widget's own scale, unlike GetScreenRect, which gives pixels.
// Each call climbs the parent chain.
Vec2 RectLayout::Size() const { return ui_detail::FrameOf(gameObject(), Screen::Size()).localSize; }

Rect RectLayout::GetScreenRect() const {
    return ui_detail::FrameOf(gameObject(), Screen::Size()).rect();
}

namespace ui_detail {

Rect LayoutFrame::rect() const noexcept { return Rect{min.x, min.y, size.x, size.y}.Normalized(); }

LayoutFrame CanvasFrame(const Canvas& canvas, Vec2 screen) {
    const float s = canvas.ScaleFor(screen);
    // A root canvas fills the screen, and its own layout is ignored. At 1920 x 1080 and scale 2 it
    // is 960 x 540 units large, each unit being 2 pixels.
    return LayoutFrame{true, Vec2(0, 0), screen, Vec2(s, s), screen / s};
}

LayoutFrame ChildFrame(const LayoutFrame& parent, const GameObject& child) {
    const RectLayout* r = child.GetComponent<RectLayout>();
    // Without a layout the object passes its parent's frame on unchanged: its own position and
    // scale have no effect on its children.
    if (r == nullptr) return parent;
    const Vec3& lp = child.transform().localPosition();
    const Vec3& ls = child.transform().localScale();
    const Vec2 span = (r->anchorMax - r->anchorMin) * parent.localSize;
    // Anchors from 0 to 1 in a parent 800 wide with a sizeDelta of -20 give 780; equal anchors
    // make the span zero and sizeDelta the size itself.
    const Vec2 size = span + r->sizeDelta;
    const Vec2 reference =
        (r->anchorMin + (r->anchorMax - r->anchorMin) * r->pivot) * parent.localSize;
    // For a parent 800 units wide at pixel 0 with unit 2, centred anchors and pivot, width 100 and
    // local x 10, the pivot lies at (400 + 10) * 2 = 820 and, at scale 1, the left edge at 820 -
    // 100 = 720.
    const Vec2 pivotPixels = parent.min + (reference + Vec2(lp.x, lp.y)) * parent.unit;
    // The object's scale goes into the unit, so it scales the children too, while localSize stays
    // unscaled.
    const Vec2 unit = parent.unit * Vec2(ls.x, ls.y);
    LayoutFrame f;
    f.inCanvas = parent.inCanvas;
    f.localSize = size;
    f.unit = unit;
    f.size = size * unit;
    f.min = pivotPixels - size * r->pivot * unit;
    return f;
}

LayoutFrame FrameOf(const GameObject& object, Vec2 screen) {
    const Transform* parent = object.transform().parent();
    if (parent == nullptr) {
        if (const Canvas* c = object.GetComponent<Canvas>()) return CanvasFrame(*c, screen);
        // Outside any canvas: lay out against a screen of scale 1.
        const LayoutFrame root{false, Vec2(0, 0), screen, Vec2(1, 1), screen};
        return ChildFrame(root, object);
    }
    const LayoutFrame above = FrameOf(parent->gameObject(), screen);
    // Only the outermost canvas starts a frame; a canvas inside it is laid out like an ordinary
    // child.
    if (!above.inCanvas) {
        if (const Canvas* c = object.GetComponent<Canvas>()) return CanvasFrame(*c, screen);
    }
    return ChildFrame(above, object);
}

}  // namespace ui_detail

// ---------------------------------------------------------------------------------------------
// Canvas group

void CanvasGroup::Reflect(TypeBuilder<CanvasGroup>& t) {
    t.Property("alpha", &CanvasGroup::alpha, &CanvasGroup::SetAlpha)
        .Field(ENGINE_NAMED(&CanvasGroup::interactable))
        .Field(ENGINE_NAMED(&CanvasGroup::blocksRaycasts))
        .Field(ENGINE_NAMED(&CanvasGroup::ignoreParentGroups));
}

void CanvasGroup::SetAlpha(float alpha) {
    // Comparisons with NaN are false, so it is turned into 0 explicitly rather than left to the
    // clamp.
    alpha_ = std::isnan(alpha) ? 0.0f : math::Clamp01(alpha);
}

namespace {
const CanvasGroup* EnabledGroupOf(const GameObject& object) {
    for (const auto& c : object.components()) {
        if (c->IsDestroyed() || !c->enabled()) continue;
        if (const auto* g = dynamic_cast<const CanvasGroup*>(c.get())) return g;
    }
    return nullptr;
}
}  // namespace

CanvasGroup::State CanvasGroup::Combine(const State& state, const GameObject& object) {
    const CanvasGroup* g = EnabledGroupOf(object);
    if (g == nullptr) return state;
    // An independent group starts afresh. Otherwise alphas multiply, so 0.5 inside 0.5 gives 0.25,
    // and a flag that is off above stays off below.
    if (g->ignoreParentGroups) return State{g->alpha_, g->interactable, g->blocksRaycasts};
    return State{state.alpha * g->alpha_, state.interactable && g->interactable,
                 state.blocksRaycasts && g->blocksRaycasts};
}

CanvasGroup::State CanvasGroup::StateOf(const GameObject& object) {
    const CanvasGroup* g = EnabledGroupOf(object);
    if (g != nullptr && g->ignoreParentGroups)
        return State{g->alpha_, g->interactable, g->blocksRaycasts};
    const Transform* parent = object.transform().parent();
    return Combine(parent != nullptr ? StateOf(parent->gameObject()) : State{}, object);
}

// ---------------------------------------------------------------------------------------------
// Graphics

Color Graphic::DrawColor() const {
    Color c = color;
    // The group alpha is already included here; multiplying by DrawItem::alpha as well would apply
    // it twice.
    c.a *= CanvasGroup::StateOf(gameObject()).alpha;
    return c;
}

void Text::Reflect(TypeBuilder<Text>& t) {
    t.Field(ENGINE_NAMED(&Text::text))
        .Field(ENGINE_NAMED(&Graphic::color))
        .Field(ENGINE_NAMED(&Text::fontSize))
        .Field(ENGINE_NAMED(&Text::alignment))
        .Field(ENGINE_NAMED(&Text::bestFit))
        .Field(ENGINE_NAMED(&Text::minSize))
        .Field(ENGINE_NAMED(&Text::maxSize))
        .Field(ENGINE_NAMED(&Graphic::raycastTarget));
}

void Image::Reflect(TypeBuilder<Image>& t) {
    t.Field(ENGINE_NAMED(&Graphic::color))
        .Field(ENGINE_NAMED(&Image::sprite))
        .Field(ENGINE_NAMED(&Image::imageType))
        .Field(ENGINE_NAMED(&Image::fillMethod))
        .Property("fillAmount", &Image::fillAmount, &Image::SetFillAmount)
        .Field(ENGINE_NAMED(&Image::fillOrigin))
        .Field(ENGINE_NAMED(&Image::fillClockwise))
        .Field(ENGINE_NAMED(&Image::preserveAspect))
        .Field(ENGINE_NAMED(&Graphic::raycastTarget));
}

void Image::SetFillAmount(float amount) {
    fillAmount_ = std::isnan(amount) ? 0.0f : math::Clamp01(amount);
}

// ---------------------------------------------------------------------------------------------
// Button

void Button::Reflect(TypeBuilder<Button>& t) {
    t.Field(ENGINE_NAMED(&Button::interactable))
        .Field(ENGINE_NAMED(&Button::onClick))
        .Method(ENGINE_NAMED(&Button::Click));
}

bool Button::IsInteractable() const {
    return interactable && isActiveAndEnabled() && CanvasGroup::StateOf(gameObject()).interactable;
}

// Runs the bindings first, then the listeners, without asking IsInteractable; UiSystem::Click does
// that before calling.
void Button::Click() {
    Engine& engine = Engine::Current();
    const Ref<Button> self(*this);
    // Index loops: a call may change the bindings or destroy the button.
    for (std::size_t i = 0; i < onClick.size(); ++i) {
        // A copy, because the call may resize onClick and leave a reference dangling. The size is
        // read on each round, so entries appended meanwhile run in this same click.
        const ButtonBinding binding = onClick[i];
        Invoke(engine, binding);
        if (self.IsNone()) return;
    }
    for (std::size_t i = 0; i < listeners_.size(); ++i) {
        const std::function<void()> listener = listeners_[i];
        engine.Contain(this, "onClick", listener);
        if (self.IsNone()) return;
    }
}

void Button::Invoke(Engine& engine, const ButtonBinding& binding) {
    GameObject* target = binding.target.Get();
    if (target == nullptr) {
        Log::Warning("button \"{0}\": the click binding {1}.{2} has no target", gameObject().Path(),
                     binding.component, binding.method);
        return;
    }
    if (binding.component == "GameObject") {
        if (binding.method != "SetActive") {
            Log::Warning("button \"{0}\": GameObject has no method {1} to bind",
                         gameObject().Path(), binding.method);
            return;
        }
        // The conversion runs inside the containment as well, so a bad argument is handled like a
        // failing call.
        engine.Contain(this, "onClick", [&] {
            target->SetActive(FromValue<bool>(binding.argument, ResolveContext{}));
        });
        return;
    }
    Component* receiver = nullptr;
    for (const auto& c : target->components()) {
        if (!c->IsDestroyed() && c->type() != nullptr && c->type()->name == binding.component) {
            receiver = c.get();
            break;
        }
    }
    if (receiver == nullptr) {
        Log::Warning("button \"{0}\": \"{1}\" has no {2} for the click binding {2}.{3}",
                     gameObject().Path(), target->Path(), binding.component, binding.method);
        return;
    }
    // The span points at the argument in place, so the binding has to outlive the call; the local
    // copy in Click does.
    const std::span<const Value> args = binding.argument.IsNone()
                                            ? std::span<const Value>{}
                                            : std::span<const Value>(&binding.argument, 1);
    bool found = false;
    const bool ran = engine.Contain(receiver, binding.method, [&] {
        found = engine.CallMethod(*receiver, binding.method, args);
    });
    // When the call itself failed, found is still false, so ran keeps that failure from being
    // reported as a missing method.
    if (ran && !found) {
        Log::Warning("button \"{0}\": {1} has no method {2} to bind", gameObject().Path(),
                     binding.component, binding.method);
    }
}

}  // namespace engine
