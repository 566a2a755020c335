// The main menu: into the play level and the garage, a quit dialog, store and community pages,
// and the back key's companions for any scene.
#pragma once
#include <string>
#include <vector>

#include "engine/core/reflect.hpp"
#include "engine/ui/widgets.hpp"

namespace game {

class OptionsPanel;

class MainMenuController : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<MainMenuController>& t);

    std::string playLevelName = "forestRace_v4";
    std::string garageLevelName = "garage";
    std::string bundleIdentifier;
    std::string socialGroupLink;
    std::string socialGroupLink2;
    engine::Ref<engine::GameObject> loadingLbl;
    engine::Ref<engine::GameObject> exitPanel;
    /// The store pages of three other games; empty ones take the build configuration's
    /// "game1Link", "game2Link", "game3Link".
    std::string game1Link, game2Link, game3Link;
    /// Where a short message shows when a scene could not be opened (optional).
    engine::Ref<engine::Text> errorLbl;
    /// The options panel (optional) and what it hides while it shows: the menu's own widgets.
    engine::Ref<OptionsPanel> options;
    engine::Ref<engine::GameObject> menuPanel;

    void Awake() override;
    void Start() override;
    void Update() override;

    void OnStartBtn();
    void OnGarageBtn();
    /// The loading notice in place of the buttons, for a change another component makes.
    void ShowLoading();
    void OnExitBtn();
    void OnOptionsBtn();
    void OnBtnExitOk();
    void OnBtnRate();
    void OnBtnGame1();
    void OnBtnGame2();
    void OnBtnJoin();
    void OnBtnJoin2();

    /// True from a start or garage press until the scene changes (or the change fails).
    [[nodiscard]] bool leaving() const noexcept { return leaving_; }

private:
    void LoadGameLevel();
    void LoadingLbl();
    void ChangeTo(const std::string& scene);
    /// The change failed: the menu comes back as it was, with a message.
    void LoadFailed(const std::string& scene);
    void HideError();
    void ShowMenuPanel();

    std::vector<engine::Ref<engine::GameObject>> hidden_;  // buttons hidden while leaving
    bool leaving_ = false;
    bool optionsOpen_ = false;
    bool wasRebinding_ = false;  // Escape that ended a rebinding keeps the panel open
};

/// The back key (Escape) changes to a named scene; an open dialog of `closeFirst` is closed
/// first, and a rewarded video on screen keeps the scene (its reward belongs to it).
class ExitByEscBtn : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<ExitByEscBtn>& t);

    std::string levelName = "ads";
    engine::List<engine::Ref<engine::GameObject>> closeFirst;

    void Update() override;
    /// The same change, from a button.
    void Exit();
};

/// A tappable object (or widget) that opens the maker's developer page in the store.
class DeveloperPageLink : public engine::Behaviour, public engine::PointerClickHandler {
public:
    static void Reflect(engine::TypeBuilder<DeveloperPageLink>& t);

    void OnMouseDown() override;
    void OnPointerClick(const engine::PointerEventData& data) override;
};

}  // namespace game
