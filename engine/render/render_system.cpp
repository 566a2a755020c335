/*
 * Tracks enabled renderers, cameras, lights and settings, and tells objects when they come into or
 * leave view. Each UpdateVisibility collects the camera views, calls Rebuild if renderers or
 * listeners changed, tests the watched renderers with Sees, and then sends the collected notices
 * through Deliver. The renderer, owner and seen arrays share one index, so they must grow, move
 * and shrink together, and watched_ holds indices into them that are valid until the next Rebuild.
 */
#include "engine/render/render_system.hpp"

#include <algorithm>

namespace engine {

namespace {

template <typename T>
void AddOnce(std::vector<Ref<T>>& list, T& item) {
    const Ref<T> ref(item);
    if (std::find(list.begin(), list.end(), ref) == list.end()) list.push_back(ref);
}

template <typename T>
void RemoveItem(std::vector<Ref<T>>& list, T& item) {
    // Destroyed entries go too: they read as none.
    std::erase_if(list, [&item](const Ref<T>& r) { return r.IsNone() || r.Get() == &item; });
}

}  // namespace

RenderSystem::RenderSystem(Engine& engine) : engine_(engine) {
    // Components enabled before the system existed are picked up here. Adding one twice does no
    // harm, since each Add checks for an existing entry.
    engine.ForEachObject([this](GameObject& o) {
        for (const auto& c : o.components()) {
            if (!c->isActiveAndEnabled()) continue;
            if (auto* r = dynamic_cast<Renderer*>(c.get())) Add(*r);
            if (auto* cam = dynamic_cast<Camera*>(c.get())) Add(*cam);
            if (auto* l = dynamic_cast<Light*>(c.get())) Add(*l);
            if (auto* s = dynamic_cast<RenderSettings*>(c.get())) Add(*s);
        }
    });
}

void RenderSystem::SetScreenSize(int width, int height) {
    // A window reported as 0 pixels wide or high counts as 1, so width divided by height stays
    // defined.
    screenWidth_ = std::max(width, 1);
    screenHeight_ = std::max(height, 1);
}

RenderEnvironment RenderSystem::environment() const {
    // New settings are appended, so walking backwards finds the latest enabled one first.
    for (auto it = settings_.rbegin(); it != settings_.rend(); ++it) {
        if (const RenderSettings* s = it->Get(); s != nullptr && s->isActiveAndEnabled()) {
            return {s->fog, s->fogColor, s->fogDensity, s->ambientLight};
        }
    }
    return {};
}

void RenderSystem::Add(Renderer& renderer) {
    // The flag takes the place of a list search. It is cleared when Rebuild drops the renderer,
    // which may then be added again.
    if (renderer.listed_) return;
    renderer.listed_ = true;
    renderers_.emplace_back(renderer);
    owners_.emplace_back(renderer.gameObject());
    seen_.push_back(0);
    rebuild_ = true;
}

void RenderSystem::Add(Camera& camera) { AddOnce(cameras_, camera); }
void RenderSystem::Remove(Camera& camera) { RemoveItem(cameras_, camera); }
void RenderSystem::Add(Light& light) { AddOnce(lights_, light); }
void RenderSystem::Remove(Light& light) { RemoveItem(lights_, light); }
void RenderSystem::Add(RenderSettings& settings) { AddOnce(settings_, settings); }
void RenderSystem::Remove(RenderSettings& settings) { RemoveItem(settings_, settings); }

void RenderSystem::Rebuild() {
    // Drops renderers that left (they are listed again when enabled) and finds the watched ones.
    std::size_t keep = 0;
    watched_.clear();
    for (std::size_t i = 0; i < renderers_.size(); ++i) {
        Renderer* r = renderers_[i].Get();
        const bool active = r != nullptr && r->isActiveAndEnabled();
        // An inactive renderer that was seen stays for one more pass, so that UpdateVisibility can
        // still report it as invisible.
        if (!active && seen_[i] == 0) {
            if (r != nullptr) r->listed_ = false;
            continue;
        }
        // Kept entries slide down over dropped ones: if entry 1 of 3 goes, entry 2 moves to 1. The
        // write index never passes the read index, so nothing unread is overwritten.
        renderers_[keep] = renderers_[i];
        owners_[keep] = owners_[i];
        seen_[keep] = seen_[i];
        // The object is asked, not the renderer: a destroyed renderer still owes its object an
        // "invisible" notice.
        if (const GameObject* o = owners_[keep].Get();
            o != nullptr && o->HasVisibilityListeners()) {
            // The new index, not i, because the entry has just moved there.
            watched_.push_back(keep);
        } else {
            // Starting from "not seen" means that a listener added later is told if the renderer
            // is in view.
            seen_[keep] = 0;
            if (r != nullptr) r->visible_ = false;
        }
        ++keep;
    }
    renderers_.resize(keep);
    owners_.resize(keep);
    seen_.resize(keep);
    rebuild_ = false;
    listenerEpoch_ = engine_.visibilityListenerEpoch();
}

void RenderSystem::UpdateVisibility() {
    views_.clear();
    for (const Ref<Camera>& ref : cameras_) {
        const Camera* c = ref.Get();
        if (c == nullptr || !c->isActiveAndEnabled()) continue;
        views_.push_back({c->frustum(), static_cast<std::uint32_t>(c->cullingMask)});
    }
    // The epoch differs when listeners have come or gone since the last Rebuild, which makes
    // watched_ out of date.
    if (rebuild_ || listenerEpoch_ != engine_.visibilityListenerEpoch()) Rebuild();

    // One pass decides every change; the notices go out after it, so behaviours that enable or
    // disable renderers never touch the lists being walked.
    notices_.clear();
    for (const std::size_t i : watched_) {
        Renderer* r = renderers_[i].Get();
        const bool active = r != nullptr && r->isActiveAndEnabled();
        const bool seen = active && Sees(*r);
        if (seen != (seen_[i] != 0)) {
            seen_[i] = seen ? 1 : 0;
            if (r != nullptr) r->visible_ = seen;
            notices_.push_back({owners_[i], seen});
        }
        if (!active && !seen) rebuild_ = true;  // it leaves the lists at the next pass
    }
    for (const Notice& notice : notices_) Deliver(notice);
}

bool RenderSystem::Sees(const Renderer& r) const {
    if (views_.empty() || !r.isActiveAndEnabled()) return false;
    const int layer = r.gameObject().layer();
    // Layer 3 gives bit 8. A layer outside 0 to 31 gets no bit and matches no camera; shifting by
    // 32 or more would be undefined.
    const std::uint32_t bit = layer >= 0 && layer < 32 ? 1u << layer : 0u;
    const Bounds box = r.bounds();
    for (const View& v : views_) {
        if ((v.mask & bit) != 0 && v.frustum.Intersects(box)) return true;
    }
    return false;
}

void RenderSystem::Deliver(const Notice& notice) {
    GameObject* o = notice.object.Get();
    // Checked at delivery, because an earlier callback in the same pass may have destroyed or
    // deactivated the object.
    if (o == nullptr || !o->activeInHierarchy()) return;
    const std::string_view callback = notice.visible ? "OnBecameVisible" : "OnBecameInvisible";
    // Index loop: a callback may add components; those added now are not told.
    const std::size_t count = o->components().size();
    // The first limit leaves out components added by a callback; the second stops the loop in
    // range if a callback removes some.
    for (std::size_t i = 0; i < count && i < o->components().size(); ++i) {
        Component* c = o->components()[i].get();
        if (!c->isActiveAndEnabled()) continue;
        engine_.Contain(c, callback, [c, &notice] {
            if (notice.visible) {
                c->OnBecameVisible();
            } else {
                c->OnBecameInvisible();
            }
        });
    }
}

}  // namespace engine
