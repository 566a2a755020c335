// Taps that reach no widget go to the scene object under them, seen from the main camera.
#include "engine/input/input.hpp"
#include "engine/ui/ui_system.hpp"
#include "support/game_fixture.hpp"

using namespace engine;

namespace {

// Loads a scene with a camera and two objects that count their taps, then queues touches at screen
// positions and reads the counters. One touch in the middle of the screen must raise the counter
// of the object in line with the camera and leave the one off to the side alone; a later touch
// near a corner must change nothing.
class Tappable : public Behaviour {
public:
    void OnMouseDown() override { ++taps; }
    int taps = 0;
};

class SceneTapTest : public testing_support::GameTest {};

}  // namespace

TEST_F(SceneTapTest, TapOnAColliderReachesItsObject) {
    // The scene below names this type in its JSON, so it is registered before the load.
    TypeRegistry::Global().Register<Tappable>();
    WriteBuildList(R"({"scenes": ["tap"]})");
    WriteScene("tap", R"({"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
         "components": [{"type": "Camera"}]},
        {"name": "Sign", "components": [{"type": "BoxCollider", "size": [2, 2, 2]}, {"type": "Tappable"}]},
        {"name": "Aside", "position": [30, 0, 0],
         "components": [{"type": "BoxCollider"}, {"type": "Tappable"}]}]})");
    Start();
    ASSERT_TRUE(scenes().LoadSceneNow("tap"));
    Frames(2);
    InputSystem& input = *engine().GetSystem<InputSystem>();
    const Vec2 centre(Screen::Width() / 2.0f, Screen::Height() / 2.0f);
    input.QueueTouch(0, TouchPhase::Began, centre);
    input.QueueTouch(0, TouchPhase::Ended, centre);
    Frames(3);
    EXPECT_EQ(Object("Sign").GetComponent<Tappable>()->taps, 1);
    // Aside sits at x = 30, far from the line through the middle of the view.
    EXPECT_EQ(Object("Aside").GetComponent<Tappable>()->taps, 0);
    // A tap on empty sky reaches nothing.
    input.QueueTouch(0, TouchPhase::Began, Vec2(5, 5));
    input.QueueTouch(0, TouchPhase::Ended, Vec2(5, 5));
    Frames(3);
    EXPECT_EQ(Object("Sign").GetComponent<Tappable>()->taps, 1);
}
