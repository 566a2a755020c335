// Device input: synthesized SDL events go through the window's translation into the input
// model, and behaviours read them at the next frame. No window is needed.
#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/input/input_module.hpp"
#include "engine/ui/ui_module.hpp"
#include "frontend/device_input.hpp"

using namespace engine;
using frontend::DeviceInput;
using frontend::KeyFromScancode;
using frontend::ScreenMapping;

namespace {

// Only the scancode is filled in and the keysym's keycode stays zero, so these tests depend on
// keys being translated by position.
SDL_Event KeyEvent(SDL_Scancode sc, bool down, int repeat = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = sc;
    e.key.repeat = static_cast<Uint8>(repeat);
    return e;
}

// `x` and `y` are window points counted from the top left, as SDL reports them. `which` 0 acts as
// an ordinary mouse; SDL_TOUCH_MOUSEID marks an event that SDL made from a touch.
SDL_Event MouseButton(int x, int y, Uint8 button, bool down, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.x = x;
    e.button.y = y;
    e.button.button = button;
    e.button.which = which;
    return e;
}

// Position and relative motion are passed separately, so a test can move a captured pointer while
// its position stays put.
SDL_Event MouseMotion(int x, int y, int dx, int dy, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    e.motion.which = which;
    return e;
}

// SDL gives finger positions as fractions of the window, 0 to 1 from the top left, not as points.
// `type` selects down, motion or up.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// Sticks span -32768 to 32767 and triggers 0 to 32767, so 32767 is a full push on either.
SDL_Event PadAxis(Uint8 axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = axis;
    e.caxis.value = value;
    return e;
}

SDL_Event PadButtonEvent(Uint8 button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = button;
    return e;
}

/// A button's bound method records its calls.
class ClickProbe : public Behaviour {
public:
    // Makes `Hit` callable by name, which is how the button's onClick entry refers to it.
    static void Reflect(TypeBuilder<ClickProbe>& t) { t.Method(ENGINE_NAMED(&ClickProbe::Hit)); }
    void Hit() { ++hits; }
    int hits = 0;
};

// Each test gets a new engine and device state. Member order matters: `input` is made from
// `engine` and `devices` from `input`, so they must be declared in this order, and they are
// destroyed in reverse.
struct DeviceInputTest : ::testing::Test {
    DeviceInputTest() {
        // A window of 640 × 360 points drawn at twice the density.
        devices.SetScreen({640, 360, 1280, 720});
    }
    // Handled events show in `input` only after a frame, so tests call this between feeding events
    // and checking them.
    void Frame() { engine.Frame(1.0f / 60.0f); }

    Engine engine;
    InputSystem& input = InstallInput(engine);
    DeviceInput devices{input};
    ScopedLogCapture log;
};

}  // namespace

TEST(KeyFromScancode, NamesTheGameKeysByPosition) {
    // Several scancodes may share a key: Android's back button acts as Escape, and the keypad's
    // Enter as Return. A key the game has no use for, such as Caps Lock, gives Key::None.
    const std::pair<SDL_Scancode, Key> cases[] = {
        {SDL_SCANCODE_Q, Key::Q},
        {SDL_SCANCODE_E, Key::E},
        {SDL_SCANCODE_W, Key::W},
        {SDL_SCANCODE_A, Key::A},
        {SDL_SCANCODE_Z, Key::Z},
        {SDL_SCANCODE_ESCAPE, Key::Escape},
        {SDL_SCANCODE_AC_BACK, Key::Escape},
        {SDL_SCANCODE_UP, Key::UpArrow},
        {SDL_SCANCODE_LEFT, Key::LeftArrow},
        {SDL_SCANCODE_1, Key::Alpha1},
        {SDL_SCANCODE_9, Key::Alpha9},
        {SDL_SCANCODE_0, Key::Alpha0},
        {SDL_SCANCODE_F1, Key::F1},
        {SDL_SCANCODE_F12, Key::F12},
        {SDL_SCANCODE_KP_ENTER, Key::Return},
        {SDL_SCANCODE_LCTRL, Key::LeftControl},
        {SDL_SCANCODE_SPACE, Key::Space},
        {SDL_SCANCODE_CAPSLOCK, Key::None},
    };
    for (const auto& [sc, key] : cases)
        EXPECT_EQ(KeyFromScancode(sc), key) << SDL_GetScancodeName(sc);
}

