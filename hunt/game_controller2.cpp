/*
 * Runs a hunting level: creates the walker and the chosen car, moves the player between them and
 * answers shots, strikes and collected animals. Awake creates both player objects, Start then
 * connects the camera and exit point and seats the player in the car, and Update reads the keys
 * and gathers play time. The playerInCar flag is shared state: the minimap markers, the hints and
 * ExitView all go by it. A fired projectile is passed to the herd, a collected animal becomes
 * money, a revival request and a statistic, and a first strike leads to GameOver, which stops game
 * time.
 */
#include "hunt/game_controller2.hpp"

#include <fmt/format.h>

#include "economy/player_money.hpp"
#include "economy/settings_keys.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/scene/blueprint.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/settings/settings_module.hpp"
#include "hunt/car_entrance.hpp"
#include "hunt/car_settings_level.hpp"
#include "hunt/enemy2.hpp"
#include "hunt/floating_messages.hpp"
#include "hunt/fps_input_controller.hpp"
#include "hunt/spawn_points.hpp"
#include "hunt/stats.hpp"
#include "kits/vehicle/car_camera.hpp"
#include "kits/vehicle/car_controller.hpp"
#include "kits/weapons/gun.hpp"
#include "kits/weapons/gun_handler.hpp"

namespace game {

using namespace engine;

namespace {
Ref<GameController2> g_instance;
constexpr float kPlayTimeToAttack = 5.0f;  // lifetime seconds of hunting before animals attack
constexpr float kPlayTimeStep = 1.0f;      // seconds gathered between two writes
constexpr int kShootArgument = 1000;       // what the scare message carries (animals ignore it)
}  // namespace

void GameController2::Reflect(TypeBuilder<GameController2>& t) {
    t.Field(ENGINE_NAMED(&GameController2::playerFirstPersonPrefab))
        .Field(ENGINE_NAMED(&GameController2::playerCarPrefab))
        .Field(ENGINE_NAMED(&GameController2::carMaterial))
        .Field(ENGINE_NAMED(&GameController2::floatingMessages))
        .Field(ENGINE_NAMED(&GameController2::playerCarCamera))
        .Field(ENGINE_NAMED(&GameController2::carSpawnPoint))
        .Field(ENGINE_NAMED(&GameController2::animalSpawnPoints))
        .Field(ENGINE_NAMED(&GameController2::stats))
        .Field(ENGINE_NAMED(&GameController2::playerCarGui))
        .Field(ENGINE_NAMED(&GameController2::playerFpsGui))
        .Field(ENGINE_NAMED(&GameController2::damagedGui))
        .Field(ENGINE_NAMED(&GameController2::gameOverGui))
        .Field(ENGINE_NAMED(&GameController2::statisticPanel))
        .Field(ENGINE_NAMED(&GameController2::messagesGUI))
        .Field(ENGINE_NAMED(&GameController2::enterCarBtn))
        .Field(ENGINE_NAMED(&GameController2::backStatsBtn))
        .Field(ENGINE_NAMED(&GameController2::playerFirstPerson), FieldRole::Code)
        .Field(ENGINE_NAMED(&GameController2::playerCar), FieldRole::Code)
        .Field(ENGINE_NAMED(&GameController2::playerInCar), FieldRole::Code)
        .Field(ENGINE_NAMED(&GameController2::exitPoint), FieldRole::Code)
        .Field(ENGINE_NAMED(&GameController2::playerCarController), FieldRole::Code)
        .Field(ENGINE_NAMED(&GameController2::playerDamaged), FieldRole::Code)
        .Field(ENGINE_NAMED(&GameController2::kills), FieldRole::Code)
        .Field(ENGINE_NAMED(&GameController2::moreFive), FieldRole::Code)
        .Field(ENGINE_NAMED(&GameController2::timer), FieldRole::Code)
        .Field(ENGINE_NAMED(&GameController2::delay), FieldRole::Code)
        .Method(ENGINE_NAMED(&GameController2::CanAttack))
        .Method(ENGINE_NAMED(&GameController2::EnterCar))
        .Method(ENGINE_NAMED(&GameController2::ExitCar))
        .Method(ENGINE_NAMED(&GameController2::PlayerShoot))
        .Method(ENGINE_NAMED(&GameController2::PlayerDamaged))
        .Method(ENGINE_NAMED(&GameController2::PlayerReward))
        .Method(ENGINE_NAMED(&GameController2::HideFpsControls));
}

// The id check matters for a duplicate that Awake destroyed: it must not clear the handle of the
// live controller.
GameController2::~GameController2() {
    // A handle must not outlive its engine: the next engine may reuse the id.
    if (g_instance.id() == id()) g_instance = nullptr;
    ClearCurrent(*this);
}

// Null while no controller has registered itself in Awake, so callers test the result on each use.
GameController2* GameController2::Instance() noexcept { return g_instance.Get(); }

// Guards a list lookup against a stored value that no longer fits: 7 with five cars, or any
// negative number, logs a warning and becomes 0. A count of 0 also gives 0, so an empty list has
// to be ruled out by the caller, as Awake does for carMaterial.
int GameController2::StoredIndex(const std::string& key, int count, const char* what) {
    const int stored = Settings::GetInt(key, 0);
    if (stored >= 0 && stored < count) return stored;
    Log::Warning("stored {0} {1} = {2} names none of the {3} {4}s: {4} 0 is used", what, key,
                 stored, count, what);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Creation and first frame

void GameController2::Awake() {
    // GameOver leaves the time scale at 0; without this a level started afterwards would stand
    // still.
    Time::SetTimeScale(1);
    // A second controller leaves before it creates another walker and car.
    if (GameController2* live = Instance(); live != nullptr && live != this) {
        Destroy(gameObject());
        return;
    }
    g_instance = this;
    SetCurrent(*this);

    SceneManager& scenes = SceneManager::Get();
    playerFirstPerson = Instantiate(playerFirstPersonPrefab, Vec3(0.0f), math::Identity());
    // The walker waits inactive at the origin; while the player drives, Update keeps it at the
    // car's exit point.
    playerFirstPerson->SetActive(false);
    if (scenes.sceneCount() > 1)
        scenes.MoveGameObjectToScene(*playerFirstPerson, scenes.GetSceneAt(1));
    // The gun reports every projectile it fires; each one scares the herd.
    if (auto* hands = playerFirstPerson->GetComponent<kits::GunHandler>()) {
        hands->SubscribeProjectileFired(*this, [this] { PlayerShoot(); });
    }

    const int car = StoredIndex(keys::kSelectedCarIndex, playerCarPrefab.Count(), "car");
    playerCar = Instantiate(playerCarPrefab[static_cast<std::size_t>(car)],
                            carSpawnPoint->position(), carSpawnPoint->rotation());
    if (scenes.sceneCount() > 1) scenes.MoveGameObjectToScene(*playerCar, scenes.GetSceneAt(1));
    playerCar->SetActive(true);

    if (carMaterial.empty()) {
        Log::Warning("{0} has no car materials: the car keeps its own paint", gameObject().Path());
    } else {
        // The colour key depends on the car index, so each car keeps its own paint choice.
        const int color = StoredIndex(keys::CarColor(car), carMaterial.Count(), "colour");
        Ref<CarSettingsLevel>(playerCar->GetComponent<CarSettingsLevel>())
            ->InitMaterial(carMaterial[static_cast<std::size_t>(color)]);
    }

    // A player with enough stored play time starts the level with the flag already set, and
    // TimeCheck then has nothing to do.
    moreFive = Settings::GetFloat(keys::kPlayTime, 0) >= kPlayTimeToAttack;
}

void GameController2::Start() {
    playerFpsGui->SetActive(false);
    playerCarGui->SetActive(true);
    if (CarEntrance* entrance = playerCar->GetComponentInChildren<CarEntrance>()) {
        // If no entrance is found, exitPoint stays empty and Update leaves the walker where it is.
        exitPoint = entrance->transform();
    } else {
        Log::Error("CarEntrance not found !");
    }
    Ref<kits::CarCamera>(playerCarCamera->GetComponent<kits::CarCamera>())
        ->SetTarget(&playerCar->transform());
    playerCarController = playerCar->GetComponent<kits::CarController>();
    // Awake left the walker inactive and the lines above set the screens, so the flag completes
    // the driving state without a call to EnterCar.
    playerInCar = true;
}

// ---------------------------------------------------------------------------------------------
// Each frame

void GameController2::Update() {
    // Both keys act on release. If they go up in the same frame, E is handled last and the player
    // ends up in the car.
    if (Input::GetKeyUp(Key::Q)) ExitCar();
    if (Input::GetKeyUp(Key::E)) EnterCar();
    // Following the exit point every frame means ExitCar can simply activate the walker, which
    // already stands beside the car.
    if (playerInCar) {
        if (const Transform* exit = exitPoint.Get())
            playerFirstPerson->transform().SetPosition(exit->position());
    }
    TimeCheck();
}

// Gathers play time in unscaled seconds, so a stopped game still counts, and writes it in steps of
// about a second to spare the settings. With 4.2 stored and 1.02 gathered it writes 5.22 and sets
// moreFive; from then on nothing more is counted. Time gathered since the last write is not stored
// when the level ends.
void GameController2::TimeCheck() {
    if (moreFive) return;
    timer += Time::UnscaledDeltaTime();
    if (timer < kPlayTimeStep) return;
    const float written = Settings::GetFloat(keys::kPlayTime, 0) + timer;
    Settings::SetFloat(keys::kPlayTime, written);
    timer = 0;
    moreFive = written >= kPlayTimeToAttack;
}

// ---------------------------------------------------------------------------------------------
// Driving and walking

void GameController2::EnterCar() {
    // Camera, walker, both screens, engine and flag have to change together; ExitCar reverses each
    // of them. Code that reads playerInCar takes the rest for granted.
    playerCarCamera->SetActive(true);
    playerFirstPerson->SetActive(false);
    playerCarGui->SetActive(true);
    playerFpsGui->SetActive(false);
    playerCarController->controlEnabled = true;
    playerCarController->StartEngine();
    playerInCar = true;
}

void GameController2::ExitCar() {
    playerCarCamera->SetActive(false);
    playerFirstPerson->SetActive(true);
    playerCarGui->SetActive(false);
    playerFpsGui->SetActive(true);
    playerCarController->controlEnabled = false;
    playerCarController->KillEngine();
    playerInCar = false;
}

void GameController2::HideFpsControls(bool hide) {
    // The argument says hide, the component wants enabled, hence the negation.
    Ref<FPSInputController>(playerFirstPerson->GetComponent<FPSInputController>())
        ->SetEnabled(!hide);
}

// ---------------------------------------------------------------------------------------------
// Shots, strikes and rewards

void GameController2::PlayerShoot() {
    // The message is sent by name, so this method needs nothing of the animals' class. Entries
    // whose animal no longer exists are skipped.
    for (const Ref<Transform>& animal : animalSpawnPoints->animalList) {
        if (Transform* t = animal.Get()) t->gameObject().SendMessage("Shoot", kShootArgument);
    }
}

void GameController2::PlayerDamaged() {
    damagedGui->SetActive(true);
    // Each strike shows the damage screen, but the flag lets just the first one switch the gun and
    // start the game-over countdown. The hints read the same flag and fall silent.
    if (playerDamaged) return;
    playerDamaged = true;
    Ref<FPSInputController>(playerFirstPerson->GetComponent<FPSInputController>())->SwitchGun();
    StartCoroutine(GameOver(), "GameOver");
}

Routine GameController2::GameOver() {
    // The wait runs on game time, so it must come before the time scale drops to 0; the other way
    // round it would not end.
    co_await WaitForSeconds(delay);
    Time::SetTimeScale(0);
    gameOverGui->SetActive(true);
    statisticPanel->SetActive(true);
    damagedGui->SetActive(false);
    backStatsBtn->SetActive(false);
    HideCrosshairZoom();
    HideFpsControls(true);
}

void GameController2::HideCrosshairZoom() {
    // Guns stay on active objects and take turns through their flag: the one with the flag set
    // is the one drawing its crosshair.
    for (kits::Gun* gun : playerFirstPerson->GetComponentsInChildren<kits::Gun>()) {
        // Stopping at the first hit relies on no more than one gun having its flag set.
        if (gun->active) {
            gun->active = false;
            return;
        }
    }
}

// Adds the amount to the PlayerMoney on this object and shows it as a message, such as "+10000"
// for an animal's default award.
void GameController2::PlayerReward(int _reward) {
    Ref<PlayerMoney>(GetComponent<PlayerMoney>())->AddMoney(_reward, false);
    ShowFloatingMessage(fmt::format("+{0}", _reward));
}

void GameController2::ShowFloatingMessage(const std::string& _message) {
    SpawnFloatingMessage(floatingMessages, messagesGUI, _message);
}

// ---------------------------------------------------------------------------------------------
// The level seam: what the animals report

void GameController2::AnimalKilled(Enemy2& /*animal*/) { kills += 1; }

// Kills are counted in AnimalKilled, at death, and not here: a carcass left lying counts as a kill
// but pays nothing and enters no statistic.
void GameController2::AnimalCollected(Enemy2& animal) {
    PlayerReward(animal.moneyAward);
    // The message goes to the spawn points' object with the animal as its argument, not to the
    // animal itself.
    animalSpawnPoints->gameObject().SendMessage("Resurrection",
                                                ToValue(Ref<GameObject>(animal.gameObject())));
    stats->Kill(animal.animal);
}

// The result is optional, so the caller must be ready to get no point.
std::optional<Vec3> GameController2::RevivalPoint(Ref<Transform> player) {
    return animalSpawnPoints->GetFarSpawnPoint(player);
}

}  // namespace game
