// Animation: the clip-based animation component. Each clip has a weight; Play switches to one
// clip at once, CrossFade fades one clip in and every other out over a time in seconds. The
// animation system advances it by the frame's game time in step 7 (the time scale applies).
//
//   - a clip that is already playing keeps its time when it is asked for again (no restart);
//   - a non-looping clip stops at its end (IsPlaying turns false and its time goes back to 0),
//     so asking for it again plays it from the start;
//   - a name the component lacks logs a warning once per name and changes nothing;
//   - with playAutomatically, enabling the component plays the default clip (`clip`, or the
//     first clip) unless a clip plays already or a request comes before the next animation step.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/reflect.hpp"

namespace engine {

class AnimationSystem;

/// One clip of an Animation, as the scene file gives it.
struct AnimationClip {
    std::string name;
    float length = 1;  // seconds at speed 1
    bool loop = true;
    float speed = 1;

    static void Reflect(RecordBuilder<AnimationClip>& r);
};

class Animation : public Component {
public:
    static void Reflect(TypeBuilder<Animation>& t);

    std::string clip;  // the default clip; empty: the first of `clips`
    List<AnimationClip> clips;
    bool playAutomatically = true;

    /// Plays a clip at full weight and stops every other; empty: the default clip.
    void Play(const std::string& name = {});
    /// Fades `name` in and every other clip out over `fadeLength` seconds of game time.
    void CrossFade(const std::string& name, float fadeLength = 0.3f);
    /// Stops every clip.
    void Stop();
    /// Stops one clip.
    void Stop(const std::string& name);

    /// Whether the clip is playing (fading in or out included).
    [[nodiscard]] bool IsPlaying(const std::string& name) const;
    /// Whether any clip is playing.
    [[nodiscard]] bool isPlaying() const noexcept;

    /// Seconds into the clip (0 when it is not playing).
    [[nodiscard]] float ClipTime(std::string_view name) const noexcept;
    /// Blend weight of the clip, 0..1, for the window.
    [[nodiscard]] float ClipWeight(std::string_view name) const noexcept;

    /// Advances by `deltaTime` seconds of game time (the animation system calls it every frame).
    void Advance(float deltaTime);

    void OnEnable() override;
    void OnDisable() override;
    ~Animation() override;

private:
    friend class AnimationSystem;
    struct ClipState {
        bool playing = false;
        float time = 0;
        float weight = 0;
        float target = 0;
        float fadeRate = 0;  // weight per second toward the target; 0: at once
    };

    [[nodiscard]] int IndexOf(std::string_view name) const noexcept;
    [[nodiscard]] int Resolve(const std::string& name);
    [[nodiscard]] int DefaultIndex() const noexcept;
    /// Keeps one state per clip (the designer may change the list at run time).
    void SyncStates();
    void StopAt(std::size_t i);

    std::vector<ClipState> clipStates_;
    std::set<std::string, std::less<>> warned_;
    bool autoPlayPending_ = false;
    bool listed_ = false;                // held by the animation system's list
    AnimationSystem* system_ = nullptr;  // whose list, while listed
    std::size_t listIndex_ = 0;          // where in it
};

}  // namespace engine
