/*
 * Chooses an advertising network for each rewarded video and turns its completion notice into a
 * method call on the garage. Awake settles which instance is kept and fills in the build's
 * settings, and Init then sets the networks up with the consent flag. ShowAdsReward walks the
 * networks from the next one in the rotation until one starts a video, which gets its own Grant
 * record. The networks' notices come back through callbacks to Reward, which marks that record
 * before calling the garage, so a repeated notice finds it used.
 */
#include "shell/ads_manager.hpp"

#include "engine/core/config.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"

namespace game {

using namespace engine;
using kits::ads::AdNetworks;
using kits::ads::NetworkB;
using kits::ads::NetworkC;
using kits::ads::ShowResult;

namespace {

Ref<AdsManager> g_instance;

// The garage controller is another subsystem's class: it is reached by its registered name and
// its methods by name, so this file needs nothing of it at compile time.
Component* FindGarageController() {
    // Types are compared by identity, so a component of a derived type does not match. The
    // component must also be active and enabled: a garage that is hidden or switched off receives
    // no reward.
    const TypeInfo* garage = TypeRegistry::Global().Find(AdsManager::rewardReceiverType);
    if (garage == nullptr) return nullptr;
    Component* found = nullptr;
    Engine::Current().VisitObjects([&](GameObject& o) {
        if (!o.activeInHierarchy()) return false;
        for (const auto& c : o.components()) {
            if (c->type() == garage && c->isActiveAndEnabled()) {
                found = c.get();
                return true;
            }
        }
        return false;
    });
    return found;
}

// For the set-up, where absent networks deserve a warning; the other callers ask
// AdNetworks::Current() themselves and pass over it quietly.
AdNetworks* Networks() {
    AdNetworks* n = AdNetworks::Current();
    if (n == nullptr) Log::Warning("AdsManager: the advertising networks are not installed");
    return n;
}

}  // namespace

std::string AdsManager::rewardReceiverType = "GarageController";

Market BuildMarket() {
    const std::string text = BuildConfig::Current().GetString("market", "GooglePlay");
    const auto& names = EnumNames<Market>::Get().values;
    // A name's index becomes the enum value, so the names registered for Market must stay in the
    // order of its values: "Amazon" is at index 1, which is Market::Amazon. The match is exact,
    // including case.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == text) return static_cast<Market>(i);
    }
    Log::Warning("the build configuration names an unknown market \"{0}\"; GooglePlay is used",
                 text);
    return Market::GooglePlay;
}

void AdsManager::Reflect(TypeBuilder<AdsManager>& t) {
    // The cast on ShowAdsReward selects the overload that takes a reward type.
    t.Field(ENGINE_NAMED(&AdsManager::market))
        .Field(ENGINE_NAMED(&AdsManager::networkBAppId_GP))
        .Field(ENGINE_NAMED(&AdsManager::networkBZoneV4VC_GP))
        .Field(ENGINE_NAMED(&AdsManager::networkBAppId_Am))
        .Field(ENGINE_NAMED(&AdsManager::networkBZoneV4VC_Am))
        .Field(ENGINE_NAMED(&AdsManager::networkBAppId_ios))
        .Field(ENGINE_NAMED(&AdsManager::networkBZoneV4VC_ios))
        .Field(ENGINE_NAMED(&AdsManager::networkAZoneV4VC))
        .Field(ENGINE_NAMED(&AdsManager::networkBAppId), FieldRole::Code)
        .Field(ENGINE_NAMED(&AdsManager::networkBZoneV4VC), FieldRole::Code)
        .Field(ENGINE_NAMED(&AdsManager::curAdsV4VCId), FieldRole::Code)
        .Field(ENGINE_NAMED(&AdsManager::rewardType), FieldRole::Code)
        .Field("initialized", &AdsManager::initialized_, FieldRole::Code)
        .Field("rewardsGranted", &AdsManager::rewardsGranted_, FieldRole::Code)
        .Method(ENGINE_NAMED(&AdsManager::Init))
        .Method("ShowAdsReward",
                static_cast<bool (AdsManager::*)(int)>(&AdsManager::ShowAdsReward));
}

