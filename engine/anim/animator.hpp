// Animator: an animation controller with named states, and StateBehaviour, the per-state
// callbacks that live beside it on its object.
//
// States are records set in the scene file (name, length, loop, speed); the first is the default,
// entered when the animator first runs. The animation system advances every enabled animator by
// the frame's game time in step 7 (the time scale applies).
//
// Requests (Play, CrossFade):
//   - a name the animator lacks logs a warning once per name and changes nothing;
//   - asking for the state that is already playing — or already being faded into — keeps it
//     playing: no restart and no OnStateEnter. The game asks for its states again and again
//     (every 0.1 s while charging), and a restart would freeze the pose and repeat state sounds;
//   - asking for a non-looping state that has finished restarts it from the beginning and enters
//     it again, so a one-shot (a strike, a fade) plays once per request that comes after its end;
//   - Play(state, normalizedTime) always restarts at that time;
//   - a cross-fade of duration 0 (the game's usual request) switches at once, inside the call:
//     the old state's OnStateExit, then the new state's OnStateEnter, before the call returns;
//   - a longer cross-fade enters the new state at once (OnStateEnter inside the call) and blends
//     over the duration in seconds of game time; the old state's OnStateExit comes when the
//     blend ends. A request during a blend drops the state that was fading out (its exit runs).
// Callbacks reach the StateBehaviours of the animator's object whose `stateName` is the state,
// when they are enabled, in component order, each inside failure containment.
// A disabled animator (or one on an inactive object) stands still and keeps its state; enabling
// it again goes on from there.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/reflect.hpp"

namespace engine {

class Animator;
class AnimationSystem;

/// One state of an animator, as the scene file gives it.
struct AnimatorState {
    std::string name;
    float length = 1;  // seconds at speed 1
    bool loop = true;
    float speed = 1;  // multiplies the animator's speed

    static void Reflect(RecordBuilder<AnimatorState>& r);
};

/// Callbacks for one state of the animator on the same object. Derive from it, and add
/// `t.Base<StateBehaviour>()` to the derived type's Reflect so scene files can set `stateName`.
class StateBehaviour : public Component {
public:
    static void Reflect(TypeBuilder<StateBehaviour>& t);

    /// The state this behaviour belongs to; read when the state is entered.
    std::string stateName;

    /// The animator entered the state (see animator.hpp for when exactly).
    virtual void OnStateEnter(Animator& /*animator*/) {}
    /// Every animation step while the state is the current one, after the time has advanced.
    virtual void OnStateUpdate(Animator& /*animator*/) {}
    /// The animator left the state.
    virtual void OnStateExit(Animator& /*animator*/) {}
};

class Animator : public Component {
private:
    // What every step reads, on one cache line (the second of the object, with `states` and
    // `speed`): a standing herd's animators cost the animation pass that line and their state.
    // GameObject::componentListEpoch() when the object was last seen to hold updatingKey_
    // components (0: not since updating_ was dropped).
    std::uint64_t updatingEpoch_ = 0;
    std::uint32_t updatingKey_ = 0;  // component count of the object when updating_ was gathered
    int current_ = -1;
    int previous_ = -1;  // fading out, or −1
    struct Clock {
        int cycles = 0;   // completed passes of a looping state
        float phase = 0;  // seconds into the current pass, at speed 1
    };
    Clock clock_;
    bool begun_ = false;
    bool entered_ = false;  // the current state's OnStateEnter has gone out (the default's waits
                            // for the first step, when the object's behaviours are all awake)
    bool updatingAny_ = false;  // updating_ is not empty

public:
    static void Reflect(TypeBuilder<Animator>& t);
    /// What a step reads when no state callback runs: kHotBytes from HotFields().
    static constexpr std::size_t kHotBytes = 64;
    [[nodiscard]] const void* HotFields() const noexcept { return &updatingEpoch_; }

    List<AnimatorState> states;  // the first is the default state
    float speed = 1;             // playback speed of every state

    /// Switches to a state at once (duration 0). See the header comment for re-requests.
    void Play(const std::string& state);
    /// Switches to a state at `normalizedTime` (0 start, 1 end), restarting it if it plays.
    void Play(const std::string& state, float normalizedTime);
    /// Blends into a state over `durationSeconds` of game time; 0 switches at once.
    void CrossFade(const std::string& state, float durationSeconds);
    /// The same as CrossFade: every duration here is in seconds.
    void CrossFadeInFixedTime(const std::string& state, float durationSeconds) {
        CrossFade(state, durationSeconds);
    }

    /// Name of the current state (the one being faded into during a blend); empty without states.
    [[nodiscard]] std::string currentStateName() const;
    /// Playback position in the current state: 0 at the start, 1 at the end of its first pass;
    /// looping states go on counting (2.5 is halfway through the third pass).
    [[nodiscard]] float normalizedTime() const noexcept;
    /// Index into `states` of the current state; −1 before the first state.
    [[nodiscard]] int currentStateIndex() const noexcept { return current_; }
    /// Whether the current state is `state`.
    [[nodiscard]] bool IsName(std::string_view state) const noexcept;
    [[nodiscard]] bool HasState(std::string_view state) const noexcept;
    /// A non-looping current state has played to its end.
    [[nodiscard]] bool isFinished() const noexcept;

    /// Blending from a previous state into the current one.
    [[nodiscard]] bool IsInTransition() const noexcept { return previous_ >= 0; }
    /// Weight of the current state in the blend: 0 → 1 over a cross-fade, 1 otherwise.
    [[nodiscard]] float blendWeight() const noexcept;
    /// The state fading out during a blend; empty otherwise.
    [[nodiscard]] std::string previousStateName() const;
    [[nodiscard]] float previousNormalizedTime() const noexcept;

    /// Advances by `deltaTime` seconds of game time (the animation system calls it every frame).
    void Advance(float deltaTime);

    void OnEnable() override;
    void OnDisable() override;
    ~Animator() override;

private:
    friend class StateBehaviour;
    friend class AnimationSystem;

    [[nodiscard]] int IndexOf(std::string_view state) const noexcept;
    /// Finds a state by name, warning once for a name it lacks.
    [[nodiscard]] int Resolve(const std::string& state);
    /// Makes the default state current the first time there are states.
    void Begin();
    void Enter(int index, float duration, float normalizedTime);
    void Notify(int index, void (StateBehaviour::*callback)(Animator&), std::string_view name,
                std::uint64_t serial);
    void Step(int index, Clock& clock, float dt) const;
    void CollectUpdating();
    [[nodiscard]] float Normalized(int index, const Clock& clock) const noexcept;

    Clock previousClock_;
    float fadeDuration_ = 0;
    float fadeElapsed_ = 0;
    std::uint64_t serial_ = 0;  // counts state entries: a callback's request supersedes the rest
    int depth_ = 0;             // nested requests from callbacks
    std::set<std::string, std::less<>> warned_;
    std::vector<Ref<StateBehaviour>> updating_;  // the current state's behaviours, for updates
    bool listed_ = false;                        // held by the animation system's list
    AnimationSystem* system_ = nullptr;          // whose list, while listed
    std::size_t listIndex_ = 0;                  // where in it
};

}  // namespace engine
