/*
 * Keeps the list of guns below this object, passes commands to the current one and tells
 * subscribers about each projectile. The list is built on first use, whether by Start or by an
 * earlier call, and is then kept until RefreshGuns. Guns report back through ReportProjectileFired
 * while they fire, so callbacks can change the subscription list during a walk over it; entries
 * are therefore only blanked during a walk and erased once the outermost one ends.
 */
#include "kits/weapons/gun_handler.hpp"

#include <algorithm>

#include "engine/core/engine.hpp"
#include "kits/weapons/gun.hpp"

namespace kits {

using namespace engine;

void GunHandler::Reflect(TypeBuilder<GunHandler>& t) {
    t.Field("currentGunIndex", &GunHandler::current_, FieldRole::Code)
        .Method(ENGINE_NAMED(&GunHandler::Shoot))
        .Method(ENGINE_NAMED(&GunHandler::ZoomToggle))
        .Method(ENGINE_NAMED(&GunHandler::ZoomStep))
        .Method(ENGINE_NAMED(&GunHandler::SwitchGun));
}

void GunHandler::Start() { EnsureGuns(); }

void GunHandler::RefreshGuns() {
    // Read before the flag is cleared, since currentGun would otherwise search again and reset the
    // index. If no search was made yet, there is no choice to keep.
    Gun* before = gunsFound_ ? currentGun() : nullptr;
    gunsFound_ = false;
    EnsureGuns();
    // Keep the current gun when it is still among them.
    for (std::size_t i = 0; i < guns_.size(); ++i) {
        if (guns_[i].Get() == before && before != nullptr) current_ = static_cast<int>(i);
    }
}

// Const, with mutable members, so that the getters can trigger the search as well. If no gun is
// marked active, index 0 becomes current but stays inactive, and Shoot has no effect on it.
void GunHandler::EnsureGuns() const {
    if (gunsFound_) return;
    gunsFound_ = true;
    guns_.clear();
    for (Gun* g : gameObject().GetComponentsInChildren<Gun>(true)) guns_.push_back(g);
    // The first gun marked active is current; the others are put away.
    current_ = 0;
    for (std::size_t i = 0; i < guns_.size(); ++i) {
        if (guns_[i]->active) {
            current_ = static_cast<int>(i);
            break;
        }
    }
    for (std::size_t i = 0; i < guns_.size(); ++i) {
        if (static_cast<int>(i) != current_) guns_[i]->active = false;
    }
}

int GunHandler::gunCount() const {
    EnsureGuns();
    return static_cast<int>(guns_.size());
}

Gun* GunHandler::currentGun() const {
    EnsureGuns();
    // Covers a handler without guns: the index is 0 and so is the size.
    if (current_ < 0 || current_ >= static_cast<int>(guns_.size())) return nullptr;
    return guns_[static_cast<std::size_t>(current_)].Get();
}

void GunHandler::Shoot() {
    if (Gun* gun = currentGun()) gun->Fire();
}

void GunHandler::ZoomToggle() {
    if (Gun* gun = currentGun()) gun->ZoomToggle();
}

void GunHandler::ZoomStep(int delta) {
    if (Gun* gun = currentGun()) gun->ZoomStep(delta);
}

void GunHandler::SwitchGun() {
    EnsureGuns();
    if (guns_.empty()) return;
    if (Gun* old = currentGun()) {
        // The old gun gives the camera its field of view back before the next one can zoom, as
        // both may use the same camera.
        old->SetZoom(false);
        old->active = false;
    }
    // Wraps around: with three guns, index 2 goes to 0. A lone gun is switched off and straight on
    // again.
    current_ = (current_ + 1) % static_cast<int>(guns_.size());
    if (Gun* next = currentGun()) next->active = true;
}

// ---------------------------------------------------------------------------------------------
// The projectile event

int GunHandler::SubscribeProjectileFired(const Component& owner, std::function<void()> callback) {
    // Tokens count up from 1 and are not handed out again, so an old token cannot remove a newer
    // subscription.
    const int token = nextToken_++;
    subscriptions_.push_back(
        {token, Ref<Component>(const_cast<Component*>(&owner)), std::move(callback)});
    return token;
}

void GunHandler::UnsubscribeProjectileFired(int token) {
    for (Subscription& s : subscriptions_) {
        if (s.token == token) s.callback = nullptr;  // dropped after the walk
    }
    // Erasing during a walk would shift the entries under the index in ReportProjectileFired, so
    // that function then does the erasing.
    if (notifying_ == 0) {
        std::erase_if(subscriptions_, [](const Subscription& s) { return !s.callback; });
    }
}

void GunHandler::ReportProjectileFired() {
    // Callbacks may subscribe (they join the next report) or unsubscribe (marked, then erased).
    ++notifying_;
    // The loop uses an index and a fixed count because a callback that subscribes can make the
    // vector reallocate, which would invalidate iterators and references.
    const std::size_t n = subscriptions_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* owner = subscriptions_[i].owner.Get();
        if (owner == nullptr) {
            subscriptions_[i].callback = nullptr;
            continue;
        }
        if (!subscriptions_[i].callback) continue;
        // Copied: the callback may unsubscribe itself while it runs.
        const std::function<void()> callback = subscriptions_[i].callback;
        Engine::Current().Contain(owner, "projectile fired", callback);
    }
    --notifying_;
    // A callback may fire a gun and so start a nested report. Only the outermost one erases.
    if (notifying_ == 0) {
        std::erase_if(subscriptions_, [](const Subscription& s) { return !s.callback; });
    }
}

}  // namespace kits
