// The way back from the garage to the menu: its MENU button and the back key, which closes an
// open dialog first.
#include "engine/input/input.hpp"
#include "engine/scene/scene_manager.hpp"
#include "support/garage_fixture.hpp"

using namespace engine;

namespace {

class GarageBackTest : public testing_support::GarageTest {
protected:
    void SetUp() override {
        GarageTest::SetUp();
        WriteScene("menu", R"({"objects": [{"name": "MenuMarker"}]})");
        Open();
    }
    std::string Active() { return scenes().GetActiveScene()->name(); }
    void PressEscape() {
        InputSystem::Current()->QueueKeyDown(Key::Escape);
        Frames(1);
        InputSystem::Current()->QueueKeyUp(Key::Escape);
        Frames(1);
    }
};

}  // namespace

TEST_F(GarageBackTest, TheMenuButtonLeavesForTheMenu) {
    Click("Canvas/Top/MenuBtn");
    Frames(2);
    EXPECT_EQ(Active(), "menu");
}

TEST_F(GarageBackTest, EscapeClosesAnOpenDialogFirstThenLeaves) {
    Click("Canvas/Top/FreeCoinsBtn");
    Frames(1);
    ASSERT_TRUE(Shown("Canvas/DialogFreeCoins"));
    PressEscape();
    EXPECT_FALSE(Shown("Canvas/DialogFreeCoins"));
    EXPECT_EQ(Active(), "garage");
    PressEscape();
    EXPECT_EQ(Active(), "menu");
}
