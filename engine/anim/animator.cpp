/*
 * Runs named states with timed blends. A request by name is resolved to an index, Enter swaps the
 * current state and notifies its behaviours, and Advance moves the clocks, ends blends and sends
 * updates. Requests and Advance call Begin first, because current_ is −1 until then. Each entry
 * raises serial_, and the loops that make callbacks compare it with the value they were given, so
 * stale notifications stop once a callback has requested another state.
 */
#include "engine/anim/animator.hpp"

#include <algorithm>
#include <cmath>

#include "engine/anim/animation_system.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"

namespace engine {

namespace {
// State callbacks that request states that request states… stop here.
constexpr int kMaxNestedRequests = 8;
}  // namespace

void AnimatorState::Reflect(RecordBuilder<AnimatorState>& r) {
    r.Field(ENGINE_NAMED(&AnimatorState::name))
        .Field(ENGINE_NAMED(&AnimatorState::length))
        .Field(ENGINE_NAMED(&AnimatorState::loop))
        .Field(ENGINE_NAMED(&AnimatorState::speed));
}

void StateBehaviour::Reflect(TypeBuilder<StateBehaviour>& t) {
    t.Field(ENGINE_NAMED(&StateBehaviour::stateName));
}

void Animator::Reflect(TypeBuilder<Animator>& t) {
    // The cast picks the one-argument Play, since the overloaded name alone does not say which
    // function is meant.
    t.Field(ENGINE_NAMED(&Animator::states))
        .Field(ENGINE_NAMED(&Animator::speed))
        .Method("Play", static_cast<void (Animator::*)(const std::string&)>(&Animator::Play))
        .Method(ENGINE_NAMED(&Animator::CrossFade))
        .Method(ENGINE_NAMED(&Animator::CrossFadeInFixedTime));
}

// -- Queries ---------------------------------------------------------------------------------

int Animator::IndexOf(std::string_view state) const noexcept {
    // The first match wins, so with duplicate names only the earliest state can be reached by
    // name.
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (states.Base::operator[](i).name == state) return static_cast<int>(i);
    }
    return -1;
}

namespace {
// Gives null for −1 (no state) and for an index past the end, as when the list has shrunk since
// the index was stored. The pointer goes into the list, so it must not be kept across callbacks
// that may edit it.
const AnimatorState* StateAt(const List<AnimatorState>& states, int index) noexcept {
    if (index < 0 || static_cast<std::size_t>(index) >= states.size()) return nullptr;
    return &states.Base::operator[](static_cast<std::size_t>(index));
}
}  // namespace

std::string Animator::currentStateName() const {
    // Before Begin the default state is reported, although current_ is still −1.
    const AnimatorState* s = StateAt(states, begun_ ? current_ : 0);
    return s != nullptr ? s->name : std::string();
}

bool Animator::IsName(std::string_view state) const noexcept {
    const AnimatorState* s = StateAt(states, begun_ ? current_ : 0);
    return s != nullptr && s->name == state;
}

bool Animator::HasState(std::string_view state) const noexcept { return IndexOf(state) >= 0; }

// Counts in passes: with length 2, two cycles and a phase of 1 s give 2 + 1/2 = 2.5. A state
// without length avoids the division and reads as its start if it loops, as its end if not.
float Animator::Normalized(int index, const Clock& clock) const noexcept {
    const AnimatorState* s = StateAt(states, index);
    if (s == nullptr) return 0;
    if (s->length <= 0) return s->loop ? 0.0f : 1.0f;
    return static_cast<float>(clock.cycles) + clock.phase / s->length;
}

float Animator::normalizedTime() const noexcept {
    return begun_ ? Normalized(current_, clock_) : 0.0f;
}

bool Animator::isFinished() const noexcept {
    const AnimatorState* s = StateAt(states, begun_ ? current_ : 0);
    if (s == nullptr || s->loop) return false;
    // Step clamps a one-shot's phase to exactly its length, so the comparison holds from the step
    // that reaches the end.
    return s->length <= 0 || (begun_ && clock_.phase >= s->length);
}

float Animator::blendWeight() const noexcept {
    // Without a blend the current state has full weight, which also avoids dividing by zero. At
    // 0.1 s into a 0.4 s fade the weight is 0.25.
    if (previous_ < 0 || fadeDuration_ <= 0) return 1.0f;
    return math::Clamp01(fadeElapsed_ / fadeDuration_);
}

std::string Animator::previousStateName() const {
    const AnimatorState* s = StateAt(states, previous_);
    return s != nullptr ? s->name : std::string();
}

float Animator::previousNormalizedTime() const noexcept {
    return previous_ >= 0 ? Normalized(previous_, previousClock_) : 0.0f;
}

// -- Requests --------------------------------------------------------------------------------

