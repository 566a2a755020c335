// The input model: events queued by the window or a script are sampled at the start of the
// next frame; "down" and "up" last exactly one frame; touches rest as Stationary.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/input/input_module.hpp"

using namespace engine;

namespace {

// Reads keys through the facade in Update, as a behaviour does.
class KeyWatcher : public Behaviour {
public:
    void Update() override {
        frames.push_back(
            {Input::GetKeyDown(Key::Q), Input::GetKey(Key::Q), Input::GetKeyUp(Key::Q)});
    }
    struct Seen {
        bool down, held, up;
        friend bool operator==(const Seen&, const Seen&) = default;
    };
    std::vector<Seen> frames;
};

struct InputTest : ::testing::Test {
    void Frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) engine.Frame(dt);
    }
    Engine engine;
    InputSystem& input = InstallInput(engine);
    ScopedLogCapture log;
};

using Seen = KeyWatcher::Seen;

}  // namespace

TEST_F(InputTest, KeyIsDownOnOneFrameAndUpOnOneFrame) {
    auto& watcher = CreateObject("w").AddComponent<KeyWatcher>();
    // Down and up queued together: the release waits for the next frame.
    input.QueueKeyDown(Key::Q);
    input.QueueKeyUp(Key::Q);
    Frames(3);
    EXPECT_EQ(
        watcher.frames,
        (std::vector<Seen>{{true, true, false}, {false, false, true}, {false, false, false}}));
    // Held over several frames: down once, held throughout, up once.
    watcher.frames.clear();
    input.QueueKeyDown(Key::Q);
    Frames(3);
    input.QueueKeyUp(Key::Q);
    Frames(2);
    EXPECT_EQ(watcher.frames, (std::vector<Seen>{{true, true, false},
                                                 {false, true, false},
                                                 {false, true, false},
                                                 {false, false, true},
                                                 {false, false, false}}));
    // A repeated press of a held key is no new press.
    input.QueueKeyDown(Key::Q);
    Frames(1);
    input.QueueKeyDown(Key::Q);
    Frames(1);
    EXPECT_FALSE(input.GetKeyDown(Key::Q));
    EXPECT_TRUE(input.GetKey(Key::Q));
}

TEST_F(InputTest, EventsApplyInOrderAndAConflictDefersTheRest) {
    input.QueueKeyDown(Key::E);
    input.QueueKeyUp(Key::E);        // waits: E already changed this frame
    input.QueueKeyDown(Key::Space);  // queued after the wait, so it waits too
    Frames(1);
    EXPECT_TRUE(input.GetKeyDown(Key::E));
    EXPECT_FALSE(input.GetKey(Key::Space));
    EXPECT_EQ(input.pendingEvents(), 2u);
    Frames(1);
    EXPECT_TRUE(input.GetKeyUp(Key::E));
    EXPECT_TRUE(input.GetKeyDown(Key::Space));
    EXPECT_EQ(input.pendingEvents(), 0u);
}

TEST_F(InputTest, KeyNamesParseForScripts) {
    struct Case {
        const char* text;
        std::optional<Key> key;
    };
    for (const Case& c :
         {Case{"Q", Key::Q}, Case{"q", Key::Q}, Case{"Escape", Key::Escape},
          Case{"esc", Key::Escape}, Case{"LeftArrow", Key::LeftArrow}, Case{"5", Key::Alpha5},
          Case{"Alpha5", Key::Alpha5}, Case{"Enter", Key::Return}, Case{"F12", Key::F12},
          Case{"Mouse1", Key::Mouse1}, Case{"None", std::nullopt}, Case{"", std::nullopt},
          Case{"QQ", std::nullopt}}) {
        EXPECT_EQ(ParseKey(c.text), c.key) << c.text;
    }
    for (int k = 1; k < kKeyCount; ++k) {
        EXPECT_EQ(ParseKey(KeyName(static_cast<Key>(k))), static_cast<Key>(k))
            << KeyName(static_cast<Key>(k));
    }
}

