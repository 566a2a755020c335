/*
 * Runs the life of game objects from creation to release and drives their callbacks, routines and
 * timed calls from one frame loop. The engine's store owns the objects and they own their
 * components, while scenes, callback lists and the start queue hold plain pointers. Destruction
 * therefore has two parts: callbacks run and ids are withdrawn at once, but the memory stays until
 * ReleaseDestroyed, so loops further up the call stack can still read destroyed objects.
 * Activation flows down the tree from RefreshActive through SetActiveInHierarchy to the
 * components. The free functions at the end reach all this through Engine::Current.
 */
#include "engine/core/engine.hpp"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <limits>

#include "engine/core/log.hpp"
#include "engine/core/memory_policy.hpp"
#include "engine/core/prefetch.hpp"
#include "engine/core/reflect.hpp"

namespace engine {
namespace {

// The engine created last. The constructor sets it, and the destructor clears it only if it still
// points to the engine being destroyed, so the end of a replaced engine does not disturb its
// successor.
Engine* g_current = nullptr;

// Tolerance for game-time comparisons: sums of float frame durations drift by far less.
constexpr double kTimeEpsilon = 1e-6;
// A callback list shorter than this is walked without asking for what lies ahead: its
// behaviours stay in the caches from frame to frame, and the asking costs more than it saves.
constexpr std::size_t kPrefetchedListLength = 4096;

}  // namespace

// A copy of a child list on a stack that nested walks share, so a walk of a big scene does
// not make a list for every object.
class Engine::ChildList {
public:
    // Remembers a position and a count, not pointers into the stack. With 5 entries on the stack
    // and 3 children, this list takes places 5 to 7 and a nested one starts at 8.
    ChildList(std::vector<Transform*>& stack, const std::vector<Transform*>& children)
        : stack_(stack), base_(stack.size()), count_(children.size()) {
        stack.insert(stack.end(), children.begin(), children.end());
    }
    // Cuts the stack back to where this list began, so lists must end in the reverse order of
    // their making, as scoped locals in nested calls do.
    ~ChildList() { stack_.resize(base_); }
    ChildList(const ChildList&) = delete;
    ChildList& operator=(const ChildList&) = delete;
    [[nodiscard]] std::size_t size() const noexcept { return count_; }
    // By index: a nested walk may grow the stack and move it.
    Transform* operator[](std::size_t i) const noexcept { return stack_[base_ + i]; }

private:
    std::vector<Transform*>& stack_;
    std::size_t base_;
    std::size_t count_;
};

// ---------------------------------------------------------------------------------------------
// Construction

namespace {
// Gives a number no other call in this process has received. Relaxed order is enough because only
// the uniqueness matters; no other memory is published through it.
std::uint64_t NextSystemsSerial() noexcept {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

Engine::Engine(EngineOptions options) : random_(options.seed), systemsSerial_(NextSystemsSerial()) {
    ApplyMemoryPolicy();  // a level's memory kept for the next one
    if (g_current != nullptr) Log::Warning("a second engine was created; the first is replaced");
    g_current = this;
    detail::g_objects = &objects_;
    detail::g_components = &components_;
    // The persistent scene is in the store and the id table but not in sceneOrder_. So UnloadScene
    // does not pick it as the next active scene, and FindByPath has to search it separately.
    sceneStore_.push_back(std::make_unique<Scene>("DontDestroyOnLoad", -1));
    persistent_ = sceneStore_.back().get();
    persistent_->id_ = sceneTable_.Add(persistent_);
}

Engine::~Engine() {
    // Objects first (their disabled and destroyed callbacks may still reach the systems).
    for (Scene* scene : std::vector<Scene*>(sceneOrder_)) UnloadScene(*scene);
    for (GameObject* root : std::vector<GameObject*>(persistent_->roots_)) Destroy(*root);
    // Routines that are still suspended hold coroutine frames that nothing else will free. They go
    // before ReleaseDestroyed, while the components that own them still exist in memory.
    for (auto& e : routines_) {
        if (!e->done && e->top) e->top.destroy();
    }
    routines_.clear();
    waiting_ = {};
    ReleaseDestroyed();
    systemsSerial_ = NextSystemsSerial();  // nothing found so far is handed out any more
    systems_.clear();
    if (g_current == this) {
        g_current = nullptr;
        detail::g_objects = nullptr;
        detail::g_components = nullptr;
    }
}

Engine& Engine::Current() {
    if (g_current == nullptr) throw std::logic_error("no engine exists");
    return *g_current;
}

Engine* Engine::TryCurrent() noexcept { return g_current; }

void Engine::SetTimeScale(float scale) {
    // Written as a negated comparison so that NaN is refused along with negative values: any
    // comparison with NaN is false. Zero is allowed and stops game time, while realTime goes on.
    if (!(scale >= 0.0f)) {
        Log::Warning("time scale {0} is not allowed; it stays {1}", scale, clock_.timeScale);
        return;
    }
    clock_.timeScale = scale;
}

// ---------------------------------------------------------------------------------------------
// The frame

void Engine::Frame(float unscaledDelta) {
    unscaledDelta = std::max(unscaledDelta, 0.0f);
    // Counted up before any callback runs. Waits and timed calls made during this frame carry this
    // number, and the passes below use it to leave them for a later frame.
    clock_.frameCount += 1;
    clock_.unscaledDeltaTime = unscaledDelta;
    clock_.deltaTime = unscaledDelta * clock_.timeScale;
    clock_.time += clock_.deltaTime;
    clock_.realTime += unscaledDelta;

    for (auto& s : systems_) s->BeginFrame();  // 1

    // Before the update lists, because RunList skips a behaviour that has not started. One enabled
    // later in this frame has its Start, and so its first Update, in the next frame.
    RunStarts();  // 2

    // Game time is collected here and spent in whole steps. With a step of 0.02 and a frame of
    // 0.05, two steps run and about 0.01 is carried to the next frame; a frame of 0.01 may run
    // none.
    fixedAccumulator_ += clock_.deltaTime;  // 3
    const double step = clock_.fixedDeltaTime;
    while (fixedAccumulator_ + kTimeEpsilon >= step) {
        fixedAccumulator_ -= step;
        clock_.inFixedStep = true;
        RunList(fixedUpdate_, "FixedUpdate", &Component::FixedUpdate);
        for (auto& s : systems_) s->FixedStep(clock_.fixedDeltaTime);
        ResumeRoutines(false, true);
        clock_.inFixedStep = false;
    }
    // The tolerance lets a step run when the sum is a hair too small, which leaves a tiny negative
    // rest. It is dropped so that it does not count against the next frame.
    if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;

    RunList(update_, "Update", &Component::Update);  // 4

    ResumeRoutines(false, false);  // 5
    RunTimedCalls();
    RunDelayedDestroys();

    RunList(lateUpdate_, "LateUpdate", &Component::LateUpdate);  // 6

    for (auto& s : systems_) s->Render();  // 7
    RunList(gui_, "OnGUI", &Component::OnGUI);

    ResumeRoutines(true, false);  // 8
    ReleaseDestroyed();
    for (auto& s : systems_) s->EndFrame();
    // Run again because a system may destroy objects in its EndFrame; without this their memory
    // would stay until the end of the next frame.
    ReleaseDestroyed();
}

void Engine::RunStarts() {
    // The queue may grow while it runs: behaviours created in Start get theirs in this step.
    for (std::size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i];
        // Cleared even if the behaviour is skipped below. One that was disabled before its Start
        // leaves the queue here, and RefreshComponent can queue it again when it is next enabled.
        c->startQueued_ = false;
        if (c->destroyed_ || c->started_ || !c->activeAndEnabled_) continue;
        c->started_ = true;
        Contain(c, "Start", [c] { c->Start(); });
    }
    startQueue_.clear();
}

// Calls one callback on the behaviours of a list in the order they were attached. Nothing is
// erased from the list during the walk: a destroyed behaviour is no longer activeAndEnabled_, so
// it is skipped until ReleaseDestroyed compacts the list. Long lists take the second loop, which
// differs only in asking for memory ahead.
void Engine::RunList(CallbackList& list, std::string_view callback, void (Component::*fn)()) {
    const std::size_t n = list.items.size();  // behaviours added now wait for the next frame
    if (n < kPrefetchedListLength) {
        for (std::size_t i = 0; i < n; ++i) {
            Component* c = list.items[i];
            if (!c->activeAndEnabled_ || !c->started_) continue;
            Contain(c, callback, [c, fn] { (c->*fn)(); });
        }
        return;
    }
    const bool update = fn == &Component::Update;
    for (std::size_t i = 0; i < n; ++i) {
        // Ahead: the behaviour's first line, then (it has come by then) the rest of it and its
        // object's transform, then what the behaviour says its Update reads beyond them.
        if (i + kPrefetchFar < n) Prefetch(list.items[i + kPrefetchFar]);
        if (i + kPrefetchAhead < n) {
            const Component* next = list.items[i + kPrefetchAhead];
            // The reflected type gives the size of the derived object, of which at most 1024 bytes
            // are asked for. Without a type only the base part has a known size.
            const std::uint32_t size = next->type_ != nullptr ? next->type_->size : 0;
            Prefetch(next, size > 0 ? std::min<std::size_t>(size, 1024) : sizeof(Component));
            Prefetch(&next->object_->transform_, Transform::kHotBytes);
        }
        // The hint tells what Update reads, so the walks for the other callbacks do not use it.
        // The bit in callbacks_ spares the call for behaviours that give no hint.
        if (update && i + kPrefetchNear < n) {
            const Component* next = list.items[i + kPrefetchNear];
            if ((next->callbacks_ & detail::kPrefetchUpdateBit) != 0 && next->activeAndEnabled_)
                next->PrefetchUpdate();
        }
        Component* c = list.items[i];
        if (!c->activeAndEnabled_ || !c->started_) continue;
        Contain(c, callback, [c, fn] { (c->*fn)(); });
    }
}

void Engine::ReportFailure(const Component* component, std::string_view callback,
                           std::string_view what) noexcept {
    // Counted before the logging, so the failure is in the total even if building the message
    // throws.
    ++failures_;
    try {
        if (component != nullptr) {
            Log::Error("{0} of {1} on \"{2}\" failed: {3}", callback, component->TypeName(),
                       component->gameObject().Path(), what);
        } else {
            Log::Error("{0} failed: {1}", callback, what);
        }
    } catch (...) {
        // Logging itself failed (out of memory): nothing more can be done.
    }
}

// ---------------------------------------------------------------------------------------------
// Scenes

Scene& Engine::CreateScene(std::string name, int buildIndex) {
    // Scenes are held by pointer, so a Scene keeps its address when the store grows. Objects,
    // sceneOrder_ and active_ rely on that.
    sceneStore_.push_back(std::make_unique<Scene>(std::move(name), buildIndex));
    Scene* scene = sceneStore_.back().get();
    scene->id_ = sceneTable_.Add(scene);
    sceneOrder_.push_back(scene);
    if (active_ == nullptr) active_ = scene;
    return *scene;
}

// An unload walks a scene's objects once, each object, its lists and components in separate
// blocks, and what the components point at (a collider's physics entry, its Bullet object) in
// more; a big scene's are long out of the cache. Asked for in stages ahead of the walk (an
// object before its lists, a list before what it points at, and so on), the waits overlap.
// Each stage is two places after the last: by then what it reads has come.
namespace {
constexpr std::size_t kUnloadStep = 2;
// The distances add up from the hooks outwards. If kUnloadStages were 3, the hooks would start 6
// roots ahead, components would be asked for 8 ahead, lists 10 and objects 12, so a root passes
// through the stages in the order object, lists, components, hooks.
constexpr std::size_t kUnloadHooks =  // the first hook stage
    kUnloadStep * static_cast<std::size_t>(Component::kUnloadStages);
constexpr std::size_t kUnloadComponents = kUnloadHooks + kUnloadStep;
constexpr std::size_t kUnloadLists = kUnloadComponents + kUnloadStep;
constexpr std::size_t kUnloadObjects = kUnloadLists + kUnloadStep;
}  // namespace

// Only asks for memory and changes no state. It may read roots that a callback has already
// destroyed, because their memory is held until ReleaseDestroyed.
void Engine::PrefetchForUnload(const std::vector<GameObject*>& roots, std::size_t i) {
    const std::size_t n = roots.size();
    if (i + kUnloadObjects < n) Prefetch(roots[i + kUnloadObjects], sizeof(GameObject));
    if (i + kUnloadLists < n) {
        const GameObject* o = roots[i + kUnloadLists];
        Prefetch(o->components_.data(), o->components_.size() * sizeof(void*));
        Prefetch(o->transform_.children_.data(), o->transform_.children_.size() * sizeof(void*));
    }
    if (i + kUnloadComponents < n) {
        const GameObject* o = roots[i + kUnloadComponents];
        for (const auto& c : o->components_) {
            const std::uint32_t size = c->type_ != nullptr ? c->type_->size : 0;
            Prefetch(c.get(), size > 0 ? std::min<std::size_t>(size, 512) : sizeof(Component));
        }
        for (const Transform* child : o->transform_.children_)
            Prefetch(child->owner_, sizeof(GameObject));
    }
    for (int stage = 0; stage < Component::kUnloadStages; ++stage) {
        // The first stage looks farthest ahead and the later ones come closer: with 3 stages they
        // look 6, 4 and 2 roots ahead of i.
        const std::size_t at = i + kUnloadHooks - kUnloadStep * static_cast<std::size_t>(stage);
        if (at >= n) continue;
        for (const auto& c : roots[at]->components_) {
            if ((c->callbacks_ & detail::kPrefetchUnloadBit) != 0) c->PrefetchUnload(stage);
        }
    }
}

// Destroys the scene's objects and takes it out of the lookups; the Scene itself is freed later by
// ReleaseDestroyed. A second call, or one for the persistent scene, does nothing.
void Engine::UnloadScene(Scene& scene) {
    if (!scene.loaded_ || &scene == persistent_) return;
    // One clear of the root list rather than one search of it per root.
    scene.unloading_ = true;
    // The count is also kept so that EndUnload goes to the same systems that had BeginUnload, and
    // not to one added in between.
    const std::size_t systems = systems_.size();  // by index: a callback may add a system
    for (std::size_t i = 0; i < systems; ++i) systems_[i]->BeginUnload();
    // A copy, since callbacks may create, move or destroy roots of this scene while the loop runs.
    const std::vector<GameObject*> roots(scene.roots_);
    // AssignScene counts up with each object it moves. If the number is unchanged after a root's
    // callbacks, the root cannot have changed scenes, and its list entry is left for the single
    // erase below.
    const std::uint64_t moves = sceneMoves_;
    for (std::size_t i = 0; i < roots.size(); ++i) {
        PrefetchForUnload(roots, i);
        GameObject& root = *roots[i];
        if (root.destroyed_ || !DestroyTree(root)) continue;
        // Still a root of this scene, whose list goes at the end, unless a callback moved it.
        if (root.transform_.parent_ != nullptr || sceneMoves_ != moves) DetachFromParent(root);
    }
    for (std::size_t i = 0; i < systems; ++i) systems_[i]->EndUnload();
    scene.unloading_ = false;
    std::erase_if(scene.roots_, [](const GameObject* o) { return o->destroyed_; });
    scene.loaded_ = false;
    sceneTable_.Remove(scene.id_);
    sceneOrder_.erase(std::remove(sceneOrder_.begin(), sceneOrder_.end(), &scene),
                      sceneOrder_.end());
    // sceneOrder_ is in order of creation, so the oldest scene that is left becomes active. With
    // none left, CreateObject makes a new one when it needs it.
    if (active_ == &scene) active_ = sceneOrder_.empty() ? nullptr : sceneOrder_.front();
}

void Engine::SetActiveScene(Scene& scene) {
    if (scene.loaded_ && &scene != persistent_) active_ = &scene;
}

Scene* Engine::FindScene(Id id) const noexcept { return sceneTable_.Get(id); }

// ---------------------------------------------------------------------------------------------
// Objects

GameObject& Engine::CreateObject(std::string name, Scene* scene) {
    // The scene given wins, then the active one. If there is neither, a scene named "Untitled" is
    // made, and CreateScene makes it the active scene, so the next object joins it.
    GameObject& object =
        BuildObject(std::move(name), scene != nullptr     ? *scene
                                     : active_ != nullptr ? *active_
                                                          : CreateScene("Untitled"));
    GameObject* one = &object;
    FinishBuild(std::span<GameObject* const>(&one, 1));
    return object;
}

// Makes an object that cannot become active yet: building_ holds RefreshActive back until
// FinishBuild. A caller can thus attach components and set parents for a whole batch before the
// first Awake runs. The object starts as a root, and its owner is the store slot with the index of
// its id.
GameObject& Engine::BuildObject(std::string name, Scene& scene) {
    auto owned = std::make_unique<GameObject>(std::move(name));
    GameObject& object = *owned;
    object.id_ = objects_.Add(&object, object.activeSelf_ ? 1 : 0);  // the tag mirrors it
    if (objectStore_.size() <= object.id_.index) objectStore_.resize(object.id_.index + 1);
    objectStore_[object.id_.index] = std::move(owned);
    object.scene_ = &scene;
    object.building_ = true;
    scene.roots_.push_back(&object);
    return object;
}

void Engine::FinishBuild(std::span<GameObject* const> objects) {
    // All flags are cleared before anything is activated. Activating a parent then reaches its
    // children in the same batch, and their own turn below finds nothing left to change; a child
    // still marked as building would be passed over.
    for (GameObject* o : objects) o->building_ = false;
    // Parents come before children in a batch, so one pass in order activates top-down.
    for (GameObject* o : objects) {
        if (!o->destroyed_) RefreshActive(*o);
    }
}

// Takes ownership of the component, fills in what the engine knows about it and enters it in the
// lists for the callbacks it has. All of this comes before Awake, so that callback already sees a
// complete component with an id and an object.
Component& Engine::Attach(GameObject& object, std::unique_ptr<Component> component,
                          const TypeInfo* type, const std::type_info& cppType,
                          std::uint32_t callbacks) {
    Component& c = *component;
    c.object_ = &object;
    c.type_ = type;
    c.cppType_ = &cppType;
    c.callbacks_ = callbacks;
    c.id_ = components_.Add(&c);
    object.components_.push_back(std::move(component));
    ++GameObject::componentListEpoch_;
    if (callbacks & detail::kUpdateBit) update_.items.push_back(&c);
    if (callbacks & detail::kFixedUpdateBit) fixedUpdate_.items.push_back(&c);
    if (callbacks & detail::kLateUpdateBit) lateUpdate_.items.push_back(&c);
    if (callbacks & detail::kGuiBit) gui_.items.push_back(&c);
    if (callbacks & detail::kVisibilityBit) {
        ++object.visibilityListeners_;
        ++visibilityListenerEpoch_;
    }
    // On an inactive object Awake does not run yet; SetActiveInHierarchy makes up for it when the
    // object first becomes active.
    if (object.activeInHierarchy_) {
        AwakeComponent(c);
        RefreshComponent(c);
    }
    return c;
}

void Engine::AwakeComponent(Component& c) {
    if (c.awakened_ || c.destroyed_) return;
    // Set before the callback, so a change of activity made inside Awake does not run Awake a
    // second time.
    c.awakened_ = true;
    Contain(&c, "Awake", [&c] { c.Awake(); });
}

// Brings a component's active state in line with its own switch and its object's, and calls
// OnEnable or OnDisable only when the state changes. It can be called at any time: without a
// change it does nothing. The new state is stored before the callback, so nested calls compare
// with the current one.
void Engine::RefreshComponent(Component& c) {
    const bool want = c.enabled_ && c.awakened_ && !c.destroyed_ && c.object_->activeInHierarchy_;
    if (want == c.activeAndEnabled_) return;
    c.activeAndEnabled_ = want;
    if (want) {
        // Start is queued once. Enabled, disabled and enabled again before RunStarts, a behaviour
        // gets OnEnable twice and OnDisable once but has a single entry in the queue.
        if (!c.started_ && !c.startQueued_) {
            c.startQueued_ = true;
            startQueue_.push_back(&c);
        }
        Contain(&c, "OnEnable", [&c] { c.OnEnable(); });
    } else {
        Contain(&c, "OnDisable", [&c] { c.OnDisable(); });
    }
}

// Reads the parent's stored state instead of climbing to the root, so a parent has to be refreshed
// before its children.
void Engine::RefreshActive(GameObject& object) {
    const Transform* parent = object.transform_.parent_;
    const bool want = object.activeSelf_ && !object.building_ && !object.destroyed_ &&
                      (parent == nullptr || parent->owner_->activeInHierarchy_);
    if (want != object.activeInHierarchy_) SetActiveInHierarchy(object, want);
}

void Engine::SetActiveInHierarchy(GameObject& object, bool active) {
    object.activeInHierarchy_ = active;
    // Index loops: callbacks may add components or children.
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        if (c.destroyed_) continue;
        // The object's state is read again for each component because an earlier callback may have
        // switched the object off. The components after it then are not awakened.
        if (active && object.activeInHierarchy_) AwakeComponent(c);
        RefreshComponent(c);
        // Only an object going inactive stops routines. Disabling a single component goes through
        // RefreshComponent and leaves its routines running.
        if (!active && c.routines_ > 0) StopRoutines(c);
    }
    // The children as they are now: callbacks may re-parent them.
    const ChildList children(childStack_, object.transform_.children_);
    for (std::size_t i = 0; i < children.size(); ++i) {
        GameObject& o = *children[i]->owner_;
        // The list is a copy, so a child may have been destroyed or given another parent by a
        // callback since; its new parent then decides its state.
        if (o.destroyed_ || o.transform_.parent_ != &object.transform_) continue;
        RefreshActive(o);
    }
}

// Takes the object out of the one list that holds it: its parent's children or its scene's roots.
// Afterwards it is in neither, so a caller that keeps the object has to enter it somewhere, as
// MoveToScene does.
void Engine::DetachFromParent(GameObject& object) {
    Transform& t = object.transform_;
    if (t.parent_ != nullptr) {
        auto& siblings = t.parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &t), siblings.end());
        t.parent_ = nullptr;
    } else if (object.scene_ != nullptr && !(object.scene_->unloading_ && object.destroyed_)) {
        // From the back: an object is made a root when created, and a loading scene makes it a
        // child right after.
        auto& roots = object.scene_->roots_;
        auto it = std::find(roots.rbegin(), roots.rend(), &object);
        // A reverse iterator's base is one place behind its element, hence the step. For index 3
        // of 5 roots, it.base() is index 4 and next(it).base() is index 3.
        if (it != roots.rend()) roots.erase(std::next(it).base());
    }
}

