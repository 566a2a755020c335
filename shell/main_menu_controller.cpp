/*
 * Runs the main menu, plus two small components for leaving a scene by the back key and for
 * opening the developer page. A start or garage press goes through LoadingLbl, which swaps the
 * buttons for the loading notice and sets leaving_, and then asks SceneManager for the scene by
 * name. If that load fails, the subscription made in Start calls LoadFailed, which undoes exactly
 * what LoadingLbl did. Update shares the back key out between the options panel and the exit
 * dialog, and leaving_ blocks conflicting input while a change is under way.
 */
#include "shell/main_menu_controller.hpp"

#include "engine/core/config.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/application.hpp"
#include "engine/scene/scene_manager.hpp"
#include "kits/ads/ad_networks.hpp"
#include "shell/options_panel.hpp"
#include "shell/social_instance.hpp"
#include "shell/store_links.hpp"

namespace game {

using namespace engine;

namespace {
constexpr float kLeaveDelay = 2.1f;  // seconds between the start button and the play level
constexpr float kErrorSeconds = 4;   // how long a failed change's message stays
}  // namespace

// LoadGameLevel and HideError are also named as strings in the Invoke and CancelInvoke calls
// below, so renaming either means changing those strings too.
void MainMenuController::Reflect(TypeBuilder<MainMenuController>& t) {
    t.Field(ENGINE_NAMED(&MainMenuController::playLevelName))
        .Field(ENGINE_NAMED(&MainMenuController::garageLevelName))
        .Field(ENGINE_NAMED(&MainMenuController::bundleIdentifier))
        .Field(ENGINE_NAMED(&MainMenuController::socialGroupLink))
        .Field(ENGINE_NAMED(&MainMenuController::socialGroupLink2))
        .Field(ENGINE_NAMED(&MainMenuController::loadingLbl))
        .Field(ENGINE_NAMED(&MainMenuController::exitPanel))
        .Field(ENGINE_NAMED(&MainMenuController::game1Link))
        .Field(ENGINE_NAMED(&MainMenuController::game2Link))
        .Field(ENGINE_NAMED(&MainMenuController::game3Link))
        .Field(ENGINE_NAMED(&MainMenuController::errorLbl))
        .Field(ENGINE_NAMED(&MainMenuController::options))
        .Field(ENGINE_NAMED(&MainMenuController::menuPanel))
        .Field("leaving", &MainMenuController::leaving_, FieldRole::Code)
        .Method(ENGINE_NAMED(&MainMenuController::OnStartBtn))
        .Method(ENGINE_NAMED(&MainMenuController::LoadGameLevel))
        .Method(ENGINE_NAMED(&MainMenuController::OnGarageBtn))
        .Method(ENGINE_NAMED(&MainMenuController::ShowLoading))
        .Method(ENGINE_NAMED(&MainMenuController::OnExitBtn))
        .Method(ENGINE_NAMED(&MainMenuController::OnOptionsBtn))
        .Method(ENGINE_NAMED(&MainMenuController::OnBtnExitOk))
        .Method(ENGINE_NAMED(&MainMenuController::OnBtnRate))
        .Method(ENGINE_NAMED(&MainMenuController::OnBtnGame1))
        .Method(ENGINE_NAMED(&MainMenuController::OnBtnGame2))
        .Method(ENGINE_NAMED(&MainMenuController::OnBtnJoin))
        .Method(ENGINE_NAMED(&MainMenuController::OnBtnJoin2))
        .Method(ENGINE_NAMED(&MainMenuController::HideError));
}

// A link set in the scene wins over the build configuration. When both are empty the link stays
// empty, and its button handler logs instead of opening an address.
void MainMenuController::Awake() {
    const BuildConfig& config = BuildConfig::Current();
    if (game1Link.empty()) game1Link = config.GetString("game1Link", "");
    if (game2Link.empty()) game2Link = config.GetString("game2Link", "");
    if (game3Link.empty()) game3Link = config.GetString("game3Link", "");
}

// Without this subscription a failed change would leave the buttons hidden and leaving_ set, since
// LoadFailed is where both are reset.
void MainMenuController::Start() {
    SceneManager::Get().SubscribeLoadFailed(
        *this, [this](const std::string& scene) { LoadFailed(scene); });
}

void MainMenuController::Update() {
    OptionsPanel* o = options.Get();
    if (o != nullptr && o->shown) {
        // The back key closes the options first; while a key is rebound it keeps the old key.
        const bool rebinding = o->rebinding() || wasRebinding_;
        // Stored only after the line above has read last frame's value. If the panel's own Update
        // runs first and Escape ends the capture there, rebinding() is already false in this
        // frame, but wasRebinding_ is still true, so the same key press does not hide the panel as
        // well.
        wasRebinding_ = o->rebinding();
        if (!rebinding && Input::GetKeyDown(Key::Escape)) o->Hide();
        // Hide clears shown at once, so the menu's widgets return in the same frame as the key
        // press.
        if (!o->shown) ShowMenuPanel();
        return;
    }
    wasRebinding_ = false;
    // Reaching this line with optionsOpen_ still set means the panel went away without the Escape
    // branch above having restored the menu.
    if (optionsOpen_) ShowMenuPanel();  // closed by its own BACK button
    // The back key asks before quitting; a second press closes the question again.
    if (leaving_ || !Input::GetKeyDown(Key::Escape)) return;
    GameObject* panel = exitPanel.Get();
    if (panel != nullptr && panel->activeSelf()) {
        panel->SetActive(false);
    } else {
        OnExitBtn();
    }
}

void MainMenuController::LoadingLbl() {
    if (GameObject* l = loadingLbl.Get()) l->SetActive(true);
    hidden_.clear();
    for (Button* b : Engine::Current().FindObjectsOfType<Button>()) {
        GameObject& o = b->gameObject();
        // Only buttons that were visible are recorded, so LoadFailed cannot switch on one that was
        // already off before the press.
        if (!o.activeInHierarchy()) continue;  // hidden already, with an earlier one
        o.SetActive(false);
        hidden_.emplace_back(&o);
    }
    // From here on start, garage and options presses are ignored, and so is the back key once the
    // options panel is closed.
    leaving_ = true;
}

void MainMenuController::OnStartBtn() {
    // A second pass through LoadingLbl would clear hidden_ while the buttons are already inactive,
    // leaving LoadFailed nothing to bring back.
    if (leaving_) return;
    LoadingLbl();
    Invoke("LoadGameLevel", kLeaveDelay);
}

void MainMenuController::LoadGameLevel() { ChangeTo(playLevelName); }

void MainMenuController::OnGarageBtn() {
    if (leaving_) return;
    LoadingLbl();
    ChangeTo(garageLevelName);
}

// Only the notice is handled here; the caller makes the change itself. LoadFailed does not ask who
// requested the scene, so a failure of that change restores the buttons too.
void MainMenuController::ShowLoading() {
    if (!leaving_) LoadingLbl();
}

void MainMenuController::ChangeTo(const std::string& scene) {
    SceneManager::Get().LoadScene(scene);
}

void MainMenuController::LoadFailed(const std::string& scene) {
    // A failed load while the menu is not leaving has hidden nothing here, so there is nothing to
    // restore.
    if (!leaving_) return;
    leaving_ = false;
    // Another component's change can fail during the 2.1 s wait after a start press. The pending
    // call must go, or the play level would still open from the restored menu.
    CancelInvoke("LoadGameLevel");
    for (const Ref<GameObject>& o : hidden_) {
        if (GameObject* g = o.Get()) g->SetActive(true);
    }
    hidden_.clear();
    if (GameObject* l = loadingLbl.Get()) l->SetActive(false);
    if (Text* e = errorLbl.Get()) {
        e->text = "\"" + scene + "\" could not be opened. Please try something else.";
        e->gameObject().SetActive(true);
        // Restarts the message's time. With failures at 0 s and 3 s, the first timer would hide
        // the second message at 4 s; cancelled, it stays until 7 s.
        CancelInvoke("HideError");
        Invoke("HideError", kErrorSeconds);
    }
}

void MainMenuController::HideError() {
    if (Text* e = errorLbl.Get()) e->gameObject().SetActive(false);
}

void MainMenuController::OnExitBtn() {
    if (GameObject* p = exitPanel.Get()) p->SetActive(true);
}

void MainMenuController::OnOptionsBtn() {
    OptionsPanel* o = options.Get();
    if (o == nullptr || leaving_) return;
    o->Show();
    // Lets Update notice later that the panel has closed and bring menuPanel back.
    optionsOpen_ = true;
    if (GameObject* p = menuPanel.Get()) p->SetActive(false);
}

void MainMenuController::ShowMenuPanel() {
    optionsOpen_ = false;
    if (GameObject* p = menuPanel.Get()) p->SetActive(true);
}

void MainMenuController::OnBtnExitOk() {
    if (SocialInstance* s = SocialInstance::Instance()) s->SignOut();
    Application::Quit();
}

void MainMenuController::OnBtnRate() {
    if (bundleIdentifier.empty()) {
        Log::Info("Google Play Game Link not defined");
        return;
    }
    OpenAddress(StoreAppPage(bundleIdentifier));
}

void MainMenuController::OnBtnGame1() {
    if (game1Link.empty()) {
        Log::Info("Game Link 1 not defined");
        return;
    }
    OpenAddress(game1Link);
}

void MainMenuController::OnBtnGame2() {
    if (game2Link.empty()) {
        Log::Info("Game Link 2 not defined");
        return;
    }
    OpenAddress(game2Link);
}

void MainMenuController::OnBtnJoin() {
    if (socialGroupLink.empty()) {
        Log::Info("Social Group Link not defined");
        return;
    }
    OpenAddress(socialGroupLink);
}

void MainMenuController::OnBtnJoin2() {
    if (socialGroupLink2.empty()) {
        Log::Info("Social Group Link 2 not defined");
        return;
    }
    OpenAddress(socialGroupLink2);
}

// ---------------------------------------------------------------------------------------------

void ExitByEscBtn::Reflect(TypeBuilder<ExitByEscBtn>& t) {
    t.Field(ENGINE_NAMED(&ExitByEscBtn::levelName))
        .Field(ENGINE_NAMED(&ExitByEscBtn::closeFirst))
        .Method(ENGINE_NAMED(&ExitByEscBtn::Exit));
}

// One press does one thing: it closes the first active entry of closeFirst, in list order, and
// returns. With two dialogs open, it takes a third press to leave the scene.
void ExitByEscBtn::Update() {
    if (!Input::GetKeyDown(Key::Escape)) return;
    const kits::ads::AdNetworks* ads = kits::ads::AdNetworks::Current();
    if (ads != nullptr && ads->playing()) return;
    for (const Ref<GameObject>& d : closeFirst) {
        if (GameObject* o = d.Get(); o != nullptr && o->activeSelf()) {
            o->SetActive(false);
            return;
        }
    }
    Exit();
}

void ExitByEscBtn::Exit() { SceneManager::Get().LoadScene(levelName); }

void DeveloperPageLink::Reflect(TypeBuilder<DeveloperPageLink>&) {}

// Handles a press on an object in the scene; OnPointerClick below does the same for a widget.
void DeveloperPageLink::OnMouseDown() { OpenAddress(DeveloperPage()); }

void DeveloperPageLink::OnPointerClick(const PointerEventData&) { OpenAddress(DeveloperPage()); }

}  // namespace game
