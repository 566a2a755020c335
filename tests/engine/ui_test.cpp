// Screen widgets: layout on different screens, canvas groups, images, buttons clicked by taps,
// drags on a screen area, taps on scene objects and the immediate-mode draw list.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/log.hpp"
#include "engine/scene/blueprint.hpp"
#include "engine/ui/ui_module.hpp"

using namespace engine;

namespace {

// A button target: records what its bound methods were called with.
class ClickProbe : public Behaviour {
public:
    // Button bindings find these methods by name through the registry. A name not listed here,
    // such as "Missing", cannot be bound.
    static void Reflect(TypeBuilder<ClickProbe>& t) {
        t.Method(ENGINE_NAMED(&ClickProbe::Hit))
            .Method(ENGINE_NAMED(&ClickProbe::Open))
            .Method(ENGINE_NAMED(&ClickProbe::Fail));
    }
    void Hit(int amount) { hits.push_back(amount); }
    void Open(std::string scene) { opened.push_back(std::move(scene)); }
    // Throws so that a test can see whether the bindings after a failing one still run.
    void Fail() { throw std::runtime_error("bound method failed"); }
    std::vector<int> hits;
    std::vector<std::string> opened;
};

// Keeps every drag callback in order with its movement. The defaulted comparison of Event lets a
// test compare a whole drag with one list, which checks order, number and deltas together.
class DragRecorder : public Behaviour, public DragHandler {
public:
    void OnBeginDrag(const PointerEventData& d) override { events.push_back({'B', d.delta}); }
    void OnDrag(const PointerEventData& d) override { events.push_back({'D', d.delta}); }
    void OnEndDrag(const PointerEventData& d) override { events.push_back({'E', d.delta}); }
    struct Event {
        char kind;
        Vec2 delta;
        friend bool operator==(const Event&, const Event&) = default;
    };
    std::vector<Event> events;
};

class TapRecorder : public Behaviour {
public:
    void OnMouseDown() override { ++taps; }
    int taps = 0;
};

// Draws from the interface pass.
class GuiUser : public Behaviour {
public:
    void OnGUI() override {
        if (label) {
            GuiStyle style;
            style.fontSize = 69;
            Gui::Label(Rect{1488, 790.56f, 172.8f, 172.8f}, "x1", style);
        }
        // With the flag off, Gui::Button is not even called, so nothing is drawn and nothing can
        // be pressed. The frame number is stored to show in which frame the click came, not just
        // that it came.
        if (button && Gui::Button(Rect{100, 100, 200, 50}, "Restart"))
            clicks.push_back(Time::FrameCount());
    }
    bool label = false;
    bool button = false;
    std::vector<std::int64_t> clicks;
};

struct UiTest : ::testing::Test {
    // Registered before the members below create components of these types.
    static bool RegisterTypes() {
        RegisterUiTypes(TypeRegistry::Global());
        TypeRegistry::Global().Register<ClickProbe>();
        return true;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(1.0f / 60.0f);
    }
    GameObject& MakeCanvas(const char* name = "Canvas") {
        GameObject& o = CreateObject(name);
        o.AddComponent<Canvas>();
        return o;
    }
    /// A widget with an Image, placed by its layout rectangle.
    GameObject& MakeWidget(const char* name, GameObject& parent, Vec2 anchorMin, Vec2 anchorMax,
                           Vec2 pivot, Vec2 position, Vec2 size) {
        // Every widget made here carries an Image, which makes it both a draw item and something
        // that presses can hit; overlays and drag areas rely on that.
        GameObject& o = CreateObject(name);
        o.transform().SetParent(&parent.transform(), false);
        auto& r = o.AddComponent<RectLayout>();
        r.anchorMin = anchorMin;
        r.anchorMax = anchorMax;
        r.pivot = pivot;
        r.sizeDelta = size;
        r.SetAnchoredPosition(position);
        o.AddComponent<Image>();
        return o;
    }
    /// A 200 × 100 button in the middle of the screen, bound to probe.Hit(7).
    Button& MakeButton(GameObject& parent) {
        GameObject& o = MakeWidget("Button", parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f},
                                   {0, 0}, {200, 100});
        auto& b = o.AddComponent<Button>();
        // The binding names its target object, the component type and the method as text, and
        // carries the argument. The method is looked up by name, so a typo would show only at run
        // time.
        b.onClick.push_back(ButtonBinding{probeObject, "ClickProbe", "Hit", Value(7)});
        return b;
    }
    // Press and release are queued before a frame runs, so they arrive together in one frame. The
    // second frame gives a click that wrongly repeats the chance to show in the counts.
    void Tap(Vec2 at, int finger = 0) {
        input.QueueTouch(finger, TouchPhase::Began, at);
        input.QueueTouch(finger, TouchPhase::Ended, at);
        Frames(2);
    }