void Engine::Destroy(GameObject& object) {
    if (DestroyTree(object)) DetachFromParent(object);
}

// False when it was destroyed already, or a callback destroyed it.
bool Engine::DestroyTree(GameObject& object) {
    if (object.destroyed_) return false;
    // Disabled callbacks for the whole subtree first, then destroyed callbacks.
    object.SetActiveSelf(false);
    RefreshActive(object);
    if (object.destroyed_) return false;
    DestroyRecursive(object);
    return true;
}

// Marks the object first, so a callback that destroys it again returns early. Its own components
// go before its children, and it joins releasedObjects_ after them, so children are also freed
// before their parent. The links between parent and children stay, as the whole subtree goes
// together.
void Engine::DestroyRecursive(GameObject& object) {
    object.destroyed_ = true;
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        DestroyComponent(*object.components_[i]);
    }
    const ChildList children(childStack_, object.transform_.children_);
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (!children[i]->owner_->destroyed_) DestroyRecursive(*children[i]->owner_);
    }
    // Withdrawn only after the callbacks, which can still find the object by its id. The store
    // slot is emptied right after, before a new object could be given the same index.
    objects_.Remove(object.id_);
    releasedObjects_.push_back(std::move(objectStore_[object.id_.index]));
}

void Engine::DestroyComponent(Component& c) {
    if (c.destroyed_) return;
    if (c.activeAndEnabled_) {
        c.activeAndEnabled_ = false;
        Contain(&c, "OnDisable", [&c] { c.OnDisable(); });
    }
    c.destroyed_ = true;
    if (c.callbacks_ & detail::kVisibilityBit) {
        --c.object_->visibilityListeners_;
        ++visibilityListenerEpoch_;
    }
    // The counters tell whether the component has routines or timed calls at all, which saves a
    // search of the engine-wide lists for the others.
    if (c.routines_ > 0) StopRoutines(c);
    if (c.invokes_ > 0) CancelTimedCalls(c, {});
    // A component that was never awakened, because its object was never active, gets no OnDestroy
    // either.
    if (c.awakened_) Contain(&c, "OnDestroy", [&c] { c.OnDestroy(); });
    components_.Remove(c.id_);
    update_.dirty = fixedUpdate_.dirty = lateUpdate_.dirty = gui_.dirty = true;
}

