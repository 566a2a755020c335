/*
 * Plays the part of a game-services client on the local machine: scores and achievement progress
 * are kept as text and numbers in Settings. Requests do their work at once, apart from the
 * signed-in state, and queue their answer, which BeginFrame delivers after a short delay. Reports
 * are refused until a sign-in has been answered with success. The screens read the same stored
 * values directly, signed in or not, and share one panel, so opening one closes the other.
 * InstallGameServices fills the lists of boards and achievements that the requests are checked
 * against.
 */
#include "kits/services/game_services.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/core/config.hpp"
#include "engine/core/log.hpp"
#include "engine/platform/date_time.hpp"
#include "engine/settings/settings_module.hpp"
#include "kits/overlay/screen.hpp"

namespace kits::services {

using namespace engine;

namespace {

constexpr double kAnswerDelay = 0.25;  // seconds the client takes to answer

// Empty pieces are dropped: "a;;b" gives "a" and "b", and an empty text or one of separators alone
// gives an empty list, which callers test for. Fields are found by position, so an empty one in
// the middle would move those after it one place to the left.
std::vector<std::string> Split(std::string_view text, char by) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(by, start), text.size());
        if (end > start) out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string BoardKey(const std::string& board) { return "services.board." + board; }
std::string ProgressKey(const std::string& id) { return "services.achievement." + id; }
std::string StepsKey(const std::string& id) { return "services.steps." + id; }

// "score@date@player;..." → scores; entries that do not read are skipped.
std::vector<Score> ReadScores(const std::string& text) {
    std::vector<Score> out;
    for (const std::string& entry : Split(text, ';')) {
        const std::vector<std::string> parts = Split(entry, '@');
        if (parts.empty()) continue;
        Score s;
        const auto [p, ec] =
            std::from_chars(parts[0].data(), parts[0].data() + parts[0].size(), s.value);
        // The number must fill the whole field: "12x" parses as 12 but stops before the end, so
        // the entry is dropped, as is a value too large for the type.
        if (ec != std::errc{} || p != parts[0].data() + parts[0].size()) continue;
        if (parts.size() > 1) s.date = parts[1];
        if (parts.size() > 2) s.player = parts[2];
        out.push_back(std::move(s));
    }
    return out;
}

std::string WriteScores(const std::vector<Score>& scores) {
    std::string out;
    for (const Score& s : scores) {
        if (!out.empty()) out += ';';
        out += fmt::format("{0}@{1}@{2}", s.value, s.date, s.player);
    }
    return out;
}

// Names go between separators of the stored text: keep them plain.
std::string Plain(std::string name) {
    // Each separator becomes one space, so "A;B" is kept as "A B". An empty name is replaced
    // because Split would drop the empty field when the score is read back.
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == ';' || c == '@' || c < ' '; }, ' ');
    return name.empty() ? "Player" : name;
}

}  // namespace

GameServices::GameServices(Engine& engine) : engine_(engine) {}

GameServices* GameServices::Current() noexcept {
    Engine* e = Engine::TryCurrent();
    return e != nullptr ? e->GetSystem<GameServices>() : nullptr;
}

GameServices& GameServices::Get() {
    GameServices* s = Current();
    if (s == nullptr) throw std::logic_error("no game-services client is installed");
    return *s;
}

void GameServices::Trace(const std::string& line) const {
    if (debugLog_) Log::Info("game services: {0}", line);
}

void GameServices::Later(std::function<void()> call) {
    pending_.push_back({engine_.clock().realTime + kAnswerDelay, std::move(call)});
}

void GameServices::Answer(const Done& done, bool success) {
    // Without a callback nothing is queued, since the answer would have no other effect.
    if (done) Later([done, success] { done(success); });
}

void GameServices::BeginFrame() {
    if (pending_.empty()) return;
    const double now = engine_.clock().realTime;
    // The queue is split and put back before any call runs. An answer may make a new request,
    // which appends to pending_; looping over that same vector could then invalidate the
    // iteration. Answers due in the same frame keep the order of their requests, and the 1e-9
    // absorbs rounding in the added delay.
    std::vector<Pending> due, later;
    for (Pending& p : pending_) (p.due <= now + 1e-9 ? due : later).push_back(std::move(p));
    pending_ = std::move(later);
    for (const Pending& p : due) engine_.Contain(nullptr, "game-services answer", p.call);
}

