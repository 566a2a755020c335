/*
 * Runs a level's play: whether the player drives or walks, whether time runs, what is paid and how
 * the level stops. Awake registers the instance, settles the car and creates a sleeping walker;
 * Start launches the coroutine that gathers the animals. The flags playerInCar_, paused_ and
 * gameOver_ then steer the rest, and helpers such as PausedTime and HideCrosshairZoom read them,
 * so a flag has to change before its helper is called. Pausing works by shrinking the time scale,
 * which also holds the timed calls and waits here. Animals hear of the player by messages sent
 * over the enemies list.
 */
#include "mission/game_controller.hpp"

#include <cmath>

#include <fmt/format.h>

#include "economy/game_car_list.hpp"
#include "economy/player_money.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/scene/blueprint.hpp"
#include "engine/scene/scene_manager.hpp"
#include "hunt/enemy2.hpp"
#include "hunt/fps_input_controller.hpp"
#include "hunt/gui_controller2.hpp"
#include "hunt/music_player.hpp"
#include "kits/vehicle/car_camera.hpp"
#include "kits/vehicle/car_controller.hpp"
#include "kits/weapons/gun.hpp"
#include "kits/weapons/gun_handler.hpp"
#include "mission/mission_hud.hpp"
#include "shell/pause_options.hpp"