void Engine::Destroy(GameObject& object, float delay) {
    if (delay <= 0) {
        Destroy(object);
        return;
    }
    // Keeps the id and not the address, as the object may be destroyed by other means before its
    // time. The delay counts in game time, so a time scale of 0 holds it.
    delayedDestroys_.push_back({object.id_, clock_.time + delay});
}

void Engine::Destroy(Component& component) {
    if (component.destroyed_) return;
    DestroyComponent(component);
    GameObject& owner = *component.object_;
    auto& list = owner.components_;
    auto it =
        std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &component; });
    // Kept in place until the end of the frame so index loops over components stay valid.
    if (it != list.end()) pendingComponentCompaction_.push_back(owner.id_);
}

void Engine::DontDestroyOnLoad(GameObject& object) {
    // The whole tree moves, even if a child was given, because only roots can change scenes.
    GameObject& root = object.transform_.root().gameObject();
    MoveToScene(root, *persistent_);
}

void Engine::MoveToScene(GameObject& object, Scene& scene) {
    if (object.transform_.parent_ != nullptr) {
        Log::Warning("only a root object can move to another scene: {0}", object.Path());
        return;
    }
    if (object.scene_ == &scene || !scene.loaded_) return;
    // Must come before AssignScene: it finds the root list through the object's scene_, which
    // still has to name the old scene.
    DetachFromParent(object);
    AssignScene(object, scene);
    scene.roots_.push_back(&object);
}

