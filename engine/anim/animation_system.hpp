// The animation system: advances every enabled Animator and Animation by the frame's game time
// (the time scale applies; at 0 they stand still) in step 7 of the frame, before the window
// draws. Animators run first, in the order they were enabled, then clip animations.
#pragma once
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

    // Called by the components as they are enabled and disabled.
    void Add(Animator& animator);
    void Add(Animation& animation);
    void Left(const Animator&) noexcept { animatorsLeft_ = true; }
    void Left(const Animation&) noexcept { animationsLeft_ = true; }
    // Called as a listed component is freed: its place in the list is emptied.
    void Forget(Animator& animator) noexcept;
    void Forget(Animation& animation) noexcept;

private:
    // The lists hold the components themselves, in the order they were enabled: a pass over
    // a herd reads no handle tables. A component leaves its list when it is swept out after
    // being disabled, or (its place emptied) when it is freed.
    template <typename T>
    void Add(std::vector<T*>& list, T& item);
    // `left`: one of the list may have been disabled since the list was last swept.
    template <typename T>
    void AdvanceList(std::vector<T*>& list, bool& left, float dt, std::string_view what);
    template <typename T>
    static void Forget(std::vector<T*>& list, T& item, bool& left) noexcept;
    template <typename T>
    static void Release(std::vector<T*>& list) noexcept;

    Engine& engine_;
    std::vector<Animator*> animators_;
    std::vector<Animation*> animations_;
    bool animatorsLeft_ = false, animationsLeft_ = false;
};

}  // namespace engine