TEST_F(InputTest, NamedButtonsFollowTheirKeys) {
    const ButtonId jump = input.FindButton("Jump");
    ASSERT_TRUE(jump.IsValid());
    input.QueueKeyDown(Key::Space);
    Frames(1);
    EXPECT_TRUE(Input::GetButtonDown("Jump"));
    EXPECT_TRUE(Input::GetButton(jump));
    Frames(1);
    EXPECT_FALSE(Input::GetButtonDown(jump));
    EXPECT_TRUE(Input::GetButton("Jump"));
    input.QueueKeyUp(Key::Space);
    Frames(1);
    EXPECT_TRUE(Input::GetButtonUp("Jump"));
    EXPECT_FALSE(Input::GetButton("Jump"));

    // Two keys on one button: the button goes down once and up once.
    input.QueueKeyDown(Key::LeftControl);
    Frames(1);
    input.QueueMouseButton(0, true);
    Frames(1);
    EXPECT_FALSE(input.GetButtonDown("Fire1"));
    input.QueueKeyUp(Key::LeftControl);
    Frames(1);
    EXPECT_TRUE(input.GetButton("Fire1"));
    EXPECT_FALSE(input.GetButtonUp("Fire1"));
    input.QueueMouseButton(0, false);
    Frames(1);
    EXPECT_TRUE(input.GetButtonUp("Fire1"));

    // Pressed directly by name (a script step, an on-screen button), and redefined.
    input.QueueButton("Submit", true);
    Frames(1);
    EXPECT_TRUE(input.GetButtonDown("Submit"));
    input.DefineButton("Jump", {Key::J});
    input.QueueKeyDown(Key::J);
    Frames(1);
    EXPECT_TRUE(input.GetButtonDown(jump));  // the id stays valid
}

TEST_F(InputTest, UnknownNamesReadAsNothingAndAreReportedOnce) {
    EXPECT_FALSE(input.GetButton("Jumpp"));
    EXPECT_FALSE(input.GetButtonDown("Jumpp"));
    EXPECT_EQ(input.GetAxis("Horizontall"), 0.0f);
    int reports = 0;
    for (const LogLine& l : log->Lines()) reports += l.text.find("\"Jumpp\"") != std::string::npos;
    EXPECT_EQ(reports, 1);
    input.QueueButton("Nope", true);
    input.QueueAxis("Nope", 1);
    input.QueueKey(Key::None, true);
    input.QueueMouseButton(5, true);
    EXPECT_EQ(input.pendingEvents(), 0u);
    EXPECT_EQ(log->Count(LogLevel::Warning), 6);
}

TEST_F(InputTest, RestingTouchIsStationaryWithZeroDelta) {
    input.QueueTouch(3, TouchPhase::Began, {100, 200});
    Frames(1);
    ASSERT_EQ(Input::TouchCount(), 1);
    Touch t = Input::GetTouch(0);
    EXPECT_EQ(t.fingerId, 3);
    EXPECT_EQ(t.phase, TouchPhase::Began);
    EXPECT_EQ(t.deltaPosition, Vec2(0, 0));
    for (int i = 0; i < 2; ++i) {
        Frames(1);
        t = Input::GetTouch(0);
        EXPECT_EQ(t.phase, TouchPhase::Stationary);
        EXPECT_EQ(t.deltaPosition, Vec2(0, 0));
        EXPECT_EQ(t.position, Vec2(100, 200));
    }
    // Two moves in one frame add up; the frame after, the finger rests again.
    input.QueueTouch(3, TouchPhase::Moved, {110, 200});
    input.QueueTouch(3, TouchPhase::Moved, {130, 190});
    Frames(1);
    t = Input::GetTouch(0);
    EXPECT_EQ(t.phase, TouchPhase::Moved);
    EXPECT_EQ(t.deltaPosition, Vec2(30, -10));
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    input.QueueTouch(3, TouchPhase::Ended, {130, 190});
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Frames(1);
    EXPECT_EQ(Input::TouchCount(), 0);
    EXPECT_THROW((void)Input::GetTouch(0), IndexOutOfRangeError);
}

