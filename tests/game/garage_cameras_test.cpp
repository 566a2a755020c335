// The camera behaviours and the small widget behaviours, on scenes of their own.
#include "economy/cameras.hpp"
#include "economy/ui_widgets.hpp"
#include "engine/core/math.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/screen_elements.hpp"
#include "engine/ui/ui_system.hpp"
#include "hunt/enemy2.hpp"
#include "support/game_fixture.hpp"

using namespace engine;
using game::CarServiceCamera;
using game::MouseOrbitImproved;

namespace {

// Builds a small scene from JSON text for a test, runs frames of chosen length, then compares the
// behaviours' fields and transforms with worked-out values. Load puts the scene on disk, starts
// the game and opens it, so Object and Orbit are usable after it and not before. Input takes two
// paths: Drag makes an event that is handed straight to OnDrag, while In queues raw mouse and
// touch input that the next frame picks up. The tests with a table of cases drop the runtime and
// start again for each case, so no state passes from one case to the next.
class CamerasTest : public testing_support::GameTest {
protected:
    // Takes the scene's objects as JSON separated by commas, without the outer brackets. A failed
    // load ends this helper but not the test that called it, because ASSERT_TRUE just returns from
    // the function it stands in.
    void Load(const std::string& objects) {
        WriteScene("s", R"({"objects": [)" + objects + "]}");
        WriteBuildList(R"({"scenes": ["s"]})");
        Start();
        ASSERT_TRUE(scenes().LoadSceneNow("s"));
    }
    // Dereferences the component without a check, so the scene must hold a Cam with a
    // CarServiceCamera.
    CarServiceCamera& Orbit() { return *Object("Cam").GetComponent<CarServiceCamera>(); }
    // The settings argument is a whole JSON object, but extra is pasted behind it inside the same
    // component and so has to begin with a comma, as in , "autoSpeed": 60.
    static std::string OrbitCamera(const std::string& settings, const std::string& extra = "") {
        return R"({"name": "Target", "position": [0, 1, 0]},
            {"name": "Cam", "components": [{"type": "Camera"}, {"type": "CarServiceCamera", "target": "Target",
             "rotateSpeed": 1, "settings": )" +
               settings + extra + "}]}";
    }
    // Sets the movement and leaves the other event fields at their defaults. Handing it to OnDrag
    // skips the hit test on the canvas.
    static PointerEventData Drag(float dx, float dy) {
        PointerEventData d;
        d.delta = Vec2(dx, dy);
        return d;
    }
    InputSystem& In() { return *InputSystem::Current(); }
};

}  // namespace

// WrapAngle gives back the wanted angle, not the difference. In these cases a wanted angle more
// than 180 below the current one gains a full turn: from 0 to -190 gives 170. The other direction
// is not folded: from 10 to 350 stays 350, although -10 would be nearer.
TEST(CameraAngles, WrapAndClamp) {
    struct Wrap {
        float current, wanted, result;
    };
    for (const Wrap& c : {Wrap{350, -10, 350}, Wrap{10, 350, 350}, Wrap{0, 90, 90},
                          Wrap{0, -190, 170}, Wrap{-170, 170, 170}, Wrap{0, -130, -130}}) {
        EXPECT_FLOAT_EQ(game::WrapAngle(c.current, c.wanted), c.result)
            << c.current << " -> " << c.wanted;
    }
    struct Clamp {
        float angle, min, max, result;
    };
    // The full turn comes off before the limits apply. 400 becomes 40 and fits between 10 and 80,
    // where clamping first would give 80; -370 becomes -10 instead of stopping at -360.
    for (const Clamp& c : {Clamp{90, 10, 80, 80}, Clamp{-370, -360, 360, -10},
                           Clamp{400, 10, 80, 40}, Clamp{5, 10, 80, 10}, Clamp{45, 10, 80, 45}}) {
        EXPECT_FLOAT_EQ(game::ClampAngle(c.angle, c.min, c.max), c.result) << c.angle;
    }
}

TEST_F(CamerasTest, TheGarageCameraClosesAFifthOfTheGapPerFrameAtFiftyFramesPerSecond) {
    Load(OrbitCamera(R"({"startAngle": [30, 0], "distance": 2})"));
    Frames(1, 0.02f);
    CarServiceCamera& c = Orbit();
    // The wanted pitch jumps to the start angle at once, while x starts from 0 and follows it. The
    // two have to be checked apart.
    EXPECT_FLOAT_EQ(c.targetX, 30);
    EXPECT_NEAR(c.x, 6, 1e-4);  // 0.2 of 30
    Frames(1, 0.02f);
    EXPECT_NEAR(c.x, 10.8f, 1e-4);  // 0.2 of the 24 left
    // Below ten frames per second the blend reaches 1: straight onto the wanted pose.
    Frames(1, 0.15f);
    // The blend is ten times the frame time, held at 1. Without that limit 0.15 s would blend by
    // 1.5 and overshoot to 10.8 + 1.5 × 19.2 = 39.6.
    EXPECT_FLOAT_EQ(c.x, 30);
    const Quat orbit = math::Euler(30, 0, 0);
    // The camera sits 2 units behind the target, measured along its own view direction, so the
    // target stays in the middle of the picture. The pivot is at height 1, as OrbitCamera places
    // it.
    const Vec3 wanted = Vec3(0, 1, 0) - (orbit * math::kForward) * 2.0f;
    EXPECT_LT(glm::length(Object("Cam").transform().position() - wanted), 1e-4f);
    EXPECT_LT(math::Angle(Object("Cam").transform().rotation(), orbit), 0.01f);
}

TEST_F(CamerasTest, ADragStopsThePitchAtItsLimitAndLeavesTheYawFree) {
    Load(OrbitCamera(R"({"startAngle": [25, 0]})"));
    Frames(1);
    CarServiceCamera& c = Orbit();
    c.OnDrag(Drag(0, -100000));  // pushing the pitch up past 80
    // OnDrag moves and limits the target within the call, so no frame is needed between the drags.
    // A negative vertical movement raises the pitch; at 1/60 s these drags are worth about 1667
    // degrees, far past either limit.
    EXPECT_FLOAT_EQ(c.targetX, 80);
    c.OnDrag(Drag(0, 100000));
    EXPECT_FLOAT_EQ(c.targetX, 10);
    c.OnDrag(Drag(60000, 0));
    // The yaw target keeps its full turns: it reads 1000, not 280.
    EXPECT_NEAR(c.targetY, 1000, 0.1);  // 60000 pixels × 1/60 s × speed 1
    // Not interactable: drags are ignored.
    c.settings.interactable = false;
    c.OnDrag(Drag(600, 600));
    EXPECT_NEAR(c.targetY, 1000, 0.1);
}

TEST_F(CamerasTest, TheAutomaticTurnStartsOnTheSecondFrameAndPausesAfterADrag) {
    Load(OrbitCamera(R"({"startAngle": [25, 0], "autoRotate": true})",
                     R"(, "autoSpeed": 60, "autoRotateDelay": 1)"));
    CarServiceCamera* c = nullptr;
    Frames(1);
    c = &Orbit();
    EXPECT_FLOAT_EQ(c->targetY, 0);
    EXPECT_FALSE(c->isManualRotate);
    Frames(1);
    EXPECT_NEAR(c->targetY, 1, 1e-4);  // 60 degrees per second for 1/60 s
    // A drag without movement still starts the pause. The yaw stays where it was, so the checks
    // below see the pause alone.
    c->OnDrag(Drag(0, 0));
    const float held = c->targetY;
    // 55 frames are 0.917 s, inside the delay of 1 s. The ten that follow bring it to 1.083 s, and
    // the turn has resumed by then.
    Frames(55);  // under a second: held
    EXPECT_FLOAT_EQ(c->targetY, held);
    Frames(10);
    EXPECT_GT(c->targetY, held);
    // Back to the start angles on the button.
    c->RefreshCamera();
    EXPECT_FLOAT_EQ(c->targetX, 25);
    EXPECT_FLOAT_EQ(c->targetY, 0);
}

// Follows real input all the way: the queued mouse reaches the transparent Area image, and its
// TouchRotate passes drags and wheel on to the camera named in csc. The area is anchored to all
// four corners with no size offset, so the pointer at (300, 300) lies on it.
TEST_F(CamerasTest, MouseDragsAndTheWheelReachTheGarageCameraThroughItsTouchArea) {
    Load(OrbitCamera(R"({"startAngle": [25, 0], "distance": 8})",
                     R"(, "zoomStep": 1, "minDistance": 4, "maxDistance": 9)") +
         R"(, {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
              {"name": "Area", "components": [{"type": "RectLayout", "anchorMin": [0, 0], "anchorMax": [1, 1],
               "sizeDelta": [0, 0]}, {"type": "Image", "color": [0, 0, 0, 0]}, {"type": "TouchRotate", "csc": "Cam"}]}]})");
    Frames(1);
    CarServiceCamera& c = Orbit();
    In().QueueMouseMove(Vec2(300, 300));
    In().QueueMouseButton(0, true);
    // The press gets a frame of its own before the pointer moves, so the drag starts from (300,
    // 300).
    Frames(1);
    // Six steps of 40 pixels make 240, worth 4 degrees at 1/60 s and speed 1. The check below asks
    // for no more than a clear turn in the right direction.
    for (int i = 1; i <= 6; ++i) {
        In().QueueMouseMove(Vec2(300 + 40.0f * static_cast<float>(i), 300));
        Frames(1);
    }
    In().QueueMouseButton(0, false);
    Frames(1);
    EXPECT_GT(c.targetY, 1);  // dragged to the right: the yaw grew
    // The manual flag is demanded just when a delay is set; with a delay of 0 either state passes.
    EXPECT_TRUE(c.isManualRotate || c.autoRotateDelay == 0);
    In().QueueMouseWheel(2);
    Frames(1);
    // A positive wheel step brings the camera nearer: 8 - 2 × 1 = 6. The next ones would lead to
    // -4 and then 24, and stop at the limits 4 and 9. The stored distance itself is limited, so
    // turning the wheel back takes effect at once.
    EXPECT_FLOAT_EQ(c.settings.distance, 6);
    In().QueueMouseWheel(10);
    Frames(1);
    EXPECT_FLOAT_EQ(c.settings.distance, 4);
    In().QueueMouseWheel(-20);
    Frames(1);
    EXPECT_FLOAT_EQ(c.settings.distance, 9);
}