namespace game {

using namespace engine;

namespace {
Ref<GameController> g_instance;
constexpr int kShootArgument = 1000;       // what the scare message carries (animals ignore it)
constexpr float kPausedTimeScale = 1e-9f;  // all but stopped: waits and timed calls hold
constexpr float kCourseEndPause = 5.0f;    // seconds from the last checkpoint to the pause
constexpr float kGatherDelay = 1.0f;       // seconds before the animals are gathered
}  // namespace

void GameController::Reflect(TypeBuilder<GameController>& t) {
    t.Field(ENGINE_NAMED(&GameController::cameraCar))
        .Field(ENGINE_NAMED(&GameController::playerCar))
        .Field(ENGINE_NAMED(&GameController::playerFirstPersonPrefab))
        .Field(ENGINE_NAMED(&GameController::carGui))
        .Field(ENGINE_NAMED(&GameController::fpsGui))
        .Field(ENGINE_NAMED(&GameController::guiCtrl), FieldRole::Code)
        .Field(ENGINE_NAMED(&GameController::money), FieldRole::Code)
        .Field(ENGINE_NAMED(&GameController::musicPlayer), FieldRole::Code)
        .Field(ENGINE_NAMED(&GameController::spawnPoint), FieldRole::Code)
        .Field(ENGINE_NAMED(&GameController::playerFirstPerson), FieldRole::Code)
        .Field(ENGINE_NAMED(&GameController::menuSceneName), FieldRole::Code)
        .Field(ENGINE_NAMED(&GameController::enemies), FieldRole::Code)
        .Field(ENGINE_NAMED(&GameController::resurrectionDelay), FieldRole::Code)
        .Field("playerInCar", &GameController::playerInCar_, FieldRole::Code)
        .Field("paused", &GameController::paused_, FieldRole::Code)
        .Field("gameOver", &GameController::gameOver_, FieldRole::Code)
        .Field("leaderboardShow", &GameController::leaderboardShow_, FieldRole::Code)
        .Field("backKeyOwned", &GameController::backKeyOwned_, FieldRole::Code)
        .Method(ENGINE_NAMED(&GameController::EnterExitCar))
        .Method(ENGINE_NAMED(&GameController::SetPause))
        .Method(ENGINE_NAMED(&GameController::OnRestartBtn))
        .Method(ENGINE_NAMED(&GameController::OnMenuBtn))
        .Method(ENGINE_NAMED(&GameController::PausedTime))
        .Method(ENGINE_NAMED(&GameController::UnpausedTime))
        .Method(ENGINE_NAMED(&GameController::OnBtnStatistic))
        .Method(ENGINE_NAMED(&GameController::PlayerReward))
        .Method(ENGINE_NAMED(&GameController::PlayerTakeAllCheckpoints))
        .Method(ENGINE_NAMED(&GameController::PlayerShoot))
        .Method(ENGINE_NAMED(&GameController::PlayerDamaged))
        .Method(ENGINE_NAMED(&GameController::Resurrection))
        .Method(ENGINE_NAMED(&GameController::ExitFromCar))
        .Method(ENGINE_NAMED(&GameController::EnterToCar))
        .Method(ENGINE_NAMED(&GameController::HideCrosshairZoom))
        .Method(ENGINE_NAMED(&GameController::PauseAfterCourse));
}

// Clears the registration only if it is still this controller's: a newer one may have taken it
// over in its own Awake.
GameController::~GameController() {
    // A handle must not outlive its engine: the next engine may reuse the id.
    if (g_instance.id() == id()) g_instance = nullptr;
    ClearCurrent(*this);
}

// Null before the first controller wakes and after the registered one is gone, so callers have to
// test it.
GameController* GameController::Instance() noexcept { return g_instance.Get(); }

// ---------------------------------------------------------------------------------------------
// Creation and first frame

void GameController::Awake() {
    // Registered before anything else, so code run by the calls below already finds this
    // controller.
    g_instance = this;
    SetCurrent(*this);
    guiCtrl = GetComponent<GUIController2>();
    money = GetComponent<PlayerMoney>();
    musicPlayer = GetComponent<MusicPlayer>();
    // A level holding every car drives the one the car list kept.
    if (const GameCarList* list = Engine::Current().FindObjectOfType<GameCarList>(true)) {
        // Without a chosen car, the playerCar set in the level stays.
        if (GameObject* chosen = list->ChosenCar()) playerCar = chosen;
    }
    // Has to follow the choice of car, or the camera would be aimed at the level's default one.
    if (Transform* camera = cameraCar.Get()) {
        if (auto* follow = camera->gameObject().GetComponent<kits::CarCamera>())
            follow->SetTarget(&playerCar->transform());
    }
    // The time scale is set through a static call, not kept in this object, so each level puts it
    // back to 1 itself.
    UnpausedTime();
    GetSpawnPoint();
    const Transform* spawn = spawnPoint.Get();
    if (spawn == nullptr) return;  // no place to put the walker: the player stays in the car
    const Transform* parent = spawn->parent();
    // This pose is provisional: ExitFromCar sets position and heading afresh each time the player
    // gets out.
    playerFirstPerson = Instantiate(playerFirstPersonPrefab, spawn->position(),
                                    parent != nullptr ? parent->rotation() : spawn->rotation());
    if (auto* hands = playerFirstPerson->GetComponent<kits::GunHandler>()) {
        // Each projectile fired from the walker's hands reaches the animals through PlayerShoot.
        hands->SubscribeProjectileFired(*this, [this] { PlayerShoot(); });
    }
    // The player starts in the car, so the walker sleeps until ExitFromCar wakes it.
    playerFirstPerson->SetActive(false);
}

void GameController::GetSpawnPoint() {
    if (GameObject* entrance = FindWithTag("CarEntrance")) {
        spawnPoint = &entrance->transform();
    } else {
        Log::Warning("CarEntrance not found !");
    }
}

void GameController::Start() {
    // A timed race pauses through its own HUD: one back key, one pause.
    backKeyOwned_ = Engine::Current().FindObjectOfType<Paused>() != nullptr;
    // Gathering runs as a coroutine because it has to wait; the list stays empty until then, and
    // messages sent before that reach no animal.
    StartCoroutine(FirstFrame(), "Start");
}

Routine GameController::FirstFrame() {
    paused_ = false;
    playerInCar_ = true;
    co_await WaitForSeconds(kGatherDelay);
    // The list is a snapshot of objects tagged "Enemy" at this moment; animals created later are
    // not in it and get no messages from this controller.
    enemies.clear();
    for (GameObject* animal : Engine::Current().FindGameObjectsWithTag("Enemy"))
        enemies.push_back(animal);
    FindPlayerByAnimals(playerCar);
}

void GameController::FindPlayerByAnimals(Ref<GameObject> player) {
    // Converted once, as all animals receive the same argument.
    const Value argument = ToValue(player);
    for (const Ref<GameObject>& animal : enemies) {
        // Handles of destroyed animals resolve to null and are skipped, so the list is never
        // pruned.
        if (GameObject* o = animal.Get()) o->SendMessage("FindPlayer", argument);
    }
}

// ---------------------------------------------------------------------------------------------
// Each frame

void GameController::Update() {
    if (!backKeyOwned_ && Input::GetKeyDown(Key::Escape) && !PauseOptions::BackKeyTaken())
        SetPause();
    if (paused_) return;  // the car and the walker wait for the resume
    // Leaving and entering have separate keys. The guards inside both methods make the wrong key
    // harmless, such as Q while already on foot.
    if (Input::GetKeyUp(Key::Q)) ExitFromCar();
    if (Input::GetKeyUp(Key::E)) EnterToCar();
}

// ---------------------------------------------------------------------------------------------
// Driving and walking

void GameController::EnterExitCar() {
    if (playerInCar_) {
        ExitFromCar();
    } else {
        EnterToCar();
    }
}

void GameController::ExitFromCar() {
    if (!playerInCar_ || gameOver_) return;
    const Transform* exit = spawnPoint.Get();
    if (exit == nullptr || !playerFirstPerson) {
        // The player can press the key again and again; exitRefused_ limits the warning to the
        // first refusal.
        if (!exitRefused_) Log::Warning("CarEntrance not found !");
        exitRefused_ = true;
        return;
    }
    playerFirstPerson->SetActive(true);
    // The car's heading on the ground, whatever its pitch and roll.
    const Vec3 forward = playerCar->transform().forward();
    // A forward of (0.5, 0.7, -0.5) gives a yaw of 135 degrees; the height part plays no role, so
    // the walker stands upright beside a tilted car.
    const float yaw = glm::degrees(std::atan2(forward.x, forward.z));
    playerFirstPerson->transform().SetPositionAndRotation(exit->position(),
                                                          math::Euler(Vec3(0, yaw, 0)));
    cameraCar->gameObject().SetActive(false);
    // The animals are now pointed at the walker; otherwise they would go on tracking the parked
    // car.
    FindPlayerByAnimals(playerFirstPerson);
    if (MusicPlayer* music = musicPlayer.Get()) music->MuteNatureSound(false);
    carGui->SetActive(false);
    fpsGui->SetActive(true);
    playerInCar_ = false;
    SetCarControl(false);
}

void GameController::EnterToCar() {
    if (playerInCar_ || gameOver_ || !playerFirstPerson) return;
    // Switched off, not destroyed: the next exit reuses the same walker along with its projectile
    // subscription.
    playerFirstPerson->SetActive(false);
    cameraCar->gameObject().SetActive(true);
    FindPlayerByAnimals(playerCar);
    if (MusicPlayer* music = musicPlayer.Get()) music->MuteNatureSound(true);
    carGui->SetActive(true);
    fpsGui->SetActive(false);
    playerInCar_ = true;
    SetCarControl(true);
}

void GameController::SetCarControl(bool on) {
    auto* car = playerCar->GetComponent<kits::CarController>();
    if (car == nullptr) return;
    // The control flag and the engine change together, so a parked car neither takes input nor
    // keeps running. A car without a CarController is left as it is.
    car->controlEnabled = on;
    if (on) {
        car->StartEngine();
    } else {
        car->KillEngine();
    }
}

// ---------------------------------------------------------------------------------------------
// Pause, statistics, restart and menu

void GameController::SetPause() {
    const GUIController2* hud = guiCtrl.Get();
    const bool statsOpen =
        hud != nullptr && hud->statisticPanel && hud->statisticPanel->activeSelf();
    // With the statistics panel open, time belongs to OnBtnStatistic, and a toggle here could
    // start the game underneath it. After a loss the level stays stopped.
    if (statsOpen || gameOver_) return;
    // Flipped first because everything below reads it: the HUD, the gun, the walker's input and
    // the music in PausedTime.
    paused_ = !paused_;
    if (GUIController2* h = guiCtrl.Get()) h->Pause(paused_, playerInCar_);
    HideCrosshairZoom();
    SetFpsInput(!paused_);
    if (paused_) {
        PausedTime();
    } else {
        UnpausedTime();
    }
}

void GameController::PausedTime() {
    // At 1e-9 a wait of 2 s of game time would last about two billion real seconds, so nothing
    // timed comes due during a pause.
    Time::SetTimeScale(kPausedTimeScale);
    MusicPlayer* music = musicPlayer.Get();
    if (music == nullptr) return;
    // The flags decide the music, so callers set them beforehand. After a loss with neither flag
    // set, this only slows time and, on foot, mutes the nature sound.
    if (paused_) music->PlayPauseMusic(true);
    if (leaderboardShow_) music->PlayLeaderboardMusic(true);
    if (!playerInCar_) music->MuteNatureSound(true);
}

void GameController::UnpausedTime() {
    Time::SetTimeScale(1);
    MusicPlayer* music = musicPlayer.Get();
    if (music == nullptr) return;
    music->PlayPauseMusic(false);
    // Nature sound returns only for a player on foot; for a driver it is left as it is.
    if (!playerInCar_) music->MuteNatureSound(false);
}

void GameController::OnBtnStatistic(bool show) {
    // Set before PausedTime, which reads it to choose the leaderboard music.
    leaderboardShow_ = show;
    // Closing the panel of a paused (or lost) level leaves it stopped.
    if (show || paused_ || gameOver_) {
        PausedTime();
    } else {
        UnpausedTime();
    }
    if (GUIController2* hud = guiCtrl.Get()) {
        if (GameObject* panel = hud->statisticPanel.Get()) panel->SetActive(show);
    }
}

void GameController::OnRestartBtn() {
    // Put back before loading, since the button is reached from a stopped level and the slowed
    // time would otherwise carry into the load.
    Time::SetTimeScale(1);
    SceneManager::Get().LoadScene(gameObject().scene()->buildIndex());
}

void GameController::OnMenuBtn() {
    Time::SetTimeScale(1);
    SceneManager::Get().LoadScene(menuSceneName);
}

void GameController::HideCrosshairZoom() {
    // Works both ways: it disables the gun on a pause or a loss and enables it again on resume, so
    // it has to run after the flags have changed.
    if (kits::Gun* gun = CurrentGun()) gun->active = !paused_ && !gameOver_;
}

kits::Gun* GameController::CurrentGun() const {
    if (GameObject* walker = playerFirstPerson.Get()) {
        // A walker with a GunHandler settles the answer, even when its current gun is null; the
        // search through the level is for levels without such a walker.
        if (auto* hands = walker->GetComponent<kits::GunHandler>()) return hands->currentGun();
    }
    return Engine::Current().FindObjectOfType<kits::Gun>();
}

void GameController::SetFpsInput(bool enabled) {
    GameObject* walker = playerFirstPerson.Get();
    if (walker == nullptr) return;
    if (auto* input = walker->GetComponent<FPSInputController>()) input->SetEnabled(enabled);
}

// ---------------------------------------------------------------------------------------------
// Rewards, the course's end, shots and strikes

void GameController::PlayerReward(int _reward) {
    money->AddMoney(_reward, false);
    guiCtrl->ShowFloatingMessage(fmt::format("+{0}", _reward));
}

// Counted in game time, so a pause within those 5 seconds pushes the end back by its own length.
void GameController::PlayerTakeAllCheckpoints() { Invoke("PauseAfterCourse", kCourseEndPause); }

void GameController::PauseAfterCourse() {
    // The end of the course pauses the level; a level the player paused stays paused.
    if (!paused_) SetPause();
}

void GameController::PlayerShoot() {
    for (const Ref<GameObject>& animal : enemies) {
        if (GameObject* o = animal.Get()) o->SendMessage("Shoot", kShootArgument);
    }
}

void GameController::PlayerDamaged() {
    if (GUIController2* hud = guiCtrl.Get()) {
        // Comes before the gameOver_ test, so later strikes still show the damage display although
        // they start no second ending.
        if (GameObject* damaged = hud->damagedGui.Get()) damaged->SetActive(true);
    }
    if (gameOver_) return;  // one strike is enough: later ones start nothing
    if (GameObject* walker = playerFirstPerson.Get()) {
        if (auto* input = walker->GetComponent<FPSInputController>()) input->SwitchGun();
    }
    StartCoroutine(GameOver(), "GameOver");
}

Routine GameController::GameOver() {
    // Set ahead of the wait, so pausing, changing between car and foot, and further strikes are
    // already refused during the 2 seconds before the panels appear.
    gameOver_ = true;
    co_await WaitForSeconds(2.0f);
    // Has to follow the wait: stopping time first would hold that wait and the game-over panels
    // would not appear.
    PausedTime();
    if (GUIController2* hud = guiCtrl.Get()) {
        if (GameObject* o = hud->gameOverGui.Get()) o->SetActive(true);
        if (GameObject* o = hud->statisticPanel.Get()) o->SetActive(true);
    }
    // gameOver_ is true by now, so this turns the gun off. Nothing in this class clears the flag
    // again; the player goes on through restart or menu.
    HideCrosshairZoom();
    SetFpsInput(false);
}

// Takes a handle and resolves it only after the wait, because the animal may be destroyed in the
// meantime.
Routine GameController::Resurrection(Ref<GameObject> animal) {
    co_await WaitForSeconds(resurrectionDelay);
    GameObject* o = animal.Get();
    if (o == nullptr) co_return;
    // The object is activated before its Enemy2 is told to revive, so the revival runs on an
    // active animal.
    o->SetActive(true);
    if (auto* enemy = o->GetComponent<Enemy2>()) enemy->Resurrection();
}

// ---------------------------------------------------------------------------------------------
// The level seam: what the animals report

void GameController::AnimalKilled(Enemy2& /*animal*/) {}

void GameController::AnimalCollected(Enemy2& animal) {
    PlayerReward(animal.moneyAward);
    // The same object comes back after the delay, so its entry in enemies stays valid and it can
    // be hunted and paid for again.
    StartCoroutine(Resurrection(Ref<GameObject>(animal.gameObject())), "Resurrection");
}

// The empty result means this controller names no revival point of its own, whoever the player is.
std::optional<Vec3> GameController::RevivalPoint(Ref<Transform> /*player*/) { return std::nullopt; }

}  // namespace game
