// The whole-flow player. Sections: the player table · summary · frame hooks · start-up and menu
// · leaving a level.
#include "app/autoplay_flow.hpp"

#include <cmath>
#include <filesystem>
#include <optional>

#include <fmt/format.h>

#include "app/autoplay.hpp"
#include "app/autoplay_garage.hpp"
#include "app/autoplay_mission.hpp"
#include "economy/settings_keys.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/settings/settings_module.hpp"
#include "engine/ui/widgets.hpp"
#include "kits/services/game_services.hpp"
#include "shell/ads_manager.hpp"

namespace app {

using namespace engine;

namespace {

constexpr double kSettle = 1.5;         // seconds a scene is looked at before the player acts
constexpr double kLeaveTimeout = 10;    // a change of scene not seen by then is asked for again
constexpr double kLeaderboardLook = 3;  // seconds the leaderboard stays open
constexpr const char* kMission = "forestRace_v4";

// A player of the hunt's shape behind the common interface.
template <typename P>
class Adapter final : public ScenePlayer {
public:
    // The players share no base class, only a shape, so the wrapped type is a template parameter
    // and a class lacking one of the calls fails to compile. The player lives inside the adapter
    // and goes with it.
    explicit Adapter(float frameSeconds) : player_(frameSeconds) {}
    void BeforeFrame() override { player_.BeforeFrame(); }
    void AfterFrame() override { player_.AfterFrame(); }
    // The summary crosses the common interface as JSON because each player has its own summary
    // type; the flow then picks out the counts it knows by key.
    [[nodiscard]] nlohmann::json Summary() const override { return player_.summary().ToJson(); }

private:
    P player_;
};

template <typename P>
std::unique_ptr<ScenePlayer> Make(float frameSeconds) {
    return std::make_unique<Adapter<P>>(frameSeconds);
}

double Clock() { return Engine::Current().clock().realTime; }

// Reads the stored setting rather than a scene object, so it also works in scenes without a money
// component; with nothing stored it gives 0.
long long StoredMoney() { return Settings::GetInt(game::keys::kMoney, 0); }

// Clicks the first interactable button on an active object with a binding that calls `method`
// (with `argument` when it is set), as a press and release on it would.
bool ClickBound(std::string_view method, std::optional<std::int64_t> argument = std::nullopt) {
    for (Button* b : Engine::Current().FindObjectsOfType<Button>()) {
        if (!b->IsInteractable()) continue;
        for (const ButtonBinding& binding : b->onClick) {
            if (binding.method != method) continue;
            // As gives a null pointer when the binding holds no 64-bit integer. Such a binding
            // matches only when the caller asked for no particular argument.
            const auto* given = binding.argument.As<std::int64_t>();
            if (argument && (given == nullptr || *given != *argument)) continue;
            // Returns straight after the click, so one call presses at most one button, even when
            // several are bound to the same method.
            b->Click();
            return true;
        }
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The player table

const std::vector<AutoplayFlow::Entry>& AutoplayFlow::Players() {
    // Built once and never changed afterwards: entry_ keeps a pointer into this vector, so its
    // rows must stay where they are. A share counts from the moment the scene was entered: a hunt
    // entered at 30 s is left once the clock reaches 450 s. The garage has 0 and leaves through
    // its own select button.
    static const std::vector<Entry> players = {
        {"garage", Make<AutoplayGarage>, 0},
        {"hunt", Make<Autoplay>, 420},
        {kMission, Make<MissionAutoplay>, 240},
        {"race", Make<MissionAutoplay>, 240},
    };
    return players;
}

const AutoplayFlow::Entry* AutoplayFlow::EntryFor(const std::string& scene) const {
    for (const Entry& e : Players()) {
        if (e.scene == scene) return &e;
    }
    // The normal answer for the start-up scene and the menu, which the driver plays itself.
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Summary

nlohmann::json FlowSummary::ToJson() const {
    nlohmann::json scenes = nlohmann::json::array();
    nlohmann::json list = nlohmann::json::array();
    for (const Visit& v : visits) {
        scenes.push_back(v.scene);
        // Times are rounded to milliseconds: 12.34567 becomes 12346 / 1000 = 12.346.
        nlohmann::json j = {
            {"scene", v.scene}, {"at", std::round(v.at * 1000) / 1000}, {"money", v.money}};
        // Enter() stores a null here, and it stays null for scenes without a player, so the key is
        // then left out.
        if (!v.play.is_null()) j["play"] = v.play;
        list.push_back(std::move(j));
    }
    return {{"seconds", std::round(seconds * 1000) / 1000},
            {"scenes", scenes},
            {"visits", list},
            {"skipped", skipped},
            {"money", money},
            {"rewardsGranted", rewardsGranted},
            {"kills", kills},
            {"checkpoints", checkpoints}};
}

std::string FlowSummary::ToText() const {
    std::string scenes, steps;
    for (const Visit& v : visits) {
        scenes += (scenes.empty() ? "" : " > ") + v.scene;
        steps += (steps.empty() ? "" : " > ") + std::to_string(v.money);
    }
    std::string text = fmt::format(
        "autoplay: {0:.0f} s, scenes {1}, money {2} (now {3}), {4} reward(s) granted, {5} kill(s), "
        "{6} "
        "checkpoint(s)",
        seconds, scenes, steps, money, rewardsGranted, kills, checkpoints);
    if (!skipped.empty()) {
        text += "; skipped:";
        for (const std::string& s : skipped) text += " " + s + ";";
        // Drops the semicolon after the last entry: two entries a and b end as "; skipped: a; b".
        text.pop_back();
    }
    return text;
}

FlowSummary AutoplayFlow::summary() const {
    // Works on a copy. The running player's counts are added to the copy only, so this can be
    // called at any moment and repeatedly, and Leave() can still add the final counts to summary_
    // without counting them twice.
    FlowSummary s = summary_;
    const auto add = [&s](const nlohmann::json& play) {
        if (play.contains("kills") && play["kills"].is_number_integer())
            s.kills += play["kills"].get<int>();
        if (play.contains("checkpoints") && play["checkpoints"].is_number_integer())
            s.checkpoints += play["checkpoints"].get<int>();
    };
    // A player still running has not passed through Leave(), so its visit has no play data yet; it
    // is asked for its state now.
    if (player_ && !s.visits.empty()) {
        s.visits.back().play = player_->Summary();
        add(s.visits.back().play);
    }
    s.seconds = Clock();
    s.money = StoredMoney();
    if (const game::AdsManager* ads = game::AdsManager::Instance())
        s.rewardsGranted = ads->rewardsGranted();
    return s;
}

// ---------------------------------------------------------------------------------------------
// Frame hooks

AutoplayFlow::AutoplayFlow(float frameSeconds) : dt_(frameSeconds) {}

AutoplayFlow::~AutoplayFlow() = default;

void AutoplayFlow::BeforeFrame() {
    // No scene is known until the first AfterFrame() has seen an active one.
    if (scene_.empty()) return;
    if (leaving_ && Clock() - leaveAskedAt_ > kLeaveTimeout) leaving_ = false;  // ask again
    if (player_) {
        // The player acts first; the check of its share follows in the same frame. While leaving_
        // is set the level is not asked to close again, until the timeout above clears the flag
        // and LeaveLevel() gets another try.
        player_->BeforeFrame();
        if (entry_ != nullptr && entry_->share > 0 && !leaving_ &&
            Clock() - enteredAt_ >= entry_->share)
            LeaveLevel();
        return;
    }
    if (scene_ == "startup") {
        Startup();
    } else if (scene_ == "menu") {
        Menu();
    }
}

void AutoplayFlow::AfterFrame() {
    // The player sees the end of the frame before a change of scene is looked at, so its last
    // totals are in the summary that Leave() takes.
    if (player_) player_->AfterFrame();
    const Scene* active = SceneManager::Get().GetActiveScene();
    // While the loading scene is active, scene_ and the player stay as they were, so a player must
    // cope with its scene's objects being gone. A scene loaded again under the same name goes on
    // as the same visit.
    if (active == nullptr || active->name() == "loading" || active->name() == scene_) return;
    // Leave() must come first: it writes to the last entry of visits, and Enter() appends a new
    // one.
    Leave();
    Enter(active->name());
}

void AutoplayFlow::Enter(const std::string& scene) {
    scene_ = scene;
    enteredAt_ = Clock();
    leaving_ = false;
    summary_.visits.push_back({scene, enteredAt_, StoredMoney(), nullptr});
    entry_ = EntryFor(scene);
    if (entry_ != nullptr) player_ = entry_->make(dt_);
    // Menu() moves this number on as well, so it is a step in the menu's plan rather than a plain
    // count of visits.
    if (scene == "menu") ++menuVisits_;
    Log::Info("autoplay: {0} at {1:.1f} s, money {2}", scene, enteredAt_,
              summary_.visits.back().money);
}

void AutoplayFlow::Leave() {
    if (!player_ || summary_.visits.empty()) return;
    nlohmann::json play = player_->Summary();
    // Summaries differ from player to player, so a key is checked for presence and type before it
    // is read; a missing one adds nothing.
    if (play.contains("kills") && play["kills"].is_number_integer())
        summary_.kills += play["kills"].get<int>();
    // The lap course counts cubes, the race its gates.
    for (const char* key : {"checkpoints", "cubes", "gates"}) {
        if (play.contains(key) && play[key].is_number_integer())
            summary_.checkpoints += play[key].get<int>();
    }
    // Moved only after the counts have been read, since the move gives the contents away.
    summary_.visits.back().play = std::move(play);
    player_.reset();
    entry_ = nullptr;
}

void AutoplayFlow::Skip(const std::string& why) {
    summary_.skipped.push_back(why);
    Log::Info("autoplay: skipped {0}", why);
}

bool AutoplayFlow::Playable(const std::string& scene) {
    std::error_code ec;
    // The overload with an error code does not throw on a file system error; a path that cannot be
    // examined counts as not there.
    if (!std::filesystem::is_regular_file(SceneManager::Get().files().ScenePath(scene), ec)) {
        // A failed test leaves a line in the summary, so this is no mere query: asking twice about
        // the same scene would list it twice.
        Skip(scene + " (its scene is not built yet)");
        return false;
    }
    if (EntryFor(scene) == nullptr) {
        Skip(scene + " (no player for it yet)");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Start-up and menu

void AutoplayFlow::Startup() {
    if (answered_ || Clock() - enteredAt_ < kSettle) return;
    // A first start shows the prompt; later starts go on by themselves.
    if (ClickBound("Accept")) {
        answered_ = true;
        Log::Info("autoplay: consent accepted");
    }
}

void AutoplayFlow::Menu() {
    if (leaving_ || Clock() - enteredAt_ < kSettle) return;
    // A value of 0 or more means the leaderboard is open, -1 that it is not. Nothing else is
    // clicked in the menu until it has been closed.
    if (leaderboardUntil_ >= 0) {
        if (Clock() < leaderboardUntil_) return;
        leaderboardUntil_ = -1;
        if (auto* services = kits::services::GameServices::Current()) services->CloseScreen();
        return;
    }
    if (menuVisits_ == 1) {
        leaving_ = true;  // one decision per visit
        leaveAskedAt_ = Clock();
        // The garage comes first because selecting a car there leads on to the hunt; the hunt's
        // own button is used only if that way is closed.
        if (Playable("garage") && ClickBound("OnGarageBtn")) return;
        if (Playable("hunt") && ClickBound("LoadScene", 2)) return;
        // Neither way worked, so no change of scene is coming. Going to 2 by hand lets the next
        // frame try the mission during this same visit.
        leaving_ = false;
        menuVisits_ = 2;
        return;
    }
    if (menuVisits_ == 2) {
        // Set before the click so that the mission is tried once. Coming back, Enter() raises 3 to
        // 4, the value the race below waits for; if the click fails, the value stays 3 and the
        // leaderboard is next.
        menuVisits_ = 3;
        if (Playable(kMission) && ClickBound("OnStartBtn")) {
            leaving_ = true;
            leaveAskedAt_ = Clock();
            return;
        }
    }
    if (menuVisits_ == 4) {  // back from the mission level: the time race, by its menu button
        menuVisits_ = 5;
        if (Playable("race") && ClickBound("LoadScene", 6)) {
            leaving_ = true;
            leaveAskedAt_ = Clock();
            return;
        }
    }
    if (!sawLeaderboard_) {
        // Marked before the click: a menu without this button is not searched again on each frame.
        sawLeaderboard_ = true;
        if (ClickBound("OpenLeadBoard")) leaderboardUntil_ = Clock() + kLeaderboardLook;
    }
}

// ---------------------------------------------------------------------------------------------
// Leaving a level

void AutoplayFlow::LeaveLevel() {
    leaving_ = true;
    // Starts the timeout: if the scene has not changed after kLeaveTimeout seconds, BeforeFrame()
    // clears leaving_ and this method runs again.
    leaveAskedAt_ = Clock();
    Log::Info("autoplay: {0} played for {1:.0f} s; back to the menu", scene_, Clock() - enteredAt_);
    // The level's own way to the menu (its pause or game-over screen), else its controller's.
    if (ClickBound("LoadScene", 1)) return;
    if (GameObject* main = FindWithTag("MAIN")) {
        for (const auto& c : main->components()) {
            if (c->TypeName() == "Utils2") {
                // The span refers to this local value, which lives until the call has returned.
                const Value one{std::int64_t{1}};
                Engine::Current().CallMethod(*c, "LoadScene", std::span<const Value>(&one, 1));
                return;
            }
        }
    }
    // Last resort when neither a button nor the controller offers a way: the scene is loaded by
    // name.
    SceneManager::Get().LoadScene("menu");
}

}  // namespace app