void Engine::AssignScene(GameObject& object, Scene& scene) {
    ++sceneMoves_;
    object.scene_ = &scene;
    for (Transform* c : object.transform_.children_) AssignScene(*c->owner_, scene);
}

// Frees what was destroyed since the last call. The callback lists, the start queue and the timed
// calls are cleared of destroyed components first, since they hold plain pointers to memory freed
// further down. As it shifts these lists, it must not run while one of them is being walked.
void Engine::ReleaseDestroyed() {
    auto compact = [](CallbackList& list) {
        if (!list.dirty) return;
        std::erase_if(list.items, [](Component* c) { return c->destroyed_; });
        list.dirty = false;
    };
    compact(update_);
    compact(fixedUpdate_);
    compact(lateUpdate_);
    compact(gui_);
    std::erase_if(startQueue_, [](Component* c) {
        if (!c->destroyed_) return false;
        c->startQueued_ = false;
        return true;
    });
    // Finished routines are erased here and not when they end, because ResumeRoutines may be
    // walking the list and Resume still uses its entry.
    if (routinesDirty_) {
        std::erase_if(routines_, [](const auto& e) { return e->done; });
        routinesDirty_ = false;
    }
    std::erase_if(timedCalls_, [](const detail::TimedCall& t) { return t.cancelled; });

    for (Id id : pendingComponentCompaction_) {
        GameObject* owner = objects_.Get(id);
        // An owner destroyed meanwhile is no longer in the table; its components are freed with it
        // in the loop below.
        if (owner == nullptr) continue;
        std::erase_if(owner->components_, [](const auto& c) { return c->destroyed_; });
        ++GameObject::componentListEpoch_;
    }
    pendingComponentCompaction_.clear();
    // One pass: each object with its components, asking ahead for the lines that freeing them
    // reads (a big scene's are long out of the cache by now).
    const std::size_t released = releasedObjects_.size();
    for (std::size_t i = 0; i < released; ++i) {
        if (i + kPrefetchAhead < released) releasedObjects_[i + kPrefetchAhead]->PrefetchTeardown();
        if (i + kPrefetchNear < released) {
            const GameObject* next = releasedObjects_[i + kPrefetchNear].get();
            for (const auto& c : next->components_) Prefetch(c.get());
        }
        // The components go while their object is still whole, so a component's destructor can
        // still reach it.
        releasedObjects_[i]->components_.clear();
        ++GameObject::componentListEpoch_;
        releasedObjects_[i].reset();
    }
    releasedObjects_.clear();
    for (auto it = sceneStore_.begin(); it != sceneStore_.end();) {
        // A scene outlives its unloading as long as it has roots, for instance ones a callback
        // made meanwhile, because their scene_ points to it.
        if (!(*it)->loaded_ && (*it)->roots_.empty()) {
            it = sceneStore_.erase(it);
        } else {
            ++it;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Lookups

void Engine::ForEachObject(const std::function<void(GameObject&)>& fn) const {
    VisitObjects([&fn](GameObject& o) {
        fn(o);
        return false;
    });
}

// Finds an active object in one of two ways. Without an inner slash the name itself is compared:
// "Door" matches anywhere, "/Door" only a root. With one, as in "/Room/Door/Handle", a root "Room"
// is sought and "Door/Handle" is looked up below it; if that fails, the search goes on with the
// next "Room".
GameObject* Engine::Find(std::string_view nameOrPath) const {
    const bool absolute = !nameOrPath.empty() && nameOrPath.front() == '/';
    if (absolute) nameOrPath.remove_prefix(1);
    const auto slash = nameOrPath.find('/');
    GameObject* found = nullptr;
    if (slash == std::string_view::npos) {
        VisitObjects([&](GameObject& o) {
            if (o.activeInHierarchy_ && o.name_ == nameOrPath &&
                (!absolute || o.transform_.parent_ == nullptr)) {
                found = &o;
            }
            return found != nullptr;
        });
        return found;
    }
    const std::string_view head = nameOrPath.substr(0, slash);
    const std::string_view rest = nameOrPath.substr(slash + 1);
    VisitObjects([&](GameObject& o) {
        if (o.name_ != head || (absolute && o.transform_.parent_ != nullptr)) return false;
        Transform* t = o.transform_.Find(rest);
        if (t != nullptr && t->owner_->activeInHierarchy_) found = t->owner_;
        return found != nullptr;
    });
    return found;
}

// Unlike Find, this starts only from roots, with or without the leading slash, and also returns
// inactive objects. With no scene given, the scenes are searched in order of creation and the
// persistent one last.
GameObject* Engine::FindByPath(std::string_view path, const Scene* scene) const {
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    const auto slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    const std::string_view rest =
        slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    auto search = [&](const Scene& s) -> GameObject* {
        for (GameObject* root : s.roots_) {
            if (root->destroyed_ || root->name_ != head) continue;
            if (Transform* t = root->transform_.Find(rest)) return t->owner_;
        }
        return nullptr;
    };
    if (scene != nullptr) return search(*scene);
    for (Scene* s : sceneOrder_) {
        if (GameObject* o = search(*s)) return o;
    }
    return search(*persistent_);
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
    GameObject* found = nullptr;
    VisitObjects([&](GameObject& o) {
        if (o.activeInHierarchy_ && *o.tag_ == tag) found = &o;
        return found != nullptr;
    });
    return found;
}

List<GameObject*> Engine::FindGameObjectsWithTag(std::string_view tag) const {
    List<GameObject*> out;
    ForEachObject([&](GameObject& o) {
        if (o.activeInHierarchy_ && *o.tag_ == tag) out.push_back(&o);
    });
    return out;
}

// ---------------------------------------------------------------------------------------------
// Messages

bool Engine::CallMethod(Component& component, std::string_view method,
                        std::span<const Value> args) {
    // False means that nothing was called: the component has no reflected type or the type no such
    // method. What the method throws passes to the caller.
    if (component.type_ == nullptr) return false;
    const MethodInfo* m = component.type_->FindMethod(method);
    if (m == nullptr) return false;
    m->invoke(component, args, ResolveContext{});
    return true;
}

// ---------------------------------------------------------------------------------------------
// Routines

void Engine::StartRoutine(Component& owner, Routine routine, std::string_view name) {
    if (!routine.IsValid()) return;
    // The object must be active, but the component may be disabled, in line with
    // SetActiveInHierarchy, which stops routines for the object and not for the component.
    if (owner.destroyed_ || !owner.object_->activeInHierarchy_) {
        Log::Warning("routine {0} of {1} on \"{2}\" was not started: the object is inactive", name,
                     owner.TypeName(), owner.object_->Path());
        return;
    }
    auto entry = std::make_unique<detail::RoutineEntry>();
    // top is the outermost coroutine, whose frame the entry now owns; leaf is the innermost one,
    // where the next resume goes in. They differ while a routine awaits another.
    entry->top = entry->leaf = routine.Release();
    entry->owner = &owner;
    entry->name = "routine " + std::string(name);  // built once, not on every wait
    // Has to be set before the first step, since Suspend finds the entry through the promise and
    // ignores a routine without one.
    entry->top.promise().entry = entry.get();
    detail::RoutineEntry& e = *entry;
    routines_.push_back(std::move(entry));
    ++owner.routines_;
    Resume(e);  // the first step runs at once
}

// Records what a routine waits for. At game time 10, a wait of 2 game seconds sets until to 12 and
// lowers gameWakeBound_ to at most 12, so frame passes can be skipped until then.
void Engine::Suspend(Routine::Handle h, WaitKind kind, double seconds,
                     std::function<bool()> condition) {
    detail::RoutineEntry* e = h.promise().entry;
    if (e == nullptr) return;
    e->leaf = h;
    EndWait(*e);
    ++Waiting(kind);
    e->wait.kind = kind;
    e->wait.condition = std::move(condition);
    e->wait.until =
        kind == WaitKind::RealSeconds ? clock_.realTime + seconds : clock_.time + seconds;
    LowerWakeBound(e->wait);
    // Frame passes resume only waits from an earlier frame. A routine that waits in frame 7 goes
    // on in frame 8 at the earliest, even if it asked for 0 seconds.
    e->suspendedFrame = clock_.frameCount;
}

// Keeps the count per kind of wait equal to the waits that exist, which ResumeRoutines needs to
// skip passes. After the reset a second call changes nothing.
void Engine::EndWait(detail::RoutineEntry& e) noexcept {
    if (e.wait.kind != WaitKind::None) --Waiting(e.wait.kind);
    e.wait = {};
}

void Engine::LowerWakeBound(const detail::WaitState& wait) noexcept {
    if (wait.kind == WaitKind::GameSeconds) gameWakeBound_ = std::min(gameWakeBound_, wait.until);
    if (wait.kind == WaitKind::RealSeconds) realWakeBound_ = std::min(realWakeBound_, wait.until);
}

void Engine::Resume(detail::RoutineEntry& e) {
    if (e.done) return;
    // Ended before the coroutine runs, because the coroutine may enter its next wait through
    // Suspend during resume.
    EndWait(e);
    e.running = true;
    e.leaf.resume();
    e.running = false;
    if (e.top.done() || e.stopRequested) {
        // Copied out first, as the promise that holds the exception is destroyed with the frame. A
        // routine stopped before its end has no error to report.
        std::exception_ptr error = e.top.done() ? e.top.promise().error : nullptr;
        e.top.destroy();
        e.top = e.leaf = {};
        e.done = true;
        EndWait(e);  // stopped while it waited
        routinesDirty_ = true;
        if (e.owner != nullptr) --e.owner->routines_;
        if (error) {
            // Thrown again inside Contain so that the failure is tied to the owner and the
            // routine's name.
            Contain(e.owner, e.name, [&] { std::rethrow_exception(error); });
        }
    }
}

void Engine::StopRoutines(Component& owner) {
    for (auto& e : routines_) {
        if (e->done || e->owner != &owner) continue;
        // A routine may stop itself, for example by destroying its own object. Its frame is in use
        // at that moment, so Resume destroys it after control has come back.
        if (e->running) {
            e->stopRequested = true;  // destroyed once it suspends
            continue;
        }
        e->top.destroy();
        e->top = e->leaf = {};
        e->done = true;
        EndWait(*e);
        routinesDirty_ = true;
        --owner.routines_;
    }
}

// A pass that no waiting routine can leave is skipped: end-of-frame and fixed-step passes
// without such waits, and frame passes whose only waits are for times not yet reached (the
// bounds are no later than any such wait's end: lowered by every wait, and set again from the
// waits left after each full frame pass).
void Engine::ResumeRoutines(bool endOfFrame, bool fixedStep) {
    const bool framePass = !endOfFrame && !fixedStep;
    if (endOfFrame && Waiting(WaitKind::EndOfFrame) == 0) return;
    if (fixedStep && Waiting(WaitKind::FixedStep) == 0) return;
    if (framePass && Waiting(WaitKind::NextFrame) == 0 && Waiting(WaitKind::Until) == 0 &&
        (Waiting(WaitKind::GameSeconds) == 0 || clock_.time + kTimeEpsilon < gameWakeBound_) &&
        (Waiting(WaitKind::RealSeconds) == 0 || clock_.realTime + kTimeEpsilon < realWakeBound_))
        return;
    if (framePass) {
        // Lowered again by the waits that stay and by every wait made during the pass.
        gameWakeBound_ = std::numeric_limits<double>::infinity();
        realWakeBound_ = std::numeric_limits<double>::infinity();
    }
    // Routines started during this pass lie beyond n. They took their first step in StartRoutine
    // and wait for a later pass.
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kPrefetchAhead < n)
            Prefetch(routines_[i + kPrefetchAhead].get(), sizeof(detail::RoutineEntry));
        detail::RoutineEntry& e = *routines_[i];
        if (e.done) continue;
        // Waits of 12 and 15 seconds show the effect: the pass at 12 sets the bound to 12 and
        // resumes the first. The next frame makes one more full pass, which sets the bound to 15,
        // and the frames after that skip until then.
        if (framePass) LowerWakeBound(e.wait);
        if (e.running) continue;
        bool ready = false;
        switch (e.wait.kind) {
            case WaitKind::EndOfFrame: ready = endOfFrame; break;
            case WaitKind::FixedStep: ready = fixedStep; break;
            case WaitKind::NextFrame:
                ready = !endOfFrame && !fixedStep && e.suspendedFrame < clock_.frameCount;
                break;
            case WaitKind::GameSeconds:
                ready = !endOfFrame && !fixedStep && e.suspendedFrame < clock_.frameCount &&
                        clock_.time + kTimeEpsilon >= e.wait.until;
                break;
            case WaitKind::RealSeconds:
                ready = !endOfFrame && !fixedStep && e.suspendedFrame < clock_.frameCount &&
                        clock_.realTime + kTimeEpsilon >= e.wait.until;
                break;
            case WaitKind::Until:
                if (!endOfFrame && !fixedStep && e.suspendedFrame < clock_.frameCount) {
                    Contain(e.owner, e.name,
                            [&] { ready = !e.wait.condition || e.wait.condition(); });
                }
                break;
            case WaitKind::None: break;
        }
        if (ready) Resume(e);
    }
}

// ---------------------------------------------------------------------------------------------
// Timed calls and delayed destruction

void Engine::AddTimedCall(Component& owner, std::string_view method, float delay, float interval) {
    if (owner.destroyed_) return;
    // The name is checked now, so a wrong one is reported where the call is requested and not when
    // it falls due.
    if (owner.type_ == nullptr || owner.type_->FindMethod(method) == nullptr) {
        Log::Warning("{0} has no method {1} to call later", owner.TypeName(), method);
        return;
    }
    // A negative delay counts as 0. The sign of interval chooses the kind of call: negative for a
    // single call, 0 or more for a repeated one.
    timedCalls_.push_back({&owner, std::string(method), clock_.time + std::max(delay, 0.0f),
                           interval, false, clock_.frameCount});
    ++owner.invokes_;
}

// An empty method name cancels all calls of the owner, which DestroyComponent uses. Entries are
// only marked, since RunTimedCalls may be walking the list; ReleaseDestroyed erases them.
void Engine::CancelTimedCalls(Component& owner, std::string_view method) {
    for (auto& t : timedCalls_) {
        if (t.cancelled || t.owner != &owner || (!method.empty() && t.method != method)) continue;
        t.cancelled = true;
        --owner.invokes_;
    }
}

bool Engine::HasTimedCall(const Component& owner, std::string_view method) const {
    return std::any_of(timedCalls_.begin(), timedCalls_.end(), [&](const detail::TimedCall& t) {
        return !t.cancelled && t.owner == &owner && (method.empty() || t.method == method);
    });
}

void Engine::RunTimedCalls() {
    const std::size_t n = timedCalls_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (timedCalls_[i].cancelled || timedCalls_[i].createdFrame >= clock_.frameCount ||
            clock_.time + kTimeEpsilon < timedCalls_[i].due) {
            continue;
        }
        Component* owner = timedCalls_[i].owner;
        // A copy, because the called method may add timed calls, and the growing list would move
        // its entries.
        const std::string method = timedCalls_[i].method;
        if (timedCalls_[i].interval >= 0) {
            // Advanced from the due time, not from now, and once per frame. Due at 2.0 with an
            // interval of 0.5, a call reached at 3.2 runs in three successive frames, for 2.0, 2.5
            // and 3.0. The minimum makes an interval of 0 advance too.
            timedCalls_[i].due += std::max(timedCalls_[i].interval, 1e-4f);
        } else {
            // Finished before the call is made, so the method finds no pending call of its own and
            // can schedule itself again.
            timedCalls_[i].cancelled = true;
            --owner->invokes_;
        }
        Contain(owner, method, [&] { CallMethod(*owner, method, {}); });
    }
}

