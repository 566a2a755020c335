/*
 * Plays clips by keeping one ClipState for each entry of `clips`, matched by position. Play,
 * CrossFade and Stop only change these states; Advance, called once a frame by the animation
 * system, moves time and weights and ends clips that are finished or faded out. Calls that index
 * the states run SyncStates first, while the const queries check the range instead. Enabling and
 * disabling only enter or leave the system's list, so clip states survive a disable.
 */
#include "engine/anim/animation.hpp"

#include <algorithm>
#include <cmath>

#include "engine/anim/animation_system.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"

namespace engine {

void AnimationClip::Reflect(RecordBuilder<AnimationClip>& r) {
    r.Field(ENGINE_NAMED(&AnimationClip::name))
        .Field(ENGINE_NAMED(&AnimationClip::length))
        .Field(ENGINE_NAMED(&AnimationClip::loop))
        .Field(ENGINE_NAMED(&AnimationClip::speed));
}

void Animation::Reflect(TypeBuilder<Animation>& t) {
    t.Field(ENGINE_NAMED(&Animation::clip))
        .Field(ENGINE_NAMED(&Animation::clips))
        .Field(ENGINE_NAMED(&Animation::playAutomatically))
        .Method(ENGINE_NAMED(&Animation::Play))
        .Method(ENGINE_NAMED(&Animation::CrossFade))
        .Method("Stop", static_cast<void (Animation::*)()>(&Animation::Stop))
        .Method(ENGINE_NAMED(&Animation::IsPlaying));
}

int Animation::IndexOf(std::string_view name) const noexcept {
    // The first match wins, so a later clip with the same name cannot be reached by name.
    for (std::size_t i = 0; i < clips.size(); ++i) {
        if (clips.Base::operator[](i).name == name) return static_cast<int>(i);
    }
    return -1;
}

int Animation::DefaultIndex() const noexcept {
    // A default name that matches no clip gives -1; it does not fall back to the first clip.
    if (!clip.empty()) return IndexOf(clip);
    return clips.empty() ? -1 : 0;
}

int Animation::Resolve(const std::string& name) {
    const int index = name.empty() ? DefaultIndex() : IndexOf(name);
    if (index < 0) {
        const std::string& shown = name.empty() ? clip : name;
        // insert reports whether the name was new, which limits the warning to once per name even
        // if a script asks every frame.
        if (warned_.insert(shown).second) {
            Log::Warning("Animation on \"{0}\" has no clip \"{1}\"", gameObject().Path(), shown);
        }
    }
    return index;
}

void Animation::SyncStates() {
    if (clipStates_.size() != clips.size()) clipStates_.resize(clips.size());
}

void Animation::StopAt(std::size_t i) { clipStates_[i] = ClipState{}; }

void Animation::Play(const std::string& name) {
    SyncStates();
    // Cleared before the name is looked up, so even a request for an unknown clip cancels the
    // automatic start.
    autoPlayPending_ = false;
    const int index = Resolve(name);
    if (index < 0) return;
    for (std::size_t i = 0; i < clipStates_.size(); ++i) {
        if (static_cast<int>(i) != index) StopAt(i);
    }
    ClipState& s = clipStates_[static_cast<std::size_t>(index)];
    // A clip caught while fading out keeps its time and jumps to full weight; only a stopped one
    // starts from 0.
    if (!s.playing) s.time = 0;
    s.playing = true;
    s.weight = s.target = 1;
    s.fadeRate = 0;
}

void Animation::CrossFade(const std::string& name, float fadeLength) {
    SyncStates();
    autoPlayPending_ = false;
    const int index = Resolve(name);
    if (index < 0) return;
    // The rate covers the full range from 0 to 1: a fade of 0.5 seconds gives 2 per second, so a
    // clip already at weight 0.5 arrives after 0.25 seconds. A length of 0 or less gives rate 0,
    // which applies the target at once.
    const float rate = fadeLength > 0 ? 1.0f / fadeLength : 0.0f;
    for (std::size_t i = 0; i < clipStates_.size(); ++i) {
        ClipState& s = clipStates_[i];
        if (static_cast<int>(i) == index) {
            if (!s.playing) s = ClipState{true, 0, 0, 0, 0};
            s.target = 1;
        } else if (s.playing) {
            s.target = 0;
        } else {
            continue;
        }
        s.fadeRate = rate;
        if (rate == 0) s.weight = s.target;
        // Catches clips faded out at once, and those whose weight was already 0; the clip fading
        // in has target 1 and stays.
        if (s.weight <= 0 && s.target <= 0) StopAt(i);
    }
}

void Animation::Stop() {
    autoPlayPending_ = false;
    clipStates_.assign(clips.size(), ClipState{});
}

void Animation::Stop(const std::string& name) {
    SyncStates();
    const int index = Resolve(name);
    if (index >= 0) StopAt(static_cast<std::size_t>(index));
}

bool Animation::IsPlaying(const std::string& name) const {
    const int index = IndexOf(name);
    // The list may have grown since the last SyncStates; a clip without a state yet counts as not
    // playing.
    return index >= 0 && static_cast<std::size_t>(index) < clipStates_.size() &&
           clipStates_[static_cast<std::size_t>(index)].playing;
}

bool Animation::isPlaying() const noexcept {
    return std::any_of(clipStates_.begin(), clipStates_.end(),
                       [](const ClipState& s) { return s.playing; });
}

float Animation::ClipTime(std::string_view name) const noexcept {
    const int index = IndexOf(name);
    if (index < 0 || static_cast<std::size_t>(index) >= clipStates_.size()) return 0;
    return clipStates_[static_cast<std::size_t>(index)].time;
}

float Animation::ClipWeight(std::string_view name) const noexcept {
    const int index = IndexOf(name);
    if (index < 0 || static_cast<std::size_t>(index) >= clipStates_.size()) return 0;
    return clipStates_[static_cast<std::size_t>(index)].weight;
}

void Animation::Advance(float deltaTime) {
    SyncStates();
    if (autoPlayPending_) {
        autoPlayPending_ = false;
        // Clips kept from before a disable are left to continue. The index check spares a
        // component without a usable default clip the warning Play would log.
        if (playAutomatically && !isPlaying() && DefaultIndex() >= 0) Play();
    }
    for (std::size_t i = 0; i < clipStates_.size(); ++i) {
        ClipState& s = clipStates_[i];
        if (!s.playing) continue;
        const AnimationClip& c = clips.Base::operator[](i);
        s.time += deltaTime * c.speed;
        if (s.fadeRate > 0) {
            s.weight = math::MoveTowards(s.weight, s.target, s.fadeRate * deltaTime);
            // Sums of frame times fall a hair short of the fade length: finish the fade there.
            if (std::fabs(s.weight - s.target) < 1e-4f) s.weight = s.target;
        }
        // Tested after the weight has moved, so a clip stops in the same step in which its fade
        // ends. A clip fading in from weight 0 is spared by its target of 1.
        if (s.target <= 0 && s.weight <= 0) {
            StopAt(i);
            continue;
        }
        // Without a length there is no end to reach or wrap at: a one-shot clip stops now, a
        // looping one stays playing.
        if (c.length <= 0) {
            if (!c.loop) StopAt(i);
            continue;
        }
        if (c.loop) {
            // With length 1, a time of 1.1 wraps to 0.1, so the overshoot carries into the next
            // round.
            s.time = math::Repeat(s.time, c.length);
        } else if (s.time >= c.length || s.time < 0) {
            StopAt(i);  // played to its end
        }
    }
}

void Animation::OnEnable() {
    autoPlayPending_ = true;  // decided at the next step: fields may still be set before it
    // Without an engine or a system nothing is listed here; the system's constructor picks up
    // components that are already enabled.
    if (Engine* e = Engine::TryCurrent()) {
        if (AnimationSystem* s = e->GetSystem<AnimationSystem>()) s->Add(*this);
    }
}

void Animation::OnDisable() {
    if (listed_ && system_ != nullptr) system_->Left(*this);
}

Animation::~Animation() {
    // The system holds a plain pointer, so the slot must be emptied before this object is gone.
    if (listed_ && system_ != nullptr) system_->Forget(*this);
}

}  // namespace engine
