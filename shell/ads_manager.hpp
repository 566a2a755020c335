// The rewarded-video mediation: the one object that talks to the advertising networks. It is
// created in the start-up scene, kept across every scene change, set up once with the player's
// consent, and serves the garage's rewarded-video requests: it tries the networks in a fixed
// rotation and, when a network reports a completed view, hands the reward to the garage.
//
// Each video grants the reward it was started for, once: the type travels with the video, so a
// second request before the first video's notice does not change what the first one grants, and
// a repeated notice for the same video grants nothing.
#pragma once
#include <memory>
#include <string>

#include "engine/core/reflect.hpp"
#include "kits/ads/ad_networks.hpp"

namespace game {

/// The store the build is made for.
enum class Market { GooglePlay = 0, Amazon = 1, AppStore = 2 };

/// An advertising network of the rewarded-video rotation.
enum class Ads { NetworkA = 0, NetworkB = 1, NetworkC = 2 };

/// The build's market from the build configuration ("market"); GooglePlay when unset.
[[nodiscard]] Market BuildMarket();

class AdsManager : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<AdsManager>& t);
    ~AdsManager() override;

    /// The kept instance, or nullptr when there is none.
    [[nodiscard]] static AdsManager* Instance() noexcept;
    /// The registered component type whose FreeCoinsReward / OpenedRewardColor receive the
    /// rewards ("GarageController"); reached by name, so nothing here depends on its class.
    static std::string rewardReceiverType;

    /// The build's market: the configuration's "market" when it has one, else as set here.
    Market market = Market::GooglePlay;
    std::string networkBAppId_GP, networkBZoneV4VC_GP;
    std::string networkBAppId_Am, networkBZoneV4VC_Am;
    std::string networkBAppId_ios, networkBZoneV4VC_ios;
    std::string networkAZoneV4VC = "rewardedVideo";

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    /// Sets up the networks with the player's consent flag `g`; once per run.
    void Init(bool g);
    /// Starts a rewarded video whose completion grants `type` (2 free coins, 1 a colour unlock);
    /// true when a network has started showing one.
    bool ShowAdsReward(int type);
    /// A rewarded video that grants nothing.
    bool ShowAdsReward() { return ShowAdsReward(-1); }

    [[nodiscard]] bool initialized() const noexcept { return initialized_; }
    [[nodiscard]] Ads nextNetwork() const noexcept { return curAdsV4VCId; }
    /// Rewards handed to a garage controller since start.
    [[nodiscard]] int rewardsGranted() const noexcept { return rewardsGranted_; }

private:
    // One video that has started: what it grants and whether it has.
    struct Grant {
        int type = -1;
        bool granted = false;
    };
    using GrantPtr = std::shared_ptr<Grant>;

    void SetupNetworkB(bool g);
    void SetupNetworkA(bool g);
    void SetupNetworkC(bool g);
    bool ShowNetworkAReward();
    bool ShowNetworkBReward();
    bool ShowNetworkCReward();
    bool TryNetwork(Ads network);
    void HandleShowResult(kits::ads::ShowResult result, const GrantPtr& grant);
    void didCompleteRewardedVideo(const std::string& location, int reward);
    void didDismissRewardedVideo(const std::string& location);
    void RequestInterstitialAd(const kits::ads::NetworkB::AdPtr& ad);
    /// Grants the reward of `grant` once.
    void Reward(const GrantPtr& grant);

    std::string networkBAppId, networkBZoneV4VC;
    kits::ads::NetworkB::AdPtr _adReward;
    Ads curAdsV4VCId = Ads::NetworkA;
    int rewardType = -1;            // the type of the last request
    GrantPtr playingB_, playingC_;  // the videos networks B and C are showing
    bool initialized_ = false;
    bool owner_ = false;  // this is the kept instance (a duplicate destroys itself)
    int rewardsGranted_ = 0;
    int tokens_[6] = {0, 0, 0,
                      0, 0, 0};  // B: available, reward, expiring, closed; C: complete, dismiss
};

/// Shows or hides its object by market: an object of the Amazon build only, or of every other.
class AmazonSwitcher : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<AmazonSwitcher>& t);

    bool isAmazon = false;

    void Start() override;
};

}  // namespace game

ENGINE_ENUM(game::Market, "GooglePlay", "Amazon", "AppStore");
ENGINE_ENUM(game::Ads, "NetworkA", "NetworkB", "NetworkC");
