// The engine: owns the objects, runs the frame, keeps time, routines and timed calls.
//
// One frame, in this order:
//   1. input for this frame is sampled (systems' BeginFrame);
//   2. first-frame callbacks (Start) of behaviours that have not had theirs — a behaviour
//      created during step 2 gets its Start in the same step;
//   3. physics: as many fixed steps (0.02 s of game time) as the gathered game time allows;
//      each step runs every FixedUpdate, then the systems' FixedStep (the physics world steps
//      and delivers trigger notices), then routines waiting for a step resume;
//   4. Update callbacks;
//   5. routines waiting a frame or whose wait is over resume; due timed calls run;
//   6. LateUpdate callbacks;
//   7. systems' Render (visibility notices), then OnGUI callbacks (the interface pass);
//   8. routines waiting for the end of the frame resume; destroyed objects are released;
//      systems' EndFrame (scene changes and background loads advance).
//
// Creation runs Awake and OnEnable at once, for every component of the new object and its
// active children, before any of them gets Start. An object built as part of a batch (a scene
// or a template) waits until the whole batch exists. Callbacks run only for enabled components
// on active objects; each runs inside failure containment: an error is logged with the object,
// the component and the callback, and the frame goes on.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/assets.hpp"
#include "engine/core/object.hpp"
#include "engine/core/random.hpp"
#include "engine/core/routine.hpp"
#include "engine/core/scene.hpp"

namespace engine {

/// The clocks of one frame.
struct GameClock {
    float deltaTime = 0;          // game seconds this frame (unscaled × time scale)
    float unscaledDeltaTime = 0;  // real seconds this frame
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    double time = 0;           // game seconds since start
    double realTime = 0;       // real seconds since start
    double levelLoadTime = 0;  // game time at which the current scene loaded
    std::int64_t frameCount = 0;
    bool inFixedStep = false;
};

/// A module of the engine that takes part in the frame (physics, input, audio, rendering…).
class System {
public:
    virtual ~System() = default;
    virtual void BeginFrame() {}             // step 1
    virtual void FixedStep(float /*dt*/) {}  // step 3, after the FixedUpdate callbacks
    virtual void Render() {}                 // step 7, before the interface pass
    virtual void EndFrame() {}               // step 8, last
    /// A scene unload begins: its objects' callbacks follow, then EndUnload. A system may keep
    /// per-object work for EndUnload as long as nothing can tell (the objects are gone at once).
    virtual void BeginUnload() {}
    virtual void EndUnload() {}
};

struct EngineOptions {
    std::uint32_t seed = 1;
};

namespace detail {
struct RoutineEntry {
    Routine::Handle top;
    Routine::Handle leaf;  // the innermost frame to resume
    Component* owner = nullptr;
    std::string name;  // "routine NAME", as the log names it
    WaitState wait;
    std::int64_t suspendedFrame = 0;
    bool done = false;
    bool running = false;        // inside resume()
    bool stopRequested = false;  // stopped while running: destroyed once it suspends
};
struct TimedCall {
    Component* owner;
    std::string method;
    double due;
    float interval;  // < 0: once
    bool cancelled = false;
    std::int64_t createdFrame = 0;
};
}  // namespace detail

class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The live engine. There is one at a time.
    [[nodiscard]] static Engine& Current();
    [[nodiscard]] static Engine* TryCurrent() noexcept;

    // -- Frame and time -----------------------------------------------------------------------
    /// Runs one frame of `unscaledDelta` real seconds.
    void Frame(float unscaledDelta);
    [[nodiscard]] const GameClock& clock() const noexcept { return clock_; }
    /// Any value ≥ 0; takes effect from the next frame.
    void SetTimeScale(float scale);
    [[nodiscard]] RandomGenerator& random() noexcept { return random_; }
    /// Named resources: sounds, materials, sprites, templates.
    [[nodiscard]] AssetLibrary& assets() noexcept { return assets_; }
    /// How far the game time of this frame lies past the last fixed step, as a share of a step
    /// (0 to 1): the window draws bodies that far between their last two step poses.
    [[nodiscard]] float fixedStepAlpha() const noexcept {
        return static_cast<float>(std::clamp(fixedAccumulator_ / clock_.fixedDeltaTime, 0.0, 1.0));
    }
    /// Errors caught by failure containment since start.
    [[nodiscard]] int failureCount() const noexcept { return failures_; }