TEST_F(CamerasTest, TheTouchOrbitTurnsByItselfAndKeepsItsPitchAndDistanceInBounds) {
    Load(R"({"name": "Target", "position": [0, 0, 0]},
            {"name": "Cam", "components": [{"type": "Camera"}, {"type": "MouseOrbitImproved", "target": "Target",
             "distance": 1, "pinchSpeed": 1}]})");
    Frames(1);
    MouseOrbitImproved& m = *Object("Cam").GetComponent<MouseOrbitImproved>();
    const float x0 = m.x;
    Frames(60);
    // 60 frames make one second. The 87.5 degrees are half of the 175 per second that the finger
    // drag below counts with.
    EXPECT_NEAR(m.x - x0, 87.5f, 0.05);  // xSpeed × cameraSpeed degrees per second
    EXPECT_FLOAT_EQ(m.y, 10);            // the pitch of 0 is brought up to the limit
    const Quat rotation = math::Euler(m.y, m.x, 0);
    EXPECT_LT(glm::length(Object("Cam").transform().position() - rotation * Vec3(0, 0, -1)), 1e-4f);

    // Two fingers: the first pinch frame always widens, and the distance stays within its bounds.
    In().QueueTouch(1, TouchPhase::Began, Vec2(500, 500));
    In().QueueTouch(2, TouchPhase::Began, Vec2(520, 500));
    Frames(1);
    In().QueueTouch(1, TouchPhase::Moved, Vec2(499, 500));
    In().QueueTouch(2, TouchPhase::Moved, Vec2(522, 500));
    Frames(1);
    // Finger 1 moved by -1 and finger 2 by +2, so the moves lie 3 apart. The amount comes from
    // these moves, not from the gap of 20 pixels between the fingers.
    EXPECT_NEAR(m.distance, 1.3f, 1e-4);  // spread of the moves 3 px × speed 1 / 10
    EXPECT_TRUE(m.isManualRotate);
    // The moves now differ by 100 pixels a frame, worth 10 units of distance, so a single step
    // would already overshoot the upper bound.
    for (int i = 0; i < 5; ++i) {
        In().QueueTouch(1, TouchPhase::Moved, Vec2(499 - 50.0f * static_cast<float>(i + 1), 500));
        In().QueueTouch(2, TouchPhase::Moved, Vec2(522 + 50.0f * static_cast<float>(i + 1), 500));
        Frames(1);
    }
    EXPECT_FLOAT_EQ(m.distance, 1.5f);
    // The first step takes the fingers from 249 and 772 to 325 and 775, which narrows the gap from
    // 523 to 450. The later steps close it by 50 each until the fingers stand at 500 and 600,
    // where they are lifted.
    for (int i = 0; i < 8; ++i) {  // together again, hard
        In().QueueTouch(1, TouchPhase::Moved, Vec2(300 + 25.0f * static_cast<float>(i + 1), 500));
        In().QueueTouch(2, TouchPhase::Moved, Vec2(800 - 25.0f * static_cast<float>(i + 1), 500));
        Frames(1);
    }
    EXPECT_FLOAT_EQ(m.distance, 0.5f);  // never below: a negative distance flips the view
    // One finger: yaw and pitch by its movement.
    In().QueueTouch(1, TouchPhase::Ended, Vec2(500, 500));
    In().QueueTouch(2, TouchPhase::Ended, Vec2(600, 500));
    // A frame with both fingers lifted separates the pinch from the drag, and finger 3 then lands
    // in a frame of its own before x1 is read.
    Frames(1);
    In().QueueTouch(3, TouchPhase::Began, Vec2(100, 100));
    Frames(1);
    const float x1 = m.x;
    In().QueueTouch(3, TouchPhase::Moved, Vec2(110, 90));
    Frames(1);
    // The factor is a fixed 0.02, not the frame time: 10 pixels give 35 degrees, where 1/60 s
    // would give 29.2. The exact match also shows that the automatic turn adds nothing during the
    // drag.
    EXPECT_NEAR(m.x - x1, 10 * 175 * 0.02f, 1e-3);
    // Moving from 90 to 100 would lower the pitch; this finger goes from 100 to 90 and raises it
    // by 15, to 25.
    EXPECT_FLOAT_EQ(m.y, 10 + 10 * 75 * 0.02f);
}

