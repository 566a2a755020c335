#include "engine/anim/animation_system.hpp"

#include <algorithm>
#include <type_traits>

#include "engine/core/prefetch.hpp"

namespace engine {

/// Advances the enabled entries; drops destroyed and disabled ones (enabling lists them again).
/// Entries added by callbacks during the walk wait for the next frame.
template <typename T>
void AnimationSystem::AdvanceList(std::vector<T*>& list, bool& left, float dt,
                                  std::string_view what) {
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Ahead in stages: the component, then (its fields have come by then) an animator's
        // current state, an allocation of its own.
        if constexpr (std::is_same_v<T, Animator>) {
            if (i + kPrefetchAhead < n) Prefetch(list[i + kPrefetchAhead], Animator::kHotBytes);
            if (i + kPrefetchNear < n) {
                if (const Animator* next = list[i + kPrefetchNear]) {
                    const auto state = static_cast<std::size_t>(std::max(next->current_, 0));
                    if (state < next->states.size())
                        Prefetch(next->states.data() + state, sizeof(AnimatorState));
                }
            }
        } else {
            if (i + kPrefetchAhead < n) Prefetch(list[i + kPrefetchAhead], sizeof(T));
        }
        T* item = list[i];
        if (item == nullptr || !item->isActiveAndEnabled()) continue;
        engine_.Contain(item, what, [item, dt] { item->Advance(dt); });
    }
    // Only a disabled or freed one leaves (every way out of enabled passes OnDisable): while
    // none did, the list is not walked a second time.
    if (!left) return;
    left = false;
    std::size_t kept = 0;
    for (T* item : list) {
        if (item == nullptr) continue;
        if (!item->isActiveAndEnabled()) {
            item->listed_ = false;
            item->system_ = nullptr;
            continue;
        }
        item->listIndex_ = kept;
        list[kept++] = item;
    }
    list.resize(kept);
}

template <typename T>
void AnimationSystem::Add(std::vector<T*>& list, T& item) {
    if (item.listed_) return;
    item.listed_ = true;
    item.system_ = this;
    item.listIndex_ = list.size();
    list.push_back(&item);
}

template <typename T>
void AnimationSystem::Forget(std::vector<T*>& list, T& item, bool& left) noexcept {
    if (item.listIndex_ < list.size() && list[item.listIndex_] == &item)
        list[item.listIndex_] = nullptr;
    item.listed_ = false;
    item.system_ = nullptr;
    left = true;
}

template <typename T>
void AnimationSystem::Release(std::vector<T*>& list) noexcept {
    for (T* item : list) {
        if (item == nullptr) continue;
        item->listed_ = false;
        item->system_ = nullptr;
    }
    list.clear();
}

AnimationSystem::AnimationSystem(Engine& engine) : engine_(engine) {
    engine.ForEachObject([this](GameObject& o) {
        for (const auto& c : o.components()) {
            if (!c->isActiveAndEnabled()) continue;
            if (auto* a = dynamic_cast<Animator*>(c.get())) Add(*a);
            if (auto* a = dynamic_cast<Animation*>(c.get())) Add(*a);
        }
    });
}

AnimationSystem::~AnimationSystem() {
    Release(animators_);
    Release(animations_);
}

void AnimationSystem::Add(Animator& animator) { Add(animators_, animator); }

void AnimationSystem::Add(Animation& animation) { Add(animations_, animation); }

void AnimationSystem::Forget(Animator& animator) noexcept {
    Forget(animators_, animator, animatorsLeft_);
}

void AnimationSystem::Forget(Animation& animation) noexcept {
    Forget(animations_, animation, animationsLeft_);
}

void AnimationSystem::Advance(float deltaTime) {
    AdvanceList(animators_, animatorsLeft_, deltaTime, "Advance");
    AdvanceList(animations_, animationsLeft_, deltaTime, "Advance");
}

}  // namespace engine
