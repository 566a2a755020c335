/*
 * Turns mouse and touch input into presses, drags and clicks on widgets, and keeps the canvas
 * list, the screen size and the immediate-mode state. BeginFrame feeds Press, Move and Release,
 * which share the records of held pointers in pointers_. Hit testing and draw collection both go
 * through Walk, so the widget drawn last is the one hit first. Immediate-mode buttons span two
 * frames: rectangles recorded after Render catch presses in the next BeginFrame, and the taps
 * collected there are answered by GuiButtonClicked. Handlers may destroy objects, so references
 * are checked again after calls into them.
 */
#include "engine/ui/ui_system.hpp"

#include <algorithm>
#include <stdexcept>

#include "engine/core/log.hpp"

namespace engine {
namespace {

UiSystem* g_ui = nullptr;

template <typename H>
bool HasHandler(const GameObject& object) {
    for (const auto& c : object.components()) {
        if (c->isActiveAndEnabled() && dynamic_cast<const H*>(c.get()) != nullptr) return true;
    }
    return false;
}

bool IsClickTarget(const GameObject& object) {
    return HasHandler<Button>(object) || HasHandler<PointerClickHandler>(object);
}

/// The object itself or its nearest parent for which `accepts` holds.
template <typename F>
GameObject* FindUp(GameObject* object, F accepts) {
    for (Transform* t = object != nullptr ? &object->transform() : nullptr; t != nullptr;
         t = t->parent()) {
        if (accepts(t->gameObject())) return &t->gameObject();
    }
    return nullptr;
}

/// Calls `fn` on every enabled handler H of `object`, in component order, each contained.
template <typename H, typename F>
void Send(Engine& engine, GameObject& object, std::string_view callback, F&& fn) {
    // A handler may destroy its own object, so the loop checks this reference after a call before
    // touching the object again.
    const Ref<GameObject> alive(object);
    // Index loop: a handler may add components.
    for (std::size_t i = 0; i < object.components().size(); ++i) {
        Component* c = object.components()[i].get();
        if (!c->isActiveAndEnabled()) continue;
        if (H* h = dynamic_cast<H*>(c)) engine.Contain(c, callback, [&] { fn(*h); });
        if (alive.IsNone()) return;
    }
}

UiSystem& RequireUi() {
    UiSystem* ui = UiSystem::Current();
    if (ui == nullptr) throw std::logic_error("no UI system is installed");
    return *ui;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

UiSystem::UiSystem(Engine& engine, InputSystem& input) : engine_(engine), input_(input) {
    if (g_ui != nullptr) Log::Warning("a second UI system was created; the first is replaced");
    g_ui = this;
    pointers_.reserve(11);
    taps_.reserve(4);
    guiButtons_.reserve(16);
    // Canvases enabled before the system existed.
    engine.ForEachObject([this](GameObject& o) {
        if (!o.activeInHierarchy()) return;
        for (Canvas* c : o.GetComponents<Canvas>()) {
            if (c->isActiveAndEnabled()) AddCanvas(*c);
        }
    });
}

UiSystem::~UiSystem() {
    // A replaced system must not clear the pointer of its successor.
    if (g_ui == this) g_ui = nullptr;
}

UiSystem* UiSystem::Current() noexcept { return g_ui; }

void UiSystem::SetScreenSize(int width, int height) {
    if (width < 1 || height < 1) {
        Log::Warning("a screen of {0} x {1} pixels is refused; it stays {2} x {3}", width, height,
                     width_, height_);
        return;
    }
    width_ = width;
    height_ = height;
}

void UiSystem::AddCanvas(Canvas& canvas) {
    for (const Ref<Canvas>& r : canvases_) {
        if (r.Get() == &canvas) return;
    }
    canvases_.emplace_back(canvas);
}

void UiSystem::RemoveCanvas(const Canvas& canvas) {
    // References to canvases that are already gone are swept out in the same pass.
    std::erase_if(canvases_,
                  [&](const Ref<Canvas>& r) { return r.Get() == &canvas || r.IsNone(); });
}

// ---------------------------------------------------------------------------------------------
// Walking the widgets in draw order

template <typename Visit>
void UiSystem::Walk(Visit&& visit) const {
    // The scratch list is shared by all walks, so a visitor must not start another walk: that
    // would clear the list being iterated.
    sorted_.clear();
    for (const Ref<Canvas>& r : canvases_) {
        Canvas* c = r.Get();
        if (c == nullptr || !c->isActiveAndEnabled()) continue;
        // A canvas inside another one is drawn as part of it.
        bool nested = false;
        for (const Transform* t = c->transform().parent(); t != nullptr && !nested;
             t = t->parent()) {
            // A disabled canvas above does not count, so the inner canvas is then walked as a root
            // of its own.
            const Canvas* above = t->gameObject().GetComponent<Canvas>();
            nested = above != nullptr && above->enabled();
        }
        if (nested) continue;
        // Insertion keeps enabling order among equal sorting orders (and allocates nothing).
        auto at = sorted_.end();
        while (at != sorted_.begin() && (*(at - 1))->sortingOrder > c->sortingOrder) --at;
        // With orders 0 and 5 in the list, another 0 moves past the 5 and lands behind the first
        // 0.
        sorted_.insert(at, c);
    }
    const Vec2 screen = screenSize();
    for (const Canvas* c : sorted_) {
        GameObject& o = c->gameObject();
        const Transform* parent = o.transform().parent();
        const CanvasGroup::State above =
            parent != nullptr ? CanvasGroup::StateOf(parent->gameObject()) : CanvasGroup::State{};
        WalkNode(o, ui_detail::CanvasFrame(*c, screen), CanvasGroup::Combine(above, o), visit);
    }
}

template <typename Visit>
void UiSystem::WalkNode(GameObject& object, const ui_detail::LayoutFrame& frame,
                        const CanvasGroup::State& groups, Visit& visit) const {
    // Parents are visited before children, and siblings in child order, so later visits lie on
    // top. An inactive child takes its whole subtree out.
    visit(object, frame, groups);
    for (Transform* child : object.transform().children()) {
        GameObject& c = child->gameObject();
        if (!c.activeInHierarchy()) continue;
        WalkNode(c, ui_detail::ChildFrame(frame, c), CanvasGroup::Combine(groups, c), visit);
    }
}

GameObject* UiSystem::RaycastAt(Vec2 screenPoint) const {
    GameObject* hit = nullptr;
    Walk([&](GameObject& o, const ui_detail::LayoutFrame& f, const CanvasGroup::State& g) {
        // Failing this test rules out this object only; its children are still visited and may
        // reach outside its rectangle.
        if (!g.blocksRaycasts || !f.rect().Contains(screenPoint)) return;
        for (const auto& c : o.components()) {
            if (!c->isActiveAndEnabled()) continue;
            const auto* graphic = dynamic_cast<const Graphic*>(c.get());
            if (graphic != nullptr && graphic->raycastTarget) {
                hit = &o;  // later in draw order is on top
                return;
            }
        }
    });
    return hit;
}

void UiSystem::CollectDrawItems(std::vector<DrawItem>& out) const {
    out.clear();
    Walk([&](GameObject& o, const ui_detail::LayoutFrame& f, const CanvasGroup::State& g) {
        for (const auto& c : o.components()) {
            if (!c->isActiveAndEnabled()) continue;
            if (const auto* graphic = dynamic_cast<const Graphic*>(c.get())) {
                out.push_back(DrawItem{graphic, f.rect(), g.alpha});
            }
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Pointer events

void UiSystem::BeginFrame() {
    // Taps last one frame, or a button would report the same click again.
    taps_.clear();
    const Vec2 mouse = input_.mousePosition();
    if (input_.GetMouseButtonDown(0)) {
        Press(PointerEventData::kMouse, mouse);
    } else if (FindPointer(PointerEventData::kMouse) != nullptr) {
        if (input_.mouseDelta() != Vec2(0, 0)) Move(PointerEventData::kMouse, mouse);
        if (input_.GetMouseButtonUp(0)) Release(PointerEventData::kMouse, mouse, false);
    }
    for (const Touch& t : input_.touches()) {
        switch (t.phase) {
            case TouchPhase::Began: Press(t.fingerId, t.position); break;
            case TouchPhase::Moved: Move(t.fingerId, t.position); break;
            case TouchPhase::Stationary: break;
            case TouchPhase::Ended:
                // The last movement is delivered first, so a drag sees the final position before
                // it ends.
                if (t.deltaPosition != Vec2(0, 0)) Move(t.fingerId, t.position);
                Release(t.fingerId, t.position, false);
                break;
            case TouchPhase::Canceled: Release(t.fingerId, t.position, true); break;
        }
    }
}

UiSystem::Pointer* UiSystem::FindPointer(int id) noexcept {
    for (Pointer& p : pointers_) {
        if (p.id == id) return &p;
    }
    return nullptr;
}

void UiSystem::Press(int id, Vec2 position) {
    if (FindPointer(id) != nullptr) Release(id, position, true);  // the old press never ended
    Pointer p;
    p.id = id;
    p.pressPosition = p.lastPosition = position;
    const Vec2 gui = ToGui(position);
    // These are the rectangles of the previous interface pass, since Render has not cleared them
    // yet this frame. They use a top-left origin, hence the flip: on a screen 1080 high, y 1000
    // becomes 80.
    if (std::any_of(guiButtons_.begin(), guiButtons_.end(),
                    [&](const Rect& r) { return r.Contains(gui); })) {
        p.immediate = true;
        pointers_.push_back(p);
        return;
    }
    GameObject* hit = RaycastAt(position);
    if (hit == nullptr) {
        // No pointer is stored here, so later movement and release of this id are ignored.
        PickScene(position);
        return;
    }
    // Each role is searched separately from the hit widget upwards, so a press on a label can
    // click its parent button and drag an object further up.
    p.pressed = FindUp(hit, IsClickTarget);
    p.downHandler = FindUp(hit, HasHandler<PointerPressHandler>);
    p.dragHandler = FindUp(hit, HasHandler<DragHandler>);
    p.clickable = true;
    // Stored before the handler runs; from here on only the local copy is used, so the handler may
    // change pointers_.
    pointers_.push_back(p);
    if (GameObject* down = p.downHandler.Get()) {
        const PointerEventData data{id, position, Vec2(0, 0), position, false};
        Send<PointerPressHandler>(engine_, *down, "OnPointerDown",
                                  [&](PointerPressHandler& h) { h.OnPointerDown(data); });
    }
}

void UiSystem::Move(int id, Vec2 position) {
    Pointer* p = FindPointer(id);
    if (p == nullptr) return;
    PointerEventData data{id, position, position - p->lastPosition, p->pressPosition, p->dragging};
    p->lastPosition = position;
    if (p->immediate) return;
    const Ref<GameObject> dragRef = p->dragHandler;
    if (dragRef.IsNone()) return;
    bool begins = false;
    if (!p->dragging) {
        // The distance is measured from the press, not from the last move. With a threshold of 10
        // and a press at x 100, x 106 does nothing and x 110 begins the drag, as 10 is not below
        // 10.
        if (glm::distance(position, p->pressPosition) < dragThreshold_) return;
        p->dragging = begins = true;
        // Dragging something else than the pressed button takes the click away.
        if (p->pressed != dragRef) p->clickable = false;
        data.dragging = true;
    }
    // No reference into pointers_ past this point: handlers run.
    if (begins) {
        Send<DragHandler>(engine_, *dragRef, "OnBeginDrag",
                          [&](DragHandler& h) { h.OnBeginDrag(data); });
    }
    // OnBeginDrag may have destroyed the object, so it is looked up again. The first frame of a
    // drag sends both callbacks with the same data.
    if (GameObject* drag = dragRef.Get()) {
        Send<DragHandler>(engine_, *drag, "OnDrag", [&](DragHandler& h) { h.OnDrag(data); });
    }
}

void UiSystem::Release(int id, Vec2 position, bool canceled) {
    auto it = std::find_if(pointers_.begin(), pointers_.end(),
                           [&](const Pointer& p) { return p.id == id; });
    if (it == pointers_.end()) return;
    // Copied and erased before any handler runs, so a handler that leads back here finds the
    // pointer gone, and changes to the vector do not affect this call.
    const Pointer p = *it;
    pointers_.erase(it);
    if (p.immediate) {
        if (!canceled) taps_.push_back(Tap{ToGui(p.pressPosition), ToGui(position)});
        return;
    }
    const PointerEventData data{id, position, position - p.lastPosition, p.pressPosition,
                                p.dragging};
    if (p.dragging) {
        // A canceled drag still gets OnEndDrag, and the press handler below its OnPointerUp, so
        // both can undo what they began.
        if (GameObject* drag = p.dragHandler.Get()) {
            Send<DragHandler>(engine_, *drag, "OnEndDrag",
                              [&](DragHandler& h) { h.OnEndDrag(data); });
        }
    }
    if (GameObject* down = p.downHandler.Get()) {
        Send<PointerPressHandler>(engine_, *down, "OnPointerUp",
                                  [&](PointerPressHandler& h) { h.OnPointerUp(data); });
    }
    if (canceled || !p.clickable) return;
    GameObject* pressed = p.pressed.Get();
    // The raycast is repeated at the release point after the handlers above have run, so it sees
    // the widgets as those left them.
    if (pressed == nullptr || FindUp(RaycastAt(position), IsClickTarget) != pressed) return;
    Click(*pressed, data);
}

void UiSystem::Click(GameObject& object, const PointerEventData& data) {
    const Ref<GameObject> alive(object);
    for (std::size_t i = 0; i < object.components().size(); ++i) {
        Component* c = object.components()[i].get();
        if (!c->isActiveAndEnabled()) continue;
        if (auto* button = dynamic_cast<Button*>(c)) {
            // A button that is not interactable was still found as the click target, so it absorbs
            // the click instead of passing it to a parent. Button::Click contains its own calls,
            // hence no Contain here.
            if (button->IsInteractable()) button->Click();
        } else if (auto* handler = dynamic_cast<PointerClickHandler*>(c)) {
            engine_.Contain(c, "OnPointerClick", [&] { handler->OnPointerClick(data); });
        }
        if (alive.IsNone()) return;
    }
}

void UiSystem::PickScene(Vec2 position) {
    if (!picker_) return;
    GameObject* picked = nullptr;
    engine_.Contain(nullptr, "scene picker", [&] { picked = picker_(position); });
    if (picked != nullptr) TapObject(*picked);
}

void UiSystem::TapObject(GameObject& object) {
    if (!object.activeInHierarchy()) return;
    const Ref<GameObject> alive(object);
    for (std::size_t i = 0; i < object.components().size(); ++i) {
        Component* c = object.components()[i].get();
        if (c->isActiveAndEnabled()) engine_.Contain(c, "OnMouseDown", [c] { c->OnMouseDown(); });
        if (alive.IsNone()) return;
    }
}

// ---------------------------------------------------------------------------------------------
// Immediate mode

void UiSystem::Render() {
    // Both lists are refilled by the interface callbacks that follow. The rectangles have to
    // survive until here because Press tests against them in BeginFrame.
    gui_.Clear();
    guiButtons_.clear();
}

bool UiSystem::GuiButtonClicked(const Rect& guiRect) {
    // Recorded even when not clicked, for the presses of the next frame. A click needs both ends
    // inside: pressing at x 20 on a button from 10 to 110 and releasing at 200 gives none.
    guiButtons_.push_back(guiRect);
    return std::any_of(taps_.begin(), taps_.end(), [&](const Tap& t) {
        return guiRect.Contains(t.press) && guiRect.Contains(t.release);
    });
}

// ---------------------------------------------------------------------------------------------
// Facade

namespace Screen {
int Width() { return RequireUi().screenWidth(); }
int Height() { return RequireUi().screenHeight(); }
Vec2 Size() { return RequireUi().screenSize(); }
void SetSize(int width, int height) { RequireUi().SetScreenSize(width, height); }
}  // namespace Screen

}  // namespace engine
