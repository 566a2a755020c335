// The scene manager: the build's scene list, synchronous changes, background loads and unloads,
// the active scene, and the notice that a scene has loaded.
//
// A synchronous change (LoadScene) happens at the end of the current frame, so the caller's
// frame finishes in the old scene. A background load (LoadSceneAsync) reads the scene file over
// several frames (progress 0 → 0.9), then creates the scene once activation is allowed
// (progress 1, done). A held single-mode load waits at 0.9.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/reflect.hpp"
#include "engine/scene/blueprint.hpp"

namespace engine {

enum class LoadSceneMode { Single, Additive };

/// The handle of a background load or unload.
class AsyncOperation {
public:
    /// 0 to 1; a held single-mode load stays at 0.9.
    [[nodiscard]] float progress() const noexcept { return progress_; }
    [[nodiscard]] bool isDone() const noexcept { return done_; }
    /// True when the scene file could not be read: the load never completes.
    [[nodiscard]] bool failed() const noexcept { return failed_; }
    [[nodiscard]] bool allowSceneActivation() const noexcept { return allowActivation_; }
    void SetAllowSceneActivation(bool allow) noexcept { allowActivation_ = allow; }
    /// The loaded scene once done (a load), or the unloaded scene's name (an unload).
    [[nodiscard]] Scene* scene() const noexcept;
    [[nodiscard]] const std::string& sceneName() const noexcept { return name_; }

private:
    friend class SceneManager;
    enum class Kind { Load, Unload };
    Kind kind_ = Kind::Load;
    LoadSceneMode mode_ = LoadSceneMode::Single;
    std::string name_;
    int buildIndex_ = -1;
    std::optional<BlueprintReader> reader_;
    Id scene_;
    float progress_ = 0;
    bool done_ = false;
    bool failed_ = false;
    bool allowActivation_ = true;
};

class SceneManager final : public System {
public:
    using LoadedHandler = std::function<void(Scene&, LoadSceneMode)>;
    /// Told the name (or build index) of a scene that could not be loaded.
    using FailedHandler = std::function<void(const std::string& scene)>;

    /// `files` says where scene files live; the build's scene list is ROOT/build.json.
    SceneManager(Engine& engine, SceneFiles files);
    /// The current engine's scene manager; raises std::logic_error when none is installed.
    [[nodiscard]] static SceneManager& Get();

    [[nodiscard]] const SceneFiles& files() const noexcept { return files_; }

    // Build list
    [[nodiscard]] int sceneCountInBuildSettings() const noexcept {
        return static_cast<int>(buildList_.size());
    }
    /// The scene name at a build index, or empty.
    [[nodiscard]] std::string NameAt(int buildIndex) const;
    /// The build index of a scene name, or −1.
    [[nodiscard]] int IndexOf(std::string_view name) const;
    /// Name or build index ("2") to a scene name; empty when unknown.
    [[nodiscard]] std::string Resolve(std::string_view nameOrIndex) const;

    /// Replaces every loaded scene with this one at the end of the frame.
    void LoadScene(std::string_view name);
    void LoadScene(int buildIndex);
    /// Loads at once. False (with the error logged) when the scene cannot be read.
    bool LoadSceneNow(std::string_view nameOrIndex, LoadSceneMode mode = LoadSceneMode::Single);
    /// Starts a background load; the handle reports progress and completion.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex, LoadSceneMode mode);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name, LoadSceneMode mode);
    /// Unloads a loaded scene (by name: the first loaded scene of that name) at the end of the frame.
    std::shared_ptr<AsyncOperation> UnloadSceneAsync(std::string_view name);

    [[nodiscard]] int sceneCount() const noexcept {
        return static_cast<int>(engine_.scenes().size());
    }
    /// Loaded scene i in load order; raises IndexOutOfRangeError outside [0, sceneCount).
    [[nodiscard]] Scene& GetSceneAt(int index) const;
    [[nodiscard]] Scene* GetSceneByName(std::string_view name) const;
    [[nodiscard]] Scene* GetActiveScene() const noexcept { return engine_.activeScene(); }
    bool SetActiveScene(Scene& scene);
    void MoveGameObjectToScene(GameObject& object, Scene& scene) {
        engine_.MoveToScene(object, scene);
    }

    /// Calls `handler` after every scene load while `owner` lives; returns a token.
    int SubscribeLoaded(const Component& owner, LoadedHandler handler);
    void UnsubscribeLoaded(int token);
    /// Calls `handler` whenever a scene change or background load fails (an unknown scene, a
    /// missing or malformed file), after the error is logged, while `owner` lives.
    int SubscribeLoadFailed(const Component& owner, FailedHandler handler);
    void UnsubscribeLoadFailed(int token);

    /// Scene files that could not be read since start.
    [[nodiscard]] int loadErrors() const noexcept { return loadErrors_; }
    /// Objects read per frame in the background at normal priority; the background-loading
    /// priority scales it (low a quarter, high four times).
    void SetReadBudget(std::size_t objectsPerFrame) noexcept {
        readBudget_ = std::max<std::size_t>(4, objectsPerFrame);
    }

    void EndFrame() override;

private:
    struct Subscription {
        int token;
        Id owner;
        LoadedHandler handler;
    };
    struct FailedSubscription {
        int token;
        Id owner;
        FailedHandler handler;
    };
    void NotifyFailed(const std::string& scene);
    void ReadBuildList();
    Scene& Activate(const std::string& name, int buildIndex, const Blueprint& bp,
                    LoadSceneMode mode);
    void NotifyLoaded(Scene& scene, LoadSceneMode mode);
    void Advance(AsyncOperation& op);
    std::shared_ptr<AsyncOperation> QueueLoad(std::string name, LoadSceneMode mode,
                                              const std::string& unknown);
    [[nodiscard]] std::size_t ReadBudget() const noexcept;

    Engine& engine_;
    SceneFiles files_;
    std::vector<std::string> buildList_;
    std::optional<std::string> pendingChange_;
    std::vector<std::shared_ptr<AsyncOperation>> operations_;
    std::vector<Subscription> subscriptions_;
    std::vector<FailedSubscription> failedSubscriptions_;
    int nextToken_ = 1;
    int loadErrors_ = 0;
    std::size_t readBudget_ = 400;
};

}  // namespace engine

ENGINE_ENUM(engine::LoadSceneMode, "Single", "Additive");
