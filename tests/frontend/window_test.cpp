// The game in a real window: a scene run windowed for a few frames, its screenshot checked.
// These need a display; ctest runs them under Xvfb (tests/frontend/run_under_xvfb.sh) and they
// skip when there is none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>

#include "app/runtime.hpp"
#include "app/windowed.hpp"
#include "engine/settings/settings_store.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/ui_system.hpp"
#include "frontend/frontend.hpp"
#include "frontend/screenshot.hpp"
#include "frontend/window.hpp"
#include "hunt/hit_feedback.hpp"
#include "kits/services/game_services.hpp"
#include "shell/ads_manager.hpp"
#include "shell/options_panel.hpp"
#include "support/hud_rects.hpp"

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

/// Sets the advertising networks up and asks for a rewarded video once one has loaded.
class VideoProbe : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<VideoProbe>&) {}
    void Start() override { game::AdsManager::Instance()->Init(true); }
    void Update() override {
        if (!asked && engine::Time::Now() > 1.5)
            asked = game::AdsManager::Instance()->ShowAdsReward(2);
    }
    bool asked = false;
};

/// Signs in to the game services, reports three scores, then opens the leaderboard screen.
class BoardProbe : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<BoardProbe>&) {}
    void Start() override {
        auto& services = kits::services::GameServices::Get();
        services.Activate();
        services.Authenticate([](bool) {
            for (int score : {1375, 640, 2210})
                kits::services::GameServices::Get().ReportScore(score, "hunt_score", {});
        });
    }
    void Update() override {
        if (!shown && engine::Time::Now() > 1.0) {
            kits::services::GameServices::Get().ShowLeaderboardUI();
            shown = true;
        }
    }
    bool shown = false;
};

/// Signs in, unlocks one achievement and counts toward another, then opens their screen.
class AchievementsProbe : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<AchievementsProbe>&) {}
    void Start() override {
        auto& services = kits::services::GameServices::Get();
        services.Activate();
        services.Authenticate([](bool) {
            auto& s = kits::services::GameServices::Get();
            s.ReportProgress("first_hunt", 100.0, {});
            s.IncrementAchievement("hunter", 10, {});
        });
    }
    void Update() override {
        if (!shown && engine::Time::Now() > 1.0) {
            kits::services::GameServices::Get().ShowAchievementsUI();
            shown = true;
        }
    }
    bool shown = false;
};

struct WindowTest : ::testing::Test {
    void SetUp() override {
        if (const std::string problem = frontend::DisplayProblem(); !problem.empty()) {
            GTEST_SKIP() << problem << " (ctest runs these under xvfb-run)";
        }
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        shot = fs::temp_directory_path() /
               ("hunt4x4-window-test-" + std::to_string(::getpid()) + ".png");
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

// The hunting level running in a window of a given size, stepped and captured by the test.
class LiveHunt {
public:
    LiveHunt(int width, int height) : window_(WindowOpts(width, height)), runtime_(RuntimeOpts()) {
        loaded = runtime_.scenes().LoadSceneNow("hunt");
        frontend::FrontendOptions fo;
        fo.sound = false;
        frontend_.emplace(window_, runtime_.engine(), fo);
    }
    engine::Engine& engine() { return runtime_.engine(); }
    engine::InputSystem& input() { return *runtime_.engine().GetSystem<engine::InputSystem>(); }
    /// Runs and draws `n` frames; the last one stays unpresented so it can be captured.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            frontend_->PollEvents();
            frontend_->BeforeFrame();
            runtime_.engine().Frame(1.0f / 60.0f);
            frontend_->Draw(1.0f / 60.0f);
            if (i + 1 < n) frontend_->Present(1.0 / 60.0);
        }
    }
    /// The last drawn frame, then presented; kept as NAME.png in HUNT_SHOT_DIR when it is set.
    Picture Take(const std::string& name) {
        Picture p = frontend_->Capture();
        frontend_->Present(1.0 / 60.0);
        const char* keep = std::getenv("HUNT_SHOT_DIR");
        if (keep != nullptr && *keep != '\0')
            frontend::WritePng(fs::path(keep) / (name + ".png"), p);
        return p;
    }