void GameServices::Authenticate(const Done& done) {
    const bool ok = active_ && signInSucceeds_;
    Trace(ok ? "signing in " + player_ : "sign-in refused");
    // The outcome is fixed when the call is made, but signedIn_ changes only with the answer, so a
    // score reported straight after a first Authenticate is still refused. The call is queued even
    // without a callback because it also sets that state.
    Later([this, ok, done] {
        signedIn_ = ok;
        if (done) done(ok);
    });
}

void GameServices::SignOut() {
    Trace("signed out");
    signedIn_ = false;
}

bool GameServices::KnownBoard(const std::string& id) const {
    return std::any_of(boards_.begin(), boards_.end(),
                       [&](const Leaderboard& b) { return b.id == id; });
}

// The result points into achievements_ and is valid only as long as that list is not changed; null
// means the id is unknown.
const Achievement* GameServices::FindAchievement(const std::string& id) const {
    for (const Achievement& a : achievements_) {
        if (a.id == id) return &a;
    }
    return nullptr;
}

void GameServices::ReportScore(std::int64_t score, const std::string& board, const Done& done) {
    if (!signedIn_ || !KnownBoard(board)) {
        Trace(fmt::format("score {0} for unknown board or signed out: {1}", score, board));
        Answer(done, false);
        return;
    }
    // The stored list is read, extended, sorted and written back whole. The new score goes in
    // last, which is what lets the stable sort place it behind older equal ones.
    std::vector<Score> scores = Scores(board);
    scores.push_back({score, DateTime::Now().ToIsoString(), player_});
    // Best first; among equal scores the earlier one stays ahead.
    std::stable_sort(scores.begin(), scores.end(),
                     [](const Score& a, const Score& b) { return a.value > b.value; });
    // A score too low for a full list is cut off again here, yet the answer is still success: it
    // says the report was accepted, not that it ranked.
    if (scores.size() > kKept) scores.resize(kKept);
    Settings::SetString(BoardKey(board), WriteScores(scores));
    Answer(done, true);
}

void GameServices::ReportProgress(const std::string& achievement, double progress,
                                  const Done& done) {
    const Achievement* a = FindAchievement(achievement);
    // NaN has to be refused before the clamp, which would let it through because its comparisons
    // are all false.
    if (!signedIn_ || a == nullptr || !std::isfinite(progress)) {
        Answer(done, false);
        return;
    }
    // Progress only rises: after 50, a report of 30 changes nothing but still answers success, and
    // 140 is stored as 100.
    const double now = std::clamp(progress, 0.0, 100.0);
    if (now > Progress(achievement))
        Settings::SetFloat(ProgressKey(achievement), static_cast<float>(now));
    Answer(done, true);
}

void GameServices::IncrementAchievement(const std::string& achievement, int steps,
                                        const Done& done) {
    const Achievement* a = FindAchievement(achievement);
    if (!signedIn_ || a == nullptr || steps <= 0) {
        Answer(done, false);
        return;
    }
    const int total = std::max(1, a->steps);
    // The step count is capped before the addition so that a huge value cannot overflow the sum.
    // With a total of 10 and 3 stored, adding 4 gives 7, and adding 5000 gives 3 + 10, cut to 10.
    const int have =
        std::min(total, Settings::GetInt(StepsKey(achievement), 0) + std::min(steps, total));
    SettingsBatch batch;
    batch.SetInt(StepsKey(achievement), have);
    // 7 of 10 steps give 70. A higher percentage already set through ReportProgress is kept, so
    // the count and the percentage may differ. The last step gives exactly 100, the value the
    // achievements screen takes as unlocked.
    const double progress = 100.0 * have / total;
    if (progress > Progress(achievement))
        batch.SetFloat(ProgressKey(achievement), static_cast<float>(progress));
    Settings::Apply(batch);
    Answer(done, true);
}

void GameServices::LoadScores(const std::string& board,
                              const std::function<void(std::vector<Score>)>& done) {
    if (!done) return;
    // The list is copied now, so scores reported before the answer arrives are not in it. When
    // signed out the caller gets an empty list, the same as for a board without scores.
    std::vector<Score> scores = signedIn_ ? Scores(board) : std::vector<Score>{};
    Later([done, scores = std::move(scores)] { done(scores); });
}

