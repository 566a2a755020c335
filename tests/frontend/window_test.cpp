// The game in a real window: a scene run windowed for a few frames, its screenshot checked.
// These need a display; ctest runs them under Xvfb (tests/frontend/run_under_xvfb.sh) and they
// skip when there is none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "app/runtime.hpp"
#include "app/windowed.hpp"
#include "engine/ui/ui_system.hpp"
#include "frontend/frontend.hpp"
#include "engine/ui/gui.hpp"
#include "frontend/screenshot.hpp"
#include "frontend/window.hpp"

namespace {

namespace fs = std::filesystem;
using frontend::Picture;

fs::path SourceDir() {
    const char* env = std::getenv("HUNT_SOURCE_DIR");
    return env != nullptr && *env != '\0' ? fs::path(env) : fs::path(HUNT_SOURCE_DIR);
}

struct Region {
    int x0, y0, x1, y1;  // pixels, top-left origin, end excluded
};

/// Pixels of a region for which `test(r, g, b)` holds.
template <typename F>
int Count(const Picture& p, Region r, F test) {
    int n = 0;
    for (int y = std::max(r.y0, 0); y < std::min(r.y1, p.height); ++y) {
        for (int x = std::max(r.x0, 0); x < std::min(r.x1, p.width); ++x) {
            const std::uint8_t* c = p.At(x, y);
            if (test(c[0], c[1], c[2])) ++n;
        }
    }
    return n;
}

/// Distinct colours, at 5 bits a channel.
std::size_t Colours(const Picture& p) {
    std::set<int> seen;
    for (std::size_t i = 0; i + 2 < p.rgb.size(); i += 3) {
        seen.insert((p.rgb[i] >> 3) << 10 | (p.rgb[i + 1] >> 3) << 5 | (p.rgb[i + 2] >> 3));
    }
    return seen.size();
}

/// Draws one immediate-mode box, button and label (rectangles from the top-left, y down).
class GuiProbe : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<GuiProbe>&) {}
    void OnGUI() override {
        engine::GuiStyle big;
        big.fontSize = 40;
        big.alignment = engine::TextAnchor::MiddleCenter;
        engine::Gui::Box({40, 200, 300, 120}, "BOX", big);
        (void)engine::Gui::Button({400, 200, 300, 120}, "PRESS", big);
        engine::Gui::Label({760, 200, 400, 120}, "LABEL", big);
    }
};

struct WindowTest : ::testing::Test {
    void SetUp() override {
        if (const std::string problem = frontend::DisplayProblem(); !problem.empty()) {
            GTEST_SKIP() << problem << " (ctest runs these under xvfb-run)";
        }
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        shot = fs::temp_directory_path() / ("hunt4x4-window-test-" + std::to_string(::getpid()) + ".png");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove(shot, ec);
    }

    /// Runs `scene` windowed for `frames` frames and reads the screenshot taken after them.
    Picture Run(const std::string& scene, const fs::path& dataRoot, int frames) {
        app::RunOptions o;
        o.scene = scene;
        o.settingsPath = ":memory:";
        o.configPath = (SourceDir() / "config" / "build.json").string();
        o.screenshotPath = shot.string();
        o.frames = frames;
        app::WindowedSetup setup;
        setup.dataRoot = dataRoot;
        EXPECT_EQ(app::RunWindowed(o, setup), 0);
        return frontend::ReadPng(shot);
    }

    fs::path shot;
};

bool White(int r, int g, int b) { return r > 225 && g > 225 && b > 225; }

}  // namespace

