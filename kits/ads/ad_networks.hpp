// Local stand-ins for the three advertising networks of the rewarded-video rotation. They keep
// the shape of the real services (set-up with a consent flag, requests that are answered later,
// readiness, result notices) and play a rewarded "video" as a full-screen panel with a
// countdown: closing it before the countdown ends forfeits the reward, skipping after it (or
// letting it run to its end) completes it.
//
//   kits::ads::InstallAdNetworks(engine);          // once, beside the other systems
//   auto& a = kits::ads::AdNetworks::Get().a();    // network A: placements
//   if (a.IsReady("rewardedVideo")) a.Show("rewardedVideo", [](ShowResult r) { ... });
//
// What each network does is set per network in the build configuration, so every branch of a
// caller can be reached: "adsNetworkA" / "adsNetworkB" / "adsNetworkC" is "ready" (videos load
// and play), "noFill" (requests are never answered with a video) or "fail" (a video loads but
// fails when shown). "adsVideoSeconds" (default 6) is a video's length and "adsRewardSeconds"
// (default 4) its countdown; "adsLoadSeconds" (default 1) how long a request takes;
// "adsExpireSeconds" (default 600) how long a network B ad stays valid. Videos run on the unscaled
// clock (a paused game does not stop them); headless that clock is the run's fixed step, so runs
// repeat.
//
// Notices are delivered at the start of a frame, on the main thread, each inside the engine's
// failure containment.
#pragma once
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/ref.hpp"
#include "engine/ui/widgets.hpp"

namespace kits::ads {

/// What a network does with requests, from the build configuration.
enum class Fill { Ready, NoFill, Fail };

/// How a network A video ended.
enum class ShowResult { Failed, Skipped, Finished };

class AdNetworks;

/// Subscriptions to a notice: Add returns a token for Remove.
template <typename... A>
class Notice {
public:
    using Handler = std::function<void(A...)>;
    int Add(Handler h) {
        handlers_.push_back({next_, std::move(h)});
        return next_++;
    }
    void Remove(int token) {
        std::erase_if(handlers_, [token](const auto& e) { return e.first == token; });
    }
    [[nodiscard]] std::size_t size() const noexcept { return handlers_.size(); }
    /// Calls every handler (on a copy: handlers may subscribe or unsubscribe).
    void Raise(A... args) const {
        const auto copy = handlers_;
        for (const auto& [token, h] : copy) h(args...);
    }

private:
    std::vector<std::pair<int, Handler>> handlers_;
    int next_ = 1;
};

/// Network A: placements by id, a metadata store sent before initialisation.
class NetworkA {
public:
    /// Records a metadata entry; entries sent after initialisation are ignored with a warning.
    void SetMetaData(const std::string& category, const std::string& key, const std::string& value);
    /// Starts the network with the game id of its own configuration ("adsNetworkAGameId").
    void Initialize();
    /// True when a video of `placement` can be shown now.
    [[nodiscard]] bool IsReady(const std::string& placement) const;
    /// Shows a video of `placement`; `result` is called once when it ends.
    void Show(const std::string& placement, const std::function<void(ShowResult)>& result);

    [[nodiscard]] bool initialized() const noexcept { return initialized_; }
    /// The metadata entries, "category.key" → value.
    [[nodiscard]] const std::map<std::string, std::string>& metaData() const noexcept {
        return meta_;
    }
    [[nodiscard]] const std::string& gameId() const noexcept { return gameId_; }
    [[nodiscard]] int shown() const noexcept { return shown_; }

private:
    friend class AdNetworks;
    explicit NetworkA(AdNetworks& owner) : owner_(owner) {}
    AdNetworks& owner_;
    std::map<std::string, std::string> meta_;
    std::string gameId_;
    bool initialized_ = false;
    bool loaded_ = false;  // a video is in the cache
    int shown_ = 0;
};

/// Network B: an application configured once with a list of zones; ads are objects that
/// arrive after a request, are shown, and expire.
class NetworkB {
public:
    struct Options {
        bool gdprRequired = false;
        std::string gdprConsentString;
        std::string orientation = "all";
    };
    struct Ad {
        int id = 0;
        std::string zoneId;
    };
    using AdPtr = std::shared_ptr<const Ad>;

    /// Sets the network up; a second call is ignored with a warning.
    void Configure(const std::string& appId, std::optional<Options> options,
                   std::vector<std::string> zones);
    /// Asks for an ad of `zoneId`; it arrives later through adAvailable (not on "noFill").
    void RequestAd(const std::string& zoneId);
    /// Shows `ad` (once: an ad that was shown or has expired is refused with a warning).
    void Show(const AdPtr& ad);

    Notice<AdPtr> adAvailable;
    /// zone id, success, currency name, amount.
    Notice<const std::string&, bool, const std::string&, int> rewardGranted;
    Notice<AdPtr> adExpiring;
    Notice<AdPtr> adClosed;