// Driver starts inactive so that its switching on and off can be watched. The null between Body
// and Seat stands for an empty mesh slot: it must be skipped without keeping Seat from being
// hidden.
TEST_F(CamerasTest, HelpersFollowHideAndFace) {
    Load(R"({"name": "Leader", "position": [3, 4, 5], "rotation": [0, 90, 0]},
            {"name": "Follower", "components": [{"type": "CamFixTo", "target": "Leader"}]},
            {"name": "Main", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
            {"name": "Sign", "position": [0, 0, 0], "components": [{"type": "LookAtCamera"}]},
            {"name": "Body"}, {"name": "Seat"},
            {"name": "Driver", "active": false, "components": [{"type": "DriverCamera", "meshes": ["Body", null, "Seat"]}]})");
    Frames(2);
    EXPECT_LT(glm::length(Object("Follower").transform().position() - Vec3(3, 4, 5)), 1e-5f);
    EXPECT_LT(math::Angle(Object("Follower").transform().rotation(), math::Euler(0, 90, 0)), 0.01f);
    EXPECT_EQ(Object("Sign").transform().localScale(), Vec3(-1, 1, 1));
    // The camera is at z -10, so a sign at the origin that faces it looks along (0, 0, -1). Its x
    // scale is mirrored as well.
    EXPECT_LT(glm::length(Object("Sign").transform().forward() - Vec3(0, 0, -1)), 1e-4f);
    // Both meshes are hidden within this call, as no frame runs before the checks.
    Object("Driver").SetActive(true);
    EXPECT_FALSE(Object("Body").activeSelf());
    EXPECT_FALSE(Object("Seat").activeSelf());
    Object("Driver").SetActive(false);
    EXPECT_TRUE(Object("Body").activeSelf());
    EXPECT_EQ(engine().failureCount(), 0);
}

// -- Widgets ------------------------------------------------------------------------------------

TEST_F(CamerasTest, TextResizeScalesTheFontToTheScreenHeight) {
    struct Case {
        int size, basicHeight, screenHeight, result;
    };
    // The result is size × screenHeight / basicHeight: 20 × 1080 / 480 = 45. A basic height of 0
    // or less leaves the size alone, which also avoids a division by zero.
    const Case cases[] = {{20, 480, 1080, 45}, {20, 480, 480, 20},
                          {20, 0, 1080, 20},   {20, -5, 1080, 20},
                          {1, 2, 5, 2},        {3, 2, 5, 8}};  // 2.5 and 7.5: halves to even
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.basicHeight << " " << c.screenHeight);
        runtime_.reset();
        WriteScene(
            "s",
            R"({"objects": [{"name": "T", "components": [{"type": "ScreenText", "fontSize": )" +
                std::to_string(c.size) + R"(}, {"type": "GUITextResize", "basicHeight": )" +
                std::to_string(c.basicHeight) + "}]}]}");
        WriteBuildList(R"({"scenes": ["s"]})");
        Start();
        // The screen size has to be set before the scene loads, because the font is checked right
        // after loading without a frame in between.
        Screen::SetSize(1920, c.screenHeight);
        ASSERT_TRUE(scenes().LoadSceneNow("s"));
        EXPECT_EQ(Object("T").GetComponent<ScreenText>()->fontSize, c.result);
    }
}