TEST_F(InputTest, QuickTapSpansTwoFramesAndFingersAreIndependent) {
    // Began and Ended of one finger queued together, with a second finger in between.
    input.QueueTouch(0, TouchPhase::Began, {10, 10});
    input.QueueTouch(0, TouchPhase::Ended, {10, 10});
    input.QueueTouch(1, TouchPhase::Began, {50, 50});
    std::vector<std::vector<TouchPhase>> phases;
    for (int i = 0; i < 3; ++i) {
        Frames(1);
        std::vector<TouchPhase> frame;
        for (const Touch& t : Input::Touches()) frame.push_back(t.phase);
        phases.push_back(frame);
    }
    EXPECT_EQ(phases, (std::vector<std::vector<TouchPhase>>{{TouchPhase::Began},
                                                            {TouchPhase::Ended, TouchPhase::Began},
                                                            {TouchPhase::Stationary}}));
    EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
}

TEST_F(InputTest, KeyAxesSmoothTowardTheirTargetAndSnap) {
    const AxisId horizontal = input.FindAxis("Horizontal");
    input.QueueKeyDown(Key::RightArrow);
    std::vector<float> values;
    for (int i = 0; i < 4; ++i) {
        Frames(1, 0.1f);
        values.push_back(Input::GetAxis(horizontal));
        EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
    }
    EXPECT_NEAR(values[0], 0.3f, 1e-5f);
    EXPECT_NEAR(values[2], 0.9f, 1e-5f);
    EXPECT_EQ(values[3], 1.0f);  // stops exactly at 1
    // Released: back toward 0 at the gravity speed.
    input.QueueKeyUp(Key::RightArrow);
    Frames(1, 0.1f);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.7f, 1e-5f);
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);
    // The opposite key: snaps to 0 first, then moves toward −1.
    input.QueueKeyDown(Key::A);
    Frames(1, 0.1f);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.3f, 1e-5f);
    // The time scale does not slow the input down.
    engine.SetTimeScale(0);
    Frames(1, 0.1f);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.6f, 1e-5f);
}

TEST_F(InputTest, MouseAndAnalogAxes) {
    input.QueueMouseMove({100, 100});
    Frames(1);
    input.QueueMouseMove({120, 95});
    Frames(1);
    EXPECT_EQ(Input::MouseDelta(), Vec2(20, -5));
    EXPECT_NEAR(Input::GetAxis("Mouse X"), 2.0f, 1e-6f);
    EXPECT_NEAR(Input::GetAxis("Mouse Y"), -0.5f, 1e-6f);
    Frames(1);
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);

    // An analog value (a stick, a pedal) stays until changed and is clamped to [−1, 1].
    input.DefineAxis({.name = "Throttle", .source = AxisSource::Analog});
    input.QueueAxis("Throttle", 0.8f);
    input.QueueAxis("Vertical", 3.0f);
    Frames(2);
    EXPECT_FLOAT_EQ(Input::GetAxis("Throttle"), 0.8f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 1.0f);
    input.QueueAxis("Vertical", 0);
    Frames(1);
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
}

TEST_F(InputTest, MouseButtonsAreKeysAndAMoveAfterAPressWaits) {
    input.QueueMouseMove({10, 10});
    input.QueueMouseButton(0, true);
    input.QueueMouseMove({40, 10});  // waits: the press came first in this frame
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetKey(Key::Mouse0));
    EXPECT_EQ(Input::MousePosition(), Vec2(10, 10));
    Frames(1);
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::MousePosition(), Vec2(40, 10));
    input.QueueMouseButton(0, false);
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
}

TEST(InputFacadeTest, WithoutAnInputSystemTheFacadeRaises) {
    Engine engine;
    EXPECT_EQ(InputSystem::Current(), nullptr);
    EXPECT_THROW((void)Input::GetKey(Key::Q), std::logic_error);
    InputSystem& a = InstallInput(engine);
    EXPECT_EQ(&InstallInput(engine), &a);
    EXPECT_EQ(InputSystem::Current(), &a);
}
