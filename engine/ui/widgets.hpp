// Screen widgets: canvases, layout rectangles, canvas groups, texts, images, buttons, and the
// pointer handlers that behaviours implement to receive presses, clicks and drags.
//
// Sections: canvas · layout rectangle · canvas group · graphics (Text, Image) · button ·
// pointer events and handlers · layout frames (used by the UI system).
//
// Coordinates. Screen rectangles are pixels with the origin at the bottom-left corner and y
// up, the same as touch and mouse positions. Below a canvas, distances are canvas units; the
// canvas turns them into pixels with its scale (pixels per unit). A widget's rectangle comes
// from its RectLayout and its parent's rectangle:
//   anchors   anchorMin/anchorMax are fractions of the parent's rectangle; their span plus
//             sizeDelta is the widget's size;
//   pivot     the point of the widget (fractions of its own rectangle) that is placed;
//   position  anchoredPosition is the pivot's offset from the anchor reference point (the
//             point at `pivot` between the two anchors). It is the transform's local position
//             (x, y): code that moves a widget's transform moves the widget;
//   scale     the transform's local scale scales the rectangle (and its children) about the
//             pivot. Rotation is not part of the rectangle.
// An object below a canvas without a RectLayout covers its parent's rectangle.
//
// Draw order is hierarchy order (later siblings on top); root canvases by sortingOrder, then in
// the order they were enabled. Canvases nested in another canvas are drawn as part of it.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/reflect.hpp"
#include "engine/ui/rect.hpp"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Canvas

enum class CanvasScaleMode {
    ConstantPixelSize,    // scaleFactor pixels per unit on every screen
    ScaleWithScreenSize,  // designed for referenceResolution, scaled to the screen
};

/// The root of screen-space widgets. Its rectangle is the whole screen.
class Canvas : public Behaviour {
public:
    static void Reflect(TypeBuilder<Canvas>& t);

    CanvasScaleMode uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
    float scaleFactor = 1;                 // ConstantPixelSize: pixels per unit
    Vec2 referenceResolution{1920, 1080};  // ScaleWithScreenSize: the designed screen, pixels
    /// ScaleWithScreenSize: 0 follows the screen width, 1 its height; between, a blend of the
    /// two ratios in logarithmic space.
    float matchWidthOrHeight = 0.5f;
    int sortingOrder = 0;  // higher draws on top

    /// Pixels per canvas unit on a screen of `screen` pixels.
    [[nodiscard]] float ScaleFor(Vec2 screen) const noexcept;
    /// Pixels per canvas unit on the current screen.
    [[nodiscard]] float EffectiveScale() const;

    void OnEnable() override;
    void OnDisable() override;
};

// ---------------------------------------------------------------------------------------------
// Layout rectangle

/// The layout rectangle of a widget (see the header comment for the rules).
class RectLayout : public Behaviour {
public:
    static void Reflect(TypeBuilder<RectLayout>& t);

    Vec2 anchorMin{0.5f, 0.5f};  // fractions of the parent's rectangle
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};    // fractions of the own rectangle
    Vec2 sizeDelta{100, 100};  // units added to the anchors' span

    /// The pivot's offset from the anchor reference point, in the parent's units: the
    /// transform's local position (x, y).
    [[nodiscard]] Vec2 anchoredPosition() const;
    void SetAnchoredPosition(Vec2 position);

    /// Size in own units: the anchors' span of the parent plus sizeDelta.
    [[nodiscard]] Vec2 Size() const;
    /// The rectangle on the current screen, pixels, bottom-left origin. A widget outside any
    /// canvas is laid out as if the screen were a canvas of scale 1.
    [[nodiscard]] Rect GetScreenRect() const;
};

// ---------------------------------------------------------------------------------------------
// Canvas group

/// Fades and locks a subtree of widgets. Alpha multiplies down the tree; a group that is not
/// interactable makes every button below it ignore clicks; a group that does not block
/// raycasts lets presses pass through its widgets to what lies behind. A disabled group has no
/// effect. Presses on widgets of alpha 0 are still caught unless blocksRaycasts is off.
class CanvasGroup : public Behaviour {
public:
    static void Reflect(TypeBuilder<CanvasGroup>& t);

    /// 0..1.
    [[nodiscard]] float alpha() const { return alpha_; }
    /// Clamped to [0, 1]; not-a-number reads as 0.
    void SetAlpha(float alpha);
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;  // the groups above this one do not reach below it

    /// The combined state of the groups on an object and its parents.
    struct State {
        float alpha = 1;
        bool interactable = true;
        bool blocksRaycasts = true;
    };
    [[nodiscard]] static State StateOf(const GameObject& object);
    /// `state` combined with the group on `object`, when it has an enabled one.
    [[nodiscard]] static State Combine(const State& state, const GameObject& object);
    /// This group's alpha multiplied by the alphas of the groups above it.
    [[nodiscard]] float effectiveAlpha() const { return StateOf(gameObject()).alpha; }

private:
    float alpha_ = 1;
};

// ---------------------------------------------------------------------------------------------
// Graphics

/// A widget that draws: a colour, and whether presses on its rectangle are caught.
class Graphic : public Behaviour {
public:
    Color color = Color::White();
    bool raycastTarget = true;  // presses on it are caught (and go to its object or parents)

    /// The colour to draw: `color` with its alpha multiplied by the canvas groups above.
    [[nodiscard]] Color DrawColor() const;
};

/// A text widget. With bestFit the window draws the largest size from minSize to maxSize at
/// which the text fits its rectangle, instead of fontSize.
class Text : public Graphic {
public:
    static void Reflect(TypeBuilder<Text>& t);
    Text() { color = Color{0.196f, 0.196f, 0.196f, 1}; }