TEST_F(CamerasTest, AspectRatioScaleSizesAPictureByTheScreen) {
    struct Case {
        const char* sizeBy;
        int w, h;
        Vec2 ratio;
        Vec3 scale;
    };
    const float wide = 1920.0f / 1080.0f;
    // The ratio is the scale for a square screen: a width of 10 percent is 0.1, and the height
    // follows the texture, 0.1 × 100 / 200 = 0.05. The real screen then corrects the side that was
    // derived, times 1.78 for Width and divided by it for Height. With a texture width of 0 the
    // height stays 0.1 instead of being divided by zero.
    const Case cases[] = {
        {"Width", 200, 100, {0.1f, 0.05f}, {0.1f, 0.05f * wide, 1}},
        {"Height", 200, 100, {0.2f, 0.1f}, {0.2f / wide, 0.1f, 1}},
        {"Width", 0, 100, {0.1f, 0.1f}, {0.1f, 0.1f * wide, 1}},  // a texture without a size: kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sizeBy << " " << c.w << "x" << c.h);
        runtime_.reset();
        WriteScene(
            "s", std::string(R"({"objects": [{"name": "P", "components": [{"type": "ScreenPicture",
            "texture": "logo", "textureWidth": )") +
                     std::to_string(c.w) + R"(, "textureHeight": )" + std::to_string(c.h) +
                     R"(}, {"type": "GUIAspectRatioScale", "sizeBy": ")" + c.sizeBy +
                     R"(", "sizePercent": 10}]}]})");
        WriteBuildList(R"({"scenes": ["s"]})");
        Start();
        Screen::SetSize(1920, 1080);
        ASSERT_TRUE(scenes().LoadSceneNow("s"));
        Frames(1);
        const auto& g = *Object("P").GetComponent<game::GUIAspectRatioScale>();
        EXPECT_NEAR(g.scaleOnRatio1.x, c.ratio.x, 1e-6);
        EXPECT_NEAR(g.scaleOnRatio1.y, c.ratio.y, 1e-6);
        EXPECT_LT(glm::length(Object("P").transform().localScale() - c.scale), 1e-5f);
    }
}

