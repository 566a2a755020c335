// Moving between scenes through the loading scene: LoadScene(n) opens the loading scene, which
// loads scene n in the background behind a progress bar and then hands over to it.
#pragma once
#include <memory>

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

    /// Records `levelNum` and changes to the loading scene.
    static void LoadScene(int levelNum);

    void Start() override;

private:
    static constexpr int loadingSceneIndex = 3;

    engine::Routine LoadAsync(int levelNum);
    void StartOperation(int levelNum);
    [[nodiscard]] bool DoneLoading() const;
    void Loaded(engine::Scene& scene, engine::LoadSceneMode mode);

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