    bool loaded = false;

private:
    static frontend::WindowOptions WindowOpts(int width, int height) {
        frontend::WindowOptions wo;
        wo.width = width;
        wo.height = height;
        wo.fitDesktop = false;
        wo.vsync = false;
        return wo;
    }
    static app::RuntimeOptions RuntimeOpts() {
        const fs::path root = SourceDir();
        app::RuntimeOptions ro;
        ro.headless = false;
        ro.settingsPath = ":memory:";
        ro.configPath = (root / "config" / "build.json").string();
        ro.dataRoot = root;
        return ro;
    }

    frontend::Window window_;
    app::Runtime runtime_;
    std::optional<frontend::Frontend> frontend_;
};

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

TEST_F(WindowTest, TheGarageShowsItsCarPaintsBalanceAndButtons) {
    const Picture p = Run("garage", SourceDir(), 30);
    ASSERT_EQ(p.width, 1280);
    ASSERT_EQ(p.height, 720);
    EXPECT_GT(Colours(p), 300u) << "a blank or flat picture";
    // The red car on its turntable in the middle of the screen.
    auto red = [](int r, int g, int b) { return r > 120 && g < 60 && b < 60; };
    EXPECT_GT(Count(p, {380, 220, 900, 500}, red), 20000);
    // The paint buttons along the bottom: sand and olive among them, padlocks on the locked ones.
    auto sand = [](int r, int g, int b) {
        return r > 170 && g > 140 && b > 90 && b < 150 && r > b + 50;
    };
    auto olive = [](int r, int g, int b) { return g > r && g > b + 30 && g < 120; };
    auto padlock = [](int r, int g, int b) { return r > 200 && g > 150 && g < 210 && b < 80; };
    const Region paints{340, 590, 940, 700};
    EXPECT_GT(Count(p, paints, sand), 3000);
    EXPECT_GT(Count(p, paints, olive), 3000);
    EXPECT_GT(Count(p, paints, padlock), 1000);
    // The balance, in gold in the top bar, and the buttons: select (green), free coins (amber).
    auto gold = [](int r, int g, int b) { return r > 200 && g > 170 && b < 110; };
    EXPECT_GT(Count(p, {760, 10, 900, 80}, gold), 100);
    auto green = [](int r, int g, int b) { return g > 90 && g > r * 2 && g > b * 2; };
    EXPECT_GT(Count(p, {1000, 600, 1270, 710}, green), 10000);
    auto amber = [](int r, int g, int b) { return r > 120 && g > 80 && g < r && b < 40; };
    EXPECT_GT(Count(p, {1020, 5, 1270, 85}, amber), 8000);
    // The step buttons at both sides with their white arrows.
    EXPECT_GT(Count(p, {20, 260, 120, 410}, White), 200);
    EXPECT_GT(Count(p, {1160, 260, 1260, 410}, White), 200);
}

TEST_F(WindowTest, MissionLevelsShowTheCourseTheGaugesAndTheHud) {
    const fs::path root = SourceDir();
    struct Case {
        const char* scene;
        bool (*course)(int, int, int);  // the colour of the course's pieces
    };
    const Case cases[] = {
        {"forestRace_v4",
         [](int r, int g, int b) { return r > 230 && g > 230 && b < 80; }},  // cubes
        {"race", [](int r, int g,
                    int b) { return r > 200 && g > 40 && g < 70 && b > 30 && b < 60; }},  // gates
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        const Picture p = Run(c.scene, root, 30);
        ASSERT_GT(p.width, 0);
        EXPECT_GT(Colours(p), 200u) << "a blank or flat picture";
        EXPECT_GT(Count(p, {0, 0, p.width, p.height * 2 / 5}, c.course), 40) << "no course ahead";
        EXPECT_GT(Count(p, {0, 0, p.width, p.height}, White), 200) << "no HUD text";
        // The two dials at the bottom middle, each with its orange needle: dark over the
        // grass or over the track's dirt.
        const Region gauges{p.width * 2 / 5, p.height * 3 / 4, p.width * 3 / 5, p.height};
        EXPECT_GT(Count(p, gauges, [](int r, int g, int b) { return r < 45 && g < 55 && b < 40; }),
                  2000)
            << "no dials";
        EXPECT_GT(Count(p, gauges,
                        [](int r, int g, int b) { return r > 200 && g > 60 && g < 130 && b < 80; }),
                  20)
            << "no needles";
    }
}

