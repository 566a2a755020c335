// The start-up scene: the privacy prompt, answered once per installation, whose answer goes to
// the advertising layer as the consent flag; then the splash image fades in, stays, vanishes,
// and scene 1 opens through the loading scene. And the preview scene, which waits a few
// seconds and then opens a level from its list.
#pragma once
#include <cstdint>
#include <string>

#include "engine/core/reflect.hpp"
#include "engine/ui/widgets.hpp"
#include "shell/ads_manager.hpp"

namespace game {

/// An 8-bit RGBA colour.
struct Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Color32&, const Color32&) = default;
    /// Each channel of `c` (0..1) to the nearest of 0..255.
    [[nodiscard]] static Color32 From(const engine::Color& c) noexcept;
    [[nodiscard]] engine::Color ToColor() const noexcept;
};

class ScreenFader : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<ScreenFader>& t);

    float fadeSpeed = 1.5f;   // per second: the fade fraction is fadeSpeed × game time
    float showLogoDelay = 5;  // seconds after the prompt is settled before the splash goes
    engine::Ref<engine::GameObject> panelPrivacy;
    engine::Ref<AdsManager> adsm;

    void Start() override;
    void Update() override;

    /// The prompt's buttons.
    void Accept();
    void Renouncement();

private:
    void ShowLogo();
    /// Hands the consent flag over (once) and starts the splash.
    void Settle(bool consent);
    [[nodiscard]] Market CurrentMarket() const;

    engine::Ref<engine::Image> image;
    Color32 colorWhite{255, 255, 255, 0};
    Color32 colorBlack{255, 255, 255, 255};
    bool up = true;
    bool go = false;
    bool settled_ = false;    // the prompt has been answered (a second tap does nothing)
    bool requested_ = false;  // scene 1 has been asked for
};

class PreviewSceneController : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<PreviewSceneController>& t);

    float waitForAds = 5;  // seconds before the level opens
    engine::List<std::string> levels;

    void Start() override;

private:
    void LoadGame();

    int currentLevel = 0;
};

}  // namespace game
