// The level HUD: panels for pause and driving, the money text and its colour flash, and
// floating messages that rise, fade and remove themselves.
#include "hunt/floating_messages.hpp"
#include "hunt/gui_controller2.hpp"
#include "support/game_fixture.hpp"

using namespace engine;
using game::GUIController2;

namespace {

// Drives a HUD built from scene text through its GUIController2 and reads the results back from
// the objects: active flags, label text, colours and positions. SetUp writes the message template,
// the scene and the build list, starts the engine, loads the scene and runs one frame before it
// looks up the controller. The tests then call the controller and step frames at 60 per second, so
// a frame count stands for a time. Floating messages appear as children of the Messages layer,
// where the tests find them.
class HudTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The offset (40, 70) and the red colour differ from what a message has after its first
        // frame, so the tests can tell a reset from values that were right from the start.
        WriteScene("templates/Message",
                   R"({"name": "Message", "position": [40, 70, 0], "components": [
            {"type": "RectLayout"}, {"type": "Text", "color": [1, 0, 0, 1]}, {"type": "FloatingMessages"}]})");
        // Pause starts inactive and the other panels active, so the first Pause(true, ...) has to
        // change both sides. The controller finds the panels by path, and the floating message by
        // its template's name.
        WriteScene("hud", R"({"objects": [
            {"name": "Main", "tag": "MAIN", "components": [{"type": "GUIController2",
                "pauseGUI": "HUD/Pause", "pedalsGUI": "HUD/Pedals", "buttonsGUI": "HUD/Buttons",
                "enterExitBtn": "HUD/EnterExit", "changeCamBtn": "HUD/ChangeCam", "resetCarBtn": "HUD/ResetCar",
                "btnPause": "HUD/BtnPause", "statisticPanel": "HUD/Stats", "damagedGui": "HUD/Damaged",
                "gameOverGui": "HUD/GameOver", "messagesGUI": "HUD/Messages", "money": "HUD/Money",
                "floatingMessages": "Message"}]},
            {"name": "HUD", "components": [{"type": "Canvas"}], "children": [
                {"name": "Pause", "active": false}, {"name": "Pedals"}, {"name": "Buttons"},
                {"name": "EnterExit"}, {"name": "ChangeCam"}, {"name": "ResetCar"}, {"name": "BtnPause"},
                {"name": "Stats"}, {"name": "Damaged"}, {"name": "GameOver"},
                {"name": "Messages", "components": [{"type": "RectLayout"}]},
                {"name": "Money", "components": [{"type": "Text", "text": "0", "color": [0, 0, 0, 1]}]}]}]})");
        WriteBuildList(R"({"scenes": ["hud"]})");
        Start();
        EXPECT_TRUE(scenes().LoadSceneNow("hud"));
        Frames(1);
        gui = Object("Main").GetComponent<GUIController2>();
    }
    // Reads the object's own flag, so a hidden parent would not make it false.
    bool Shown(const std::string& name) { return Object("HUD/" + name).activeSelf(); }
    Text& Money() { return *Object("HUD/Money").GetComponent<Text>(); }
    // Returns null when the layer doesn't hold exactly one child, so callers assert on the result
    // before using it. The Ref turns false once the object is destroyed, which is how a test sees
    // the message go.
    Ref<GameObject> OnlyMessage() {
        const Transform& layer = Object("HUD/Messages").transform();
        EXPECT_EQ(layer.childCount(), 1);
        return layer.childCount() == 1 ? &layer.GetChild(0).gameObject() : nullptr;
    }

    GUIController2* gui = nullptr;
};

}  // namespace