TEST_F(WindowTest, AFirstStartAsksForConsentAndTheNextOneReachesTheMenu) {
    const fs::path settings = fs::temp_directory_path() /
                              ("hunt4x4-window-consent-" + std::to_string(::getpid()) + ".db");
    std::error_code ec;
    auto removeStore = [&] {
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(settings.string() + suffix, ec);
    };
    removeStore();  // a first start means no store, not one an earlier process left
    auto run = [&](int frames) {
        app::RunOptions o;  // no scene: the game starts as a player starts it
        o.settingsPath = settings.string();
        o.configPath = (SourceDir() / "config" / "build.json").string();
        o.screenshotPath = shot.string();
        o.frames = frames;
        o.dt = 0.1f;
        app::WindowedSetup setup;
        setup.dataRoot = SourceDir();
        EXPECT_EQ(app::RunWindowed(o, setup), 0);
        return frontend::ReadPng(shot);
    };
    auto orange = [](int r, int g, int b) { return r > 190 && g > 110 && g < 170 && b < 80; };
    // The prompt: its ACCEPT button, orange, in the dialog at the centre; nothing else orange.
    const Picture prompt = run(10);
    ASSERT_EQ(prompt.width, 1280);
    EXPECT_GT(Count(prompt, {660, 470, 925, 535}, orange), 12000);
    EXPECT_LT(Count(prompt, {0, 0, 1280, 440}, orange), 100);
    {
        // An answer stored by an earlier run: the splash runs, then the menu with its buttons.
        engine::SettingsStore store(settings.string());
        store.SetInt("PP", 1);
    }
    const Picture menu = run(130);
    EXPECT_GT(Count(menu, {90, 240, 440, 290}, orange), 12000);  // PLAY
    EXPECT_GT(Count(menu, {0, 0, 1280, 720}, orange), 60000);    // the column of buttons
    EXPECT_GT(Colours(menu), 200u) << "the diorama behind the menu is missing";
    removeStore();
}

TEST_F(WindowTest, ARewardedVideoCoversTheScreenWithItsCountdown) {
    engine::TypeRegistry::Global().Register<VideoProbe>("FrontendVideoProbe");
    const Picture p = Run("window_ads", SourceDir() / "tests" / "frontend" / "data", 150);  // 2.5 s
    ASSERT_EQ(p.width, 1280);
    // The dark panel over the grey scene, the blue "video" in its middle, the orange CLOSE
    // button in the top-right corner and the countdown's yellow text at the bottom.
    auto grey = [](int r, int g, int b) {
        return r > 110 && r < 140 && g > 110 && g < 140 && b > 110 && b < 140;
    };
    EXPECT_LT(Count(p, {0, 0, 1280, 720}, grey), 2000);  // only the edges of letters
    auto blue = [](int r, int g, int b) { return b > r + 30 && b > g + 20; };
    EXPECT_GT(Count(p, {300, 200, 980, 500}, blue), 50000);
    auto orange = [](int r, int g, int b) { return r > 190 && g > 110 && g < 170 && b < 80; };
    EXPECT_GT(Count(p, {1100, 20, 1270, 90}, orange), 4000);
    auto yellow = [](int r, int g, int b) { return r > 200 && g > 160 && b < 120; };
    EXPECT_GT(Count(p, {400, 600, 880, 680}, yellow), 300);
}