void Animator::Begin() {
    // With no states begun_ stays false, so a later call tries again once there are some.
    if (begun_ || states.empty()) return;
    begun_ = true;
    current_ = 0;
    clock_ = {};
    entered_ = false;
}

int Animator::Resolve(const std::string& state) {
    const int index = IndexOf(state);
    // The name is inserted only when the lookup failed, and the insertion succeeds once per name,
    // which limits the warning.
    if (index < 0 && warned_.insert(state).second) {
        Log::Warning("Animator on \"{0}\" has no state \"{1}\"", gameObject().Path(), state);
    }
    return index;
}

void Animator::Play(const std::string& state) { CrossFade(state, 0); }

void Animator::Play(const std::string& state, float normalizedTime) {
    Begin();
    const int index = Resolve(state);
    // Goes past the check in CrossFade for a state that is already playing, so this form restarts
    // it.
    if (index >= 0) Enter(index, 0, normalizedTime);
}

void Animator::CrossFade(const std::string& state, float durationSeconds) {
    Begin();
    const int index = Resolve(state);
    if (index < 0) return;
    if (index == current_ && !isFinished()) return;  // playing, or being faded into, already
    Enter(index, durationSeconds, 0);
}

void Animator::Enter(int index, float duration, float normalizedTime) {
    // Refused before any field changes, so the state reached by the earlier requests stays intact.
    if (depth_ >= kMaxNestedRequests) {
        Log::Warning("Animator on \"{0}\": state callbacks keep requesting states; \"{1}\" ignored",
                     gameObject().Path(), states[static_cast<std::size_t>(index)].name);
        return;
    }
    // The notifications below need these values after the fields have been overwritten. If A is
    // fading into B and C is requested with a duration, B becomes the fading state and A is the
    // dropped one.
    const int old = current_;
    const bool oldEntered = entered_;
    const int dropped = previous_;  // still fading out from an earlier blend

    // A restart of the playing state switches at once: a state never blends with itself.
    if (duration > 0 && old >= 0 && old != index) {
        previous_ = old;
        previousClock_ = clock_;
        fadeDuration_ = duration;
        fadeElapsed_ = 0;
    } else {
        previous_ = -1;
        fadeDuration_ = fadeElapsed_ = 0;
    }
    current_ = index;
    clock_ = {};
    const AnimatorState& s = states[static_cast<std::size_t>(index)];
    // For length 2 and normalizedTime 2.5, t is 5: a looping state starts with 2 cycles and phase
    // 1, a one-shot at phase 2, already finished.
    if (normalizedTime > 0 && s.length > 0) {
        const float t = normalizedTime * s.length;
        if (s.loop) {
            clock_.cycles = static_cast<int>(std::floor(t / s.length));
            clock_.phase = t - static_cast<float>(clock_.cycles) * s.length;
        } else {
            clock_.phase = std::min(t, s.length);
        }
    }
    entered_ = false;
    // A count and epoch of 0 make the next Advance gather the new state's behaviours; the old list
    // must not receive updates meant for this state.
    updatingKey_ = 0;
    updatingEpoch_ = 0;
    updating_.clear();
    updatingAny_ = false;
    const std::uint64_t serial = ++serial_;

    // All fields are set by now, so a callback sees the new state and may request another. Exits
    // go out before the entry. An old state whose OnStateEnter was never sent gets no exit, and
    // one that is still fading gets its exit from Advance.
    ++depth_;
    if (dropped >= 0) Notify(dropped, &StateBehaviour::OnStateExit, "OnStateExit", serial);
    if (previous_ < 0 && old >= 0 && oldEntered && serial_ == serial) {
        Notify(old, &StateBehaviour::OnStateExit, "OnStateExit", serial);
    }
    if (serial_ == serial) {
        // Set before the callbacks, so that a request made inside OnStateEnter sees this state as
        // entered and sends its exit.
        entered_ = true;
        Notify(index, &StateBehaviour::OnStateEnter, "OnStateEnter", serial);
    }
    --depth_;
}

void Animator::Notify(int index, void (StateBehaviour::*callback)(Animator&), std::string_view name,
                      std::uint64_t serial) {
    const AnimatorState* s = StateAt(states, index);
    if (s == nullptr) return;
    const std::string state = s->name;  // callbacks may edit the list
    GameObject& o = gameObject();
    Engine& engine = Engine::Current();
    // The count is fixed so that components appended by a callback are not called, and the size is
    // read again so that removals cannot push the index past the end.
    const std::size_t count = o.components().size();
    for (std::size_t i = 0; i < count && i < o.components().size(); ++i) {
        auto* b = dynamic_cast<StateBehaviour*>(o.components()[i].get());
        if (b == nullptr || !b->isActiveAndEnabled() || b->stateName != state) continue;
        engine.Contain(b, name, [this, b, callback] { (b->*callback)(*this); });
        if (serial_ != serial || IsDestroyed()) return;  // a callback moved on to another state
    }
}