    // -- Systems ------------------------------------------------------------------------------
    template <typename S>
    S& AddSystem(std::unique_ptr<S> system) {
        S& ref = *system;
        systems_.push_back(std::move(system));
        return ref;
    }
    template <typename S>
    [[nodiscard]] S* GetSystem() const noexcept {
        // Systems are only appended, so the first match stays the answer for this engine:
        // each type keeps it, checked against the engine's serial (unique per engine).
        thread_local struct {
            std::uint64_t engine = 0;
            S* system = nullptr;
        } found;
        if (found.engine == systemsSerial_) return found.system;
        for (const auto& s : systems_) {
            if (auto* t = dynamic_cast<S*>(s.get())) {
                found = {systemsSerial_, t};
                return t;
            }
        }
        return nullptr;
    }

    // -- Scenes -------------------------------------------------------------------------------
    /// A new, empty, loaded scene appended to the loaded scenes.
    Scene& CreateScene(std::string name, int buildIndex = -1);
    /// Destroys every object of the scene and unloads it.
    void UnloadScene(Scene& scene);
    /// Loaded scenes in load order (the scene of surviving objects is not among them).
    [[nodiscard]] const std::vector<Scene*>& scenes() const noexcept { return sceneOrder_; }
    [[nodiscard]] Scene* activeScene() const noexcept { return active_; }
    /// New objects go into the active scene.
    void SetActiveScene(Scene& scene);
    /// Objects that survive scene changes live here.
    [[nodiscard]] Scene& persistentScene() noexcept { return *persistent_; }
    [[nodiscard]] Scene* FindScene(Id id) const noexcept;
    /// Marks the start of a level: the level clock restarts.
    void MarkLevelLoaded() noexcept { clock_.levelLoadTime = clock_.time; }

    // -- Objects ------------------------------------------------------------------------------
    /// A new active root object with no components, in `scene` (the active scene by default).
    GameObject& CreateObject(std::string name, Scene* scene = nullptr);
    /// Destroys an object and its children: gone for every lookup and handle at once, its
    /// disabled and destroyed callbacks run now, its memory is released at the end of the frame.
    void Destroy(GameObject& object);
    /// Destroys after `delay` seconds of game time.
    void Destroy(GameObject& object, float delay);
    void Destroy(Component& component);
    /// Moves a root object (with its children) into the scene of surviving objects.
    void DontDestroyOnLoad(GameObject& object);
    /// Moves a root object (with its children) into another loaded scene.
    void MoveToScene(GameObject& object, Scene& scene);

    /// Starts a batch: objects created with BuildObject wait inactive until FinishBuild.
    GameObject& BuildObject(std::string name, Scene& scene);
    /// Ends a batch: runs Awake and OnEnable for every built object, in hierarchy order.
    void FinishBuild(std::span<GameObject* const> objects);