TEST_F(CamerasTest, ButtonScaleTakesALongFrameAsAShortOneAndButtonHideShowsItsTextLater) {
    Load(R"({"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
              {"name": "Btn", "components": [{"type": "RectLayout"}, {"type": "ButtonScale", "speedScale": 1,
               "speedSpark": 100, "spark": "Canvas/Btn/Spark", "point": 50}],
               "children": [{"name": "Spark", "components": [{"type": "RectLayout"}]}]}]},
            {"name": "Hint", "components": [{"type": "ScreenText", "text": "tap"}, {"type": "ButtonHide", "hideTime": 0.5}]})");
    EXPECT_FALSE(Object("Hint").GetComponent<ScreenText>()->enabled());
    Frames(1);  // first frame: the pulse starts at the end of it
    EXPECT_EQ(Object("Canvas/Btn/Spark").transform().localPosition(), Vec3(-50, -50, 0));
    Frames(1, 0.1f);
    // The frame of 0.1 s counts as 0.017 s: the scale grows by 1 × 0.017 and the spark moves by
    // 100 × 0.017 = 1.7. At full length they would reach 1.1 and -40.
    EXPECT_NEAR(Object("Canvas/Btn").transform().localScale().x, 1.017f, 1e-5);
    EXPECT_NEAR(Object("Canvas/Btn/Spark").transform().localPosition().x, -50 + 1.7f, 1e-4);
    // ButtonHide counts frames at full length: about 0.62 s have passed, more than its 0.5. Seven
    // steps limited to 0.017 s would come to just 0.12.
    Frames(5, 0.1f);
    EXPECT_TRUE(Object("Hint").GetComponent<ScreenText>()->enabled());
}