TEST_F(WindowTest, TheLeaderboardScreenListsTheBestScores) {
    engine::TypeRegistry::Global().Register<BoardProbe>("FrontendBoardProbe");
    const Picture p = Run("window_board", SourceDir() / "tests" / "frontend" / "data", 90);
    ASSERT_EQ(p.width, 1280);
    // The title in yellow at the top, the best score in yellow and two more rows in white below
    // it, the orange CLOSE at the bottom.
    auto yellow = [](int r, int g, int b) { return r > 200 && g > 160 && b < 120; };
    EXPECT_GT(Count(p, {300, 20, 980, 110}, yellow), 1500);
    EXPECT_GT(Count(p, {200, 195, 1080, 280}, White), 400);
    auto orange = [](int r, int g, int b) { return r > 190 && g > 110 && g < 170 && b < 80; };
    EXPECT_GT(Count(p, {560, 600, 720, 660}, orange), 4000);
}

TEST_F(WindowTest, TheAchievementsScreenShowsProgress) {
    engine::TypeRegistry::Global().Register<AchievementsProbe>("FrontendAchievementsProbe");
    const Picture p = Run("window_achievements", SourceDir() / "tests" / "frontend" / "data", 90);
    ASSERT_EQ(p.width, 1280);
    // The unlocked first row on green, the second with its orange progress bar part-filled.
    auto green = [](int r, int g, int b) { return g > r + 25 && g > b + 25; };
    EXPECT_GT(Count(p, {280, 140, 1000, 178}, green), 15000);
    auto orange = [](int r, int g, int b) { return r > 190 && g > 110 && g < 170 && b < 80; };
    EXPECT_GT(Count(p, {280, 240, 1000, 254}, orange), 800);  // 10 of 25 steps
    EXPECT_LT(Count(p, {600, 240, 1000, 254}, orange), 50);
}

// The hunt level on foot, in windows of three sizes: the crosshair shows light on its dark
// outline; with the scope, no HUD widget covers another (their screen rectangles) and the
// picture shows the scope's bands and its zoom label. HUNT_SHOT_DIR keeps the pictures.
TEST_F(WindowTest, HuntOnFootWithTheScopeKeepsTheHudApartAtEverySize) {
    for (const auto& size : {std::pair{800, 600}, std::pair{1280, 720}, std::pair{1920, 1080}}) {
        const int w = size.first, h = size.second;
        const std::string at = std::to_string(w) + "x" + std::to_string(h);
        SCOPED_TRACE(at);
        LiveHunt hunt(w, h);
        ASSERT_TRUE(hunt.loaded);
        engine::InputSystem& input = hunt.input();
        hunt.Frames(20);
        input.QueueKeyDown(engine::Key::Q);
        input.QueueKeyUp(engine::Key::Q);
        hunt.Frames(40);
        ASSERT_EQ(engine::Screen::Size(), engine::Vec2(w, h));
        const Picture aim = hunt.Take("hunt-on-foot-" + at);
        // The crosshair: light arms on dark outlines a few pixels off the centre.
        const int cx = w / 2, cy = h / 2;
        const int arm = static_cast<int>(0.03f * static_cast<float>(h));
        EXPECT_GT(Count(aim, {cx - 2, cy - arm * 2, cx + 3, cy - arm / 2}, White), 2);
        auto dark = [](int r, int g, int b) { return r + g + b < 120; };
        EXPECT_GT(Count(aim, {cx - 5, cy - arm * 2, cx + 6, cy - arm / 2}, dark), 2);
        auto black = [](int r, int g, int b) { return r < 40 && g < 40 && b < 40; };

        input.QueueButton("Fire2", true);
        hunt.Frames(2);
        input.QueueButton("Fire2", false);
        hunt.engine().FindByPath("HUD")->GetComponent<game::HitFeedback>()->ShowMessage(
            "Stag down! Walk into it to collect +10000");
        hunt.Frames(3);
        const auto elements = hud_rects::Collect(hunt.engine());
        EXPECT_GE(elements.size(), 7u);
        for (const std::string& pair : hud_rects::Overlaps(elements))
            ADD_FAILURE() << "overlap: " << pair;
        for (const std::string& name : hud_rects::OffScreen(elements, engine::Vec2(w, h)))
            ADD_FAILURE() << "off the screen: " << name;
        const Picture scope = hunt.Take("hunt-scope-" + at);
        ASSERT_EQ(scope.width, w);
        EXPECT_GT(Count(scope, {0, h / 2 - 20, 4, h / 2 + 20}, black), 100) << "the scope's band";
        bool label = false;
        for (const hud_rects::Element& e : elements) {
            if (e.name != "gui:x1") continue;
            label = true;
            const Region r{static_cast<int>(e.rect.x), static_cast<int>(e.rect.y),
                           static_cast<int>(e.rect.x + e.rect.width),
                           static_cast<int>(e.rect.y + e.rect.height)};
            EXPECT_GT(Count(scope, r, White), 30) << "the zoom label";
        }
        EXPECT_TRUE(label) << "no zoom label";
    }
}