    // Members are initialised in the order written, and that order is needed: types are registered
    // before components of them exist, the engine comes before the systems installed in it, and
    // InstallUi has to run before the InputSystem is fetched and dereferenced.
    bool registered = RegisterTypes();
    Engine engine;
    UiSystem& ui = InstallUi(engine);
    InputSystem& input = *engine.GetSystem<InputSystem>();
    ScopedLogCapture log;
    GameObject& probeObject = CreateObject("Probe");
    ClickProbe& probe = probeObject.AddComponent<ClickProbe>();
};

// A hundredth of a pixel is allowed, because scales such as 2/3 have no exact float value.
void ExpectRect(const Rect& actual, const Rect& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-2f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-2f) << what;
    EXPECT_NEAR(actual.width, expected.width, 1e-2f) << what;
    EXPECT_NEAR(actual.height, expected.height, 1e-2f) << what;
}

// The middle of the starting 1920 x 1080 screen; tests that resize the screen cannot use it as the
// centre.
constexpr Vec2 kCentre{960, 540};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Layout

TEST_F(UiTest, AnchorsPlaceRectanglesOnBothScreenSizes) {
    GameObject& canvas = MakeCanvas();  // designed for 1920 x 1080
    struct Case {
        const char* name;
        Vec2 anchorMin, anchorMax, pivot, position, size;
        Rect fullHd, hd;  // expected on 1920 x 1080 and on 1280 x 720
    };
    // 1280/1920 and 720/1080 are both 2/3, so width and height agree on the scale and every
    // full-size number is simply multiplied.
    const float k = 2.0f / 3.0f;
    // Coordinates start at the bottom left. For "off centre" the anchor is (960, 540), the offset
    // moves the pivot to (1060, 490), and half the size less gives (910, 390). For "bottom strip"
    // the anchors span the full 1920, and a size of -40 shrinks that to 1880, leaving 20 on each
    // side.
    const Case cases[] = {
        {"top-right corner",
         {1, 1},
         {1, 1},
         {1, 1},
         {-20, -20},
         {200, 100},
         {1700, 960, 200, 100},
         {1280 - 220 * k, 720 - 120 * k, 200 * k, 100 * k}},
        {"bottom strip",
         {0, 0},
         {1, 0},
         {0.5f, 0},
         {0, 10},
         {-40, 80},
         {20, 10, 1880, 80},
         {20 * k, 10 * k, 1880 * k, 80 * k}},
        {"off centre",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {100, -50},
         {300, 200},
         {910, 390, 300, 200},
         {910 * k, 390 * k, 300 * k, 200 * k}},
        {"left half",
         {0, 0},
         {0.5f, 1},
         {0, 0},
         {0, 0},
         {0, 0},
         {0, 0, 960, 1080},
         {0, 0, 640, 720}},
    };
    std::vector<RectLayout*> layouts;
    for (const Case& c : cases) {
        layouts.push_back(
            MakeWidget(c.name, canvas, c.anchorMin, c.anchorMax, c.pivot, c.position, c.size)
                .GetComponent<RectLayout>());
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        ExpectRect(layouts[i]->GetScreenRect(), cases[i].fullHd, cases[i].name);
    }
    // The same widgets are measured again with no frame in between, so the rectangles must follow
    // a new screen size at once.
    Screen::SetSize(1280, 720);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        ExpectRect(layouts[i]->GetScreenRect(), cases[i].hd, cases[i].name);
    }
}