    [[nodiscard]] bool configured() const noexcept { return configured_; }
    [[nodiscard]] const std::string& appId() const noexcept { return appId_; }
    [[nodiscard]] const std::optional<Options>& options() const noexcept { return options_; }
    [[nodiscard]] const std::vector<std::string>& zones() const noexcept { return zones_; }
    [[nodiscard]] int requests() const noexcept { return requests_; }
    [[nodiscard]] int shown() const noexcept { return shown_; }

private:
    friend class AdNetworks;
    explicit NetworkB(AdNetworks& owner) : owner_(owner) {}
    AdNetworks& owner_;
    bool configured_ = false;
    std::string appId_;
    std::optional<Options> options_;
    std::vector<std::string> zones_;
    std::vector<int> live_;  // ads delivered and not yet shown or expired
    int nextAd_ = 1;
    int requests_ = 0;
    int shown_ = 0;
};

/// Network C: rewarded videos cached per location.
class NetworkC {
public:
    static constexpr const char* kDefaultLocation = "Default";

    void SetPersonalDataConsent(bool consent) { consent_ = consent; }
    /// Loads a video for `location` in the background.
    void CacheRewardedVideo(const std::string& location);
    [[nodiscard]] bool HasRewardedVideo(const std::string& location) const;
    void ShowRewardedVideo(const std::string& location);

    /// location, reward amount.
    Notice<const std::string&, int> didCompleteRewardedVideo;
    Notice<const std::string&> didDismissRewardedVideo;

    [[nodiscard]] std::optional<bool> consent() const noexcept { return consent_; }
    [[nodiscard]] int shown() const noexcept { return shown_; }

private:
    friend class AdNetworks;
    explicit NetworkC(AdNetworks& owner) : owner_(owner) {}
    AdNetworks& owner_;
    std::optional<bool> consent_;
    std::vector<std::string> cached_;
    std::vector<std::string> loading_;
    int shown_ = 0;
};

/// The three networks and the one video panel they share.
class AdNetworks final : public engine::System {
public:
    explicit AdNetworks(engine::Engine& engine);
    ~AdNetworks() override;

    /// The networks of the live engine; raises std::logic_error when none are installed.
    [[nodiscard]] static AdNetworks& Get();
    [[nodiscard]] static AdNetworks* Current() noexcept;

    [[nodiscard]] NetworkA& a() noexcept { return a_; }
    [[nodiscard]] NetworkB& b() noexcept { return b_; }
    [[nodiscard]] NetworkC& c() noexcept { return c_; }

    /// True while a video panel is on screen.
    [[nodiscard]] bool playing() const noexcept { return video_.has_value(); }
    /// Seconds left before the reward is earned (0 once it is), while a video plays.
    [[nodiscard]] float countdown() const noexcept;
    /// Ends the playing video as the panel's button would: completed once the countdown is
    /// over, not completed before.
    void Close();

    [[nodiscard]] Fill fill(int network) const noexcept {
        return fill_[static_cast<std::size_t>(network)];
    }
    void SetFill(int network, Fill fill) noexcept {
        fill_[static_cast<std::size_t>(network)] = fill;
    }

    void BeginFrame() override;

private:
    friend AdNetworks& InstallAdNetworks(engine::Engine& engine);
    friend class NetworkA;
    friend class NetworkB;
    friend class NetworkC;

    struct Video {
        std::string title;
        double started = 0;
        std::function<void(bool completed)> done;
        engine::Ref<engine::GameObject> panel;
        engine::Ref<engine::Text> countdown;
        engine::Ref<engine::Text> buttonLabel;
        engine::Ref<engine::Image> progress;  // how much of the video has played
        int shownSecond = -1;
    };
    struct Pending {
        double due;
        std::function<void()> call;
    };

    /// Runs `call` at the start of the first frame `seconds` from now.
    void Later(double seconds, std::function<void()> call);
    /// Plays a video panel titled `title`; `done(completed)` runs when it ends. False when one
    /// is already playing.
    bool Play(const std::string& title, std::function<void(bool)> done);
    void Finish(bool completed);
    void Deliver(const std::function<void()>& call);
    [[nodiscard]] double Now() const noexcept;

    engine::Engine& engine_;
    NetworkA a_{*this};
    NetworkB b_{*this};
    NetworkC c_{*this};
    std::array<Fill, 3> fill_{Fill::Ready, Fill::Ready, Fill::Ready};
    float videoSeconds_ = 6;
    float rewardSeconds_ = 4;
    float loadSeconds_ = 1;
    float expireSeconds_ = 600;
    std::optional<Video> video_;
    std::vector<Pending> pending_;
};

/// Adds the networks to `engine`, reading their behaviour from the build configuration.
AdNetworks& InstallAdNetworks(engine::Engine& engine);

/// "ready", "noFill" or "fail"; anything else reads as `fallback` with a warning.
[[nodiscard]] Fill ParseFill(const std::string& text, Fill fallback);

}  // namespace kits::ads
