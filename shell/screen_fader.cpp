/*
 * Runs the splash screen with its privacy question, and the scene that leads into the player's
 * level. ScreenFader holds the fade until the question is settled, now or in an earlier run;
 * Settle then sets up advertising and schedules ShowLogo, which turns the fade round, and Update
 * opens scene 1 once the image is clear. PreviewSceneController reads the stored level, waits, and
 * opens it from its list, falling back to scene 1.
 */
#include "shell/screen_fader.hpp"

#include <algorithm>
#include <cmath>

#include "economy/settings_keys.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/settings/settings_module.hpp"
#include "shell/loading_manager.hpp"

namespace game {

using namespace engine;

// A channel that is not finite counts as 0 and the rest are clamped before scaling, so the cast
// always fits a byte: 0.5 becomes 127.5 and rounds to 128, and 1.7 becomes 255.
Color32 Color32::From(const Color& c) noexcept {
    const auto to8 = [](float v) {
        return static_cast<std::uint8_t>(
            std::lround(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 255.0f));
    };
    return {to8(c.r), to8(c.g), to8(c.b), to8(c.a)};
}

Color Color32::ToColor() const noexcept { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

// ---------------------------------------------------------------------------------------------
// ScreenFader

void ScreenFader::Reflect(TypeBuilder<ScreenFader>& t) {
    t.Field(ENGINE_NAMED(&ScreenFader::fadeSpeed))
        .Field(ENGINE_NAMED(&ScreenFader::showLogoDelay))
        .Field(ENGINE_NAMED(&ScreenFader::panelPrivacy))
        .Field(ENGINE_NAMED(&ScreenFader::adsm))
        .Field(ENGINE_NAMED(&ScreenFader::up), FieldRole::Code)
        .Field(ENGINE_NAMED(&ScreenFader::go), FieldRole::Code)
        .Method(ENGINE_NAMED(&ScreenFader::Accept))
        .Method(ENGINE_NAMED(&ScreenFader::Renouncement))
        .Method(ENGINE_NAMED(&ScreenFader::ShowLogo));
}

// The manager assigned in the scene comes first, then the running instance, and the build's own
// market only when there is neither.
Market ScreenFader::CurrentMarket() const {
    if (const AdsManager* m = adsm.Get()) return m->market;
    if (const AdsManager* m = AdsManager::Instance()) return m->market;
    return BuildMarket();
}

void ScreenFader::Start() {
    image = GetComponent<Image>();
    if (Image* i = image.Get()) i->color = colorWhite.ToColor();
    if (Settings::GetInt(keys::kPrivacyPrompt, 0) != 0) {
        const bool g =
            CurrentMarket() == Market::GooglePlay || Settings::GetInt(keys::kGdpr, 0) != 0;
        Settle(g);
    } else {
        if (GameObject* p = panelPrivacy.Get()) p->SetActive(true);
        // Update returns at once while go is false, so the splash waits for Accept or
        // Renouncement.
        go = false;
    }
}

void ScreenFader::Accept() {
    // A second press, or a press after a stored answer was used, must not set up advertising
    // again.
    if (settled_) return;
    SettingsBatch answer;
    answer.SetInt(keys::kPrivacyPrompt, 1);
    if (CurrentMarket() == Market::Amazon) answer.SetInt(keys::kGdpr, 1);
    Settings::Apply(answer);  // the answer and its consent land together
    Settle(true);
}

void ScreenFader::Renouncement() {
    if (settled_) return;
    Settings::SetInt(keys::kPrivacyPrompt, 1);
    Settle(false);
}

// Every way past the privacy question ends here. settled_ is set first to shut out further
// answers, and the fade starts even without an advertising manager, so the player is not held on
// the splash.
void ScreenFader::Settle(bool consent) {
    settled_ = true;
    AdsManager* m = adsm.Get();
    if (m == nullptr) m = AdsManager::Instance();
    if (m != nullptr) {
        m->Init(consent);
    } else {
        Log::Warning(
            "ScreenFader: no advertising manager in the scene; the networks are not set up");
    }
    go = true;
    Invoke("ShowLogo", showLogoDelay);
    if (GameObject* p = panelPrivacy.Get()) p->SetActive(false);
}

// Changes the fade's target in Update and allows the scene change there; until then up keeps both
// branches from requesting it.
void ScreenFader::ShowLogo() { up = false; }

void ScreenFader::Update() {
    if (!go) return;
    Image* i = image.Get();
    if (i == nullptr) {
        // Nothing to fade: the splash is over as soon as it would start to go.
        if (!up && !requested_) {
            requested_ = true;
            LoadingManager::LoadScene(1);
        }
        return;
    }
    const Color32 c = Color32::From(i->color);
    const float f = std::clamp(fadeSpeed * static_cast<float>(Time::Now()), 0.0f, 1.0f);
    const Color32 target = up ? colorBlack : colorWhite;
    // Works in whole byte steps and cuts the fraction off, which helps a falling channel finish:
    // from 3 towards 0 with f = 0.1 the result is 2.7, stored as 2.
    const auto step = [f](std::uint8_t from, std::uint8_t to) {
        const float v =
            static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * f;
        return static_cast<std::uint8_t>(std::clamp(std::trunc(v), 0.0f, 255.0f));
    };
    const Color32 next{step(c.r, target.r), step(c.g, target.g), step(c.b, target.b),
                       step(c.a, target.a)};
    i->color = next.ToColor();
    // In bytes the limit lets alpha 2 through (0.0078) but not 3 (0.0118).
    if (!up && !requested_ && Color32::From(i->color).a / 255.0f <= 0.01f) {
        requested_ = true;  // once: the change takes a frame, the image stays clear meanwhile
        LoadingManager::LoadScene(1);
    }
}

// ---------------------------------------------------------------------------------------------
// PreviewSceneController

void PreviewSceneController::Reflect(TypeBuilder<PreviewSceneController>& t) {
    t.Field(ENGINE_NAMED(&PreviewSceneController::waitForAds))
        .Field(ENGINE_NAMED(&PreviewSceneController::levels))
        .Field(ENGINE_NAMED(&PreviewSceneController::currentLevel), FieldRole::Code)
        .Method(ENGINE_NAMED(&PreviewSceneController::LoadGame));
}

void PreviewSceneController::Start() {
    if (Settings::HasKey(keys::kPlayerLevel))
        currentLevel = Settings::GetInt(keys::kPlayerLevel, 0);
    // A player on the last level has the stored level moved back by one: with 5 levels, 4 is
    // stored as 3. currentLevel itself is unchanged, so LoadGame still opens level 4 this time.
    const int n = static_cast<int>(levels.size());
    // A short list would clamp to a negative index: the first level is the lowest there is.
    if (currentLevel >= n - 1) Settings::SetInt(keys::kPlayerLevel, std::max(n - 2, 0));
    // A level that cannot be opened must not leave the player here: back to the menu.
    SceneManager::Get().SubscribeLoadFailed(
        *this, [](const std::string&) { SceneManager::Get().LoadScene(1); });
    // The failure handler is subscribed before this, so it is in place when the level is
    // requested.
    Invoke("LoadGame", waitForAds);
}

void PreviewSceneController::LoadGame() {
    if (levels.empty()) {
        Log::Warning("PreviewSceneController: no levels to open; back to the menu");
        SceneManager::Get().LoadScene(1);
        return;
    }
    // A stored level of a longer, earlier list opens the first level.
    const int n = static_cast<int>(levels.size());
    // Negative levels go to the first one as well. The empty list has returned above, so index 0
    // exists.
    const int index = currentLevel >= 0 && currentLevel < n ? currentLevel : 0;
    SceneManager::Get().LoadScene(levels[static_cast<std::size_t>(index)]);
}

}  // namespace game