TEST_F(DeviceInputTest, ReleasedQIsUpForExactlyOneFrame) {
    devices.Handle(KeyEvent(SDL_SCANCODE_Q, true));
    Frame();
    EXPECT_TRUE(input.GetKeyDown(Key::Q));
    devices.Handle(KeyEvent(SDL_SCANCODE_Q, true, 1));  // auto-repeat: not a new press
    Frame();
    EXPECT_TRUE(input.GetKey(Key::Q));
    EXPECT_FALSE(input.GetKeyDown(Key::Q));

    // Counting over four frames catches both a release that is missed and one that is reported
    // again: the expected sequence is 1, 0, 0, 0. The key must already read as not held in the
    // frame that reports the release.
    devices.Handle(KeyEvent(SDL_SCANCODE_Q, false));
    int upFrames = 0;
    for (int i = 0; i < 4; ++i) {
        Frame();
        upFrames += input.GetKeyUp(Key::Q) ? 1 : 0;
        EXPECT_FALSE(input.GetKey(Key::Q));
    }
    EXPECT_EQ(upFrames, 1);
}

// Points are doubled to pixels and y is flipped: (100, 60) becomes (200, 120) from the top, which
// is 720 - 120 = 600 from the bottom. (320, 180) becomes (640, 360), and the flip leaves 360 as it
// is.
TEST_F(DeviceInputTest, MouseLandsInScreenPixelsFromTheBottomLeft) {
    devices.Handle(MouseMotion(100, 60, 0, 0));
    devices.Handle(MouseButton(100, 60, SDL_BUTTON_LEFT, true));
    // Queued before the first frame, yet at another place than the left press. Applying both at
    // once would report the left click at the wrong position.
    devices.Handle(MouseButton(320, 180, SDL_BUTTON_RIGHT, true));
    Frame();
    EXPECT_EQ(input.mousePosition(), Vec2(200, 720 - 120));
    EXPECT_TRUE(input.GetButtonDown("Fire1"));
    Frame();  // the right button waits a frame: the mouse moved with it
    EXPECT_TRUE(input.GetButtonDown("Fire2"));
    EXPECT_EQ(input.mousePosition(), Vec2(640, 360));
}

TEST_F(DeviceInputTest, TheWheelTurnsInNotchesAwayFromThePlayer) {
    auto wheel = [](Sint32 y, Uint32 direction) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = y;
        e.wheel.direction = direction;
        return e;
    };
    devices.Handle(wheel(1, SDL_MOUSEWHEEL_NORMAL));
    // Notches that arrive between two frames add up: 1 + 2 = 3. The total lasts one frame, so the
    // last check reads 0 with no new event.
    devices.Handle(wheel(2, SDL_MOUSEWHEEL_NORMAL));
    Frame();
    EXPECT_FLOAT_EQ(input.mouseScrollDelta(), 3);
    devices.Handle(wheel(1, SDL_MOUSEWHEEL_FLIPPED));  // a flipped ("natural") value is turned back
    Frame();
    EXPECT_FLOAT_EQ(input.mouseScrollDelta(), -1);
    Frame();
    EXPECT_FLOAT_EQ(input.mouseScrollDelta(), 0);
}

// Fingers already arrive as touches, so letting their mouse copies through would count one tap
// twice. Neither the button nor the position may change.
TEST_F(DeviceInputTest, MouseEventsMadeFromTouchesAreDropped) {
    devices.Handle(MouseButton(10, 10, SDL_BUTTON_LEFT, true, SDL_TOUCH_MOUSEID));
    devices.Handle(MouseMotion(50, 50, 40, 40, SDL_TOUCH_MOUSEID));
    Frame();
    EXPECT_FALSE(input.GetMouseButton(0));
    EXPECT_EQ(input.mousePosition(), Vec2(0, 0));
}

TEST_F(DeviceInputTest, CapturedPointerTurnsMotionIntoTheMouseAxes) {
    // Puts the pointer in place in a frame of its own, before capture starts.
    devices.Handle(MouseMotion(320, 180, 0, 0));
    Frame();
    devices.SetPointerCaptured(true);
    // The real pointer stays put; only the relative motion counts (×2: pixels per point).
    devices.Handle(MouseMotion(320, 180, 5, -3));
    // Both motions fall in one frame and are summed. For x, (5 + 5) points × 2 = 20 pixels, times
    // 0.1 gives 2.0. For y, -3 is upwards in SDL and so positive here: 3 × 2 × 0.1 = 0.6.
    devices.Handle(MouseMotion(320, 180, 5, 0));
    Frame();
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 20 * 0.1f);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), 6 * 0.1f);
    Frame();
    // The axis holds one frame's motion, so it drops to zero when the mouse rests.
    EXPECT_EQ(input.GetAxis("Mouse X"), 0.0f);
}

