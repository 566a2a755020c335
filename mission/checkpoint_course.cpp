/*
 * Turns the car's passes through trigger volumes into pay, progress or the end of a race. A
 * CheckCube hides itself and messages its parent, where Checkpoints2 counts, pays through
 * GameController and brings the cubes back for a second lap. In the ordered race CheckpointTrigger
 * hands its id to FinishTrigger, which keeps the flags and messages the GUI object. CheckPoint
 * reports to the camera's soundPlayer, then destroys itself. The partners outside a course are
 * found by object name or tag, so renaming one in a level cuts the link.
 */
#include "mission/checkpoint_course.hpp"

#include "engine/audio/audio_source.hpp"
#include "engine/audio/sounds.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/renderer.hpp"
#include "mission/checkpoint_voice.hpp"
#include "mission/game_controller.hpp"

namespace game {

using namespace engine;

namespace {
constexpr float kSecondLapDelay = 2.5f;  // seconds of game time
}  // namespace

// ---------------------------------------------------------------------------------------------
// CheckCube

void CheckCube::Reflect(TypeBuilder<CheckCube>& t) {
    t.Field(ENGINE_NAMED(&CheckCube::rotateSpeed))
        .Field(ENGINE_NAMED(&CheckCube::clickSound), FieldRole::Code)
        .Method(ENGINE_NAMED(&CheckCube::Deactivate))
        .Method(ENGINE_NAMED(&CheckCube::ComeBack));
}

// Any re-enabling makes the cube available, even when it does not come through ComeBack.
void CheckCube::OnEnable() { Show(true); }

void CheckCube::Start() {
    // playOnAwake is turned off so that the click is heard only when the cube is taken.
    gameObject().AddComponent<AudioSource>().playOnAwake = false;
    GetComponent<AudioSource>()->clip = Sounds::Load(clickSound);
}

void CheckCube::Update() {
    if (rotateSpeed > 0)
        transform().Rotate(math::kUp, rotateSpeed * Time::DeltaTime(), Space::Self);
}

void CheckCube::OnTriggerEnter(Collider& other) {
    // Two colliders of the car in the same step take the cube once.
    if (taken_ || !other.gameObject().CompareTag("Player")) return;
    taken_ = true;
    AudioSource* audio = GetComponent<AudioSource>();
    if (audio != nullptr) audio->Play();
    // Hidden at once, but the object stays active until the clip has run its length, so the sound
    // can finish.
    Show(false);
    // The parent is told by message name and needs no particular type; a cube without a parent
    // just disappears and pays nothing.
    if (Transform* parent = transform().parent())
        parent->gameObject().SendMessage("CheckpointTriggered");
    if (audio != nullptr && audio->clip) {
        Invoke("Deactivate", audio->clip->length());
    } else {
        Deactivate();
    }
}

void CheckCube::Deactivate() { gameObject().SetActive(false); }

void CheckCube::ComeBack() {
    // The last cube of a lap may still be waiting for its clip to end. With a 3 s clip its
    // Deactivate would come 0.5 s after the second lap began at 2.5 s and switch the returned cube
    // off.
    CancelInvoke("Deactivate");
    gameObject().SetActive(true);
    // A cube that is still active gets no OnEnable from SetActive(true), so it is shown
    // explicitly.
    Show(true);
}

void CheckCube::Show(bool shown) {
    // Flag, renderer and collider change together here, so a visible cube can be taken and a
    // hidden one cannot.
    taken_ = !shown;
    if (auto* mesh = GetComponent<MeshRenderer>()) mesh->SetEnabled(shown);
    if (auto* collider = GetComponent<Collider>()) collider->SetEnabled(shown);
}

// ---------------------------------------------------------------------------------------------
// Checkpoints2

void Checkpoints2::Reflect(TypeBuilder<Checkpoints2>& t) {
    t.Field(ENGINE_NAMED(&Checkpoints2::checkpoints), FieldRole::Code)
        .Field(ENGINE_NAMED(&Checkpoints2::main), FieldRole::Code)
        .Field(ENGINE_NAMED(&Checkpoints2::gameCtrl), FieldRole::Code)
        .Field(ENGINE_NAMED(&Checkpoints2::checkpointsCount), FieldRole::Code)
        .Field(ENGINE_NAMED(&Checkpoints2::currentCheckpointNum), FieldRole::Code)
        .Field(ENGINE_NAMED(&Checkpoints2::prizeMoney), FieldRole::Code)
        .Method(ENGINE_NAMED(&Checkpoints2::CheckpointTriggered))
        .Method(ENGINE_NAMED(&Checkpoints2::SecondLap));
}

void Checkpoints2::Awake() {
    main = FindWithTag("MAIN");
    if (GameObject* o = main.Get()) gameCtrl = o->GetComponent<GameController>();
}

// Each direct child counts as a checkpoint, with or without a CheckCube. The total is fixed here
// and decides when both laps end, so children added later are not part of the course.
void Checkpoints2::Start() {
    checkpoints.clear();
    const Transform& self = transform();
    for (int i = 0; i < self.childCount(); ++i) checkpoints.push_back(&self.GetChild(i));
    checkpointsCount = checkpoints.Count();
}

// The counter runs on through both laps and is not reset. With 10 cubes, the 10th taking pays
// index 9 (1750) and schedules the second lap; the 20th pays index 19 (4250) and ends the course.
void Checkpoints2::CheckpointTriggered() {
    int index = currentCheckpointNum;
    if (index >= prizeMoney.Count()) {
        // A course longer than the table pays its last prize from there on.
        if (!tableEndReported_) {
            // Logged before the index is clamped, so the message names the real checkpoint; the
            // flag keeps it to one warning per course.
            Log::Warning("{0}: checkpoint {1} is past the {2} prizes: the last one is paid",
                         gameObject().Path(), index + 1, prizeMoney.Count());
        }
        tableEndReported_ = true;
        // The table's 28 prizes cover two laps of 14 cubes. With 15 cubes, takings 29 and 30 pay
        // the last prize, 10000, again.
        index = prizeMoney.Count() - 1;
    }
    const int prize = prizeMoney.at(index);
    currentCheckpointNum += 1;
    gameCtrl->PlayerReward(prize);
    // Tested for equality, so a course with cubes passes each of the two marks once. All cubes of
    // the first lap are taken by then, and none can be taken until SecondLap runs.
    if (currentCheckpointNum == checkpointsCount) {
        Invoke("SecondLap", kSecondLapDelay);
    } else if (currentCheckpointNum == 2 * checkpointsCount) {
        gameCtrl->PlayerTakeAllCheckpoints();
    }
}

void Checkpoints2::SecondLap() {
    for (const Ref<Transform>& cube : checkpoints) {
        Transform* t = cube.Get();
        // A child destroyed since Start leaves an empty handle and is passed over.
        if (t == nullptr) continue;
        if (auto* c = t->gameObject().GetComponent<CheckCube>()) {
            c->ComeBack();
        } else {
            // A child without a CheckCube has no taken state to reset, so switching it on is
            // enough.
            t->gameObject().SetActive(true);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The ordered race

void CheckpointTrigger::Reflect(TypeBuilder<CheckpointTrigger>& t) {
    t.Field(ENGINE_NAMED(&CheckpointTrigger::id))
        .Field(ENGINE_NAMED(&CheckpointTrigger::finishT), FieldRole::Code);
}

void CheckpointTrigger::Start() {
    // Without a "Finish" object the handle stays empty, and OnTriggerEnter then returns without
    // counting anything.
    if (GameObject* finish = FindObject("Finish")) {
        finishT = &finish->transform();
    } else {
        Log::Warning("GameObject Finish not found. This is NO GOOD !");
    }
}

void CheckpointTrigger::OnTriggerEnter(Collider& other) {
    // The ordered race answers to the tag "CarCollider", while the lap cubes answer to "Player"; a
    // car needs the matching tag for each kind of course.
    if (!other.gameObject().CompareTag("CarCollider")) return;
    Transform* finish = finishT.Get();
    if (finish == nullptr) return;
    if (auto* trigger = finish->gameObject().GetComponent<FinishTrigger>())
        trigger->SetCheckPointState(id);
}

void FinishTrigger::Reflect(TypeBuilder<FinishTrigger>& t) {
    t.Field(ENGINE_NAMED(&FinishTrigger::checkpoint))
        .Field(ENGINE_NAMED(&FinishTrigger::guiController), FieldRole::Code)
        .Method(ENGINE_NAMED(&FinishTrigger::SetCheckPointState))
        .Method(ENGINE_NAMED(&FinishTrigger::AllCheckPointsChecked));
}

void FinishTrigger::Start() {
    if (GameObject* gui = FindObject("GUIController")) {
        guiController = &gui->transform();
    } else {
        Log::Warning("GameObject GUIController not found. This is NO GOOD !");
    }
}

void FinishTrigger::SetCheckPointState(int _id) {
    std::vector<bool>& flags = checkpoint;  // bits, not references: the plain vector's access
    const auto at = static_cast<std::size_t>(_id);
    // The first checkpoint has no predecessor, so it has a branch of its own. With three flags,
    // driving 0, 2, 1, 2 ignores the first 2 because flag 1 is still false, then counts 1 and the
    // second 2. Negative ids and ids past the list change nothing, and repeating a counted one is
    // harmless.
    if (_id == 0 && !flags.empty()) {
        flags[0] = true;
    } else if (_id > 0 && _id < checkpoint.Count() && flags[at - 1]) {
        flags[at] = true;
    }
}

bool FinishTrigger::AllCheckPointsChecked() const {
    for (bool flag : checkpoint) {
        if (!flag) return false;
    }
    return true;
}

void FinishTrigger::OnTriggerEnter(Collider& other) {
    // Crossing the finish early is not remembered: the car has to enter it again after the last
    // checkpoint has counted.
    if (!other.gameObject().CompareTag("CarCollider") || !AllCheckPointsChecked()) return;
    if (Transform* gui = guiController.Get()) gui->gameObject().SendMessage("RaceOver");
}

// ---------------------------------------------------------------------------------------------
// Single checkpoints and pickup containers

void CheckPoint::Reflect(TypeBuilder<CheckPoint>& t) {
    t.Field(ENGINE_NAMED(&CheckPoint::check), FieldRole::Code);
}

void CheckPoint::OnTriggerEnter(Collider& other) {
    // The tag is read from the rigidbody's object, so any collider attached to the car's body will
    // do, whatever its own tag.
    const Rigidbody* body = other.attachedRigidbody();
    if (check || body == nullptr || !body->gameObject().CompareTag("Player")) return;
    // Set before the rest, so a second collider arriving before the object is gone does not
    // announce the checkpoint twice.
    check = true;
    if (GameObject* camera = FindObject("Main Camera")) {
        if (auto* voice = camera->GetComponent<soundPlayer>())
            voice->GotCheckPoint(gameObject().name());
    }
    Destroy(gameObject());
}

void CheckPoints::Reflect(TypeBuilder<CheckPoints>& t) {
    t.Field(ENGINE_NAMED(&CheckPoints::goldCount), FieldRole::Code)
        .Field(ENGINE_NAMED(&CheckPoints::goldFinded), FieldRole::Code)
        .Method(ENGINE_NAMED(&CheckPoints::GoldFind));
}

// Counts only direct children tagged "Stuff", whereas OnEnable below brings back every child
// regardless of tag.
void CheckPoints::Awake() {
    goldCount = 0;
    const Transform& self = transform();
    for (int i = 0; i < self.childCount(); ++i) {
        if (self.GetChild(i).gameObject().CompareTag("Stuff")) ++goldCount;
    }
}

void CheckPoints::OnEnable() {
    goldFinded = 0;
    const Transform& self = transform();
    for (int i = 0; i < self.childCount(); ++i) {
        GameObject& child = self.GetChild(i).gameObject();
        child.SetActive(true);
        // A pack collected through MoneyPack has both its renderer and its object off; activating
        // the object alone would leave it invisible.
        if (auto* mesh = child.GetComponent<MeshRenderer>()) mesh->SetEnabled(true);
    }
}

void CheckPoints::GoldFind() { goldFinded += 1; }

}  // namespace game
