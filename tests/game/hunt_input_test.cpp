// The on-foot controls: touch zones turned into look, walk, jump, shoot and zoom commands, and
// the zoom-level label placed from the bottom-right corner of the screen.
#include "engine/input/input.hpp"
#include "engine/ui/ui_system.hpp"
#include "fixtures/hunt_level.hpp"
#include "hunt/fps_input_controller.hpp"
#include "kits/weapons/gun.hpp"
#include "kits/weapons/gun_handler.hpp"

using namespace engine;
using game::FPSInputController;
using game::GameController2;

namespace {

// Feeds touches and button presses into the input system and checks what they do to the player's
// body, the rifle, the animals and the drawn interface. OpenOnFoot loads the level and takes the
// player out of the car; Touch and Tap then queue finger events and run the frames that consume
// them. Zone positions are given as shares of a 1920 by 1080 screen. ZoomLabel reads the draw list
// left by the latest frame, so a frame has to run between an input and a look at the label.
class InputTest : public hunt_fixture::HuntLevelTest {
protected:
    GameController2& OpenOnFoot() {
        GameController2& controller = Open(1);
        controller.ExitCar();
        // The jump and walk tests measure from where the player stands, so the fall has to be over
        // first.
        Frames(40);  // down from the car's door to the ground
        return controller;
    }
    InputSystem& input() { return *engine().GetSystem<InputSystem>(); }
    // A finger on the screen, in shares of its width and height.
    void Touch(TouchPhase phase, float x, float y) {
        // Turns shares into pixels: (0.9, 0.1) becomes (1728, 108). The finger is number 0
        // throughout, so this helper handles one finger at a time.
        input().QueueTouch(0, phase, Vec2(x * 1920, y * 1080));
        Frames(1);
    }
    // Press and release land in separate frames, because Touch runs a frame after each event.
    void Tap(float x, float y) {
        Touch(TouchPhase::Began, x, y);
        Touch(TouchPhase::Ended, x, y);
    }
    // The zoom label of this frame's interface pass, if one was drawn.
    const GuiCommand* ZoomLabel(std::string* text = nullptr) {
        const GuiDrawList& list = UiSystem::Current()->guiDrawList();
        for (const GuiCommand& c : list.commands()) {
            // A label counts as the zoom label when it is an "x" followed by a digit, such as
            // "x2". The length is checked first so that both characters can be read.
            const std::string_view t = list.TextOf(c);
            if (c.kind == GuiCommandKind::Label && t.size() >= 2 && t[0] == 'x' &&
                std::isdigit(t[1])) {
                // Copies the text, which is only a view into the draw list. The returned pointer
                // also refers to that list, so callers read it before running more frames. When no
                // label is found, the caller's string keeps its old value.
                if (text) *text = std::string(t);
                return &c;
            }
        }
        return nullptr;
    }
    // Looks the rifle up by its path under the player and checks nothing on the way, so a renamed
    // camera or rifle in the level breaks here.
    kits::Gun& Rifle(GameController2& c) {
        return *c.playerFirstPerson->transform()
                    .Find("FPSCamera/Rifle")
                    ->gameObject()
                    .GetComponent<kits::Gun>();
    }
};

}  // namespace

TEST_F(InputTest, ZoomLabelIsPlacedFromTheBottomRightCorner) {
    // No level is needed: the placement depends on these two fields and the screen size passed in.
    FPSInputController controls;
    controls.text = Rect{-150, -120, 100, 0};
    controls.font = 40;
    const Rect r = controls.ZoomLabelRect(1920, 1080);
    // The numbers fit a scale of 0.0009 of the screen per unit. Across, 1920 gives 1.728, so the
    // width is 172.8 and x is 1920 - 259.2 - 172.8 = 1488. Down, 1080 gives 0.972, so y is 1080 -
    // 116.64 - 172.8 = 790.56.
    EXPECT_NEAR(r.x, 1488.0f, 1e-3f);
    EXPECT_NEAR(r.y, 790.56f, 1e-3f);
    EXPECT_NEAR(r.width, 172.8f, 1e-3f);
    EXPECT_NEAR(r.height, 172.8f, 1e-3f);             // square: the height comes from the width
    EXPECT_EQ(controls.ZoomLabelFontSize(1920), 69);  // 69.12 cut toward zero
}

TEST_F(InputTest, AimDragTurnsTheBodyAndTipsTheHead) {
    GameController2& controller = OpenOnFoot();
    Transform& body = controller.playerFirstPerson->transform();
    const Transform& head = *body.Find("FPSCamera");
    // The heading on leaving the car isn't zero by rule, so the turn is measured from this value.
    const float yaw = body.eulerAngles().y;
    Touch(TouchPhase::Began, 0.5f, 0.5f);
    // Queued directly because the drag is in pixels, while Touch takes shares of the screen.
    input().QueueTouch(0, TouchPhase::Moved, Vec2(0.5f * 1920 + 10, 0.5f * 1080 + 10));
    Frames(1);  // a drag of (10, 10): look input (0.5, -0.35)
    EXPECT_NEAR(math::DeltaAngle(yaw, body.eulerAngles().y), 0.5f, 1e-3f);
    // The head is read in local angles, so the body's turn doesn't count. DeltaAngle also makes a
    // reading of 359.65 compare as -0.35.
    EXPECT_NEAR(math::DeltaAngle(0, head.localEulerAngles().x), -0.35f, 1e-3f);
    EXPECT_EQ(engine().failureCount(), 0);
}

