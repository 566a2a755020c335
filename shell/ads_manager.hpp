// The rewarded-video mediation: the one object that talks to the advertising networks. It is
// created in the start-up scene, kept across every scene change, and serves the garage's
// rewarded-video requests.
#pragma once

#include "engine/core/reflect.hpp"

namespace game {

/// The store the build is made for.
enum class Market { GooglePlay = 0, Amazon = 1, AppStore = 2 };

/// An advertising network of the rewarded-video rotation.
enum class Ads { NetworkA = 0, NetworkB = 1, NetworkC = 2 };

class AdsManager : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<AdsManager>& t);
    ~AdsManager() override;

    /// The kept instance, or nullptr when there is none.
    [[nodiscard]] static AdsManager* Instance() noexcept;

    Market market = Market::GooglePlay;

    void Awake() override;

    /// Sets up the networks with the player's consent flag `g`.
    void Init(bool g);
    /// Starts a rewarded video whose completion grants `type` (2 free coins, 1 a colour unlock);
    /// true when a network has started showing one.
    bool ShowAdsReward(int type);
    /// A rewarded video that grants nothing.
    bool ShowAdsReward() { return ShowAdsReward(-1); }

private:
    int rewardType = -1;
};

}  // namespace game

ENGINE_ENUM(game::Market, "GooglePlay", "Amazon", "AppStore");
ENGINE_ENUM(game::Ads, "NetworkA", "NetworkB", "NetworkC");