TEST_F(DeviceInputTest, FingersBecomeTouchesWithPhasesAndSmallIds) {
    // SDL's finger ids can be any number; the input model hands out small ones in order of
    // arrival, so 9001 becomes 0 and 42 becomes 1.
    devices.Handle(Finger(SDL_FINGERDOWN, 9001, 0.25f, 0.5f));
    devices.Handle(Finger(SDL_FINGERDOWN, 42, 0.75f, 0.0f));
    Frame();
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_EQ(input.GetTouch(0).fingerId, 0);
    EXPECT_EQ(input.GetTouch(1).fingerId, 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    // 0.75 × 1280 = 960, and y 0 is the top edge, which is 720 counted from the bottom.
    EXPECT_EQ(input.GetTouch(1).position, Vec2(960, 720));

    // A quarter of the width further right: 0.25 × 1280 = 320 pixels. The other finger sent no
    // event and so is Stationary.
    devices.Handle(Finger(SDL_FINGERMOTION, 9001, 0.5f, 0.5f));
    Frame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(input.GetTouch(0).deltaPosition, Vec2(320, 0));
    EXPECT_EQ(input.GetTouch(1).phase, TouchPhase::Stationary);

    // A lifted finger and a canceled one stay listed for one more frame, so that behaviours can
    // tell Ended from Canceled.
    devices.Handle(Finger(SDL_FINGERUP, 9001, 0.5f, 0.5f));
    devices.ReleaseAll();  // focus lost: the other finger is canceled
    Frame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(input.GetTouch(1).phase, TouchPhase::Canceled);
    // A new finger takes the smallest free id again.
    devices.Handle(Finger(SDL_FINGERDOWN, 7, 0.1f, 0.1f));
    Frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).fingerId, 0);
}

TEST_F(DeviceInputTest, ControllerSticksAndTriggersDriveTheAxes) {
    // SDL's stick y is negative when pushed forward, so -32767 must come out as Vertical +1. The
    // right stick's 3000 is about 9% of full travel and must read as exactly zero. The trigger
    // drives both the Throttle axis and the Fire1 button.
    devices.Handle(PadAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767));
    devices.Handle(PadAxis(SDL_CONTROLLER_AXIS_LEFTY, -32767));  // pushed forward
    devices.Handle(PadAxis(SDL_CONTROLLER_AXIS_RIGHTX, 3000));   // inside the dead zone
    devices.Handle(PadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767));
    Frame();
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 1.0f);
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 1.0f);
    EXPECT_EQ(input.GetAxis("Mouse X"), 0.0f);
    EXPECT_FLOAT_EQ(input.GetAxis("Throttle"), 1.0f);
    EXPECT_TRUE(input.GetButtonDown("Fire1"));

    // Buttons are the keys a player would press: A Space, Y Q (out of the car), X E (in).
    devices.Handle(PadButtonEvent(SDL_CONTROLLER_BUTTON_A, true));
    devices.Handle(PadButtonEvent(SDL_CONTROLLER_BUTTON_Y, true));
    Frame();
    EXPECT_TRUE(input.GetButtonDown("Jump"));
    devices.Handle(PadButtonEvent(SDL_CONTROLLER_BUTTON_Y, false));
    Frame();
    EXPECT_TRUE(input.GetKeyUp(Key::Q));

    // A, the left stick and the trigger are still held here. ReleaseAll must let go of them all
    // without any release event from SDL: Space and Fire1 report an up frame, and the axes return
    // to zero.
    devices.ReleaseAll();
    Frame();
    EXPECT_TRUE(input.GetKeyUp(Key::Space));
    EXPECT_EQ(input.GetAxis("Throttle"), 0.0f);
    EXPECT_TRUE(input.GetButtonUp("Fire1"));
    EXPECT_EQ(input.GetAxisRaw("Horizontal"), 0.0f);
}