    // -- Lookups (active objects only) --------------------------------------------------------
    /// By name, or by a path of names "Root/Child/Leaf".
    [[nodiscard]] GameObject* Find(std::string_view nameOrPath) const;
    [[nodiscard]] GameObject* FindWithTag(std::string_view tag) const;
    [[nodiscard]] List<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    template <typename T>
    [[nodiscard]] T* FindObjectOfType(bool includeInactive = false) const {
        T* found = nullptr;
        VisitObjects([&](GameObject& o) {
            if (!includeInactive && !o.activeInHierarchy()) return false;
            found = o.GetComponent<T>();
            return found != nullptr;
        });
        return found;
    }
    template <typename T>
    [[nodiscard]] List<T*> FindObjectsOfType(bool includeInactive = false) const {
        List<T*> out;
        ForEachObject([&](GameObject& o) {
            if (!includeInactive && !o.activeInHierarchy()) return;
            for (T* t : o.GetComponents<T>()) out.push_back(t);
        });
        return out;
    }
    /// Every live object of every loaded scene, then of the persistent scene, depth-first.
    void ForEachObject(const std::function<void(GameObject&)>& fn) const;
    /// The same walk, stopped as soon as `fn` returns true; true when it was stopped.
    template <typename F>
    bool VisitObjects(F&& fn) const {
        std::vector<GameObject*>& stack = visitStack_;
        const std::size_t base = stack.size();  // a visit may start inside another one
        auto visitRoots = [&](const Scene& scene) {
            for (auto it = scene.roots().rbegin(); it != scene.roots().rend(); ++it)
                stack.push_back(*it);
            while (stack.size() > base) {
                GameObject* o = stack.back();
                stack.pop_back();
                if (o->IsDestroyed()) continue;
                if (fn(*o)) {
                    stack.resize(base);
                    return true;
                }
                const auto& children = o->transform().children();
                for (auto it = children.rbegin(); it != children.rend(); ++it)
                    stack.push_back(&(*it)->gameObject());
            }
            return false;
        };
        for (const Scene* scene : sceneOrder_) {
            if (visitRoots(*scene)) return true;
        }
        return visitRoots(*persistent_);
    }
    /// An object by its path from a scene's root ("Root/Child"); inactive ones too.
    [[nodiscard]] GameObject* FindByPath(std::string_view path, const Scene* scene = nullptr) const;

    // -- Failure containment -------------------------------------------------------------------
    /// Runs `fn` for `component`'s `callback`; an error is logged and counted, never propagated.
    template <typename F>
    bool Contain(const Component* component, std::string_view callback, F&& fn) noexcept {
        try {
            fn();
            return true;
        } catch (const std::exception& e) {
            ReportFailure(component, callback, e.what());
        } catch (...) {
            ReportFailure(component, callback, "unknown error");
        }
        return false;
    }
    void ReportFailure(const Component* component, std::string_view callback,
                       std::string_view what) noexcept;

    // -- Messages -----------------------------------------------------------------------------
    /// Calls a registered method by name on one component. False when it has no such method.
    bool CallMethod(Component& component, std::string_view method, std::span<const Value> args);

    // -- Used by Component --------------------------------------------------------------------
    void StartRoutine(Component& owner, Routine routine, std::string_view name);
    void StopRoutines(Component& owner);
    void AddTimedCall(Component& owner, std::string_view method, float delay, float interval);
    void CancelTimedCalls(Component& owner, std::string_view method);
    [[nodiscard]] bool HasTimedCall(const Component& owner, std::string_view method) const;
    void Suspend(Routine::Handle h, WaitKind kind, double seconds, std::function<bool()> condition);

    // -- Used by GameObject -------------------------------------------------------------------
    Component& Attach(GameObject& object, std::unique_ptr<Component> component,
                      const TypeInfo* type, const std::type_info& cppType, std::uint32_t callbacks);
    void RefreshActive(GameObject& object);
    void RefreshComponent(Component& component);
    void DetachFromParent(GameObject& object);
    /// Puts an object and everything below it in `scene`; where it hangs is the caller's part.
    void AssignScene(GameObject& object, Scene& scene);

    [[nodiscard]] std::size_t objectCount() const noexcept { return objects_.LiveCount(); }
    /// Changes whenever a component that listens to visibility notices is added or destroyed.
    [[nodiscard]] std::uint64_t visibilityListenerEpoch() const noexcept {
        return visibilityListenerEpoch_;
    }

private:
    struct CallbackList {
        std::vector<Component*> items;
        bool dirty = false;  // holds destroyed entries to compact
    };