std::vector<Score> GameServices::Scores(const std::string& board) const {
    return ReadScores(Settings::GetString(BoardKey(board), ""));
}

double GameServices::Progress(const std::string& achievement) const {
    return Settings::GetFloat(ProgressKey(achievement), 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Screens

void GameServices::CloseScreen() {
    if (GameObject* s = screen_.Get()) engine_.Destroy(*s);
    screen_ = nullptr;
}

void GameServices::ShowLeaderboardUI() { ShowBoards(boards_, 5); }

void GameServices::ShowLeaderboardUI(const std::string& board) {
    // An unknown id only logs a warning and leaves a screen that is already open in place.
    for (const Leaderboard& b : boards_) {
        if (b.id == board) {
            ShowBoards({b}, kKept);
            return;
        }
    }
    Log::Warning("game services: there is no leaderboard \"{0}\"", board);
}

void GameServices::ShowBoards(const std::vector<Leaderboard>& boards, std::size_t rows) {
    CloseScreen();
    GameObject& panel = overlay::CreatePanel("ServicesPanel", Color{0.04f, 0.06f, 0.05f, 0.96f});
    overlay::AddText(panel, "Title", "LEADERBOARDS", 72, {0.5f, 1}, {1400, 110}, {0, -80},
                     Color{1, 0.83f, 0.3f, 1});
    // y is the offset from the panel's centre and runs downwards as lines are added. A board with
    // five rows has its heading at 330 and rows from 268 to 44, which puts the next heading at
    // -42.
    float y = 330;
    int n = 0;
    for (const Leaderboard& b : boards) {
        overlay::AddText(panel, "Board" + std::to_string(n++), b.title, 46, {0.5f, 0.5f},
                         {1200, 64}, {0, y}, Color{0.9f, 0.9f, 0.8f, 1});
        y -= 62;
        const std::vector<Score> scores = Scores(b.id);
        if (scores.empty()) {
            overlay::AddText(panel, "Empty", "No scores yet: go hunting!", 36, {0.5f, 0.5f},
                             {1200, 54}, {0, y}, Color{0.7f, 0.7f, 0.7f, 1});
            y -= 60;
        }
        for (std::size_t i = 0; i < scores.size() && i < rows; ++i) {
            const Score& s = scores[i];
            // Keeps the first 16 characters, which in the form YYYY-MM-DDTHH:MM:SS end with the
            // minutes; a shorter or empty date is taken whole.
            std::string date = s.date.substr(0, std::min<std::size_t>(16, s.date.size()));
            std::replace(date.begin(), date.end(), 'T', ' ');
            GameObject& row = overlay::AddWidget(panel, "Row" + std::to_string(i), {0.5f, 0.5f},
                                                 {1100, 54}, {0, y});
            // The first row is highlighted as the best score, relying on ReportScore having stored
            // the list in descending order.
            const Color light = i == 0 ? Color{1, 0.83f, 0.3f, 1} : Color::White();
            overlay::AddText(row, "Rank", fmt::format("{0}.", i + 1), 40, {0.5f, 0.5f}, {100, 54},
                             {-470, 0}, light, TextAnchor::MiddleRight);
            overlay::AddText(row, "Player", s.player, 40, {0.5f, 0.5f}, {360, 54}, {-220, 0}, light,
                             TextAnchor::MiddleLeft);
            overlay::AddText(row, "Score", std::to_string(s.value), 40, {0.5f, 0.5f}, {260, 54},
                             {90, 0}, light, TextAnchor::MiddleRight);
            overlay::AddText(row, "Date", date, 34, {0.5f, 0.5f}, {340, 54}, {400, 0},
                             Color{0.75f, 0.75f, 0.72f, 1}, TextAnchor::MiddleRight);
            y -= 56;
        }
        y -= 30;
    }
    overlay::AddButton(panel, "Close", "CLOSE", {0.5f, 0}, {280, 90}, {0, 90},
                       [this] { CloseScreen(); });
    // Remembered so that the close button, or the next screen to open, can destroy this panel
    // through CloseScreen.
    screen_ = &panel;
}

void GameServices::ShowAchievementsUI() {
    CloseScreen();
    GameObject& panel = overlay::CreatePanel("ServicesPanel", Color{0.04f, 0.05f, 0.07f, 0.96f});
    overlay::AddText(panel, "Title", "ACHIEVEMENTS", 72, {0.5f, 1}, {1400, 110}, {0, -80},
                     Color{1, 0.83f, 0.3f, 1});
    float y = 300;
    int i = 0;
    for (const Achievement& a : achievements_) {
        const double p = Progress(a.id);
        const bool unlocked = p >= 100.0;
        GameObject& row = overlay::AddWidget(panel, "Achievement" + std::to_string(i++),
                                             {0.5f, 0.5f}, {1100, 80}, {0, y});
        overlay::AddBox(row, "Back", {0.5f, 0.5f}, {1100, 76}, {0, 0},
                        unlocked ? Color{0.18f, 0.32f, 0.16f, 1} : Color{0.14f, 0.15f, 0.17f, 1});
        // A box is placed by its centre, so x is half the width to keep the left end on the row's
        // edge: at 40 % the bar is 440 wide and centred at 220.
        overlay::AddBox(row, "Bar", {0, 0},
                        {static_cast<float>(1100 * std::clamp(p, 0.0, 100.0) / 100.0), 8},
                        {static_cast<float>(550 * std::clamp(p, 0.0, 100.0) / 100.0), 4},
                        Color{0.86f, 0.55f, 0.17f, 1});
        overlay::AddText(row, "Name", a.title, 40, {0.5f, 0.5f}, {700, 70}, {-180, 0},
                         Color::White(), TextAnchor::MiddleLeft);
        // Unlocking goes by the percentage alone, whatever the step count; below that,
        // achievements with several steps show the count, such as "7 / 10", and the others a
        // rounded percentage.
        const std::string state =
            unlocked      ? std::string("Unlocked")
            : a.steps > 1 ? fmt::format("{0} / {1}", Settings::GetInt(StepsKey(a.id), 0), a.steps)
                          : fmt::format("{0:.0f} %", p);
        overlay::AddText(row, "Progress", state, 36, {0.5f, 0.5f}, {300, 70}, {380, 0},
                         unlocked ? Color{0.6f, 1, 0.5f, 1} : Color{0.8f, 0.8f, 0.8f, 1},
                         TextAnchor::MiddleRight);
        y -= 96;
    }
    overlay::AddButton(panel, "Close", "CLOSE", {0.5f, 0}, {280, 90}, {0, 90},
                       [this] { CloseScreen(); });
    screen_ = &panel;
}

GameServices& InstallGameServices(Engine& engine) {
    auto s = std::make_unique<GameServices>(engine);
    const BuildConfig& config = BuildConfig::Current();
    s->signInSucceeds_ = config.GetBool("servicesSignIn", true);
    s->player_ = Plain(config.GetString("servicesPlayerName", "Player"));
    // Entries read "id:title", separated by commas, and this one board is used when no list is
    // configured. An entry without a title shows its id instead.
    const std::string fallback = config.GetString("leaderboardId", "hunt_score") + ":Leaderboard";
    for (const std::string& entry :
         Split(config.GetString("servicesLeaderboards", fallback), ',')) {
        const std::vector<std::string> parts = Split(entry, ':');
        if (parts.empty()) continue;
        s->boards_.push_back({parts[0], parts.size() > 1 ? parts[1] : parts[0]});
    }
    for (const std::string& entry : Split(config.GetString("servicesAchievements", ""), ',')) {
        const std::vector<std::string> parts = Split(entry, ':');
        if (parts.empty()) continue;
        Achievement a{parts[0], parts.size() > 1 ? parts[1] : parts[0], 1};
        if (parts.size() > 2) {
            // Achievements read "id:title:steps". If the third field does not start with a number,
            // from_chars leaves the 1 set here, and zero or less is raised to 1, so the total is
            // never a zero divisor.
            int steps = 1;
            std::from_chars(parts[2].data(), parts[2].data() + parts[2].size(), steps);
            a.steps = std::max(1, steps);
        }
        s->achievements_.push_back(std::move(a));
    }
    return engine.AddSystem(std::move(s));
}

}  // namespace kits::services
