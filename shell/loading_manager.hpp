// Moving between scenes through the loading scene: LoadScene(n) opens the loading scene, which
// loads scene n in the background behind a progress bar and then hands over to it.
#pragma once
#include <memory>
#include <string>

#include "engine/core/reflect.hpp"
#include "engine/platform/application.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/ui/widgets.hpp"

namespace game {

class LoadingManager : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<LoadingManager>& t);

    /// Build index the loading scene is to load; −1 means none. Kept for the whole run.
    static int sceneToLoad;

    engine::Ref<engine::Image> progressBar;
    float waitOnLoadEnd = 0.25f;
    engine::LoadSceneMode loadSceneMode = engine::LoadSceneMode::Single;
    engine::ThreadPriority loadThreadPriority = engine::ThreadPriority::Low;
    /// Where the loading scene says that a load failed (optional).
    engine::Ref<engine::Text> errorLbl;
    /// Seconds the failure stays on screen before the way back.
    float failedWait = 2.5f;

    /// Records `levelNum` and changes to the loading scene.
    static void LoadScene(int levelNum);

    void Start() override;

private:
    static constexpr int loadingSceneIndex = 3;

    engine::Routine LoadAsync(int levelNum);
    void StartOperation(int levelNum);
    [[nodiscard]] bool DoneLoading() const;
    void Loaded(engine::Scene& scene, engine::LoadSceneMode mode);
    /// A load that failed: says so, then goes back to the menu (to the start-up scene when the
    /// menu itself failed).
    engine::Routine Failed(int levelNum);

    std::shared_ptr<engine::AsyncOperation> operation;
    engine::Id currentScene;
    int loadedSubscription_ = 0;
};

/// Button helpers for any scene.
class Utils2 : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<Utils2>& t);

    /// Restores the time scale, then opens the loading scene for `id` 2.1 s later.
    void LoadScene(int id);
    void TimeScale(float scale);
    void OpenUrl(const std::string& url);
    /// The store page of the running application.
    void OpenGameUrl();
    void Analytics(const std::string& name);
    void Quit();
    void SignOut();
    void OpenAchiv();
    void OpenLeadBoard();

private:
    engine::Routine LoadAfterDelay(int id);
};

/// Fades its object's canvas group from opaque to clear over the first second, then hides it.
class LoadImage : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<LoadImage>& t);

    void Start() override;
    void Update() override;

private:
    engine::Ref<engine::CanvasGroup> cg;
    float t = 1;
};

}  // namespace game