AdsManager::~AdsManager() {
    // A duplicate is destroyed while the kept instance lives on; comparing ids keeps it from
    // clearing the other's entry.
    if (g_instance.id() == id()) g_instance = nullptr;
}

AdsManager* AdsManager::Instance() noexcept { return g_instance.Get(); }

void AdsManager::Awake() {
    // A second manager, such as one from loading the start-up scene again, removes its whole
    // object. Its owner_ stays false, which also stops OnEnable from subscribing it.
    if (AdsManager* live = Instance(); live != nullptr && live != this) {
        Destroy(gameObject());
        return;
    }
    owner_ = true;
    g_instance = this;
    Engine::Current().DontDestroyOnLoad(gameObject());
    // The build's values: its market and the network ids, unless the scene gives its own.
    const BuildConfig& config = BuildConfig::Current();
    // Asked first because BuildMarket falls back to GooglePlay, which would otherwise replace the
    // market set in the scene.
    if (config.Has("market")) market = BuildMarket();
    const auto fill = [&](std::string& field, const char* key) {
        if (field.empty()) field = config.GetString(key, "");
    };
    fill(networkBAppId_GP, "networkBAppId_GP");
    fill(networkBZoneV4VC_GP, "networkBZoneV4VC_GP");
    fill(networkBAppId_Am, "networkBAppId_Am");
    fill(networkBZoneV4VC_Am, "networkBZoneV4VC_Am");
    fill(networkBAppId_ios, "networkBAppId_ios");
    fill(networkBZoneV4VC_ios, "networkBZoneV4VC_ios");
}

void AdsManager::OnEnable() {
    // Network C's notices are tied to enabling and disabling, while network B's are added in Init
    // and stay until OnDestroy. Slots 4 and 5 of tokens_ belong to C, 0 to 3 to B.
    if (!owner_) return;
    AdNetworks* n = AdNetworks::Current();
    if (n == nullptr) return;
    NetworkC& c = n->c();
    tokens_[4] = c.didCompleteRewardedVideo.Add([this](const std::string& location, int reward) {
        didCompleteRewardedVideo(location, reward);
    });
    tokens_[5] = c.didDismissRewardedVideo.Add(
        [this](const std::string& location) { didDismissRewardedVideo(location); });
}

void AdsManager::OnDisable() {
    // The networks may be gone before this object at the end of the run, so they are looked up
    // again.
    if (AdNetworks* n = AdNetworks::Current()) {
        n->c().didCompleteRewardedVideo.Remove(tokens_[4]);
        n->c().didDismissRewardedVideo.Remove(tokens_[5]);
    }
    tokens_[4] = tokens_[5] = 0;
}

void AdsManager::OnDestroy() {
    if (AdNetworks* n = AdNetworks::Current()) {
        NetworkB& b = n->b();
        b.adAvailable.Remove(tokens_[0]);
        b.rewardGranted.Remove(tokens_[1]);
        b.adExpiring.Remove(tokens_[2]);
        b.adClosed.Remove(tokens_[3]);
    }
}

// ---------------------------------------------------------------------------------------------
// Set-up

void AdsManager::Init(bool g) {
    // The first successful call decides the consent for the run; a later one with another flag
    // changes nothing.
    if (initialized_) {
        Log::Warning("AdsManager: the networks are set up already; Init({0}) is ignored",
                     g ? "True" : "False");
        return;
    }
    // Checked before initialized_ is set, so a call made while the networks are not installed can
    // be repeated later.
    if (Networks() == nullptr) return;
    initialized_ = true;
    SetupNetworkB(g);
    SetupNetworkA(g);
    SetupNetworkC(g);
}

