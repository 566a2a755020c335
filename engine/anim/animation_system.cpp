#include "engine/anim/animation_system.hpp"

#include <algorithm>
#include <type_traits>

#include "engine/core/prefetch.hpp"

namespace engine {

/// Advances the enabled entries; drops destroyed and disabled ones (enabling lists them again).
/// Entries added by callbacks during the walk wait for the next frame.
template <typename T>
void AnimationSystem::AdvanceList(std::vector<Ref<T>>& list, bool& left, float dt,
                                  std::string_view what) {
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Ahead in stages: the handle's table entry, then the animator, then (its fields have
        // come by then) its current state, an allocation of its own.
        if (i + kPrefetchFar < n) list[i + kPrefetchFar].PrefetchEntry();
        if constexpr (std::is_same_v<T, Animator>) {
            if (i + kPrefetchAhead < n) Prefetch(list[i + kPrefetchAhead].Get(), Animator::kHotBytes);
            if (i + kPrefetchNear < n) {
                if (const Animator* next = list[i + kPrefetchNear].Get()) {
                    const auto state = static_cast<std::size_t>(std::max(next->current_, 0));
                    if (state < next->states.size())
                        Prefetch(next->states.data() + state, sizeof(AnimatorState));
                }
            }
        } else {
            if (i + kPrefetchAhead < n) Prefetch(list[i + kPrefetchAhead].Get(), sizeof(T));
        }
        T* item = list[i].Get();
        if (item == nullptr || !item->isActiveAndEnabled()) continue;
        engine_.Contain(item, what, [item, dt] { item->Advance(dt); });
    }
    // Only a disabled one leaves (every way out of enabled passes OnDisable): while none was,
    // the list is not walked a second time.
    if (!left) return;
    left = false;
    std::erase_if(list, [](const Ref<T>& ref) {
        T* item = ref.Get();
        if (item == nullptr) return true;
        if (item->isActiveAndEnabled()) return false;
        item->listed_ = false;
        return true;
    });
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

void AnimationSystem::Add(Animator& animator) {
    if (animator.listed_) return;
    animator.listed_ = true;
    animators_.emplace_back(animator);
}

void AnimationSystem::Add(Animation& animation) {
    if (animation.listed_) return;
    animation.listed_ = true;
    animations_.emplace_back(animation);
}

void AnimationSystem::Advance(float deltaTime) {
    AdvanceList(animators_, animatorsLeft_, deltaTime, "Advance");
    AdvanceList(animations_, animationsLeft_, deltaTime, "Advance");
}

}  // namespace engine
