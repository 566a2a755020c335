// The render system: keeps the renderers, cameras and lights that are enabled, and in step 7 of
// the frame runs the visibility pass — every enabled renderer's world bounds against the view
// frustum of every enabled camera (headless as windowed). When a renderer's visibility changes,
// every enabled behaviour of its object gets OnBecameVisible or OnBecameInvisible, each inside
// failure containment. A renderer that is disabled, deactivated or destroyed while seen becomes
// invisible at the next pass (its object's behaviours are told, if they are still enabled).
// A renderer counts as seen by a camera only when its object's layer is in the camera's mask.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/renderer.hpp"

namespace engine {

/// Fog and ambient light the window draws with.
struct RenderEnvironment {
    bool fog = false;
    Color fogColor{0.5f, 0.5f, 0.5f, 1};
    float fogDensity = 0.01f;
    Color ambientLight{0.2f, 0.2f, 0.2f, 1};
};

class RenderSystem final : public System {
public:
    /// Picks up the renderers, cameras and lights that are already enabled in `engine`.
    explicit RenderSystem(Engine& engine);

    /// Step 7: the visibility pass.
    void Render() override { UpdateVisibility(); }
    void UpdateVisibility();

    /// The screen (window) size in pixels; the window sets it. Default 1280 × 720.
    void SetScreenSize(int width, int height);
    [[nodiscard]] int screenWidth() const noexcept { return screenWidth_; }
    [[nodiscard]] int screenHeight() const noexcept { return screenHeight_; }

    /// Enabled cameras, in the order they were enabled.
    [[nodiscard]] const std::vector<Ref<Camera>>& cameras() const noexcept { return cameras_; }
    /// Enabled lights, in the order they were enabled.
    [[nodiscard]] const std::vector<Ref<Light>>& lights() const noexcept { return lights_; }
    /// Renderers held for the visibility pass; entries may be none or disabled between passes.
    [[nodiscard]] const std::vector<Ref<Renderer>>& renderers() const noexcept {
        return renderers_;
    }
    /// The settings of the most recently enabled RenderSettings, or the defaults.
    [[nodiscard]] RenderEnvironment environment() const;

    /// Whether an enabled camera of the last pass sees `renderer` now.
    [[nodiscard]] bool Sees(const Renderer& renderer) const;

    // Called by the components as they are enabled and disabled.
    void Add(Renderer& renderer);
    void Add(Camera& camera);
    void Remove(Camera& camera);
    void Add(Light& light);
    void Remove(Light& light);
    void Add(RenderSettings& settings);
    void Remove(RenderSettings& settings);

private:
    struct View {
        Frustum frustum;
        std::uint32_t mask;
    };
    struct Notice {
        Ref<GameObject> object;
        bool visible;
    };
    void Deliver(const Notice& notice);
    void Rebuild();

    Engine& engine_;
    int screenWidth_ = 1280;
    int screenHeight_ = 720;
    // Parallel arrays: the renderer, its object (told even if the renderer is destroyed), and
    // whether it was seen at the last pass.
    std::vector<Ref<Renderer>> renderers_;
    std::vector<Ref<GameObject>> owners_;
    std::vector<char> seen_;
    std::vector<Ref<Camera>> cameras_;
    std::vector<Ref<Light>> lights_;
    std::vector<Ref<RenderSettings>> settings_;
    std::vector<View> views_;      // reused every pass
    std::vector<Notice> notices_;  // reused every pass
    // Indices into renderers_ of those whose object listens to visibility: only they are
    // tested every pass. Rebuilt when renderers join or listeners come and go.
    std::vector<std::size_t> watched_;
    bool rebuild_ = true;
    std::uint64_t listenerEpoch_ = 0;
};

}  // namespace engine
