// Which input is in use (touch or keys, mouse and pads), and keys rebound by swapping meanings.
#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/input/input_module.hpp"

using namespace engine;

namespace {

// Members are built in order, so the engine exists before InstallInput takes it. A test queues
// events on input and then calls Frames, because queued events take effect when a frame runs.
struct InputDevicesTest : ::testing::Test {
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(1.0f / 60.0f);
    }
    Engine engine;
    InputSystem& input = InstallInput(engine);
    ScopedLogCapture log;
};

}  // namespace

// The cases share one InputSystem and run in order, so each starts from the state the one before
// it left. The pedal expects true only because the touch before it put touch in use: its QueueAxis
// call leaves out the last argument that the stick passes as true, and so changes nothing.
TEST_F(InputDevicesTest, TouchIsInUseUntilAKeyTheMouseOrAStickAndAgainAtATouch) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*feed)(InputSystem&);
        bool touch;
    };
    const Case cases[] = {
        {"a key", [](InputSystem& i) { i.QueueKeyDown(Key::W); }, false},
        {"a touch",
         [](InputSystem& i) {
             i.QueueTouch(0, TouchPhase::Began, {10, 10});
         },
         true},
        {"a mouse move",
         [](InputSystem& i) {
             i.QueueMouseMove({300, 200});
         },
         false},
        {"a touch again",
         [](InputSystem& i) {
             i.QueueTouch(1, TouchPhase::Began, {20, 20});
         },
         true},
        {"a stick", [](InputSystem& i) { i.QueueAxis("Horizontal", 0.8f, true); }, false},
        {"a touch once more",
         [](InputSystem& i) {
             i.QueueTouch(2, TouchPhase::Began, {30, 30});
         },
         true},
        {"an on-screen pedal", [](InputSystem& i) { i.QueueAxis("Horizontal", 1.0f); }, true},
        {"a mouse button", [](InputSystem& i) { i.QueueMouseButton(0, true); }, false},
    };
    EXPECT_TRUE(input.touchInUse()) << "at the start";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.feed(input);
        Frames(1);
        EXPECT_EQ(input.touchInUse(), c.touch);
    }
}

TEST_F(InputDevicesTest, ARemappedKeyArrivesAsTheKeyItMeansAndTheTwoSwap) {
    input.SwapKeyMeaning(Key::G, Key::Q);
    EXPECT_EQ(input.KeyMeaning(Key::G), Key::Q);
    EXPECT_EQ(input.KeyMeaning(Key::Q), Key::G);
    EXPECT_EQ(input.KeyFor(Key::Q), Key::G);
    input.QueueKeyDown(Key::G);
    Frames(1);
    // The press of G is seen under its meaning, Q, and not under G itself.
    EXPECT_TRUE(input.GetKeyDown(Key::Q));
    EXPECT_FALSE(input.GetKeyDown(Key::G));
    input.QueueKeyUp(Key::G);
    input.QueueKeyDown(Key::Q);
    // The events of the physical keys G and Q arrive as Q up and G down, so afterwards G reads as
    // held and Q as released.
    Frames(2);
    EXPECT_TRUE(input.GetKey(Key::G));
    EXPECT_FALSE(input.GetKey(Key::Q));

    // A third key: every meaning stays reachable from exactly one key.
    input.SwapKeyMeaning(Key::H, Key::Q);
    EXPECT_EQ(input.KeyFor(Key::Q), Key::H);
    // G had the meaning Q, so it takes what H gives up. The map is now G to H, H to Q and Q to G.
    EXPECT_EQ(input.KeyMeaning(Key::G), Key::H);
    input.SwapKeyMeaning(Key::None, Key::Q);  // ignored
    EXPECT_EQ(input.KeyFor(Key::Q), Key::H);
    input.ResetKeyMap();
    EXPECT_EQ(input.KeyMeaning(Key::G), Key::G);
    EXPECT_EQ(input.KeyMeaning(Key::H), Key::H);
}