    std::string text;
    int fontSize = 14;  // pixels at canvas scale 1
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool bestFit = false;
    int minSize = 10;
    int maxSize = 40;
};

enum class ImageType { Simple, Sliced, Tiled, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

/// A picture widget: a sprite (by name) tinted with its colour, or a plain rectangle of colour
/// when the sprite name is empty. A Filled image shows the part fillAmount of it.
class Image : public Graphic {
public:
    static void Reflect(TypeBuilder<Image>& t);

    std::string sprite;  // sprite asset name; empty: a plain coloured rectangle
    ImageType imageType = ImageType::Simple;  // Filled: shows the part fillAmount
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;  // which edge or corner the fill starts from (0 = left, bottom, …)
    bool fillClockwise = true;
    bool preserveAspect = false;

    /// 0..1.
    [[nodiscard]] float fillAmount() const { return fillAmount_; }
    /// Clamped to [0, 1]; not-a-number reads as 0.
    void SetFillAmount(float amount);

private:
    float fillAmount_ = 1;
};

// ---------------------------------------------------------------------------------------------
// Button

/// One call a button makes when clicked: the method `method` of the first component of type
/// `component` on `target`, with `argument` when it is set (bool, int, float or string) and
/// without one otherwise. The component "GameObject" with method "SetActive" shows or hides
/// the target itself. A call runs even when the target is inactive. Scene files write a binding
/// as {"target": "Panel", "component": "Dialog", "method": "OnBtnOk"}, with
/// "argument" when the method takes one.
struct ButtonBinding {
    Ref<GameObject> target;
    std::string component;  // a registered type name, or "GameObject"
    std::string method;
    Value argument;

    static void Reflect(RecordBuilder<ButtonBinding>& r) {
        r.Field(ENGINE_NAMED(&ButtonBinding::target))
            .Field(ENGINE_NAMED(&ButtonBinding::component))
            .Field(ENGINE_NAMED(&ButtonBinding::method))
            .Field(ENGINE_NAMED(&ButtonBinding::argument));
    }
};

/// A clickable widget. A press and a release of the same pointer on it (it is the nearest
/// button above the top-most widget under the pointer both times) clicks it, when it is
/// interactable.
class Button : public Behaviour {
public:
    static void Reflect(TypeBuilder<Button>& t);

    bool interactable = true;
    List<ButtonBinding> onClick;

    /// Runs every binding of onClick in order, then the listeners. Each call runs inside
    /// failure containment; a binding that names nothing callable logs a warning.
    void Click();
    /// interactable, enabled on an active object, and no canvas group above forbids it.
    [[nodiscard]] bool IsInteractable() const;
    /// A call made by code on every click, after the bindings.
    void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners_.clear(); }

private:
    void Invoke(Engine& engine, const ButtonBinding& binding);
    std::vector<std::function<void()>> listeners_;
};

// ---------------------------------------------------------------------------------------------
// Pointer events and handlers

/// What a handler learns about a pointer (the mouse's left button, or a finger).
struct PointerEventData {
    static constexpr int kMouse = -1;
    int pointerId = kMouse;    // the finger id, or kMouse
    Vec2 position{0, 0};       // pixels, bottom-left origin
    Vec2 delta{0, 0};          // pixels moved since the previous frame
    Vec2 pressPosition{0, 0};  // where the pointer went down
    bool dragging = false;
};

/// A behaviour that wants to know when a pointer goes down on its widget (or on a widget
/// below it that has no handler of its own) and when that pointer goes up again, wherever.
class PointerPressHandler {
public:
    virtual ~PointerPressHandler() = default;
    virtual void OnPointerDown(const PointerEventData& /*data*/) {}
    virtual void OnPointerUp(const PointerEventData& /*data*/) {}
};

/// A behaviour that wants clicks on its widget, like a Button.
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& data) = 0;
};

/// A behaviour that wants drags that start on its widget (the screen area of its object's
/// rectangle, caught by a graphic there). A drag begins once the pointer has moved the drag
/// threshold away from where it went down; OnDrag follows on every frame it moves, OnEndDrag
/// when it goes up or is canceled. A drag on another object than the pressed button cancels
/// the click.
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void OnBeginDrag(const PointerEventData& /*data*/) {}
    virtual void OnDrag(const PointerEventData& /*data*/) {}
    virtual void OnEndDrag(const PointerEventData& /*data*/) {}
};

// ---------------------------------------------------------------------------------------------
// Layout frames

namespace ui_detail {
/// Where one node of a canvas lies on the screen.
struct LayoutFrame {
    bool inCanvas = false;
    Vec2 min{0, 0};        // pixels
    Vec2 size{0, 0};       // pixels
    Vec2 unit{1, 1};       // pixels per unit of the children's distances
    Vec2 localSize{0, 0};  // own units
    [[nodiscard]] Rect rect() const noexcept;
};
[[nodiscard]] LayoutFrame CanvasFrame(const Canvas& canvas, Vec2 screen);
/// The frame of `child` inside its parent's frame.
[[nodiscard]] LayoutFrame ChildFrame(const LayoutFrame& parent, const GameObject& child);
/// The frame of `object`, walking up to its canvas.
[[nodiscard]] LayoutFrame FrameOf(const GameObject& object, Vec2 screen);
}  // namespace ui_detail

}  // namespace engine

// Enumeration names (see rect.hpp for why they are written out).
ENGINE_ENUM(engine::CanvasScaleMode, "ConstantPixelSize", "ScaleWithScreenSize");
ENGINE_ENUM(engine::ImageType, "Simple", "Sliced", "Tiled", "Filled");
ENGINE_ENUM(engine::FillMethod, "Horizontal", "Vertical", "Radial90", "Radial180", "Radial360");