    void RunStarts();
    void RunList(CallbackList& list, std::string_view callback, void (Component::*fn)());
    void ResumeRoutines(bool endOfFrame, bool fixedStep);
    void RunTimedCalls();
    void RunDelayedDestroys();
    void Resume(detail::RoutineEntry& entry);
    void ReleaseDestroyed();
    void SetActiveInHierarchy(GameObject& object, bool active);
    bool DestroyTree(GameObject& object);
    void DestroyRecursive(GameObject& object);
    static void PrefetchForUnload(const std::vector<GameObject*>& roots, std::size_t i);
    void DestroyComponent(Component& component);
    void AwakeComponent(Component& component);

    GameClock clock_;
    double fixedAccumulator_ = 0;
    RandomGenerator random_;
    AssetLibrary assets_;
    int failures_ = 0;
    std::uint64_t visibilityListenerEpoch_ = 0;
    std::uint64_t sceneMoves_ = 0;  // objects that went to another scene

    SlotTable<GameObject> objects_;
    SlotTable<Component> components_;
    SlotTable<Scene> sceneTable_;
    std::vector<std::unique_ptr<Scene>> sceneStore_;
    std::vector<Scene*> sceneOrder_;
    Scene* active_ = nullptr;
    Scene* persistent_ = nullptr;

    std::vector<std::unique_ptr<GameObject>> objectStore_;  // index = slot index
    std::vector<std::unique_ptr<GameObject>> releasedObjects_;
    std::vector<Id> pendingComponentCompaction_;  // objects holding destroyed components

    CallbackList update_, fixedUpdate_, lateUpdate_, gui_;
    std::vector<Component*> startQueue_;

    std::vector<std::unique_ptr<detail::RoutineEntry>> routines_;
    bool routinesDirty_ = false;
    // Routines waiting, by kind of wait, and a bound no game-time or real-time wait ends
    // before: a pass that none of them can leave is skipped.
    std::array<int, kWaitKindCount> waiting_{};
    double gameWakeBound_ = 0;
    double realWakeBound_ = 0;
    [[nodiscard]] int& Waiting(WaitKind kind) noexcept {
        return waiting_[static_cast<std::size_t>(kind)];
    }
    // A routine's wait is over (it resumes, or stops): uncounted and cleared.
    void EndWait(detail::RoutineEntry& e) noexcept;
    void LowerWakeBound(const detail::WaitState& wait) noexcept;
    std::vector<detail::TimedCall> timedCalls_;
    struct DelayedDestroy {
        Id object;
        double due;
    };
    std::vector<DelayedDestroy> delayedDestroys_;

    std::vector<std::unique_ptr<System>> systems_;
    std::uint64_t systemsSerial_;  // GetSystem's key: new for each engine, changed at teardown
    mutable std::vector<GameObject*> visitStack_;
    class ChildList;
    std::vector<Transform*> childStack_;  // copies of child lists being walked
};

/// The clocks of the current engine's frame.
namespace Time {
[[nodiscard]] float DeltaTime();          // game seconds (the fixed step inside FixedUpdate)
[[nodiscard]] float UnscaledDeltaTime();  // real seconds
[[nodiscard]] float FixedDeltaTime();
[[nodiscard]] float TimeScale();
void SetTimeScale(float scale);
[[nodiscard]] double Now();             // game seconds since start
[[nodiscard]] double RealTime();        // real seconds since start
[[nodiscard]] double SinceLevelLoad();  // game seconds since the scene loaded
[[nodiscard]] std::int64_t FrameCount();
}  // namespace Time

/// The current engine's seeded generator.
namespace Random {
[[nodiscard]] int Range(int a, int b);        // [a, b)
[[nodiscard]] float Range(float a, float b);  // [a, b]
[[nodiscard]] float Value();                  // [0, 1]
}  // namespace Random

/// Object operations on the current engine.
GameObject& CreateObject(std::string name);
void Destroy(GameObject& object, float delay = 0);
void Destroy(Component& component);
[[nodiscard]] GameObject* FindObject(std::string_view nameOrPath);
[[nodiscard]] GameObject* FindWithTag(std::string_view tag);

}  // namespace engine
