// The courses of mission levels: trigger volumes the player's car drives through.
//   CheckCube / Checkpoints2    the lap course: spinning cubes, taken in any order, that pay the
//                               prize table over two laps and then end the mission
//   CheckpointTrigger /         the ordered race: numbered checkpoints that count only in order,
//   FinishTrigger               and a finish that reports "RaceOver" once all have counted
//   CheckPoint                  a single checkpoint: taken once, announced by the voice, gone
//   CheckPoints                 a container of pickups that shows them all again when enabled
#pragma once
#include <string>

#include "engine/core/reflect.hpp"

namespace engine {
class AudioSource;
}

namespace game {

class GameController;

class CheckCube : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<CheckCube>& t);

    float rotateSpeed = 50;  // degrees per second about the cube's own up axis; ≤ 0: none
    std::string clickSound = "click_word";

    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider& other) override;

    /// Makes the cube available again: shown, collider on, any pending deactivation dropped.
    void ComeBack();
    void Deactivate();

private:
    void Show(bool shown);

    bool taken_ = false;  // taken since it was last made available
};

class Checkpoints2 : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<Checkpoints2>& t);

    engine::List<engine::Ref<engine::Transform>> checkpoints;
    engine::Ref<engine::GameObject> main;
    engine::Ref<GameController> gameCtrl;
    int checkpointsCount = 0;
    int currentCheckpointNum = 0;
    engine::List<int> prizeMoney{100,  200,  250,  500,  750,  900,  1000, 1250, 1500, 1750,
                                 2000, 2250, 2500, 2750, 3000, 3250, 3500, 3750, 4000, 4250,
                                 4500, 4750, 5000, 5250, 5500, 5750, 6000, 10000};

    void Awake() override;
    void Start() override;

    /// A cube was taken: pays the next prize; schedules the second lap or ends the course.
    void CheckpointTriggered();
    /// Every cube comes back.
    void SecondLap();

private:
    bool tableEndReported_ = false;
};

class FinishTrigger;

class CheckpointTrigger : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<CheckpointTrigger>& t);

    int id = 0;  // place in the race, from 0
    engine::Ref<engine::Transform> finishT;

    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;
};

class FinishTrigger : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<FinishTrigger>& t);

    engine::List<bool> checkpoint;  // one flag per race checkpoint, by id
    engine::Ref<engine::Transform> guiController;

    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;

    /// Counts checkpoint `_id` when it is the first or its predecessor has counted.
    void SetCheckPointState(int _id);
    /// Every flag set (an empty list counts as complete).
    [[nodiscard]] bool AllCheckPointsChecked() const;
};

class CheckPoint : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<CheckPoint>& t);

    bool check = false;

    void OnTriggerEnter(engine::Collider& other) override;
};

class CheckPoints : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<CheckPoints>& t);

    int goldCount = 0;
    int goldFinded = 0;

    void Awake() override;
    void OnEnable() override;

    void GoldFind();
};

}  // namespace game
