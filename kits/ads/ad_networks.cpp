/*
 * Simulates three rewarded-video networks, each with its own calling pattern, over one shared
 * video panel and one queue of delayed calls. A network loads an ad by queuing a call with Later;
 * to show one, it hands Play a callback that Finish runs with the outcome. BeginFrame drives it
 * all: it delivers due calls, advances the video and ends it. One video runs at a time, and times
 * come from the engine clock's realTime.
 */
#include "kits/ads/ad_networks.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/core/config.hpp"
#include "engine/core/log.hpp"
#include "kits/overlay/screen.hpp"

namespace kits::ads {

using namespace engine;

namespace {
constexpr double kFailDelay = 0.5;  // a video that fails to show says so after this long
// Indices into fill_, in the same order as the configuration keys in InstallAdNetworks.
constexpr std::size_t kA = 0, kB = 1, kC = 2;
}  // namespace

// The match is exact, including case: "Ready" logs a warning and gives the fallback.
Fill ParseFill(const std::string& text, Fill fallback) {
    if (text == "ready") return Fill::Ready;
    if (text == "noFill") return Fill::NoFill;
    if (text == "fail") return Fill::Fail;
    Log::Warning("advertising: \"{0}\" is not a network setting (ready, noFill or fail)", text);
    return fallback;
}

// ---------------------------------------------------------------------------------------------
// Network A

void NetworkA::SetMetaData(const std::string& category, const std::string& key,
                           const std::string& value) {
    if (initialized_) {
        Log::Warning(
            "advertising network A: metadata {0}.{1} comes after initialisation and is ignored",
            category, key);
        return;
    }
    meta_[category + "." + key] = value;
}

// Only the first call counts. The ad becomes ready through a queued call, so IsReady is still
// false when this returns; with NoFill nothing is queued and loaded_ stays false.
void NetworkA::Initialize() {
    if (initialized_) return;
    initialized_ = true;
    gameId_ = BuildConfig::Current().GetString("adsNetworkAGameId", "");
    if (owner_.fill_[kA] != Fill::NoFill)
        owner_.Later(owner_.loadSeconds_, [this] { loaded_ = true; });
}

bool NetworkA::IsReady(const std::string& placement) const {
    return initialized_ && loaded_ && !placement.empty() && !owner_.playing();
}

void NetworkA::Show(const std::string& placement, const std::function<void(ShowResult)>& result) {
    // Uses up the current ad and queues the next one, so the game never has to ask this network
    // for a load.
    const auto reload = [this] {
        loaded_ = false;
        if (owner_.fill_[kA] != Fill::NoFill)
            owner_.Later(owner_.loadSeconds_, [this] { loaded_ = true; });
    };
    // Both a missing ad and a forced failure report Failed, but only the second uses up an ad. The
    // result is queued, so the callback does not run inside Show.
    if (!IsReady(placement) || owner_.fill_[kA] == Fill::Fail) {
        if (IsReady(placement)) reload();
        owner_.Later(kFailDelay, [result] { result(ShowResult::Failed); });
        return;
    }
    ++shown_;
    // Loading overlaps the video: with the default 1 s load and 6 s video, the next ad is in
    // before this one has played out.
    reload();
    owner_.Play("Network A", [result](bool completed) {
        result(completed ? ShowResult::Finished : ShowResult::Skipped);
    });
}

// ---------------------------------------------------------------------------------------------
// Network B

void NetworkB::Configure(const std::string& appId, std::optional<Options> options,
                         std::vector<std::string> zones) {
    // The first accepted call is final. A refused one changes nothing, so a call with an empty id
    // can be followed by a valid one.
    if (configured_) {
        Log::Warning("advertising network B is configured already");
        return;
    }
    if (appId.empty()) {
        Log::Warning("advertising network B: no application id, not configured");
        return;
    }
    configured_ = true;
    appId_ = appId;
    options_ = std::move(options);
    zones_ = std::move(zones);
}

void NetworkB::RequestAd(const std::string& zoneId) {
    if (!configured_ || std::find(zones_.begin(), zones_.end(), zoneId) == zones_.end()) {
        Log::Warning("advertising network B: zone \"{0}\" is not configured", zoneId);
        return;
    }
    ++requests_;
    // The request has been counted, but no event tells the caller that nothing will come.
    if (owner_.fill_[kB] == Fill::NoFill) return;
    owner_.Later(owner_.loadSeconds_, [this, zoneId] {
        auto ad = std::make_shared<const Ad>(Ad{nextAd_++, zoneId});
        // The id goes into live_ before the event is raised, so a handler can show the ad at once.
        live_.push_back(ad->id);
        adAvailable.Raise(ad);
        owner_.Later(owner_.expireSeconds_, [this, ad] {
            // The queued expiry cannot be cancelled, so it checks first: an ad shown in the
            // meantime has left live_ and raises nothing.
            const auto it = std::find(live_.begin(), live_.end(), ad->id);
            if (it == live_.end()) return;
            live_.erase(it);
            adExpiring.Raise(ad);
        });
    });
}

void NetworkB::Show(const AdPtr& ad) {
    // A null ad is treated like an unknown id.
    const auto it = ad ? std::find(live_.begin(), live_.end(), ad->id) : live_.end();
    if (it == live_.end() || owner_.playing()) {
        Log::Warning(
            "advertising network B: that ad cannot be shown (shown already, expired or none)");
        return;
    }
    // Leaving live_ here means an ad can be shown once, even if showing it then fails.
    live_.erase(it);
    ++shown_;
    if (owner_.fill_[kB] == Fill::Fail) {
        // A failure raises the same two events as a video, with the reward refused and an amount
        // of 0.
        owner_.Later(kFailDelay, [this, ad] {
            rewardGranted.Raise(ad->zoneId, false, "coins", 0);
            adClosed.Raise(ad);
        });
        return;
    }
    owner_.Play("Network B", [this, ad](bool completed) {
        // The reward comes before the close, so a handler of adClosed can already know the
        // outcome.
        rewardGranted.Raise(ad->zoneId, completed, "coins", completed ? 1 : 0);
        adClosed.Raise(ad);
    });
}

// ---------------------------------------------------------------------------------------------
// Network C

void NetworkC::CacheRewardedVideo(const std::string& location) {
    const auto has = [&](const std::vector<std::string>& v) {
        return std::find(v.begin(), v.end(), location) != v.end();
    };
    // A location that is cached or loading is not queued again, so it has at most one video at a
    // time.
    if (has(cached_) || has(loading_) || owner_.fill_[kC] == Fill::NoFill) return;
    loading_.push_back(location);
    owner_.Later(owner_.loadSeconds_, [this, location] {
        std::erase(loading_, location);
        cached_.push_back(location);
    });
}

bool NetworkC::HasRewardedVideo(const std::string& location) const {
    return !owner_.playing() &&
           std::find(cached_.begin(), cached_.end(), location) != cached_.end();
}

void NetworkC::ShowRewardedVideo(const std::string& location) {
    if (!HasRewardedVideo(location)) {
        Log::Warning("advertising network C: no rewarded video for \"{0}\"", location);
        return;
    }
    // Each cached video serves one showing; the caller must cache the location again.
    std::erase(cached_, location);
    ++shown_;
    if (owner_.fill_[kC] == Fill::Fail) {
        // A failure shows up only as a dismissal with no completion before it.
        owner_.Later(kFailDelay, [this, location] { didDismissRewardedVideo.Raise(location); });
        return;
    }
    owner_.Play("Network C", [this, location](bool completed) {
        // Dismissal follows in either case; a video closed too early raises it alone.
        if (completed) didCompleteRewardedVideo.Raise(location, 1);
        didDismissRewardedVideo.Raise(location);
    });
}

// ---------------------------------------------------------------------------------------------
// The networks and the video panel

AdNetworks::AdNetworks(Engine& engine) : engine_(engine) {}

AdNetworks::~AdNetworks() = default;

// Gives null without an engine or without installed networks, where Get throws instead.
AdNetworks* AdNetworks::Current() noexcept {
    Engine* e = Engine::TryCurrent();
    return e != nullptr ? e->GetSystem<AdNetworks>() : nullptr;
}

AdNetworks& AdNetworks::Get() {
    AdNetworks* n = Current();
    if (n == nullptr) throw std::logic_error("no advertising networks are installed");
    return *n;
}

double AdNetworks::Now() const noexcept { return engine_.clock().realTime; }

// A negative delay counts as zero. Even then the call waits for BeginFrame and does not run inside
// the code that scheduled it.
void AdNetworks::Later(double seconds, std::function<void()> call) {
    pending_.push_back({Now() + std::max(0.0, seconds), std::move(call)});
}

void AdNetworks::Deliver(const std::function<void()>& call) {
    engine_.Contain(nullptr, "advertising notice", call);
}

float AdNetworks::countdown() const noexcept {
    if (!video_) return 0;
    // With a 4 s reward, 1.5 s into the video 2.5 is left; past 4 s the result stays 0.
    return static_cast<float>(std::max(0.0, rewardSeconds_ - (Now() - video_->started)));
}

bool AdNetworks::Play(const std::string& title, std::function<void(bool)> done) {
    // A refused call drops done without running it. The networks ignore this result, which is why
    // they test playing() first.
    if (video_) return false;
    Video v;
    v.title = title;
    v.started = Now();
    v.done = std::move(done);
    GameObject& panel = overlay::CreatePanel("AdPanel", Color{0.02f, 0.02f, 0.03f, 0.97f});
    overlay::AddText(panel, "Title", title + " · rewarded video", 44, {0.5f, 1}, {1400, 80},
                     {0, -70}, Color{0.8f, 0.8f, 0.8f, 1});
    Image& screen = overlay::AddBox(panel, "Video", {0.5f, 0.5f}, {1280, 620}, {0, 20},
                                    Color{0.1f, 0.16f, 0.28f, 1});
    overlay::AddText(screen.gameObject(), "Caption", "ADVERTISEMENT", 96, {0.5f, 0.5f}, {1200, 160},
                     {0, 40}, Color{0.95f, 0.85f, 0.5f, 1});
    overlay::AddText(screen.gameObject(), "Sub",
                     "Watch to the end of the countdown for your reward", 36, {0.5f, 0.5f},
                     {1200, 60}, {0, -70}, Color{0.85f, 0.88f, 0.95f, 1});
    Image& track = overlay::AddBox(panel, "Track", {0.5f, 0.5f}, {1280, 14}, {0, -300},
                                   Color{0.2f, 0.2f, 0.22f, 1});
    Image& bar = overlay::AddBox(track.gameObject(), "Played", {0.5f, 0.5f}, {1280, 14}, {0, 0},
                                 Color{1, 0.83f, 0.3f, 1});
    bar.imageType = ImageType::Filled;
    bar.fillMethod = FillMethod::Horizontal;
    bar.SetFillAmount(0);
    v.progress = &bar;
    v.countdown = &overlay::AddText(panel, "Countdown", "", 48, {0.5f, 0}, {1000, 70}, {0, 110},
                                    Color{1, 0.83f, 0.3f, 1});
    Button& close = overlay::AddButton(panel, "Close", "CLOSE", {1, 1}, {240, 90}, {-160, -70},
                                       [this] { Close(); });
    v.buttonLabel = close.gameObject().transform().Find("Label")->gameObject().GetComponent<Text>();
    v.panel = &panel;
    // Rounding up shows 3.2 s left as 4, so 0 is reached only when the reward is due. The value is
    // kept so that BeginFrame rewrites the texts only when it changes.
    v.shownSecond = static_cast<int>(std::ceil(rewardSeconds_));
    v.countdown->text =
        v.shownSecond > 0 ? fmt::format("Reward in {0} s", v.shownSecond) : "Reward earned";
    video_ = std::move(v);
    return true;
}

void AdNetworks::Close() {
    if (!video_) return;
    // Closing counts as completed once the reward time has passed: with a 4 s reward, 4.5 s gives
    // true and 3 s gives false.
    Finish(Now() - video_->started >= rewardSeconds_);
}

void AdNetworks::Finish(bool completed) {
    // The video is moved out and video_ cleared before the callback runs, so that callback can
    // start another video through Play.
    Video v = std::move(*video_);
    video_.reset();
    if (GameObject* panel = v.panel.Get()) engine_.Destroy(*panel);
    Log::Info("advertising: {0} video {1}", v.title,
              completed ? "completed" : "closed before its end");
    if (v.done) Deliver([&] { v.done(completed); });
}

void AdNetworks::BeginFrame() {
    // Due notices, in the order they were scheduled; those they schedule wait for a later frame.
    if (!pending_.empty()) {
        const double now = Now();
        // The queue is split and replaced before any call runs, because a call may use Later, and
        // adding to pending_ while looping over it would invalidate the loop.
        std::vector<Pending> due;
        std::vector<Pending> later;
        // The small tolerance lets a call count as due when rounding leaves its time a hair ahead
        // of now.
        for (Pending& p : pending_) (p.due <= now + 1e-9 ? due : later).push_back(std::move(p));
        pending_ = std::move(later);
        for (const Pending& p : due) Deliver(p.call);
    }
    // Tested after the deliveries, since one of them may have started or ended a video.
    if (!video_) return;
    const double elapsed = Now() - video_->started;
    if (elapsed >= videoSeconds_) {
        Finish(true);
        return;
    }
    if (Image* bar = video_->progress.Get())
        bar->SetFillAmount(static_cast<float>(elapsed / videoSeconds_));
    // The value goes on below 0 after the reward: 5.5 s into the video with a 4 s reward it is -1.
    // The texts treat 0 and below alike.
    const int left = static_cast<int>(std::ceil(rewardSeconds_ - elapsed));
    if (left != video_->shownSecond) {
        video_->shownSecond = left;
        if (Text* t = video_->countdown.Get()) {
            t->text =
                left > 0 ? fmt::format("Reward in {0} s", left) : std::string("Reward earned");
        }
        if (Text* label = video_->buttonLabel.Get()) label->text = left > 0 ? "CLOSE" : "SKIP >";
    }
}

AdNetworks& InstallAdNetworks(Engine& engine) {
    auto networks = std::make_unique<AdNetworks>(engine);
    const BuildConfig& config = BuildConfig::Current();
    const char* keys[] = {"adsNetworkA", "adsNetworkB", "adsNetworkC"};
    for (int i = 0; i < 3; ++i)
        networks->SetFill(i, ParseFill(config.GetString(keys[i], "ready"), Fill::Ready));
    // The floor of 0.1 keeps BeginFrame from dividing by zero when it fills the bar.
    networks->videoSeconds_ = std::max(0.1f, config.GetFloat("adsVideoSeconds", 6));
    // The reward time is capped by the video length set just above, so playing to the end is
    // enough: a 3 s video with a 4 s reward setting pays out at 3 s.
    networks->rewardSeconds_ =
        std::clamp(config.GetFloat("adsRewardSeconds", 4), 0.0f, networks->videoSeconds_);
    networks->loadSeconds_ = std::max(0.0f, config.GetFloat("adsLoadSeconds", 1));
    networks->expireSeconds_ = std::max(1.0f, config.GetFloat("adsExpireSeconds", 600));
    return engine.AddSystem(std::move(networks));
}

}  // namespace kits::ads