TEST_F(UiTest, ChildrenFollowTheirParentsRectangleAndScale) {
    GameObject& canvas = MakeCanvas();
    GameObject& panel =
        MakeWidget("Panel", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400});
    GameObject& corner = MakeWidget("Corner", panel, {0, 0}, {0, 0}, {0, 0}, {10, 10}, {50, 50});
    // The panel reaches from (760, 340) to (1160, 740), and the corner sits 10 in from its bottom
    // left.
    ExpectRect(corner.GetComponent<RectLayout>()->GetScreenRect(), {770, 350, 50, 50}, "unscaled");
    // A pulsing button grows about its pivot, and its children with it.
    panel.transform().SetLocalScale({1.5f, 1.5f, 1});
    ExpectRect(panel.GetComponent<RectLayout>()->GetScreenRect(), {660, 240, 600, 600}, "panel");
    // At scale 1.5 the panel's corner moves to (660, 240). The child's offset of 10 becomes 15 and
    // its size of 50 becomes 75.
    ExpectRect(corner.GetComponent<RectLayout>()->GetScreenRect(), {675, 255, 75, 75}, "child");
    // Moving the transform moves the widget: its local position is the anchored position.
    corner.transform().SetLocalPosition({20, 0, 0});
    EXPECT_EQ(corner.GetComponent<RectLayout>()->anchoredPosition(), Vec2(20, 0));
    // The offset of 20 is scaled by the parent too: 660 + 30 = 690, while y sits on the panel's
    // edge at 240.
    ExpectRect(corner.GetComponent<RectLayout>()->GetScreenRect(), {690, 240, 75, 75}, "moved");
}

TEST_F(UiTest, CanvasScaleBlendsWidthAndHeight) {
    Canvas& canvas = *MakeCanvas().GetComponent<Canvas>();
    struct Case {
        Vec2 screen;
        float match, scale;
    };
    // Match 0 follows the width and 1 the height. On 1080 x 1920 these give 0.5625 and 1.7778.
    // Halfway between, the result is 1, the square root of their product; a plain average would
    // give about 1.17.
    for (const Case& c : {Case{{1920, 1080}, 0.5f, 1}, Case{{1280, 720}, 0.5f, 2.0f / 3},
                          Case{{1080, 1920}, 0, 0.5625f}, Case{{1080, 1920}, 1, 1920.0f / 1080},
                          Case{{1080, 1920}, 0.5f, 1}, Case{{3840, 1080}, 0, 2}}) {
        canvas.matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas.ScaleFor(c.screen), c.scale, 1e-5f) << c.screen.x << "x" << c.screen.y;
    }
    canvas.uiScaleMode = CanvasScaleMode::ConstantPixelSize;
    canvas.scaleFactor = 2;
    // With a constant pixel size the screen plays no part and the set factor is returned as it is.
    EXPECT_EQ(canvas.ScaleFor({1280, 720}), 2.0f);
}

// ---------------------------------------------------------------------------------------------
// Canvas groups and images

