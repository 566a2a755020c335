/*
 * Changes scenes by way of a loading scene, and holds the menu helpers and fade overlay that go
 * with it. The static LoadScene stores the target and opens the loading scene, whose
 * LoadingManager picks the target up in Start and loads it in the background while filling the
 * bar. Single mode holds the new scene back until the final wait is over; additive mode lets it in
 * at once and unloads the loading scene afterwards. A failed load shows a message and leads to a
 * fallback scene.
 */
#include "shell/loading_manager.hpp"

#include "engine/core/log.hpp"
#include "engine/platform/analytics.hpp"
#include "shell/social_instance.hpp"
#include "shell/store_links.hpp"

namespace game {

using namespace engine;

// Static, so the request survives the change to the loading scene. A negative value means that
// nothing was requested.
int LoadingManager::sceneToLoad = -1;

void LoadingManager::Reflect(TypeBuilder<LoadingManager>& t) {
    t.Field(ENGINE_NAMED(&LoadingManager::progressBar))
        .Field(ENGINE_NAMED(&LoadingManager::waitOnLoadEnd))
        .Field(ENGINE_NAMED(&LoadingManager::loadSceneMode))
        .Field(ENGINE_NAMED(&LoadingManager::loadThreadPriority))
        .Field(ENGINE_NAMED(&LoadingManager::errorLbl))
        .Field(ENGINE_NAMED(&LoadingManager::failedWait));
}

void LoadingManager::LoadScene(int levelNum) {
    // Serves the loading scene itself; StartOperation sets the priority for the target.
    Application::SetBackgroundLoadingPriority(ThreadPriority::High);
    sceneToLoad = levelNum;
    SceneManager::Get().LoadScene(loadingSceneIndex);
}

void LoadingManager::Start() {
    // A loading scene opened without a request stays as it is.
    if (sceneToLoad < 0) return;
    // Remembered for additive mode, where this scene has to be unloaded by id after another has
    // become the active one.
    if (Scene* active = SceneManager::Get().GetActiveScene()) currentScene = active->id();
    StartCoroutine(LoadAsync(sceneToLoad), "LoadAsync");
    loadedSubscription_ = SceneManager::Get().SubscribeLoaded(
        *this, [this](Scene& scene, LoadSceneMode mode) { Loaded(scene, mode); });
}

Routine LoadingManager::LoadAsync(int levelNum) {
    // Puts the load off by a frame, so Start has subscribed to the loaded notice before the
    // operation exists.
    co_await NextFrame();
    StartOperation(levelNum);
    float shown = 0;
    while (!DoneLoading()) {
        co_await NextFrame();
        // Tested before the bar is touched; Failed takes over and the normal ending below is
        // skipped.
        if (operation->failed()) {
            StartCoroutine(Failed(levelNum), "Failed");
            co_return;
        }
        if (progressBar && !math::Approximately(operation->progress(), shown)) {
            progressBar->SetFillAmount(operation->progress());
            shown = operation->progress();
        }
    }
    co_await WaitForSeconds(waitOnLoadEnd);
    if (loadSceneMode == LoadSceneMode::Additive) {
        // The lookup may find nothing if the loading scene has gone already, and then there is
        // nothing to unload.
        if (Scene* loading = Engine::Current().FindScene(currentScene)) {
            SceneManager::Get().UnloadSceneAsync(loading->name());
        }
    } else {
        // Releases the scene that StartOperation held back.
        operation->SetAllowSceneActivation(true);
    }
}

Routine LoadingManager::Failed(int levelNum) {
    // The start-up scene leads to the menu; a menu that cannot load sends the player back there.
    const int back = levelNum == 1 ? 0 : 1;
    Log::Error("the loading scene could not load scene {0}; going back to scene {1}", levelNum,
               back);
    if (Text* e = errorLbl.Get()) {
        e->text = back == 1 ? "This part of the game could not be loaded. Back to the menu..."
                            : "The menu could not be loaded. Starting over...";
        e->gameObject().SetActive(true);
    }
    // Real time, so a time scale of 0 cannot hold the player on the message.
    co_await WaitForSecondsRealtime(failedWait);
    SceneManager::Get().LoadScene(back);
}

void LoadingManager::StartOperation(int levelNum) {
    Application::SetBackgroundLoadingPriority(loadThreadPriority);
    operation = SceneManager::Get().LoadSceneAsync(levelNum, loadSceneMode);
    if (loadSceneMode == LoadSceneMode::Single) operation->SetAllowSceneActivation(false);
}

bool LoadingManager::DoneLoading() const {
    // An additive load is not held back, so it can be waited for until done. A single one waits
    // for its activation, so 0.9 counts as loaded.
    if (loadSceneMode == LoadSceneMode::Additive) return operation->isDone();
    return operation->progress() >= 0.9f;
}

void LoadingManager::Loaded(Scene& scene, LoadSceneMode) {
    SceneManager::Get().SetActiveScene(scene);
    // Serves one load: the first scene to arrive becomes the active one, and later loads do not
    // come here.
    SceneManager::Get().UnsubscribeLoaded(loadedSubscription_);
}

void Utils2::Reflect(TypeBuilder<Utils2>& t) {
    t.Method(ENGINE_NAMED(&Utils2::LoadScene))
        .Method(ENGINE_NAMED(&Utils2::TimeScale))
        .Method(ENGINE_NAMED(&Utils2::OpenUrl))
        .Method(ENGINE_NAMED(&Utils2::OpenGameUrl))
        .Method(ENGINE_NAMED(&Utils2::Analytics))
        .Method(ENGINE_NAMED(&Utils2::Quit))
        .Method(ENGINE_NAMED(&Utils2::SignOut))
        .Method(ENGINE_NAMED(&Utils2::OpenAchiv))
        .Method(ENGINE_NAMED(&Utils2::OpenLeadBoard));
}

void Utils2::LoadScene(int id) {
    // The time scale comes first, so the wait lasts 2.1 s even from a paused screen.
    Time::SetTimeScale(1);
    StartCoroutine(LoadAfterDelay(id), "LoadScene");
}

Routine Utils2::LoadAfterDelay(int id) {
    co_await WaitForSeconds(2.1f);
    LoadingManager::LoadScene(id);
}

void Utils2::TimeScale(float scale) { Time::SetTimeScale(scale); }

void Utils2::OpenUrl(const std::string& url) { OpenAddress(url); }

void Utils2::OpenGameUrl() { OpenAddress(StoreAppPage(Application::identifier())); }

void Utils2::Analytics(const std::string& name) { engine::Analytics::CustomEvent(name); }

void Utils2::Quit() { Application::Quit(); }

void Utils2::SignOut() {
    // With no social instance the call does nothing, as in the two methods below.
    if (SocialInstance* s = SocialInstance::Instance()) s->SignOut();
}

void Utils2::OpenAchiv() {
    if (SocialInstance* s = SocialInstance::Instance()) s->ShowAchievements();
}

void Utils2::OpenLeadBoard() {
    if (SocialInstance* s = SocialInstance::Instance()) s->ShowLeaderboards();
}

void LoadImage::Reflect(TypeBuilder<LoadImage>& t) {
    t.Field(ENGINE_NAMED(&LoadImage::t), FieldRole::Code);
}

void LoadImage::Start() {
    cg = GetComponent<CanvasGroup>();
    // Also the starting opacity: t falls by the frame time, so the fade takes one second and t
    // serves directly as the alpha.
    t = 1;
}

void LoadImage::Update() {
    t -= Time::DeltaTime();
    // Without a canvas group there is nothing to fade, but the overlay still goes away.
    if (cg) cg->SetAlpha(t);
    if (t <= 0) gameObject().SetActive(false);
}

}  // namespace game