TEST_F(WindowTest, TestSceneShowsTheWorldAndTheHud) {
    const Picture p = Run("window_test", SourceDir() / "tests" / "frontend" / "data", 4);
    ASSERT_EQ(p.width, 1280);
    ASSERT_EQ(p.height, 720);
    EXPECT_GT(Colours(p), 200u) << "a blank or flat picture";

    // The HUD title, white at the top left of a 1280 × 720 canvas, against the sky beside it.
    const int title = Count(p, {30, 24, 630, 134}, White);
    const int sky = Count(p, {650, 24, 1250, 134}, White);
    EXPECT_GT(title, 2000);
    EXPECT_LT(sky, 50);

    // The world: the red box's material, the terrain's ground (grass, dry grass) below the
    // horizon, some of it green.
    auto red = [](int r, int g, int b) { return r > 150 && g < 90 && b < 90; };
    EXPECT_GT(Count(p, {0, 200, 1280, 500}, red), 500);
    auto ground = [](int r, int g, int b) { return g > b + 20 && r > b; };
    auto green = [](int r, int g, int b) { return g > r + 20 && g > b + 20; };
    EXPECT_GT(Count(p, {0, 450, 1000, 720}, ground), 200000);
    EXPECT_GT(Count(p, {0, 330, 1280, 720}, green), 20000);

    // The minimap's round picture in the bottom-right corner. Its camera leaves out the
    // terrain's layer, so the disc shows its dark background; the square's corner outside the
    // disc shows the world.
    auto dark = [](int r, int g, int b) { return r < 60 && g < 60 && b < 60; };
    EXPECT_GT(Count(p, {1126, 566, 1186, 626}, dark), 3000);
    EXPECT_EQ(Count(p, {1058, 498, 1070, 510}, dark), 0);
}

TEST_F(WindowTest, ImmediateModeBoxesButtonsAndLabelsAreDrawn) {
    engine::TypeRegistry::Global().Register<GuiProbe>("FrontendGuiProbe");
    const Picture p = Run("window_gui", SourceDir() / "tests" / "frontend" / "data", 3);
    ASSERT_EQ(p.width, 1280);
    const Region box{40, 200, 340, 320}, button{400, 200, 700, 320}, label{760, 200, 1160, 320};
    // Each shows its white text; the box and the button darken the grey behind them.
    for (const Region& r : {box, button, label}) EXPECT_GT(Count(p, r, White), 150);
    auto shaded = [](int r, int g, int b) { return r < 100 && g < 100 && b < 100; };
    const int area = 300 * 120;
    EXPECT_GT(Count(p, box, shaded), area / 2);
    EXPECT_GT(Count(p, button, shaded), area / 2);
    EXPECT_EQ(Count(p, label, shaded), 0);
    EXPECT_EQ(Count(p, {0, 400, 1280, 720}, White), 0);
}

TEST_F(WindowTest, TheScreenFollowsTheWindowAndF12AsksForAScreenshot) {
    frontend::WindowOptions wo;
    wo.width = 640;
    wo.height = 400;
    wo.vsync = false;
    frontend::Window window(wo);
    app::RuntimeOptions ro;
    ro.headless = false;
    ro.settingsPath = ":memory:";
    ro.configPath = (SourceDir() / "config" / "build.json").string();
    ro.dataRoot = SourceDir() / "tests" / "frontend" / "data";
    app::Runtime runtime(ro);
    ASSERT_TRUE(runtime.scenes().LoadSceneNow("window_test"));
    frontend::FrontendOptions fo;
    fo.sound = false;
    frontend::Frontend fe(window, runtime.engine(), fo);

    auto frame = [&] {
        fe.PollEvents();
        fe.BeforeFrame();
        runtime.engine().Frame(1.0f / 60.0f);
        fe.Draw(1.0f / 60.0f);
        fe.Present(1.0 / 60.0);
    };
    frame();
    EXPECT_EQ(engine::Screen::Size(), engine::Vec2(640, 400));

    SDL_SetWindowSize(window.handle(), 800, 600);
    for (int i = 0; i < 50 && engine::Screen::Width() != 800; ++i) {
        SDL_Delay(5);
        frame();
    }
    EXPECT_EQ(engine::Screen::Size(), engine::Vec2(800, 600));
    EXPECT_EQ(fe.Capture().width, 800);

    SDL_Event f12{};
    f12.type = SDL_KEYDOWN;
    f12.key.keysym.scancode = SDL_SCANCODE_F12;
    SDL_PushEvent(&f12);
    frame();
    EXPECT_TRUE(fe.TakeScreenshotRequest());
    EXPECT_FALSE(fe.TakeScreenshotRequest());
}

TEST_F(WindowTest, HuntLevelShowsTheWorldAndTheHud) {
    const fs::path root = SourceDir();
    if (!fs::is_regular_file(root / "scenes" / "hunt.json")) {
        GTEST_SKIP() << "the hunt level is not part of this build yet";
    }
    const Picture p = Run("hunt", root, 30);
    ASSERT_GT(p.width, 0);
    EXPECT_GT(Colours(p), 200u) << "a blank or flat picture";
    EXPECT_GT(Count(p, {0, 0, p.width, p.height}, White), 200) << "no HUD text";
}