TEST_F(UiTest, EffectiveAlphaMultipliesThroughParents) {
    GameObject& canvas = MakeCanvas();
    GameObject& outer = MakeWidget("Outer", canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    GameObject& middle = MakeWidget("Middle", outer, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    GameObject& inner = MakeWidget("Inner", middle, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto& outerGroup = outer.AddComponent<CanvasGroup>();
    auto& innerGroup = inner.AddComponent<CanvasGroup>();
    outerGroup.SetAlpha(0.5f);
    innerGroup.SetAlpha(0.4f);
    auto* image = inner.GetComponent<Image>();
    image->color = Color{1, 0, 0, 0.5f};

    // 0.5 from the outer group times 0.4 from the inner one. The widget between them has no group
    // and just passes the value on.
    EXPECT_FLOAT_EQ(innerGroup.effectiveAlpha(), 0.2f);
    // The image's own colour alpha of 0.5 comes on top: 0.2 * 0.5 = 0.1.
    EXPECT_FLOAT_EQ(image->DrawColor().a, 0.1f);
    std::vector<UiSystem::DrawItem> items;
    ui.CollectDrawItems(items);
    ASSERT_EQ(items.size(), 3u);  // back to front: outer, middle, inner
    EXPECT_EQ(items[2].graphic, image);
    // The alpha of a draw item is the group alpha alone; the last item has 0.2 and not the 0.1 of
    // DrawColor, so the colour must not be counted twice.
    EXPECT_FLOAT_EQ(items[0].alpha, 0.5f);
    EXPECT_FLOAT_EQ(items[1].alpha, 0.5f);
    EXPECT_FLOAT_EQ(items[2].alpha, 0.2f);

    innerGroup.ignoreParentGroups = true;
    EXPECT_FLOAT_EQ(innerGroup.effectiveAlpha(), 0.4f);
    innerGroup.ignoreParentGroups = false;
    outerGroup.SetEnabled(false);  // a disabled group has no effect
    EXPECT_FLOAT_EQ(innerGroup.effectiveAlpha(), 0.4f);
    outerGroup.SetAlpha(7);
    // 7 is clamped to 1 when it is set, even though the group is disabled.
    EXPECT_EQ(outerGroup.alpha(), 1.0f);
}

TEST_F(UiTest, ImageFillAmountClampsToTheUnitRange) {
    auto& image = CreateObject("Bar").AddComponent<Image>();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float in, out;
    };
    // NaN needs a rule of its own: every ordering comparison with it is false, so a clamp made of
    // plain comparisons could let it through. Here it becomes 0.
    for (const Case& c : {Case{-0.5f, 0}, Case{0, 0}, Case{0.25f, 0.25f}, Case{1, 1}, Case{1.5f, 1},
                          Case{nan, 0}}) {
        image.SetFillAmount(c.in);
        EXPECT_EQ(image.fillAmount(), c.out) << c.in;
    }
    // Scene files and scripts go through the same clamp.
    const FieldInfo* field = image.type()->FindField("fillAmount");
    ASSERT_NE(field, nullptr);
    // Setting the field by reflection has to pass through the clamp as well; writing straight to
    // the member would leave 2.
    field->set(image, Value(2.0), ResolveContext{});
    EXPECT_EQ(image.fillAmount(), 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Buttons

TEST_F(UiTest, TapOnAButtonCallsItsBoundMethodOnceWithItsArgument) {
    GameObject& canvas = MakeCanvas();
    MakeButton(canvas);
    // The button covers 860 to 1060 by 490 to 590, so (1050, 580) is just inside its far corner.
    input.QueueTouch(0, TouchPhase::Began, kCentre + Vec2(90, 40));
    Frames(1);
    EXPECT_TRUE(probe.hits.empty());  // a press alone clicks nothing
    input.QueueTouch(0, TouchPhase::Ended, kCentre + Vec2(90, 40));
    // Three frames pass after the release, so a click that fired again in a later frame would be
    // seen.
    Frames(3);
    EXPECT_EQ(probe.hits, std::vector<int>{7});

    // The mouse's left button clicks too.
    input.QueueMouseMove(kCentre);
    // Press and release in the same frame still make one whole click.
    input.QueueMouseButton(0, true);
    input.QueueMouseButton(0, false);
    Frames(2);
    EXPECT_EQ(probe.hits, (std::vector<int>{7, 7}));

    // Outside the rectangle, or released outside it, or a canceled touch: no click.
    Tap(kCentre + Vec2(101, 0));
    input.QueueTouch(1, TouchPhase::Began, kCentre);
    // Half the height is 50, so the finger goes down on the button and comes up above it.
    input.QueueTouch(1, TouchPhase::Ended, kCentre + Vec2(0, 60));
    input.QueueTouch(2, TouchPhase::Began, kCentre);
    input.QueueTouch(2, TouchPhase::Canceled, kCentre);
    Frames(4);
    EXPECT_EQ(probe.hits.size(), 2u);
    EXPECT_EQ(engine.failureCount(), 0);
}

TEST_F(UiTest, BlockedButtonsDoNotClick) {
    struct Case {
        const char* name;
        std::function<void(GameObject& canvas, Button& button)> setUp;
        bool clicks;
    };
    // The overlay is made after the button under the same canvas, which puts it in front.
    auto overlay = [this](GameObject& canvas, float alpha, bool blocks) {
        GameObject& o = MakeWidget("Overlay", canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        auto& g = o.AddComponent<CanvasGroup>();
        g.SetAlpha(alpha);
        g.blocksRaycasts = blocks;
    };
    // Being seen and blocking are separate: an overlay with alpha 0 still stops the tap, and an
    // opaque one with blocksRaycasts off lets it through. A group on the canvas also switches off
    // the buttons below it.
    const Case cases[] = {
        {"free", [](GameObject&, Button&) {}, true},
        {"not interactable", [](GameObject&, Button& b) { b.interactable = false; }, false},
        {"group not interactable",
         [](GameObject& c, Button&) { c.AddComponent<CanvasGroup>().interactable = false; }, false},
        {"behind a transparent overlay", [&](GameObject& c, Button&) { overlay(c, 0, true); },
         false},
        {"behind an overlay that lets presses through",
         [&](GameObject& c, Button&) { overlay(c, 1, false); }, true},
        {"button disabled", [](GameObject&, Button& b) { b.SetEnabled(false); }, false},
        {"graphic catches nothing",
         [](GameObject&, Button& b) { b.GetComponent<Image>()->raycastTarget = false; }, false},
    };
    for (const Case& c : cases) {
        GameObject& canvas = MakeCanvas();
        Button& button = MakeButton(canvas);
        c.setUp(canvas, button);
        probe.hits.clear();
        Tap(kCentre);
        EXPECT_EQ(probe.hits.size(), c.clicks ? 1u : 0u) << c.name;
        // The canvas has to go before the next case builds its own, or an old button or overlay
        // could still take the tap.
        engine.Destroy(canvas);
        Frames(1);
    }
}

TEST_F(UiTest, LaterSiblingsAndHigherCanvasesAreOnTop) {
    GameObject& back = MakeCanvas("Back");
    Button& lower = MakeButton(back);
    GameObject& front = MakeCanvas("Front");
    GameObject& cover = MakeWidget("Cover", front, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // Both canvases have the same sorting order, so the one made later is in front.
    EXPECT_EQ(ui.RaycastAt(kCentre), &cover);
    back.GetComponent<Canvas>()->sortingOrder = 1;
    // A higher sorting order wins over the order of creation.
    EXPECT_EQ(ui.RaycastAt(kCentre), &lower.gameObject());
    // A label on the button leads to the button.
    GameObject& label =
        MakeWidget("Label", lower.gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    label.AddComponent<Text>().text = "Buy";
    // The raycast reports the topmost graphic, which is the label. The click then goes up to the
    // button above it in the hierarchy, so a label need not be made transparent to presses.
    EXPECT_EQ(ui.RaycastAt(kCentre), &label);
    Tap(kCentre);
    EXPECT_EQ(probe.hits, std::vector<int>{7});
}

TEST_F(UiTest, ClickBindingsFromASceneFile) {
    // The seven bindings mix good and bad ones on purpose: a call that throws, an unknown method,
    // an unknown component and a binding without a target all stand before the last, valid one.
    const char* scene = R"({"objects": [
        {"name": "Target", "components": [{"type": "ClickProbe"}]},
        {"name": "Dialog"},
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Play", "components": [
                {"type": "RectLayout", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                 "anchoredPosition": [10, 10], "sizeDelta": [100, 40]},
                {"type": "Image", "color": [1, 1, 1, 0.5]},
                {"type": "Button", "onClick": [
                    {"target": "Target", "component": "ClickProbe", "method": "Open", "argument": "garage"},
                    {"target": "Dialog", "component": "GameObject", "method": "SetActive", "argument": false},
                    {"target": "Target", "component": "ClickProbe", "method": "Fail"},
                    {"target": "Target", "component": "ClickProbe", "method": "Missing"},
                    {"target": "Target", "component": "Nothing", "method": "Hit"},
                    {"component": "ClickProbe", "method": "Hit"},
                    {"target": "Target", "component": "ClickProbe", "method": "Hit", "argument": 3}
                ]}]}]}]})";
    Scene& s = engine.CreateScene("menu");
    const Instance made = Build(SceneFiles::Read(scene, "menu.json", false), s);
    // Objects come back in file order, so index 0 is "Target" and index 1 is "Dialog".
    auto* target = made.objects[0]->GetComponent<ClickProbe>();
    ASSERT_NE(target, nullptr);
    // "Play" covers (10, 10) to (110, 50), so this point is inside it.
    Tap({50, 25});
    EXPECT_EQ(target->opened, std::vector<std::string>{"garage"});
    EXPECT_FALSE(made.objects[1]->activeSelf());
    // A failing call is contained and the calls after it still run; bad bindings are reported.
    EXPECT_EQ(engine.failureCount(), 1);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "Fail of ClickProbe on \"Target\" failed"));
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "ClickProbe has no method Missing"));
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "\"Target\" has no Nothing"));
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "has no target"));
    // This was the last binding in the list, so none of the problems before it stopped the run.
    EXPECT_EQ(target->hits, std::vector<int>{3});
}

