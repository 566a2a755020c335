// The gun handler: the player's hands. Its guns are the Gun components among its children
// (inactive ones too), in hierarchy order; one of them is current. Shoot, zoom and switching
// go to the current gun; every projectile any of its guns fires is reported to the
// subscribers, once each (the level's controller turns them into scares).
#pragma once
#include <functional>
#include <vector>

#include "engine/core/reflect.hpp"

namespace kits {

class Gun;

class GunHandler : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<GunHandler>& t);

    /// Asks the current gun to fire; it decides whether a shot leaves.
    void Shoot();
    void ZoomToggle();
    /// +1 zooms in a level, −1 out (while zooming).
    void ZoomStep(int delta);
    /// Makes the next gun current (after the last, the first): the old one stops zooming and
    /// turns inactive, the new one turns active.
    void SwitchGun();
    /// The current gun, or nullptr when the handler has none.
    [[nodiscard]] Gun* currentGun() const;
    [[nodiscard]] int currentGunIndex() const noexcept { return current_; }
    [[nodiscard]] int gunCount() const;

    /// Calls `callback` once for every projectile any of this handler's guns fires, while
    /// `owner` lives (a destroyed owner is skipped and dropped). Returns a token.
    int SubscribeProjectileFired(const engine::Component& owner, std::function<void()> callback);
    void UnsubscribeProjectileFired(int token);

    /// Called by the guns: one projectile left.
    void ReportProjectileFired();
    /// Looks for the guns among the children again (after guns were added or removed).
    void RefreshGuns();

    void Start() override;

private:
    struct Subscription {
        int token;
        engine::Ref<engine::Component> owner;
        std::function<void()> callback;
    };
    void EnsureGuns() const;

    mutable engine::List<engine::Ref<Gun>> guns_;
    mutable bool gunsFound_ = false;
    mutable int current_ = 0;
    std::vector<Subscription> subscriptions_;
    int nextToken_ = 1;
    int notifying_ = 0;  // nesting depth of ReportProjectileFired
};

}  // namespace kits
