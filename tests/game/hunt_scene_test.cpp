// The hunt level as shipped: what the scene holds, and the road of one kill — out of the car,
// a head shot, a walk into the carcass, the payment, the tally and the revival far away —
// played headless from a script, twice to the same byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/headless.hpp"
#include "app/runtime.hpp"
#include "app/script.hpp"
#include "app/script_runner.hpp"
#include "economy/player_money.hpp"
#include "economy/settings_keys.hpp"
#include "engine/anim/animator.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/terrain.hpp"
#include "engine/settings/settings_module.hpp"
#include "engine/settings/settings_store.hpp"
#include "engine/ui/widgets.hpp"
#include "hunt/enemy2.hpp"
#include "hunt/enemy_icon.hpp"
#include "hunt/game_controller2.hpp"
#include "hunt/hit_zones.hpp"
#include "hunt/spawn_points.hpp"
#include "hunt/stats.hpp"
#include "kits/vehicle/car_controller.hpp"
#include "kits/weapons/fps_motor.hpp"
#include "kits/weapons/gun.hpp"

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr std::uint32_t kSeed = 7;

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

float Flat(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

// The hunt level of the game's own files in a fresh runtime, stepped frame by frame, with an
// optional script driving it as the headless runner does.
class HuntLevelTest : public ::testing::Test {
protected:
    void Start(const std::string& script = "") {
        app::RuntimeOptions options;
        options.seed = kSeed;
        options.settingsPath = SettingsStore::kInMemory;
        runtime_ = std::make_unique<app::Runtime>(options);
        ASSERT_TRUE(runtime_->scenes().LoadSceneNow("hunt"));
        if (!script.empty()) Script(script);
    }
    /// Drives the frames to come with `text`; steps due before now have run already.
    void Script(const std::string& text) {
        app::ScriptParse parsed = app::ParseScript(text, "scenario");
        ASSERT_EQ(parsed.error, "");
        std::erase_if(parsed.script.steps, [&](const app::ScriptStep& s) {
            return s.when == app::When::Frame && s.at <= static_cast<double>(frame_);
        });
        script_.emplace(std::move(parsed.script));
    }
    /// Runs frames until `frame` (1-based) has run.
    void RunTo(long long frame) {
        while (frame_ < frame) Step();
    }
    void Step() {
        ++frame_;
        if (script_) script_->BeforeFrame(frame_);
        runtime_->engine().Frame(kDt);
    }
    GameObject& Object(const std::string& path) {
        GameObject* o = runtime_->engine().FindByPath(path);
        if (o == nullptr) throw std::runtime_error("no object at " + path);
        return *o;
    }
    game::GameController2& Controller() { return *game::GameController2::Instance(); }
    game::SpawnPoints& Spawns() { return *Object("SpawnPoints").GetComponent<game::SpawnPoints>(); }

    ScopedLogCapture log;
    std::unique_ptr<app::Runtime> runtime_;
    std::optional<app::ScriptRunner> script_;
    long long frame_ = 0;
};

std::vector<std::string> StateNames(const Animator& animator) {
    std::vector<std::string> names;
    for (const AnimatorState& s : animator.states) names.push_back(s.name);
    return names;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// What the level is made of

TEST_F(HuntLevelTest, LoadsWithItsTerrainSpawnPointsAndAHerdOnDistinctPoints) {
    Start();
    RunTo(1);
    EXPECT_EQ(log->Count(LogLevel::Error), 0);
    EXPECT_EQ(log->Count(LogLevel::Warning), 0);

    GameObject& terrain = Object("Terrain");
    EXPECT_EQ(terrain.tag(), "Terrain");
    const TerrainData& heights = *terrain.GetComponent<Terrain>()->terrainData;
    EXPECT_EQ(heights.size().x, 500.0f);
    EXPECT_EQ(heights.size().z, 500.0f);
    EXPECT_GT(heights.maxHeight() - heights.minHeight(), 15.0f) << "hills";
    EXPECT_GE(Object("Props/Trees").transform().childCount() +
                  Object("Props/Rocks").transform().childCount(),
              200);

    game::SpawnPoints& spawns = Spawns();
    const int points = static_cast<int>(spawns.spawnPoints.size());
    ASSERT_GE(points, 24);
    ASSERT_GE(spawns.animalList.size(), 12u);
    std::set<game::Animal> kinds;
    std::set<int> taken;
    for (const Ref<Transform>& animal : spawns.animalList) {
        kinds.insert(animal->gameObject().GetComponent<game::Enemy2>()->animal);
        // Each animal stands on its own spawn point, a first step away at most (the first frame
        // also takes its first wander decision).
        const float step =
            animal->gameObject().GetComponent<game::Enemy2>()->runSpeed * kDt + 1e-3f;
        int at = points;
        for (int i = 0; i < points; ++i) {
            if (Flat(spawns.spawnPoints[static_cast<std::size_t>(i)]->position(),
                     animal->position()) < step)
                at = i;
        }
        ASSERT_LT(at, points) << animal->gameObject().Path() << " is on no spawn point";
        EXPECT_TRUE(taken.insert(at).second)
            << animal->gameObject().Path() << " shares a spawn point";
    }
    EXPECT_GE(kinds.size(), 6u);
}

TEST_F(HuntLevelTest, EveryAnimalHasItsStatesZonesMarkerAndBody) {
    Start();
    RunTo(1);
    std::map<game::Animal, float> runSpeeds;
    int predators = 0;
    for (const Ref<Transform>& t : Spawns().animalList) {
        GameObject& animal = t->gameObject();
        SCOPED_TRACE(animal.Path());
        const game::Enemy2& enemy = *animal.GetComponent<game::Enemy2>();
        std::vector<std::string> wanted = {enemy.idle1AnimName, enemy.idle2AnimName,
                                           enemy.walkAnimName, enemy.runAnimName,
                                           enemy.deathAnimName};
        const bool predator = !enemy.attackAnimName.empty();
        if (predator) {
            wanted.push_back(enemy.attackAnimName);
            EXPECT_GT(enemy.attackRange, 0);
            ++predators;
        } else {
            EXPECT_EQ(enemy.attackRange, 0) << "only predators strike";
        }
        const std::vector<std::string> states =
            StateNames(*animal.GetComponentInChildren<Animator>());
        for (const std::string& s : wanted) {
            EXPECT_FALSE(s.empty());
            EXPECT_NE(std::find(states.begin(), states.end(), s), states.end()) << "no state " << s;
        }
        ASSERT_TRUE(enemy.body);
        EXPECT_EQ(&enemy.body->gameObject(), &animal);
        EXPECT_NE(animal.GetComponent<game::Hit_Body>(), nullptr);
        const game::Hit_Head* head = animal.GetComponentInChildren<game::Hit_Head>();
        ASSERT_NE(head, nullptr);
        EXPECT_NE(head->gameObject().GetComponent<SphereCollider>(), nullptr);
        EXPECT_EQ(head->rootObject.Get(), &animal);
        EXPECT_NE(animal.GetComponent<game::EnemyIcon>(), nullptr);
        const Rigidbody& body = *animal.GetComponent<Rigidbody>();
        EXPECT_TRUE(HasAll(body.constraints(), RigidbodyConstraints::FreezeRotationX |
                                                   RigidbodyConstraints::FreezeRotationZ));
        EXPECT_FALSE(HasAll(body.constraints(), RigidbodyConstraints::FreezeRotationY));
        runSpeeds[enemy.animal] = enemy.runSpeed;
    }
    EXPECT_GE(predators, 3);
    std::set<float> distinct;
    for (const auto& [kind, speed] : runSpeeds) distinct.insert(speed);
    EXPECT_GE(distinct.size(), 4u) << "kinds run at their own speeds";
}

TEST_F(HuntLevelTest, CarsAndPaintsFollowTheGaragesList) {
    const auto cars = nlohmann::json::parse(Read(app::DataRoot() / "scenes" / "cars.json"))["cars"];
    Start();
    RunTo(1);
    const game::GameController2& controller = Controller();
    ASSERT_EQ(controller.playerCarPrefab.Count(), cars.size());
    for (std::size_t i = 0; i < cars.size(); ++i) {
        EXPECT_EQ(controller.playerCarPrefab[i]->name(),
                  "Hunt" + cars[i]["template"].get<std::string>());
        const auto& colors = cars[i]["colors"];
        ASSERT_EQ(controller.carMaterial.Count(), colors.size()) << "car " << i;
        for (std::size_t k = 0; k < colors.size(); ++k)
            EXPECT_EQ(controller.carMaterial[k]->name(), colors[k]["material"].get<std::string>());
    }
    // The level starts in the car, on the car park.
    EXPECT_TRUE(controller.playerInCar);
    EXPECT_LT(Flat(controller.playerCar->transform().position(),
                   Object("CarSpawnPoint").transform().position()),
              0.5f);
}

// The HUD drives the level: a finger on the gas pedal moves the car, the buttons get out and
// back in, the statistics panel opens and closes.
TEST_F(HuntLevelTest, TheHudsPedalsAndButtonsDriveTheLevel) {
    Start();
    RunTo(30);
    game::GameController2& controller = Controller();
    InputSystem& input = *runtime_->engine().GetSystem<InputSystem>();
    const Vec2 gas =
        Object("HUD/CarControls/Gas").GetComponent<RectLayout>()->GetScreenRect().center();
    input.QueueTouch(3, TouchPhase::Began, gas);
    RunTo(150);
    EXPECT_GT(controller.playerCarController->speedKmh(), 5.0f) << "the gas pedal drives the car";
    input.QueueTouch(3, TouchPhase::Ended, gas);
    const Vec2 brake =
        Object("HUD/CarControls/Brake").GetComponent<RectLayout>()->GetScreenRect().center();
    input.QueueTouch(4, TouchPhase::Began, brake);
    while (controller.playerCarController->speedKmh() > 0.5f && frame_ < 600) Step();
    EXPECT_LT(frame_, 600) << "the brake pedal stops the car";
    input.QueueTouch(4, TouchPhase::Ended, brake);
    RunTo(frame_ + 2);

    auto click = [&](const std::string& path) {
        Object(path).GetComponent<Button>()->Click();
        RunTo(frame_ + 2);
    };
    click("HUD/CarControls/ExitCarBtn");
    EXPECT_FALSE(controller.playerInCar);
    EXPECT_FALSE(Object("HUD/CarControls").activeSelf());
    EXPECT_TRUE(Object("HUD/FpsControls").activeSelf());
    RunTo(frame_ + 10);  // the walker stands in the car's door zone
    ASSERT_TRUE(Object("HUD/FpsControls/EnterCarBtn").activeInHierarchy());
    click("HUD/FpsControls/EnterCarBtn");
    EXPECT_TRUE(controller.playerInCar);

    click("HUD/StatsBtn");
    EXPECT_TRUE(Object("HUD/StatisticPanel").activeSelf());
    click("HUD/StatisticPanel/BackBtn");
    EXPECT_FALSE(Object("HUD/StatisticPanel").activeSelf());
    EXPECT_EQ(log->Count(LogLevel::Error), 0);
}

// ---------------------------------------------------------------------------------------------
// One kill, from the shot to the payment and the revival

// Out of the car (Q), one quarry brought close, a head shot, a walk into the carcass. The
// script is made from the running level (where the player stands, which way it looks), then
// played again by the headless runner.
TEST_F(HuntLevelTest, AHeadShotAndAWalkIntoTheCarcassPayTallyAndReviveFarAway) {
    std::string text = "frame 30 key press Q\n";
    Start(text);
    RunTo(40);
    game::GameController2& controller = Controller();
    ASSERT_FALSE(controller.playerInCar);
    GameObject& player = *controller.playerFirstPerson;
    ASSERT_EQ(player.Path(), "PlayerFPS");
    const Transform& camera = player.transform().GetChild(0);

    // The quarry: an animal that only flees, that a head shot kills and a body shot does not,
    // by the rifle's damage,
    // standing higher than the car park so that, put near the player, it settles on the ground.
    // Its own walk brings it there in a frame; the spot lies on the side away from the car.
    const float ground = Object("CarSpawnPoint").transform().position().y - 1.0f;
    const int damage = player.GetComponentInChildren<kits::Gun>()->damage;
    game::Enemy2* quarry = nullptr;
    for (const Ref<Transform>& t : Spawns().animalList) {
        auto* e = t->gameObject().GetComponent<game::Enemy2>();
        if (e->attackAnimName.empty() && e->hp > damage && e->hp <= 3 * damage &&
            t->position().y > ground + 1) {
            quarry = e;
            break;
        }
    }
    ASSERT_NE(quarry, nullptr);
    const std::string path = quarry->gameObject().Path();
    const Vec3 away = player.transform().position() - controller.playerCar->transform().position();
    const Vec3 spot =
        player.transform().position() + glm::normalize(Vec3(away.x, 0, away.z)) * 14.0f;
    text += fmt::format(
        "frame 41 set {0} Enemy2.panic true\n"
        "frame 41 set {0} Enemy2.timethink 10000\n"
        "frame 41 set {0} Enemy2.currentAnimation \"walk\"\n"
        "frame 41 set {0} Enemy2.walkSpeed 100000\n"
        "frame 41 set {0} Enemy2.targetPosition [{1}, 0, {2}]\n",
        path, spot.x, spot.z);
    Script(text);
    RunTo(200);
    ASSERT_LT(Flat(quarry->transform().position(), spot), 0.01f);
    ASSERT_NEAR(quarry->transform().position().y, ground, 0.5f) << "settled on the car park";

    // Aim at a point of the head zone that the body does not hide, and fire once.
    const auto& zone = *quarry->GetComponentInChildren<game::Hit_Head>();
    const float radius = zone.gameObject().GetComponent<SphereCollider>()->radius();
    Vec3 head{0.0f};
    bool clear = false;
    for (const float up : {0.0f, 0.5f, 0.8f}) {
        head = zone.transform().position() + Vec3(0, up * radius, 0);
        const auto hit = Physics::Raycast(camera.position(), head - camera.position(), 100,
                                          kAllLayers, QueryTriggers::Ignore,
                                          QueryIgnore{nullptr, player.GetComponent<Rigidbody>()});
        if (hit && &hit->collider->gameObject() == &zone.gameObject()) {
            clear = true;
            break;
        }
    }
    ASSERT_TRUE(clear) << "the head is hidden from the player";
    const Vec3 d = head - camera.position();
    const auto& motor = *player.GetComponent<kits::FirstPersonMotor>();
    const float yaw = math::DeltaAngle(motor.yaw(), glm::degrees(std::atan2(d.x, d.z)));
    const float pitch = -glm::degrees(std::atan2(d.y, glm::length(Vec2(d.x, d.z)))) - motor.pitch();
    const int hpBefore = quarry->hp;
    const int award = quarry->moneyAward;
    const int balanceBefore = Settings::GetInt(game::keys::kMoney, 0);
    const float bodyRadius = quarry->body->radius();
    text += fmt::format(
        "frame 201 call PlayerFPS FirstPersonMotor.SetLookInput [{0}, {1}]\n"
        "frame 201 button Fire1 press\n"
        "frame 210 axis Vertical 1\n"
        "frame 420 axis Vertical 0\n"
        "frame 900 quit\n",
        yaw, pitch);
    Script(text);
    RunTo(205);
    EXPECT_EQ(quarry->hp, hpBefore - 3 * damage) << "the rifle's damage, tripled by the head zone";
    EXPECT_LE(quarry->hp, 0);
    EXPECT_EQ(controller.kills, 1);

    // The walk into the carcass collects it once.
    long long collected = -1;
    while (frame_ < 420 && collected < 0) {
        Step();
        if (!quarry->gameObject().activeSelf()) collected = frame_;
    }
    ASSERT_GT(collected, 0) << "the walk never reached the carcass";
    EXPECT_EQ(Settings::GetInt(game::keys::kMoney, 0), balanceBefore + award);
    EXPECT_EQ(controller.GetComponent<game::PlayerMoney>()->GetMoney(), balanceBefore + award);
    const game::Stats& stats = *controller.stats;
    for (const game::AnimalClass& row : stats.animalEntity)
        EXPECT_EQ(row.animalKillCount, row.animalType == quarry->animal ? 1 : 0);

    // Back 5 s later, at the spawn point farthest from where the player then stands.
    long long back = -1;
    while (frame_ < 900 && back < 0) {
        Step();
        if (quarry->gameObject().activeSelf()) back = frame_;
    }
    ASSERT_GT(back, 0);
    EXPECT_NEAR(static_cast<double>(back - collected) * kDt, 5.0, 2 * kDt);
    const Vec3 far = Spawns().GetFarSpawnPoint(&player.transform());
    EXPECT_LT(glm::length(quarry->transform().position() - far), 0.05f);
    EXPECT_EQ(quarry->hp, 100);
    EXPECT_FLOAT_EQ(quarry->body->radius(), bodyRadius);
    EXPECT_FALSE(quarry->body->isTrigger());
    RunTo(900);
    EXPECT_EQ(log->Count(LogLevel::Error), 0);

    // The same script and seed through the headless runner, twice: the same dump to the byte.
    const fs::path dir =
        fs::temp_directory_path() / ("hunt4x4-scenario-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "kill.txt") << text;
    runtime_.reset();
    std::vector<std::string> dumps;
    for (int run = 0; run < 2; ++run) {
        app::RunOptions o;
        o.headless = true;
        o.scene = "hunt";
        o.seed = kSeed;
        o.settingsPath = SettingsStore::kInMemory;
        o.scriptPath = (dir / "kill.txt").string();
        o.dumpPath = (dir / ("dump" + std::to_string(run) + ".json")).string();
        EXPECT_EQ(app::RunHeadless(o), 0);
        dumps.push_back(Read(o.dumpPath));
    }
    fs::remove_all(dir);
    ASSERT_GT(dumps[0].size(), 1000u);
    EXPECT_TRUE(dumps[0] == dumps[1]) << "two runs of one script and seed differ";
    const auto dump = nlohmann::json::parse(dumps[0]);
    for (const auto& o : dump["objects"]) {
        if (o["path"] != path) continue;
        for (const auto& c : o["components"]) {
            if (c["type"] == "Enemy2") {
                EXPECT_EQ(c["fields"]["hp"], 100) << "revived in the runner too";
            }
        }
    }
}

// The HUD's loadout line names the car the garage chose, and follows a change of that choice.
TEST_F(HuntLevelTest, TheLoadoutLineFollowsTheChosenCar) {
    Start();
    RunTo(1);
    const Text& line = *Object("HUD/Loadout").GetComponent<Text>();
    EXPECT_EQ(line.text.substr(0, 6), "PICKUP") << line.text;
    Settings::SetInt(game::keys::kSelectedCarIndex, 2);
    RunTo(2);
    EXPECT_EQ(line.text.substr(0, 5), "TRUCK") << line.text;
    Settings::SetInt(game::keys::kSelectedCarIndex, 9);  // past the list: the car object's own name
    RunTo(3);
    std::string car = Controller().playerCar->name();
    std::transform(car.begin(), car.end(), car.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    EXPECT_EQ(line.text.substr(0, car.size()), car) << line.text;
}