// A pad button acts as the key it is bound to, and keyboard remapping leaves it alone: with G
// rebound to get out (Q), the pad's Y still gets out; bound to E, it gets in.
TEST_F(DeviceInputTest, PadButtonsActAsTheirBoundKeysWhateverTheKeyboardsMap) {
    // With the keyboard meanings of G and Q swapped, a pad press sent through the same map would
    // come out as G. The check for Q shows that it bypasses the map.
    input.SwapKeyMeaning(Key::G, Key::Q);
    devices.Handle(PadButtonEvent(SDL_CONTROLLER_BUTTON_Y, true));
    Frame();
    EXPECT_TRUE(input.GetKeyDown(Key::Q));
    EXPECT_EQ(input.padButtonDown(), engine::PadButton::Y);
    EXPECT_FALSE(input.touchInUse());
    devices.Handle(PadButtonEvent(SDL_CONTROLLER_BUTTON_Y, false));
    Frame();
    // padButtonDown reports the press, not the hold or release, so it is empty in the frame where
    // Y comes up. Y is up when it is bound anew, so the next press starts under the new binding.
    EXPECT_FALSE(input.padButtonDown().has_value());
    input.BindPadButton(engine::PadButton::Y, Key::E);
    devices.Handle(PadButtonEvent(SDL_CONTROLLER_BUTTON_Y, true));
    Frame();
    EXPECT_TRUE(input.GetKeyDown(Key::E));
    EXPECT_FALSE(input.GetKey(Key::Q));
    input.BindPadButton(engine::PadButton::Back, Key::None);
    devices.Handle(PadButtonEvent(SDL_CONTROLLER_BUTTON_BACK, true));
    Frame();
    EXPECT_EQ(input.padButtonDown(), engine::PadButton::Back)
        << "seen, for rebinding, though bound to nothing";
}

// After the focus is lost, the key-up events may never reach the window. ReleaseAll stands for
// them, so W gets a normal up frame instead of staying held.
TEST_F(DeviceInputTest, HeldKeysAreReleasedWhenTheFocusGoes) {
    devices.Handle(KeyEvent(SDL_SCANCODE_W, true));
    devices.Handle(MouseButton(10, 10, SDL_BUTTON_LEFT, true));
    Frame();
    devices.ReleaseAll();
    Frame();
    EXPECT_TRUE(input.GetKeyUp(Key::W));
    EXPECT_FALSE(input.GetMouseButton(0));
}

TEST(DeviceInputUi, ClicksAndTapsCallTheButtonsBoundMethod) {
    // The name given here must match the string in the onClick entry below, since the call is
    // found by type name and method name.
    TypeRegistry::Global().Register<ClickProbe>("FrontendClickProbe");
    RegisterUiTypes(TypeRegistry::Global());
    Engine engine;
    UiSystem& ui = InstallUi(engine);
    ui.SetScreenSize(1280, 720);
    // Nothing here calls InstallInput: the test relies on InstallUi having put an InputSystem into
    // the engine.
    DeviceInput devices(*engine.GetSystem<InputSystem>());
    // Points and pixels are equal here, so event coordinates can be compared directly with the
    // layout.
    devices.SetScreen({1280, 720, 1280, 720});

    GameObject& canvas = CreateObject("Canvas");
    auto& c = canvas.AddComponent<Canvas>();
    // One layout unit is one pixel, so the button covers x 540 to 740 and y 310 to 410.
    c.uiScaleMode = CanvasScaleMode::ConstantPixelSize;
    GameObject& target = CreateObject("Target");
    auto& probe = target.AddComponent<ClickProbe>();
    // A 200 × 100 button centred on the screen.
    GameObject& button = CreateObject("Button");
    button.transform().SetParent(&canvas.transform(), false);
    auto& layout = button.AddComponent<RectLayout>();
    layout.sizeDelta = {200, 100};
    button.AddComponent<Image>();
    button.AddComponent<Button>().onClick.push_back(
        {Ref<GameObject>(target), "FrontendClickProbe", "Hit", {}});

    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) engine.Frame(1.0f / 60.0f);
    };
    // Press and release are given in separate frames, so the UI sees the button held before it is
    // let go. The second frame after the release leaves time for the click to be delivered.
    devices.Handle(MouseButton(640, 360, SDL_BUTTON_LEFT, true));
    frames(1);
    devices.Handle(MouseButton(640, 360, SDL_BUTTON_LEFT, false));
    frames(2);
    EXPECT_EQ(probe.hits, 1);

    // (0.5, 0.5) is pixel (640, 360), the same centre the mouse clicked. The count must rise by
    // exactly one.
    devices.Handle(Finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f));
    frames(1);
    devices.Handle(Finger(SDL_FINGERUP, 5, 0.5f, 0.5f));
    frames(2);
    EXPECT_EQ(probe.hits, 2);

    // A tap beside the button clicks nothing.
    devices.Handle(Finger(SDL_FINGERDOWN, 5, 0.1f, 0.1f));
    frames(1);
    // (0.1, 0.1) is 128 pixels from the left and 72 from the top, well outside the button, so the
    // count stays at 2.
    devices.Handle(Finger(SDL_FINGERUP, 5, 0.1f, 0.1f));
    frames(2);
    EXPECT_EQ(probe.hits, 2);
}