// ---------------------------------------------------------------------------------------------
// Drags and taps on the scene

TEST_F(UiTest, DragAreaReceivesBeginDragDragAndEndDrag) {
    GameObject& canvas = MakeCanvas();
    GameObject& area =
        MakeWidget("TouchArea", canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // A fully transparent image still receives presses, so an invisible area can take drags.
    area.GetComponent<Image>()->color = Color::Clear();
    auto& drags = area.AddComponent<DragRecorder>();
    using E = DragRecorder::Event;
    const Vec2 path[] = {kCentre + Vec2(5, 0), kCentre + Vec2(20, 0), kCentre + Vec2(40, 20)};
    input.QueueTouch(4, TouchPhase::Began, kCentre);
    Frames(1);
    input.QueueTouch(4, TouchPhase::Moved, path[0]);  // under the threshold: no drag yet
    Frames(1);
    EXPECT_TRUE(drags.events.empty());
    input.QueueTouch(4, TouchPhase::Moved, path[1]);  // past it: the drag begins
    Frames(1);
    input.QueueTouch(4, TouchPhase::Moved, path[2]);
    Frames(1);
    input.QueueTouch(4, TouchPhase::Ended, path[2]);
    Frames(1);
    // The finger is 5 away after the first move and 20 after the second. The begin event carries
    // 15, the movement of that frame, not the 20 since the press, and the first drag event follows
    // in the same frame with the same delta. The end event carries no movement.
    EXPECT_EQ(drags.events,
              (std::vector<E>{{'B', {15, 0}}, {'D', {15, 0}}, {'D', {20, 20}}, {'E', {0, 0}}}));
    // Moves queued within one frame arrive as one movement.
    drags.events.clear();
    input.QueueTouch(5, TouchPhase::Began, kCentre);
    Frames(1);
    input.QueueTouch(5, TouchPhase::Moved, path[0]);
    input.QueueTouch(5, TouchPhase::Moved, path[2]);
    input.QueueTouch(5, TouchPhase::Ended, path[2]);
    Frames(1);
    // The press had a frame of its own, so the first movement is the full (40, 20), and begin,
    // drag and end all arrive in one frame.
    EXPECT_EQ(drags.events, (std::vector<E>{{'B', {40, 20}}, {'D', {40, 20}}, {'E', {0, 0}}}));
    // The mouse's left button drags the same way.
    drags.events.clear();
    input.QueueMouseMove(kCentre);
    input.QueueMouseButton(0, true);
    Frames(1);
    input.QueueMouseMove(kCentre + Vec2(0, -30));
    Frames(1);
    input.QueueMouseButton(0, false);
    Frames(1);
    EXPECT_EQ(drags.events, (std::vector<E>{{'B', {0, -30}}, {'D', {0, -30}}, {'E', {0, 0}}}));
}

TEST_F(UiTest, DragFromAButtonTakesTheClickAway) {
    GameObject& canvas = MakeCanvas();
    GameObject& area = MakeWidget("Area", canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto& drags = area.AddComponent<DragRecorder>();
    // The button is a child of the area and is what the finger hits; the drag goes up from it to
    // the parent that handles drags.
    MakeButton(area);
    input.QueueTouch(0, TouchPhase::Began, kCentre);
    Frames(1);
    input.QueueTouch(0, TouchPhase::Moved, kCentre + Vec2(30, 0));
    Frames(1);
    // The finger lifts 30 from the centre, still well inside the button, so it is the drag and not
    // the position that cancels the click.
    input.QueueTouch(0, TouchPhase::Ended, kCentre + Vec2(30, 0));
    Frames(1);
    EXPECT_EQ(drags.events.size(), 3u);
    EXPECT_TRUE(probe.hits.empty());
}

TEST_F(UiTest, PressesThatMissEveryWidgetTapTheSceneObjectUnderThem) {
    GameObject& canvas = MakeCanvas();
    MakeButton(canvas);
    GameObject& link = CreateObject("DeveloperLink");
    auto& taps = link.AddComponent<TapRecorder>();
    std::vector<Vec2> asked;
    // The picker stands in for finding a scene object under a point and notes every question, so
    // the test can tell "not asked" from "asked, but no tap".
    ui.SetScenePicker([&](Vec2 at) -> GameObject* {
        asked.push_back(at);
        return &link;
    });
    Tap({100, 100});
    EXPECT_EQ(taps.taps, 1);
    Tap(kCentre);  // the button is in front
    EXPECT_EQ(taps.taps, 1);
    // Only the tap beside the button reached the picker; for a tap that a widget takes it is not
    // consulted.
    EXPECT_EQ(asked, std::vector<Vec2>{Vec2(100, 100)});
    link.GetComponent<TapRecorder>()->SetEnabled(false);
    Tap({100, 100});
    // The picker still returns the object, but a disabled component gets no tap.
    EXPECT_EQ(taps.taps, 1);
}

// ---------------------------------------------------------------------------------------------
// Immediate mode

TEST_F(UiTest, GuiLabelRecordsIntoTheDrawListWhichClearsEachFrame) {
    auto& user = CreateObject("Hud").AddComponent<GuiUser>();
    user.label = true;
    Frames(1);
    ASSERT_EQ(ui.guiDrawList().size(), 1u);
    const GuiCommand& c = ui.guiDrawList().commands()[0];
    EXPECT_EQ(c.kind, GuiCommandKind::Label);
    EXPECT_EQ(ui.guiDrawList().TextOf(c), "x1");
    EXPECT_EQ(c.style.fontSize, 69);
    EXPECT_EQ(c.rect, (Rect{1488, 790.56f, 172.8f, 172.8f}));
    Frames(1);
    EXPECT_EQ(ui.guiDrawList().size(), 1u);  // redrawn, not added up
    user.label = false;
    Frames(1);
    // The list is emptied each frame even when nothing is drawn into it, so no old label stays
    // behind.
    EXPECT_TRUE(ui.guiDrawList().empty());
}

TEST_F(UiTest, GuiButtonIsTrueOnTheFrameATapLandsOnItAndCoversWidgets) {
    GameObject& canvas = MakeCanvas();
    GameObject& full = MakeWidget("Full", canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // The widget covers the whole screen behind the immediate button, so a press that slipped
    // through would be counted in probe.hits.
    full.AddComponent<Button>().onClick.push_back(
        ButtonBinding{probeObject, "ClickProbe", "Hit", Value(1)});
    auto& user = CreateObject("Hud").AddComponent<GuiUser>();
    user.button = true;
    Frames(1);  // drawn once before anyone can press it
    // Rect (100, 100) from the top-left is (110, 1080 - 120) in screen pixels.
    input.QueueTouch(0, TouchPhase::Began, {110, 960});
    Frames(1);
    EXPECT_TRUE(user.clicks.empty());
    input.QueueTouch(0, TouchPhase::Ended, {110, 960});
    Frames(1);
    // Read right after the frame that handled the release, so it is the number OnGUI must have
    // stored: the button answers in that very frame, not one later.
    const std::int64_t releaseFrame = Time::FrameCount();
    Frames(2);
    EXPECT_EQ(user.clicks, std::vector<std::int64_t>{releaseFrame});
    EXPECT_TRUE(probe.hits.empty());  // the widget behind it got nothing
    // At y = 100 from the bottom this is 980 from the top, far below the button, which ends at
    // 150.
    Tap({110, 100});                  // elsewhere: the widget
    EXPECT_EQ(probe.hits, std::vector<int>{1});
    EXPECT_EQ(user.clicks.size(), 1u);
}

TEST(UiFacadeTest, WithoutAUiSystemGuiAndScreenRaise) {
    ScopedLogCapture log;
    Engine engine;
    // Outside a frame the missing system is reported straight to the caller.
    EXPECT_THROW((void)Screen::Width(), std::logic_error);
    CreateObject("Hud").AddComponent<GuiUser>().label = true;
    engine.Frame(1.0f / 60.0f);  // inside the interface pass: a contained failure
    EXPECT_EQ(engine.failureCount(), 1);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "no UI system is installed"));
}

// ---------------------------------------------------------------------------------------------
// Screen and screen-space elements

TEST_F(UiTest, ScreenSizeIsSettableAndRefusesEmptySizes) {
    EXPECT_EQ(Screen::Width(), 1920);
    EXPECT_EQ(Screen::Height(), 1080);
    Screen::SetSize(800, 600);
    Screen::SetSize(0, 600);
    // A refused size changes nothing, so the last valid one stays in force.
    EXPECT_EQ(Screen::Size(), Vec2(800, 600));
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "refused"));
}

