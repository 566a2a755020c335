// The UI system: the screen, pointer presses on widgets, taps on scene objects, and the
// immediate-mode draw list.
//
// Each frame, in step 1 after the input system has sampled the devices, the UI system turns
// the left mouse button and every finger into pointer events:
//   press    on an immediate-mode button drawn last frame: that button gets it (Gui::Button);
//            else on the top-most widget whose graphic catches presses (raycastTarget, on an
//            active object, no canvas group above with blocksRaycasts off): the nearest
//            PointerPressHandler above it gets OnPointerDown, and the nearest button (or
//            PointerClickHandler) and DragHandler above it are remembered;
//            else the scene picker (set by the module that owns cameras and physics) names
//            the scene object under the pointer, whose behaviours get OnMouseDown;
//   move     past the drag threshold: OnBeginDrag, then OnDrag on every frame it moves;
//   release  OnEndDrag, OnPointerUp; and when the top-most widget under the release leads to
//            the same button as the press, the click: Button::Click when it is interactable.
// A canceled touch ends its drag and clicks nothing. Handlers run inside failure containment.
// In step 7, before the OnGUI callbacks, the immediate-mode draw list is cleared.
#pragma once
#include <functional>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/widgets.hpp"

namespace engine {

/// Names the scene object under a screen point (pixels, bottom-left origin), or nullptr.
using ScenePicker = std::function<GameObject*(Vec2 screenPoint)>;

class UiSystem final : public System {
public:
    static constexpr int kDefaultWidth = 1920;
    static constexpr int kDefaultHeight = 1080;

    UiSystem(Engine& engine, InputSystem& input);
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    /// The UI system of the live engine, or nullptr when none is installed.
    [[nodiscard]] static UiSystem* Current() noexcept;

    void BeginFrame() override;  // pointer events
    void Render() override;      // clears the immediate-mode draw list

    // -- Screen --------------------------------------------------------------------------------
    [[nodiscard]] int screenWidth() const noexcept { return width_; }
    [[nodiscard]] int screenHeight() const noexcept { return height_; }
    [[nodiscard]] Vec2 screenSize() const noexcept {
        return {static_cast<float>(width_), static_cast<float>(height_)};
    }
    /// Pixels; the window sets it when it opens or resizes. Sizes below 1 are refused.
    void SetScreenSize(int width, int height);

    // -- Pointers ------------------------------------------------------------------------------
    /// The object of the top-most graphic that catches presses at `screenPoint`, or nullptr.
    [[nodiscard]] GameObject* RaycastAt(Vec2 screenPoint) const;
    /// Presses that reach no widget go to the scene object this names.
    void SetScenePicker(ScenePicker picker) { picker_ = std::move(picker); }
    /// A tap on a scene object: OnMouseDown on each of its enabled behaviours, contained.
    void TapObject(GameObject& object);
    /// Pixels a pointer must move from where it went down before a drag begins (default 10).
    void SetDragThreshold(float pixels) { dragThreshold_ = pixels > 0 ? pixels : 0; }
    [[nodiscard]] float dragThreshold() const noexcept { return dragThreshold_; }

    // -- Drawing (the window) ------------------------------------------------------------------
    /// One graphic to draw: its screen rectangle and the canvas groups' alpha above it.
    struct DrawItem {
        const Graphic* graphic;  // valid until objects change
        Rect rect;               // pixels, bottom-left origin
        float alpha;             // multiply the graphic's colour alpha by this
    };
    /// Every enabled graphic of the active canvases, in draw order (back to front).
    void CollectDrawItems(std::vector<DrawItem>& out) const;
    /// The immediate-mode commands of this frame's interface pass.
    [[nodiscard]] const GuiDrawList& guiDrawList() const noexcept { return gui_; }

    // -- Used by Canvas and Gui ----------------------------------------------------------------
    void AddCanvas(Canvas& canvas);
    void RemoveCanvas(const Canvas& canvas);
    /// Records an immediate-mode command.
    void RecordGui(GuiCommandKind kind, const Rect& rect, std::string_view text,
                   const GuiStyle& style) {
        gui_.Add(kind, rect, text, style);
    }
    /// Records an immediate-mode button and tells whether it was clicked this frame.
    [[nodiscard]] bool GuiButtonClicked(const Rect& guiRect);

private:
    struct Pointer {
        int id = PointerEventData::kMouse;
        Vec2 pressPosition{0, 0};
        Vec2 lastPosition{0, 0};
        Ref<GameObject> pressed;  // the object of the button (or click handler) pressed
        Ref<GameObject> downHandler;
        Ref<GameObject> dragHandler;
        bool dragging = false;
        bool clickable = false;
        bool immediate = false;  // the press went to an immediate-mode button
    };
    struct Tap {
        Vec2 press, release;  // top-left origin, y down
    };

    void Press(int id, Vec2 position);
    void Move(int id, Vec2 position);
    void Release(int id, Vec2 position, bool canceled);
    Pointer* FindPointer(int id) noexcept;
    void Click(GameObject& object, const PointerEventData& data);
    void PickScene(Vec2 position);
    [[nodiscard]] Vec2 ToGui(Vec2 screenPoint) const noexcept {
        return {screenPoint.x, static_cast<float>(height_) - screenPoint.y};
    }
    template <typename Visit>
    void Walk(Visit&& visit) const;
    template <typename Visit>
    void WalkNode(GameObject& object, const ui_detail::LayoutFrame& frame,
                  const CanvasGroup::State& groups, Visit& visit) const;

    Engine& engine_;
    InputSystem& input_;
    int width_ = kDefaultWidth;
    int height_ = kDefaultHeight;
    float dragThreshold_ = 10;
    ScenePicker picker_;
    std::vector<Ref<Canvas>> canvases_;
    mutable std::vector<Canvas*> sorted_;  // scratch for one walk
    std::vector<Pointer> pointers_;
    GuiDrawList gui_;
    std::vector<Rect> guiButtons_;  // immediate-mode buttons recorded this frame
    std::vector<Tap> taps_;         // presses and releases on them this frame
};

/// The screen of the live engine, in pixels. Raise std::logic_error when no UI system is
/// installed.
namespace Screen {
[[nodiscard]] int Width();
[[nodiscard]] int Height();
[[nodiscard]] Vec2 Size();
void SetSize(int width, int height);
}  // namespace Screen

}  // namespace engine
