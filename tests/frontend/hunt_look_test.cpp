// The hunting level's picture, from the car and on foot: the car, an animal and the shadows
// are found by drawing the same frozen moment again without each of them and comparing the
// regions that change. Needs a display; ctest runs it under Xvfb and it skips without one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/runtime.hpp"
#include "engine/core/log.hpp"
#include "frontend/frontend.hpp"
#include "frontend/screenshot.hpp"
#include "hunt/game_controller2.hpp"
#include "kits/weapons/fps_motor.hpp"

namespace {

namespace fs = std::filesystem;
using frontend::Picture;

fs::path SourceDir() {
    const char* env = std::getenv("HUNT_SOURCE_DIR");
    return env != nullptr && *env != '\0' ? fs::path(env) : fs::path(HUNT_SOURCE_DIR);
}

/// The game's data with the herd's spawn points gathered in front of where the car starts.
fs::path GatheredHerd() {
    fs::path root = fs::temp_directory_path() / ("hunt4x4-look-test-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const fs::path src = SourceDir();
    fs::copy(src / "scenes", root / "scenes", fs::copy_options::recursive);
    fs::create_directory_symlink(src / "config", root / "config");
    fs::create_directory_symlink(src / "assets", root / "assets");
    nlohmann::json level;
    std::ifstream(src / "scenes" / "hunt.json") >> level;
    for (auto& o : level["objects"]) {
        if (o["name"] != "SpawnPoints") continue;
        int i = 0;
        for (auto& p : o["children"]) {
            // Rows across the car's way (it faces +x +z from 60, 60), 14 to 30 units ahead.
            const float ahead = 14.0f + static_cast<float>(i / 8) * 5.0f;
            const float across = (static_cast<float>(i % 8) - 3.5f) * 3.2f;
            p["position"] = {60 + (ahead + across) * 0.7071f, 0, 60 + (ahead - across) * 0.7071f};
            ++i;
        }
    }
    std::ofstream(root / "scenes" / "hunt.json") << level.dump();
    return root;
}

/// Pixels whose colour differs by more than `threshold` (sum over channels) inside a region.
int Changed(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1,
            int threshold = 60) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t* p = a.At(x, y);
            const std::uint8_t* q = b.At(x, y);
            if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > threshold)
                ++n;
        }
    }
    return n;
}

/// Pixels of `lit` darker than in `unlit` by more than `by` in every channel (shadowed ground).
int Darker(const Picture& shadowed, const Picture& plain, int x0, int y0, int x1, int y1,
           int by = 12) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t* p = shadowed.At(x, y);
            const std::uint8_t* q = plain.At(x, y);
            if (q[0] - p[0] > by && q[1] - p[1] > by && q[2] - p[2] > by) ++n;
        }
    }
    return n;
}

struct HuntLook {
    explicit HuntLook(const fs::path& data) {
        frontend::WindowOptions wo;
        wo.vsync = false;
        window = std::make_unique<frontend::Window>(wo);
        app::RuntimeOptions ro;
        ro.headless = false;
        ro.settingsPath = ":memory:";
        ro.dataRoot = data;
        runtime = std::make_unique<app::Runtime>(ro);
        loaded = runtime->scenes().LoadSceneNow("hunt");
        frontend::FrontendOptions fo;
        fo.sound = false;
        fe = std::make_unique<frontend::Frontend>(*window, runtime->engine(), fo);
    }
    Picture Frame() {
        fe->PollEvents();
        fe->BeforeFrame();
        runtime->engine().Frame(1.0f / 60.0f);
        fe->Draw(1.0f / 60.0f);
        Picture p = fe->Capture();
        fe->Present(1.0 / 60.0);
        return p;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) (void)Frame();
    }
    /// The car, the herd and the shadows shown in `all`, each found by leaving it out.
    struct Parts {
        int car, animals, shadows;
    };
    Parts Compare(const Picture& all, int carX0, int carX1) {
        engine::GameObject& herd = *runtime->engine().Find("Animals");
        herd.SetActive(false);
        const Picture noHerd = Frame();
        herd.SetActive(true);
        engine::GameObject& car = *game::GameController2::Instance()->playerCar.Get();
        car.SetActive(false);
        const Picture noCar = Frame();
        car.SetActive(true);
        fe->sceneRenderer().SetShadows(false);
        const Picture noShadows = Frame();
        fe->sceneRenderer().SetShadows(true);
        const int w = all.width, h = all.height;
        return {Changed(all, noCar, carX0, h / 3, carX1, h),
                Changed(all, noHerd, 0, h / 5, w, h * 4 / 5),
                Darker(all, noShadows, 0, h / 3, w, h)};
    }

    std::unique_ptr<frontend::Window> window;
    std::unique_ptr<app::Runtime> runtime;
    std::unique_ptr<frontend::Frontend> fe;
    bool loaded = false;
};

}  // namespace

TEST(WindowLooks, HuntLevelFromTheCarAndOnFootShowsTheCarAnAnimalAndShadows) {
    if (const std::string problem = frontend::DisplayProblem(); !problem.empty()) {
        GTEST_SKIP() << problem << " (ctest runs these under xvfb-run)";
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const fs::path data = GatheredHerd();
    engine::ScopedLogCapture log;
    {
        HuntLook look(data);
        ASSERT_TRUE(look.loaded);
        look.Frames(90);  // the car settles; the herd stands at the gathered points
        engine::Engine& engine = look.runtime->engine();
        engine.SetTimeScale(0);  // one moment, drawn again without each part
        look.Frames(2);
        const Picture fromCar = look.Frame();
        frontend::WritePng(fs::temp_directory_path() / "hunt4x4-look-car.png", fromCar);
        const HuntLook::Parts car = look.Compare(fromCar, fromCar.width / 3, fromCar.width * 2 / 3);
        EXPECT_GT(car.car, 15000) << "the car, behind which the camera follows";
        EXPECT_GT(car.animals, 300) << "an animal ahead";
        EXPECT_GT(car.shadows, 1500) << "shadows on the ground";

        engine.SetTimeScale(1);
        game::GameController2* controller = game::GameController2::Instance();
        controller->ExitCar();
        look.Frames(30);
        // Turned a little to the right, toward the car's bonnet; the herd stays in view.
        auto* motor = controller->playerFirstPerson.Get()->GetComponent<kits::FirstPersonMotor>();
        ASSERT_NE(motor, nullptr);
        motor->SetLookInput({35, 12});
        engine.SetTimeScale(0);
        look.Frames(2);
        const Picture onFoot = look.Frame();
        frontend::WritePng(fs::temp_directory_path() / "hunt4x4-look-foot.png", onFoot);
        // Out at the driver's door: the car's front is on the right.
        const HuntLook::Parts foot = look.Compare(onFoot, onFoot.width / 2, onFoot.width);
        EXPECT_GT(foot.car, 5000) << "the car beside the player";
        EXPECT_GT(foot.animals, 300) << "an animal ahead";
        EXPECT_GT(foot.shadows, 1500) << "shadows on the ground";
        EXPECT_EQ(engine.failureCount(), 0);
    }
    EXPECT_EQ(log->Count(engine::LogLevel::Error), 0);
    fs::remove_all(data);
}