void AdsManager::SetupNetworkB(bool g) {
    switch (market) {
        case Market::GooglePlay:
            networkBAppId = networkBAppId_GP;
            networkBZoneV4VC = networkBZoneV4VC_GP;
            break;
        case Market::Amazon:
            networkBAppId = networkBAppId_Am;
            networkBZoneV4VC = networkBZoneV4VC_Am;
            break;
        case Market::AppStore:
            networkBAppId = networkBAppId_ios;
            networkBZoneV4VC = networkBZoneV4VC_ios;
            break;
    }
    if (networkBAppId.empty()) return;  // network B stays off for the run
    std::optional<NetworkB::Options> options;
    // Without consent the options stay empty and none are passed on.
    if (g) options = NetworkB::Options{true, "1", "all"};
    std::vector<std::string> zones;
    if (!networkBZoneV4VC.empty()) zones.push_back(networkBZoneV4VC);
    NetworkB& b = AdNetworks::Get().b();
    b.Configure(networkBAppId, options, zones);
    // A delivered ad of the rewarded zone is kept until it is shown or expires.
    tokens_[0] = b.adAvailable.Add([this](const NetworkB::AdPtr& ad) {
        if (ad && ad->zoneId == networkBZoneV4VC) _adReward = ad;
    });
    // The notice does not say which Grant it belongs to, so it is taken from playingB_. The close
    // notice clears that field, so the reward notice has to arrive before it.
    tokens_[1] =
        b.rewardGranted.Add([this](const std::string&, bool success, const std::string&, int) {
            if (success) Reward(playingB_);
        });
    tokens_[2] = b.adExpiring.Add([this](const NetworkB::AdPtr& ad) {
        // Drops the kept ad only if it is the one expiring; a newer one stays. The request below
        // then asks for a replacement.
        if (_adReward == ad) _adReward = nullptr;
        RequestInterstitialAd(ad);
    });
    tokens_[3] = b.adClosed.Add([this](const NetworkB::AdPtr& ad) {
        playingB_ = nullptr;
        RequestInterstitialAd(ad);
    });
    // Requested last, with the handlers in place, so that even an immediate answer is caught.
    b.RequestAd(networkBZoneV4VC);
}

void AdsManager::RequestInterstitialAd(const NetworkB::AdPtr& ad) {
    // Ads of other zones do not lead to a new request.
    if (ad && ad->zoneId == networkBZoneV4VC) AdNetworks::Get().b().RequestAd(networkBZoneV4VC);
}

void AdsManager::SetupNetworkA(bool g) {
    kits::ads::NetworkA& a = AdNetworks::Get().a();
    // The consent entry goes in before Initialize, so the network starts with it.
    if ((market == Market::GooglePlay || market == Market::AppStore) && g)
        a.SetMetaData("gdpr", "consent", "true");
    a.Initialize();
}

void AdsManager::SetupNetworkC(bool g) {
    NetworkC& c = AdNetworks::Get().c();
    // Consent is set before the first video is cached. Later videos are cached when one is
    // dismissed.
    c.SetPersonalDataConsent(g);
    c.CacheRewardedVideo(NetworkC::kDefaultLocation);
}

// ---------------------------------------------------------------------------------------------
// Showing

bool AdsManager::ShowAdsReward(int type) {
    rewardType = type;
    // The row is the network whose turn it is, followed by the other two in cyclic order. After a
    // video from A the turn is B's, so the next request tries B, C, A. If none can start, the turn
    // does not move.
    static constexpr Ads kOrder[3][3] = {
        {Ads::NetworkA, Ads::NetworkB, Ads::NetworkC},
        {Ads::NetworkB, Ads::NetworkC, Ads::NetworkA},
        {Ads::NetworkC, Ads::NetworkA, Ads::NetworkB},
    };
    // The methods below use AdNetworks::Get(), so they are reached only with the networks
    // installed.
    if (AdNetworks::Current() != nullptr) {
        for (Ads network : kOrder[static_cast<int>(curAdsV4VCId)]) {
            if (TryNetwork(network)) return true;
        }
    }
    Log::Warning("Fail");
    return false;
}

bool AdsManager::TryNetwork(Ads network) {
    switch (network) {
        case Ads::NetworkA: return ShowNetworkAReward();
        case Ads::NetworkB: return ShowNetworkBReward();
        case Ads::NetworkC: return ShowNetworkCReward();
    }
    return false;
}

