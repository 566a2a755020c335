// The garage scene of the game, run in a test: the real scene file and car templates, the
// loading scene, and a small stand-in for the hunting level it leads to.
#pragma once
#include <filesystem>
#include <string>

#include "economy/color_setting.hpp"
#include "economy/daily_bonus.hpp"
#include "economy/garage_controller.hpp"
#include "economy/garage_gui_controller.hpp"
#include "economy/player_money.hpp"
#include "economy/settings_keys.hpp"
#include "economy/utilities.hpp"
#include "engine/render/renderer.hpp"
#include "engine/settings/settings_module.hpp"
#include "game_fixture.hpp"
#include "shell/loading_manager.hpp"

namespace testing_support {

class GarageTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        game::LoadingManager::sceneToLoad = -1;
        namespace fs = std::filesystem;
        for (const auto& entry : fs::directory_iterator(app::DataRoot() / "scenes" / "templates"))
            fs::copy_file(entry.path(), root_ / "scenes" / "templates" / entry.path().filename());
        if (fs::exists(app::DataRoot() / "assets"))
            fs::create_directory_symlink(app::DataRoot() / "assets", root_ / "assets");
        CopyScene("garage");
        CopyScene("loading");
        WriteScene("hunt", R"({"objects": [{"name": "HuntMarker"}]})");
        WriteBuildList(R"({"scenes": ["startup", "menu", "hunt", "loading", "garage"]})");
        Start();
    }
    /// Opens the garage and runs its first frame.
    game::GarageController& Open() {
        EXPECT_TRUE(scenes().LoadSceneNow("garage"));
        Frames(1);
        return Garage();
    }
    game::GarageController& Garage() {
        return *Object("Garage").GetComponent<game::GarageController>();
    }
    game::GarageGUIController& Screen() {
        return *Object("Garage").GetComponent<game::GarageGUIController>();
    }
    game::PlayerMoney& Wallet() { return *Object("Garage").GetComponent<game::PlayerMoney>(); }
    /// Car n's object; cars hidden by the garage are found by path too.
    engine::GameObject& Car(int n) { return *Garage().cars[static_cast<std::size_t>(n)]; }
    game::ColorSetting& Colors(int n) { return *Car(n).GetComponent<game::ColorSetting>(); }
    game::DailyBonus& Bonus(int n) { return *Car(n).GetComponent<game::DailyBonus>(); }
    game::CarLocked& Lock(int n) { return *Car(n).GetComponent<game::CarLocked>(); }
    /// Whether the object at `path` is shown.
    bool Shown(const std::string& path) { return Object(path).activeInHierarchy(); }
    void Click(const std::string& path) { Object(path).GetComponent<engine::Button>()->Click(); }
    /// The material the body of car n wears.
    std::string Paint(int n) {
        engine::Renderer* r =
            Object(Car(n).Path() + "/Paint/Body").GetComponent<engine::Renderer>();
        return r->material() ? r->material()->name() : "";
    }
    /// A balance stored the way the wallet stores it.
    static void StoreMoney(int amount) {
        engine::Settings::Apply(engine::SettingsBatch()
                                    .SetInt(game::keys::kMoney, amount)
                                    .SetString(game::Utilities::moneyVerifyField(),
                                               game::Utilities::Md5Sum(std::to_string(amount))));
    }
};

}  // namespace testing_support