TEST_F(HudTest, PauseSwapsThePanelForThePlayControls) {
    struct Case {
        bool pause, showCarControls;
        bool pausePanel, playControls, carControls;
    };
    // Pausing wins over the car controls: Pause(true, true) still hides them. The rows run on one
    // HUD without a reset, so each also checks the change from the row before it.
    const Case cases[] = {
        {true, true, true, false, false},
        {false, false, false, true, false},
        {false, true, false, true, true},
        {true, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Pause(" << c.pause << ", " << c.showCarControls << ")");
        gui->Pause(c.pause, c.showCarControls);
        EXPECT_EQ(Shown("Pause"), c.pausePanel);
        // These three follow the pause flag alone; the second argument makes no difference to
        // them.
        for (const char* name : {"BtnPause", "Buttons", "Messages"})
            EXPECT_EQ(Shown(name), c.playControls) << name;
        // These need both conditions: not paused, and car controls asked for.
        for (const char* name : {"Pedals", "ChangeCam"})
            EXPECT_EQ(Shown(name), c.carControls) << name;
    }
    gui->ShowCarControls(false);
    EXPECT_FALSE(Shown("Pedals"));
    EXPECT_FALSE(Shown("ChangeCam"));
    gui->ShowEnterExitCarBtn(false);
    EXPECT_FALSE(Shown("EnterExit"));
    EXPECT_EQ(engine().failureCount(), 0);
}

TEST_F(HudTest, MoneyFlashRestoresTheColourItFoundAfterOneSecond) {
    // Without a colour argument the text changes and the label keeps its black.
    gui->ShowMoney("100");
    EXPECT_EQ(Money().text, "100");
    EXPECT_EQ(Money().color, Color::Black());
    gui->ShowMoney("90", Color::Red());
    EXPECT_EQ(Money().text, "90");
    EXPECT_EQ(Money().color, Color::Red());
    // Half a second, so the second flash starts while the first still holds the label red. The
    // first ends at frame 60 and the second at frame 90; the checks at frames 62 and 92 fall just
    // after each.
    Frames(30);
    gui->ShowMoney("80", Color::Green());  // remembers the first flash's red
    Frames(32);                            // the first flash has ended
    EXPECT_EQ(Money().color, Color::Black());
    Frames(30);
    EXPECT_EQ(Money().color, Color::Red());  // two quick flashes end in the first one's colour
    // Only the colour is put back when a flash ends; the text stays at the last amount.
    EXPECT_EQ(Money().text, "80");
}

TEST_F(HudTest, FloatingMessageRisesFadesAndRemovesItself) {
    gui->ShowFloatingMessage("+10000");
    Ref<GameObject> message = OnlyMessage();
    ASSERT_TRUE(message);
    // The text is set within the call itself, before any frame has run.
    EXPECT_EQ(message->GetComponent<Text>()->text, "+10000");

    Frames(1);  // its first frame: back to the layer's origin, the template's red turned white
    // This reference lives inside the message, so it must not be read once the message has removed
    // itself; its last use is at 1.5 s.
    const Text& text = *message->GetComponent<Text>();
    EXPECT_FLOAT_EQ(text.color.r, 1.0f);
    EXPECT_FLOAT_EQ(text.color.g, 1.0f);
    EXPECT_FLOAT_EQ(text.color.b, 1.0f);
    Frames(59);  // one second at 60 frames per second
    // A rise of 100 units per second from the layer's origin. Starting from the template's height
    // of 70 would give 170 here.
    EXPECT_NEAR(message->transform().localPosition().y, 100.0f, 1e-3f);
    EXPECT_FLOAT_EQ(message->transform().localPosition().x, 0.0f);
    EXPECT_NEAR(text.color.a, 0.0f, 1e-5f);
    // Frame 90, or 1.5 s. A fade of one unit of alpha per second would have reached -0.5 without a
    // lower limit.
    Frames(30);
    EXPECT_EQ(text.color.a, 0.0f);  // never below transparent
    Frames(24);                     // 1.9 s
    EXPECT_TRUE(message);
    // Together with the check at 1.9 s this pins the message's lifetime to about two seconds.
    Frames(9);  // 2.05 s
    EXPECT_FALSE(message);
    EXPECT_EQ(engine().failureCount(), 0);
}

TEST_F(HudTest, MessagesStandStillWhilePausedAndMoveApart) {
    gui->ShowFloatingMessage("+1");
    // Half a second at 100 units per second puts the first message at 50 before the second
    // appears.
    Frames(30);
    gui->ShowFloatingMessage("+2");
    const Transform& layer = Object("HUD/Messages").transform();
    // Children are in order of creation here, so index 0 is the older message.
    Ref<GameObject> first = &layer.GetChild(0).gameObject();
    Ref<GameObject> second = &layer.GetChild(1).gameObject();
    engine().SetTimeScale(0);
    // Ten seconds' worth of frames, far beyond a message's lifetime. Both survive because their
    // age and their rise follow scaled time.
    Frames(600);
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->transform().localPosition().y, 50.0f, 1e-3f);
    // Its first frame runs with time stopped, yet it still moves from the template's height of 70
    // to the origin.
    EXPECT_EQ(second->transform().localPosition().y, 0.0f);
    engine().SetTimeScale(1);
    // One more second lifts both by 100, so the gap of 50 is kept.
    Frames(60);
    EXPECT_NEAR(second->transform().localPosition().y, 100.0f, 1e-3f);
    EXPECT_NEAR(first->transform().localPosition().y, 150.0f, 1e-3f);
    // The second message is now 151 frames old and the first 181, both past two seconds of running
    // time.
    Frames(91);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
}