bool AdsManager::ShowNetworkAReward() {
    if (market != Market::GooglePlay && market != Market::AppStore) return false;
    kits::ads::NetworkA& a = AdNetworks::Get().a();
    if (!a.IsReady(networkAZoneV4VC)) return false;
    // Copies the type now, because rewardType changes with the next request. The callback shares
    // ownership of the record, so this network needs no member for its running video.
    auto grant = std::make_shared<Grant>(Grant{rewardType, false});
    // The callback may come after this object is gone (the end of the run): hold a handle.
    Ref<AdsManager> self = this;
    a.Show(networkAZoneV4VC, [self, grant](ShowResult result) {
        if (AdsManager* m = self.Get()) m->HandleShowResult(result, grant);
    });
    curAdsV4VCId = Ads::NetworkB;
    return true;
}

bool AdsManager::ShowNetworkBReward() {
    // One video at a time: a network cannot start while another one's video is on screen.
    if (!_adReward || AdNetworks::Get().playing()) return false;
    // Set before Show, so a notice that arrives during the call already finds its record.
    playingB_ = std::make_shared<Grant>(Grant{rewardType, false});
    // The ad leaves the field before it is shown, so one delivered meanwhile can be stored there
    // and this one is not offered twice.
    const NetworkB::AdPtr ad = std::move(_adReward);
    _adReward = nullptr;
    AdNetworks::Get().b().Show(ad);
    curAdsV4VCId = Ads::NetworkC;
    return true;
}

bool AdsManager::ShowNetworkCReward() {
    NetworkC& c = AdNetworks::Get().c();
    if (!c.HasRewardedVideo(NetworkC::kDefaultLocation)) return false;
    // As with B, the record must exist before the video starts.
    playingC_ = std::make_shared<Grant>(Grant{rewardType, false});
    c.ShowRewardedVideo(NetworkC::kDefaultLocation);
    curAdsV4VCId = Ads::NetworkA;
    return true;
}

void AdsManager::HandleShowResult(ShowResult result, const GrantPtr& grant) {
    switch (result) {
        case ShowResult::Failed: Log::Error("The ad failed to be shown."); break;
        case ShowResult::Skipped: Log::Info("The ad was skipped before reaching the end."); break;
        case ShowResult::Finished:
            Log::Info("The ad was successfully shown.");
            // Only a video watched to the end grants; a failed or skipped one leaves its record
            // unused.
            Reward(grant);
            break;
    }
}

// The network's own reward amount is ignored; what is granted depends on the type stored at the
// start.
void AdsManager::didCompleteRewardedVideo(const std::string&, int) { Reward(playingC_); }

void AdsManager::didDismissRewardedVideo(const std::string& location) {
    // Once the video is dismissed, a late completion notice finds no record and grants nothing.
    playingC_ = nullptr;
    AdNetworks::Get().c().CacheRewardedVideo(location);
}

void AdsManager::Reward(const GrantPtr& grant) {
    if (!grant || grant->granted) return;  // no video of ours, or granted already
    // Marked before the garage is looked for, so a reward dropped for want of a garage is not paid
    // by a later notice either.
    grant->granted = true;
    const char* method = grant->type == 2   ? "FreeCoinsReward"
                         : grant->type == 1 ? "OpenedRewardColor"
                                            : nullptr;
    // Other types, such as the -1 of the overload without arguments, end here: the record is used
    // up, but nothing is called or counted.
    if (method == nullptr) return;
    Component* garage = FindGarageController();
    if (garage == nullptr) {
        Log::Warning("AdsManager: a reward ({0}) arrived with no garage loaded; it is dropped",
                     method);
        return;
    }
    ++rewardsGranted_;
    Engine::Current().CallMethod(*garage, method, {});
}

// ---------------------------------------------------------------------------------------------
// AmazonSwitcher

void AmazonSwitcher::Reflect(TypeBuilder<AmazonSwitcher>& t) {
    t.Field(ENGINE_NAMED(&AmazonSwitcher::isAmazon));
}

void AmazonSwitcher::Start() {
    const AdsManager* ads = AdsManager::Instance();
    const bool amazon = ads != nullptr && ads->market == Market::Amazon;
    // Without a manager the build counts as not Amazon's: objects with isAmazon set are hidden and
    // the others shown. The market is settled in the manager's Awake, so that has to run before
    // this.
    gameObject().SetActive(ads != nullptr ? isAmazon == amazon : !isAmazon);
}

}  // namespace game