TEST_F(InputTest, MoveZoneWalksAndTheJumpButtonJumps) {
    GameController2& controller = OpenOnFoot();
    Transform& body = controller.playerFirstPerson->transform();
    const Vec3 start = body.position();
    Touch(TouchPhase::Began, 0.29f, 0.25f);  // the right edge of the walking zone: strafe right
    Frames(30);
    const Vec3 moved = body.position() - start;
    // Projecting onto the body's own axes makes the check independent of the heading: plenty of
    // movement to the right, almost none forward.
    EXPECT_GT(glm::dot(moved, body.right()), 0.5f);
    EXPECT_LT(std::fabs(glm::dot(moved, body.forward())), 0.05f);
    // Lifts the finger so that walking doesn't go on into the jump check.
    Touch(TouchPhase::Ended, 0.29f, 0.25f);

    const float ground = body.position().y;
    input().QueueButton("Jump", true);
    // The button is held down through these frames, and the height is read before it is released.
    Frames(10);
    EXPECT_GT(body.position().y, ground + 0.2f);
    input().QueueButton("Jump", false);
    EXPECT_EQ(engine().failureCount(), 0);
}

TEST_F(InputTest, ShootZoneFiresAndEveryProjectileScaresTheHerd) {
    OpenOnFoot();
    // The baseline: no animal is in panic yet, so the later check can only pass because of the
    // shot.
    for (const char* name : {"Fox", "Wolf", "Fox2"})
        EXPECT_FALSE(Field<bool>(Animal(name), "panic"));
    Touch(TouchPhase::Began, 0.9f, 0.1f);
    Frames(2);
    for (const char* name : {"Fox", "Wolf", "Fox2"})
        EXPECT_TRUE(Field<bool>(Animal(name), "panic")) << name;
    EXPECT_EQ(engine().failureCount(), 0);
}

TEST_F(InputTest, ZoomButtonsAndLabelShowOnlyWhileZoomed) {
    GameController2& controller = OpenOnFoot();
    kits::Gun& rifle = Rifle(controller);
    EXPECT_EQ(ZoomLabel(), nullptr);
    // This spot is a toggle: the same tap turns zoom on here and off at the end of the test.
    Tap(0.9f, 0.4f);  // zoom
    ASSERT_TRUE(rifle.zooming());
    std::string text;
    const GuiCommand* label = ZoomLabel(&text);
    ASSERT_NE(label, nullptr);
    // The label counts from one and the index from zero, so index 0 reads "x1".
    EXPECT_EQ(text, "x" + std::to_string(rifle.zoomIndex() + 1));
    // The level's own settings give the same rectangle as the one worked out in the placement
    // test.
    EXPECT_NEAR(label->rect.x, 1488.0f, 1e-3f);
    EXPECT_NEAR(label->rect.y, 790.56f, 1e-3f);
    EXPECT_NEAR(label->rect.width, 172.8f, 1e-3f);
    EXPECT_EQ(label->style.fontSize, 69);
    EXPECT_EQ(label->style.textColor, Color::White());

    struct Step {
        float x, y;
        int zoomIndex;
    };
    // The second tap on the zoom-in zone leaves the index at 1, the top level, and the other zone
    // brings it back to 0. The labels read x2, x2 and x1.
    for (const Step& s : {Step{0.85f, 0.65f, 1}, Step{0.85f, 0.65f, 1}, Step{0.95f, 0.65f, 0}}) {
        Tap(s.x, s.y);
        EXPECT_EQ(rifle.zoomIndex(), s.zoomIndex);
        ASSERT_NE(ZoomLabel(&text), nullptr);
        EXPECT_EQ(text, "x" + std::to_string(s.zoomIndex + 1));
    }
    Tap(0.9f, 0.4f);  // zoom off
    EXPECT_FALSE(rifle.zooming());
    EXPECT_EQ(ZoomLabel(), nullptr);
    // Zoom-level zones are not there while not zoomed: tapping them does nothing.
    Tap(0.85f, 0.65f);
    EXPECT_FALSE(rifle.zooming());
    EXPECT_EQ(engine().failureCount(), 0);
}

TEST_F(InputTest, DisabledControlsReadNothingAndDrawNothing) {
    GameController2& controller = OpenOnFoot();
    // Leaves a draw list made with the controls on, to compare against.
    Frames(1);
    const std::size_t drawn = UiSystem::Current()->guiDrawList().size();
    controller.HideFpsControls(true);
    Frames(1);
    EXPECT_LT(UiSystem::Current()->guiDrawList().size(), drawn);
    Transform& body = controller.playerFirstPerson->transform();
    const Vec3 start = body.position();
    // The same spots that walk and shoot in the tests above, now expected to do nothing.
    Touch(TouchPhase::Began, 0.29f, 0.25f);
    Touch(TouchPhase::Began, 0.9f, 0.1f);
    Frames(20);
    EXPECT_LT(math::Distance(body.position(), start), 1e-3f);
    EXPECT_FALSE(Field<bool>(Animal("Fox"), "panic"));
    controller.HideFpsControls(false);
    EXPECT_TRUE(controller.playerFirstPerson->GetComponent<FPSInputController>()->enabled());
}