// -- Time ------------------------------------------------------------------------------------

void Animator::Step(int index, Clock& clock, float dt) const {
    const AnimatorState* s = StateAt(states, index);
    if (s == nullptr || s->length <= 0) return;
    clock.phase += dt * speed * s->speed;
    // A one-shot stops at either end, since a negative speed can also carry it back to 0.
    if (!s->loop) {
        clock.phase = math::Clamp(clock.phase, 0.0f, s->length);
        return;
    }
    // With length 2, phase 5 adds 2 cycles and leaves 1. Running backwards, phase −0.5 takes off
    // one cycle and leaves 1.5. Rounding can still give the full length, so that becomes 0 to keep
    // a looping phase below it.
    if (clock.phase >= s->length || clock.phase < 0) {
        const float passes = std::floor(clock.phase / s->length);
        clock.cycles += static_cast<int>(passes);
        clock.phase = math::Clamp(clock.phase - passes * s->length, 0.0f, s->length);
        if (clock.phase >= s->length) clock.phase = 0;
    }
}

void Animator::CollectUpdating() {
    updating_.clear();
    updatingAny_ = false;
    const GameObject& o = gameObject();
    // Recorded before the early return, so a missing state does not cause a new scan on each step.
    updatingKey_ = static_cast<std::uint32_t>(o.components().size());
    updatingEpoch_ = GameObject::componentListEpoch();
    const AnimatorState* s = StateAt(states, current_);
    if (s == nullptr) return;
    // Disabled behaviours are gathered too, because Advance checks that at each update. stateName
    // is compared here only, so a later change to it has no effect on updates until the next
    // gathering.
    for (const auto& c : o.components()) {
        auto* b = dynamic_cast<StateBehaviour*>(c.get());
        if (b != nullptr && !b->IsDestroyed() && b->stateName == s->name)
            updating_.emplace_back(*b);
    }
    updatingAny_ = !updating_.empty();
}

void Animator::Advance(float deltaTime) {
    Begin();
    if (StateAt(states, current_) == nullptr) return;
    // Sends the entry that Begin left pending. The callback may switch states, so the code below
    // reads current_ afresh.
    if (!entered_) {
        entered_ = true;
        ++depth_;
        Notify(current_, &StateBehaviour::OnStateEnter, "OnStateEnter", serial_);
        --depth_;
        if (IsDestroyed()) return;
    }

    Step(current_, clock_, deltaTime);
    // Both clocks run during a blend. The fade itself counts plain deltaTime, unaffected by
    // playback speeds.
    if (previous_ >= 0) {
        Step(previous_, previousClock_, deltaTime);
        fadeElapsed_ += deltaTime;
        if (fadeElapsed_ >= fadeDuration_) {
            // The blend is cleared before the callback, so a request made inside OnStateExit does
            // not find this state still fading and send its exit twice.
            const int done = previous_;
            previous_ = -1;
            fadeDuration_ = fadeElapsed_ = 0;
            ++depth_;
            Notify(done, &StateBehaviour::OnStateExit, "OnStateExit", serial_);
            --depth_;
            if (IsDestroyed()) return;
        }
    }

    // Updates go to the behaviours gathered when the state was entered or the object changed.
    // While no component list changed anywhere, the object's count is the one last seen.
    if (updatingEpoch_ != GameObject::componentListEpoch()) {
        if (updatingKey_ != gameObject().components().size()) {
            CollectUpdating();
        } else {
            updatingEpoch_ = GameObject::componentListEpoch();
        }
    }
    if (!updatingAny_) return;
    const std::uint64_t serial = serial_;
    Engine& engine = Engine::Current();
    for (std::size_t i = 0; i < updating_.size(); ++i) {
        StateBehaviour* b = updating_[i].Get();
        if (b == nullptr || !b->isActiveAndEnabled()) continue;
        engine.Contain(b, "OnStateUpdate", [this, b] { b->OnStateUpdate(*this); });
        // A request inside an update runs Enter, which empties updating_, so the loop ends here.
        if (serial_ != serial || IsDestroyed()) return;
    }
}

void Animator::OnEnable() {
    Begin();
    if (Engine* e = Engine::TryCurrent()) {
        if (AnimationSystem* s = e->GetSystem<AnimationSystem>()) s->Add(*this);
    }
}

void Animator::OnDisable() {
    // Only leaves its place marked; the pointer stays listed until a sweep.
    if (listed_ && system_ != nullptr) system_->Left(*this);
}

Animator::~Animator() {
    // A disabled animator may still be listed, so its place is emptied here before the pointer
    // dangles.
    if (listed_ && system_ != nullptr) system_->Forget(*this);
}

}  // namespace engine
