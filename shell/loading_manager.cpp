#include "shell/loading_manager.hpp"

#include "engine/core/log.hpp"

namespace game {

using namespace engine;

int LoadingManager::sceneToLoad = -1;

void LoadingManager::Reflect(TypeBuilder<LoadingManager>& t) {
    t.Field("progressBar", &LoadingManager::progressBar)
        .Field("waitOnLoadEnd", &LoadingManager::waitOnLoadEnd)
        .Field("loadSceneMode", &LoadingManager::loadSceneMode)
        .Field("loadThreadPriority", &LoadingManager::loadThreadPriority);
}

void LoadingManager::LoadScene(int levelNum) {
    Application::SetBackgroundLoadingPriority(ThreadPriority::High);
    sceneToLoad = levelNum;
    SceneManager::Get().LoadScene(loadingSceneIndex);
}

void LoadingManager::Start() {
    if (sceneToLoad < 0) return;
    if (Scene* active = SceneManager::Get().GetActiveScene()) currentScene = active->id();
    StartCoroutine(LoadAsync(sceneToLoad), "LoadAsync");
    loadedSubscription_ = SceneManager::Get().SubscribeLoaded(
        *this, [this](Scene& scene, LoadSceneMode mode) { Loaded(scene, mode); });
}

Routine LoadingManager::LoadAsync(int levelNum) {
    co_await NextFrame();
    StartOperation(levelNum);
    float shown = 0;
    while (!DoneLoading()) {
        co_await NextFrame();
        if (progressBar && !math::Approximately(operation->progress(), shown)) {
            progressBar->SetFillAmount(operation->progress());
            shown = operation->progress();
        }
    }
    co_await WaitForSeconds(waitOnLoadEnd);
    if (loadSceneMode == LoadSceneMode::Additive) {
        if (Scene* loading = Engine::Current().FindScene(currentScene)) {
            SceneManager::Get().UnloadSceneAsync(loading->name());
        }
    } else {
        operation->SetAllowSceneActivation(true);
    }
}

void LoadingManager::StartOperation(int levelNum) {
    Application::SetBackgroundLoadingPriority(loadThreadPriority);
    operation = SceneManager::Get().LoadSceneAsync(levelNum, loadSceneMode);
    if (loadSceneMode == LoadSceneMode::Single) operation->SetAllowSceneActivation(false);
}

bool LoadingManager::DoneLoading() const {
    if (loadSceneMode == LoadSceneMode::Additive) return operation->isDone();
    return operation->progress() >= 0.9f;
}

void LoadingManager::Loaded(Scene& scene, LoadSceneMode) {
    SceneManager::Get().SetActiveScene(scene);
    SceneManager::Get().UnsubscribeLoaded(loadedSubscription_);
}

void Utils2::Reflect(TypeBuilder<Utils2>& t) {
    t.Method("LoadScene", &Utils2::LoadScene).Method("TimeScale", &Utils2::TimeScale);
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

void LoadImage::Reflect(TypeBuilder<LoadImage>& t) {
    t.Field("t", &LoadImage::t, FieldRole::Code);
}

void LoadImage::Start() {
    cg = GetComponent<CanvasGroup>();
    t = 1;
}

void LoadImage::Update() {
    t -= Time::DeltaTime();
    // Without a canvas group there is nothing to fade, but the overlay still goes away.
    if (cg) cg->SetAlpha(t);
    if (t <= 0) gameObject().SetActive(false);
}

}  // namespace game