void Engine::RunDelayedDestroys() {
    for (std::size_t i = 0; i < delayedDestroys_.size();) {
        if (clock_.time + kTimeEpsilon >= delayedDestroys_[i].due) {
            const Id id = delayedDestroys_[i].object;
            // Erased before Destroy, whose callbacks may add entries and move the list. i stays
            // where it is, because the next entry has slid into this place.
            delayedDestroys_.erase(delayedDestroys_.begin() + static_cast<std::ptrdiff_t>(i));
            if (GameObject* o = objects_.Get(id)) Destroy(*o);
        } else {
            ++i;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Routine plumbing

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    promise_type& p = h.promise();
    // When an awaited routine ends, control passes straight to the one awaiting it, which becomes
    // the leaf again. The outermost has no parent, so control returns to Engine::Resume, which
    // then sees that top is done.
    if (p.parent) {
        if (p.entry != nullptr) p.entry->leaf = p.parent;
        return p.parent;
    }
    return std::noop_coroutine();
}

// Runs when one routine awaits another. The child shares the entry of its parent and becomes the
// leaf, so its waits are recorded for the whole chain. Returning its handle starts it at once,
// without waiting for a pass.
std::coroutine_handle<> Routine::await_suspend(Handle awaiting) noexcept {
    promise_type& child = handle_.promise();
    child.entry = awaiting.promise().entry;
    child.parent = awaiting;
    if (child.entry != nullptr) child.entry->leaf = handle_;
    return handle_;
}

void Routine::await_resume() {
    // Raises the child's exception in the routine that awaited it. Unless it is caught on the way,
    // it climbs to the outermost routine, where Resume reports it.
    if (handle_ && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
}

void detail::Suspend(Routine::Handle h, WaitKind kind, double seconds,
                     std::function<bool()> condition) {
    Engine::Current().Suspend(h, kind, seconds, std::move(condition));
}

// ---------------------------------------------------------------------------------------------
// Facades

namespace Time {
float DeltaTime() {
    const GameClock& c = Engine::Current().clock();
    // During a fixed step this is the step's length, so the same movement code works in
    // FixedUpdate and in Update.
    return c.inFixedStep ? c.fixedDeltaTime : c.deltaTime;
}
float UnscaledDeltaTime() { return Engine::Current().clock().unscaledDeltaTime; }
float FixedDeltaTime() { return Engine::Current().clock().fixedDeltaTime; }
float TimeScale() { return Engine::Current().clock().timeScale; }
void SetTimeScale(float scale) { Engine::Current().SetTimeScale(scale); }
double Now() { return Engine::Current().clock().time; }
double RealTime() { return Engine::Current().clock().realTime; }
double SinceLevelLoad() {
    const GameClock& c = Engine::Current().clock();
    return c.time - c.levelLoadTime;
}
std::int64_t FrameCount() { return Engine::Current().clock().frameCount; }
}  // namespace Time

namespace Random {
// These draw from the engine's one generator, seeded in its constructor. An extra draw anywhere
// shifts the numbers that later callers get.
int Range(int a, int b) { return Engine::Current().random().Range(a, b); }
float Range(float a, float b) { return Engine::Current().random().Range(a, b); }
float Value() { return Engine::Current().random().Value(); }
}  // namespace Random

// Like the other shortcuts here, this throws std::logic_error through Current() when no engine
// exists.
GameObject& CreateObject(std::string name) {
    return Engine::Current().CreateObject(std::move(name));
}
void Destroy(GameObject& object, float delay) { Engine::Current().Destroy(object, delay); }
void Destroy(Component& component) { Engine::Current().Destroy(component); }
GameObject* FindObject(std::string_view nameOrPath) { return Engine::Current().Find(nameOrPath); }
GameObject* FindWithTag(std::string_view tag) { return Engine::Current().FindWithTag(tag); }

}  // namespace engine
