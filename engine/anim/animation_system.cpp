/*
 * Advances the enabled animators, then the enabled animations, once per frame. Each list pairs raw
 * pointers with `on` flags at the same index, and each listed component stores its index and its
 * system. Components can be enabled, disabled or destroyed by callbacks during a walk, so leaving
 * only marks a slot; AdvanceList closes the gaps afterwards. An empty slot always has its flag at
 * 0, so the flag is tested before the pointer is followed.
 */
#include "engine/anim/animation_system.hpp"

#include <algorithm>
#include <type_traits>

#include "engine/core/prefetch.hpp"

namespace engine {

/// Advances the enabled entries; drops destroyed and disabled ones (enabling lists them again).
/// Entries added by callbacks during the walk wait for the next frame.
template <typename T>
void AnimationSystem::AdvanceList(List<T>& list, float dt, std::string_view what) {
    const std::size_t n = list.items.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Ahead in stages: the component, then (its fields have come by then) an animator's
        // current state, an allocation of its own.
        if constexpr (std::is_same_v<T, Animator>) {
            if (i + kPrefetchAhead < n && list.on[i + kPrefetchAhead] != 0)
                Prefetch(list.items[i + kPrefetchAhead]->HotFields(), Animator::kHotBytes);
            if (i + kPrefetchNear < n && list.on[i + kPrefetchNear] != 0) {
                const Animator* next = list.items[i + kPrefetchNear];
                // A negative current_ is read as state 0, and the range check covers an animator
                // without states.
                const auto state = static_cast<std::size_t>(std::max(next->current_, 0));
                if (state < next->states.size())
                    Prefetch(next->states.data() + state, sizeof(AnimatorState));
            }
        } else {
            // Only the pointer is passed on and nothing is read through it here, so the flag needs
            // no test.
            if (i + kPrefetchAhead < n) Prefetch(list.items[i + kPrefetchAhead], sizeof(T));
        }
        if (list.on[i] == 0) continue;
        T* item = list.items[i];
        // The step may destroy its own item, so the pointer is not used after this call; the sweep
        // below reads the slot again.
        engine_.Contain(item, what, [item, dt] { item->Advance(dt); });
    }
    // While none was disabled or freed, the list is not walked a second time.
    if (!list.left) return;
    // Closes the gaps in place and keeps the order: with A, B, C, D where B is disabled and C
    // destroyed, D moves to index 1 and the size becomes 2. Entries added during the walk are
    // included.
    list.left = false;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.items.size(); ++i) {
        T* item = list.items[i];
        if (item == nullptr) continue;
        if (list.on[i] == 0) {
            // Unlisting lets the next enable append it afresh, and keeps its destructor from
            // calling Forget.
            item->listed_ = false;
            item->system_ = nullptr;
            continue;
        }
        item->listIndex_ = kept;
        list.items[kept] = item;
        list.on[kept] = 1;
        ++kept;
    }
    list.items.resize(kept);
    list.on.resize(kept);
}

template <typename T>
void AnimationSystem::Add(List<T>& list, T& item) {
    if (item.listed_) {  // disabled and enabled again before the list was swept
        // The old slot is switched on again instead of adding a second one, which would advance
        // the component twice per frame.
        if (item.system_ == this && Holds(list, item)) list.on[item.listIndex_] = 1;
        return;
    }
    item.listed_ = true;
    item.system_ = this;
    item.listIndex_ = list.items.size();
    list.items.push_back(&item);
    list.on.push_back(1);
}

template <typename T>
bool AnimationSystem::Holds(const List<T>& list, const T& item) noexcept {
    // The bounds test comes first; comparing the pointer then proves that the slot still belongs
    // to this item.
    return item.listIndex_ < list.items.size() && list.items[item.listIndex_] == &item;
}

template <typename T>
void AnimationSystem::Left(List<T>& list, const T& item) noexcept {
    if (!Holds(list, item)) return;
    // Nothing is erased here, since a walk may be running and erasing would shift the indices it
    // and other items rely on.
    list.on[item.listIndex_] = 0;
    list.left = true;
}

template <typename T>
void AnimationSystem::Forget(List<T>& list, const T& item) noexcept {
    if (!Holds(list, item)) return;
    // Must come before the slot is emptied: Left looks the item up by its pointer, and would
    // otherwise return with the flag still on over a null entry.
    Left(list, item);
    list.items[item.listIndex_] = nullptr;
}

template <typename T>
void AnimationSystem::Release(List<T>& list) noexcept {
    for (T* item : list.items) {
        if (item == nullptr) continue;
        // Components can outlive the system; with these cleared, their OnDisable and destructor no
        // longer call into it.
        item->listed_ = false;
        item->system_ = nullptr;
    }
    list.items.clear();
    list.on.clear();
}

AnimationSystem::AnimationSystem(Engine& engine) : engine_(engine) {
    // Components enabled before the system existed found nothing to join, so they are collected
    // here.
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
void AnimationSystem::Left(const Animator& animator) noexcept { Left(animators_, animator); }
void AnimationSystem::Left(const Animation& animation) noexcept { Left(animations_, animation); }
void AnimationSystem::Forget(const Animator& animator) noexcept { Forget(animators_, animator); }
void AnimationSystem::Forget(const Animation& animation) noexcept {
    Forget(animations_, animation);
}

void AnimationSystem::Advance(float deltaTime) {
    // The second list's size is read after this walk, so an Animation enabled by an animator's
    // callback still advances in this frame.
    AdvanceList(animators_, deltaTime, "Advance");
    AdvanceList(animations_, deltaTime, "Advance");
}

}  // namespace engine
