// The animation system: advances every enabled Animator and Animation by the frame's game time
// (the time scale applies; at 0 they stand still) in step 7 of the frame, before the window
// draws. Animators run first, in the order they were enabled, then clip animations.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/anim/animation.hpp"
#include "engine/anim/animator.hpp"
#include "engine/core/engine.hpp"

namespace engine {

class AnimationSystem final : public System {
public:
    /// Picks up the animators and animations that are already enabled in `engine`.
    explicit AnimationSystem(Engine& engine);
    ~AnimationSystem() override;
    AnimationSystem(const AnimationSystem&) = delete;
    AnimationSystem& operator=(const AnimationSystem&) = delete;

    /// Step 7: advances everything by the frame's game time.
    void Render() override { Advance(engine_.clock().deltaTime); }
    /// Advances every enabled animator and animation by `deltaTime` seconds.
    void Advance(float deltaTime);

    // Called by the components as they are enabled and disabled, and as a listed one is freed
    // (its place in the list is emptied).
    void Add(Animator& animator);
    void Add(Animation& animation);
    void Left(const Animator& animator) noexcept;
    void Left(const Animation& animation) noexcept;
    void Forget(const Animator& animator) noexcept;
    void Forget(const Animation& animation) noexcept;

private:
    // The components themselves, in the order they were enabled (a pass over a herd reads no
    // handle tables), and beside each whether it is enabled: the pass reads only the ones it
    // advances. A component leaves when it is swept out after being disabled (enabled again
    // before that, it keeps its place), or, its place emptied, when it is freed.
    template <typename T>
    struct List {
        std::vector<T*> items;
        std::vector<std::uint8_t> on;
        bool left = false;  // one was disabled or freed since the list was last swept
    };
    /// Whether `item` is in its place in `list` (not swept out, not moved since).
    template <typename T>
    static bool Holds(const List<T>& list, const T& item) noexcept;
    template <typename T>
    void Add(List<T>& list, T& item);
    template <typename T>
    static void Left(List<T>& list, const T& item) noexcept;
    template <typename T>
    static void Forget(List<T>& list, const T& item) noexcept;
    template <typename T>
    void AdvanceList(List<T>& list, float dt, std::string_view what);
    template <typename T>
    static void Release(List<T>& list) noexcept;

    Engine& engine_;
    List<Animator> animators_;
    List<Animation> animations_;
};

}  // namespace engine