// What a new player meets in the first seconds, at the smallest window: the drive hint in the
// car, the pause panel, and the options panel in its place, all of it on the screen.
TEST_F(WindowTest, TheFirstSecondsThePausePanelAndTheOptionsFitASmallWindow) {
    LiveHunt hunt(800, 600);
    ASSERT_TRUE(hunt.loaded);
    engine::InputSystem& input = hunt.input();
    auto take = [&](int n, const char* what) {
        hunt.Frames(n);
        return hunt.Take(what);
    };
    const Picture car = take(60, "first-second-in-the-car");
    const std::string hint =
        hunt.engine().FindByPath("HUD/Hint")->GetComponent<engine::Text>()->text;
    EXPECT_NE(hint.find("Drive"), std::string::npos);
    EXPECT_GT(Count(car, {150, 40, 650, 110}, White), 200) << "the hint under the score";

    input.QueueKeyDown(engine::Key::Escape);
    input.QueueKeyUp(engine::Key::Escape);
    const Picture paused = take(5, "pause-panel");
    EXPECT_TRUE(hunt.engine().FindByPath("HUD/PausePanel")->activeSelf());
    EXPECT_GT(Count(paused, {250, 150, 550, 450}, White), 300) << "the panel's words";

    hunt.engine().FindByPath("HUD/PausePanel/OptionsBtn")->GetComponent<engine::Button>()->Click();
    const Picture options = take(3, "options-panel");
    const engine::Rect frame = game::OptionsPanel::Frame(engine::Vec2(800, 600));
    EXPECT_GE(frame.x, 0);
    EXPECT_GE(frame.y, 0);
    EXPECT_LE(frame.x + frame.width, 800);
    EXPECT_LE(frame.y + frame.height, 600);
    const auto elements = hud_rects::Collect(hunt.engine());
    int rows = 0;
    for (const hud_rects::Element& e : elements) {
        if (e.name.rfind("gui:", 0) != 0) continue;
        ++rows;
        EXPECT_GE(e.rect.y, frame.y - 0.5f) << e.name;
        EXPECT_LE(e.rect.y + e.rect.height, frame.y + frame.height + 0.5f) << e.name;
    }
    EXPECT_GE(rows, 20) << "the options' labels and buttons";
    EXPECT_GT(Count(options,
                    Region{static_cast<int>(frame.x), static_cast<int>(frame.y),
                           static_cast<int>(frame.x + frame.width),
                           static_cast<int>(frame.y + frame.height)},
                    White),
              1000);
}
