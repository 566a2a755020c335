// The hunt level controller: creates the chosen car, painted, and the on-foot player; switches
// between driving and walking; turns every shot into a scare for the herd; pays for collected
// animals; counts kills; keeps the lifetime play-time counter that lets animals attack; and
// runs the game-over sequence when an animal strikes the player.
#pragma once
#include <memory>
#include <string>

#include "engine/core/reflect.hpp"
#include "engine/render/material.hpp"
#include "hunt/level_controller.hpp"

namespace kits {
class CarController;
}

namespace game {

class SpawnPoints;
class Stats;

class GameController2 : public engine::Behaviour, public LevelController {
public:
    static void Reflect(engine::TypeBuilder<GameController2>& t);

    ~GameController2() override;

    // -- Designer fields ----------------------------------------------------------------------
    engine::TemplateRef playerFirstPersonPrefab;
    engine::List<engine::TemplateRef> playerCarPrefab;            // one per garage car index
    engine::List<std::shared_ptr<engine::Material>> carMaterial;  // one per paint colour
    engine::TemplateRef floatingMessages;
    engine::Ref<engine::GameObject> playerCarCamera;
    engine::Ref<engine::Transform> carSpawnPoint;
    engine::Ref<SpawnPoints> animalSpawnPoints;
    engine::Ref<Stats> stats;
    engine::Ref<engine::GameObject> playerCarGui;
    engine::Ref<engine::GameObject> playerFpsGui;
    engine::Ref<engine::GameObject> damagedGui;
    engine::Ref<engine::GameObject> gameOverGui;
    engine::Ref<engine::GameObject> statisticPanel;
    engine::Ref<engine::GameObject> messagesGUI;
    engine::Ref<engine::GameObject> enterCarBtn;
    engine::Ref<engine::GameObject> backStatsBtn;

    // -- Set by code --------------------------------------------------------------------------
    engine::Ref<engine::GameObject> playerFirstPerson;
    engine::Ref<engine::GameObject> playerCar;
    bool playerInCar = false;
    engine::Ref<engine::Transform> exitPoint;
    engine::Ref<kits::CarController> playerCarController;
    bool playerDamaged = false;
    int kills = 0;

    /// The live controller of the current level, or nullptr.
    [[nodiscard]] static GameController2* Instance() noexcept;
    /// Animals may charge: the lifetime play time has reached 5 s and more than 3 were killed.
    [[nodiscard]] bool CanAttack() const { return moreFive && kills > 3; }

    void Awake() override;
    void Start() override;
    void Update() override;

    void EnterCar();
    void ExitCar();
    /// Called by the gun for every projectile it fires: every living animal flees.
    void PlayerShoot();
    /// Called by an animal's strike: shows the damage overlay; the first one starts the game over.
    void PlayerDamaged() override;
    /// Pays `_reward` into the wallet and floats "+" and the amount up the screen.
    void PlayerReward(int _reward);
    /// Disables the on-foot input when `hide`, enables it otherwise.
    void HideFpsControls(bool hide);

    // -- The level seam -----------------------------------------------------------------------
    [[nodiscard]] bool PlayerInCar() const override { return playerInCar; }
    [[nodiscard]] engine::GameObject* OnFootPlayer() const override {
        return playerFirstPerson.Get();
    }
    [[nodiscard]] engine::GameObject* PlayerCarObject() const override { return playerCar.Get(); }
    [[nodiscard]] bool AnimalsMayAttack() const override { return CanAttack(); }
    void AnimalKilled(Enemy2& animal) override;
    void AnimalCollected(Enemy2& animal) override;
    [[nodiscard]] std::optional<engine::Vec3> RevivalPoint(
        engine::Ref<engine::Transform> player) override;

private:
    void ShowFloatingMessage(const std::string& _message);
    void HideCrosshairZoom();
    void TimeCheck();
    engine::Routine GameOver();
    /// The stored index `key`, or 0 with a warning when it names no element of a list of `count`.
    [[nodiscard]] static int StoredIndex(const std::string& key, int count, const char* what);

    bool moreFive = false;
    float timer = 0;     // unscaled seconds since the last play-time write
    float delay = 2.1f;  // seconds of game time from the first strike to the game-over screen
};

}  // namespace game