TEST_F(UiTest, ScreenSpaceElementsArePlacedByTheirTransform) {
    GameObject& picture = CreateObject("Logo");
    auto& p = picture.AddComponent<ScreenPicture>();
    picture.transform().SetPosition({0.5f, 0.5f, 0});
    picture.transform().SetLocalScale({0.1f, 0.05f * 1920 / 1080, 1});
    // The position is a fraction of the screen and marks the centre, (960, 540). The scale gives
    // the size: 0.1 * 1920 = 192 wide and 96 high, so the corner is at (864, 492).
    ExpectRect(p.GetScreenRect(), {864, 492, 192, 96}, "scaled");
    p.pixelInset = Rect{-10, -10, 20, 20};
    // The inset shifts the corner by its x and y and adds its width and height: 864 - 10 = 854 and
    // 192 + 20 = 212.
    ExpectRect(p.GetScreenRect(), {854, 482, 212, 116}, "inset");
    EXPECT_TRUE(p.HitTest({855, 483}));
    EXPECT_FALSE(p.HitTest({853, 483}));

    GameObject& text = CreateObject("Score");
    auto& t = text.AddComponent<ScreenText>();
    text.transform().SetPosition({0.25f, 1, 0});
    t.pixelOffset = {8, -8};
    // A quarter of 1920 is 480, plus 8; the full height of 1080, less 8.
    EXPECT_EQ(t.ScreenPosition(), Vec2(488, 1072));
}

