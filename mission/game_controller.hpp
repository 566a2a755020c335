// The mission level controller: the player's car already stands in the scene. Switches the
// player between driving and walking, pauses and resumes the level, tells the animals whom to
// follow and when a shot was fired, pays checkpoint prizes, brings collected animals back, and
// runs the game over when an animal strikes the player on foot.
#pragma once
#include <string>

#include "engine/core/reflect.hpp"
#include "hunt/level_controller.hpp"

namespace kits {
class Gun;
}

namespace game {

class GUIController2;
class MusicPlayer;
class PlayerMoney;

class GameController : public engine::Behaviour, public LevelController {
public:
    static void Reflect(engine::TypeBuilder<GameController>& t);

    ~GameController() override;

    // -- Designer fields ----------------------------------------------------------------------
    engine::Ref<engine::Transform> cameraCar;
    engine::Ref<engine::GameObject> playerCar;
    engine::TemplateRef playerFirstPersonPrefab;
    engine::Ref<engine::GameObject> carGui;
    engine::Ref<engine::GameObject> fpsGui;

    // -- Set by code --------------------------------------------------------------------------
    engine::Ref<GUIController2> guiCtrl;
    engine::Ref<PlayerMoney> money;
    engine::Ref<MusicPlayer> musicPlayer;
    engine::Ref<engine::Transform> spawnPoint;
    engine::Ref<engine::GameObject> playerFirstPerson;
    std::string menuSceneName = "menu";
    engine::List<engine::Ref<engine::GameObject>> enemies;
    float resurrectionDelay = 5;  // seconds of game time

    [[nodiscard]] bool playerInCar() const noexcept { return playerInCar_; }
    [[nodiscard]] bool paused() const noexcept { return paused_; }
    [[nodiscard]] bool gameOver() const noexcept { return gameOver_; }
    [[nodiscard]] bool leaderboardShow() const noexcept { return leaderboardShow_; }

    /// The live mission controller, or nullptr.
    [[nodiscard]] static GameController* Instance() noexcept;

    void Awake() override;
    void Start() override;
    void Update() override;

    /// The enter/leave button: leaves the car while driving, enters it while walking.
    void EnterExitCar();
    /// The pause and resume button; refused while the statistics panel is open or after the
    /// game over.
    void SetPause();
    void OnRestartBtn();
    void OnMenuBtn();
    /// Time scale 1e-9, pause or leaderboard music.
    void PausedTime();
    /// Time scale 1, game music.
    void UnpausedTime();
    void OnBtnStatistic(bool show);
    /// Pays `_reward` into the wallet and floats "+" and the amount up the screen.
    void PlayerReward(int _reward);
    /// The course is complete: the level pauses 5 s of game time later.
    void PlayerTakeAllCheckpoints();
    /// Every animal still in the level flees.
    void PlayerShoot();
    /// An animal hurt the player on foot: the first call starts the game over.
    void PlayerDamaged() override;
    /// Waits `resurrectionDelay`, then brings `animal` back alive.
    engine::Routine Resurrection(engine::Ref<engine::GameObject> animal);

    // -- The level seam -----------------------------------------------------------------------
    [[nodiscard]] bool PlayerInCar() const override { return playerInCar_; }
    [[nodiscard]] engine::GameObject* OnFootPlayer() const override {
        return playerFirstPerson.Get();
    }
    [[nodiscard]] engine::GameObject* PlayerCarObject() const override { return playerCar.Get(); }
    [[nodiscard]] bool AnimalsMayAttack() const override { return !gameOver_; }
    void AnimalKilled(Enemy2& animal) override;
    void AnimalCollected(Enemy2& animal) override;
    [[nodiscard]] std::optional<engine::Vec3> RevivalPoint(
        engine::Ref<engine::Transform> player) override;

private:
    engine::Routine FirstFrame();
    engine::Routine GameOver();
    void ExitFromCar();
    void EnterToCar();
    void FindPlayerByAnimals(engine::Ref<engine::GameObject> player);
    void HideCrosshairZoom();
    void GetSpawnPoint();
    void PauseAfterCourse();
    void SetFpsInput(bool enabled);
    void SetCarControl(bool on);
    [[nodiscard]] kits::Gun* CurrentGun() const;

    bool playerInCar_ = false;
    bool paused_ = false;
    bool gameOver_ = false;
    bool leaderboardShow_ = false;
    bool exitRefused_ = false;   // the missing exit point was reported
    bool backKeyOwned_ = false;  // a race's own pause answers the back key
};

}  // namespace game
