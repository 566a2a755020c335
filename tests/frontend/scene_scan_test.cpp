// The per-frame walk that finds what no system lists: screen-space texts and pictures, 3D
// texts, and whether the player is on foot. Inactive subtrees and disabled components are left out.
#include <gtest/gtest.h>

#include "engine/ui/ui_module.hpp"
#include "frontend/scene_scan.hpp"

using namespace engine;

TEST(SceneScan, FindsActiveElementsInHierarchyOrder) {
    Engine engine;
    InstallUi(engine);
    GameObject& hud = CreateObject("HUD");
    const auto& first = hud.AddComponent<ScreenText>();
    GameObject& hidden = CreateObject("Hidden");
    hidden.transform().SetParent(&hud.transform(), false);
    hidden.AddComponent<ScreenText>();
    hidden.AddComponent<TextMesh>();
    // Switched off after its components are added, so both of its texts exist and must still be
    // skipped.
    hidden.SetActive(false);
    GameObject& sign = CreateObject("Sign");
    sign.transform().SetParent(&hud.transform(), false);
    const auto& label = sign.AddComponent<TextMesh>();
    // Here the object is active and just the component is off; its neighbours on the same object
    // must still be found.
    sign.AddComponent<ScreenPicture>().SetEnabled(false);
    const auto& second = sign.AddComponent<ScreenText>();
    GameObject& map = CreateObject("Map");
    const auto& picture = map.AddComponent<ScreenPicture>();

    frontend::SceneScan scan;
    scan.Scan(engine);
    // Compares addresses, order and count at once: the parent's text comes before the child's.
    EXPECT_EQ(scan.screenTexts, (std::vector<const ScreenText*>{&first, &second}));
    EXPECT_EQ(scan.textMeshes, (std::vector<const TextMesh*>{&label}));
    EXPECT_EQ(scan.screenPictures, (std::vector<const ScreenPicture*>{&picture}));
    EXPECT_FALSE(scan.playerOnFoot);

    GameObject& player = CreateObject("Player");
    player.SetTag("PlayerFPS");
    // The same scan object is used again, so each walk has to reset the flag and lists of the last
    // one.
    scan.Scan(engine);
    EXPECT_TRUE(scan.playerOnFoot);
    player.SetActive(false);
    // No frame runs in between, so the destroyed object must be gone from the very next walk.
    engine.Destroy(map);
    scan.Scan(engine);
    EXPECT_FALSE(scan.playerOnFoot);
    EXPECT_TRUE(scan.screenPictures.empty());
}