TEST_F(CamerasTest, AnAnimalThinksOnlyWhileItsBodyIsSeen) {
    // The templates are copied from the game's data into the test's own root before Load names one
    // of them. copy_file reports an error if the target already exists.
    for (const char* name : {"Rabbit", "BloodDecal", "AnimalIconNear", "AnimalIconFar"})
        std::filesystem::copy_file(
            app::DataRoot() / "scenes" / "templates" / (std::string(name) + ".json"),
            root_ / "scenes" / "templates" / (std::string(name) + ".json"));
    Load(R"({"name": "Main", "tag": "MainCamera", "components": [{"type": "Camera"}]},
            {"template": "Rabbit", "name": "Rabbit", "position": [0, 0, 10],
             "set": {"Rigidbody": {"isKinematic": true}},
             "children": [{"name": "Seen", "components": [{"type": "MeshFilter", "mesh": "Box"},
               {"type": "MeshRenderer", "materials": ["Grass"]}, {"type": "RenderOptimizer", "enemy": "Rabbit"}]}]})");
    Frames(2);
    // The optimizer sits on the child with the renderer and switches the behaviour that its enemy
    // field found through the name Rabbit. The behaviour is disabled while its object stays in the
    // scene.
    Behaviour& enemy = *Object("Rabbit/Seen").GetComponent<game::RenderOptimizer>()->enemy;
    EXPECT_TRUE(enemy.enabled());
    Object("Main").transform().SetRotation(math::Euler(0, 180, 0));  // looking away
    Frames(2);
    EXPECT_FALSE(enemy.enabled());
    Object("Main").transform().SetRotation(math::Identity());
    Frames(2);
    EXPECT_TRUE(enemy.enabled());
}