// ---------------------------------------------------------------------------------------------
// On-screen pedals

TEST_F(UiTest, PedalHoldsItsAxisWhilePressedAndLetsGoWhenLiftedOrHidden) {
    input.DefineAxis({.name = "Throttle", .source = AxisSource::Analog});
    GameObject& canvas = MakeCanvas();
    GameObject& gas =
        MakeWidget("Gas", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200});
    auto& pedal = gas.AddComponent<AxisPedal>();
    pedal.axisName = "Throttle";
    pedal.value = 0.75f;

    // Two fingers on the pedal: the axis holds until the last one lifts.
    input.QueueTouch(0, TouchPhase::Began, kCentre);
    Frames(2);  // the pedal queues the value in the frame of the press; it is read the next
    EXPECT_FLOAT_EQ(Input::GetAxis("Throttle"), 0.75f);
    // The second finger lands and the first lifts in the same frame. The pedal has to count
    // fingers rather than keep a flag, or this lift would release the axis.
    input.QueueTouch(1, TouchPhase::Began, kCentre + Vec2(50, 0));
    input.QueueTouch(0, TouchPhase::Ended, kCentre);
    Frames(2);
    EXPECT_EQ(pedal.pressCount(), 1);
    EXPECT_FLOAT_EQ(Input::GetAxis("Throttle"), 0.75f);
    input.QueueTouch(1, TouchPhase::Ended, kCentre + Vec2(50, 0));
    Frames(2);
    EXPECT_FLOAT_EQ(Input::GetAxis("Throttle"), 0.0f);

    // Hidden under a finger: the axis goes back to 0 and the late lift changes nothing.
    input.QueueTouch(2, TouchPhase::Began, kCentre);
    Frames(2);
    ASSERT_FLOAT_EQ(Input::GetAxis("Throttle"), 0.75f);
    // Hiding the pedal must release the axis itself, since the finger is still down and no lift
    // has come.
    gas.SetActive(false);
    Frames(1);
    EXPECT_FLOAT_EQ(Input::GetAxis("Throttle"), 0.0f);
    input.QueueTouch(2, TouchPhase::Ended, kCentre);
    Frames(2);
    // The count was already reset when the pedal was hidden, so the late lift must not take it
    // below 0; a negative count would upset the next press.
    EXPECT_EQ(pedal.pressCount(), 0);
    EXPECT_FLOAT_EQ(Input::GetAxis("Throttle"), 0.0f);
}
