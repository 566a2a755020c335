// Objects, transforms and components: the scene tree that behaviours live in.
//
//   Transform   local position / rotation / scale under a parent; world values derived on demand
//   Component   the base of every behaviour: lifecycle callbacks, routines, timed calls
//   GameObject  name, tag, layer, active flag, one Transform, ordered components
//
// The lifecycle and the frame order are written down in engine.hpp.
#pragma once
#include <coroutine>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/core/block_pool.hpp"
#include "engine/core/errors.hpp"
#include "engine/core/math.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/value.hpp"

namespace engine {

class Engine;
class Scene;
class Collider;
class Routine;
struct TypeInfo;

enum class Space { Self, World };

// ---------------------------------------------------------------------------------------------
// Transform

class Transform;

/// Told when a watched transform's world pose changes (its own change or a parent's).
class TransformWatcher {
public:
    virtual void TransformMoved(Transform& transform) = 0;

protected:
    ~TransformWatcher() = default;
};

class Transform {
public:
    /// The bytes from the start of a transform that reading and changing its pose touch.
    static constexpr std::size_t kHotBytes = 192;

    explicit Transform(GameObject& owner) noexcept : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    [[nodiscard]] GameObject& gameObject() const noexcept { return *owner_; }

    /// World position, in world units.
    [[nodiscard]] Vec3 position() const;
    void SetPosition(const Vec3& world);
    /// World rotation.
    [[nodiscard]] Quat rotation() const;
    void SetRotation(const Quat& world);
    /// World Euler angles in degrees, each in [0, 360).
    [[nodiscard]] Vec3 eulerAngles() const { return math::EulerAngles(rotation()); }
    void SetEulerAngles(const Vec3& degrees) { SetRotation(math::Euler(degrees)); }
    void SetPositionAndRotation(const Vec3& position, const Quat& rotation);
    /// World position and rotation, the transform brought up to date once for both.
    void GetPositionAndRotation(Vec3& position, Quat& rotation) const;

    [[nodiscard]] const Vec3& localPosition() const noexcept { return localPosition_; }
    void SetLocalPosition(const Vec3& local);
    [[nodiscard]] const Quat& localRotation() const noexcept { return localRotation_; }
    void SetLocalRotation(const Quat& local);
    [[nodiscard]] Vec3 localEulerAngles() const { return math::EulerAngles(localRotation_); }
    void SetLocalEulerAngles(const Vec3& degrees) { SetLocalRotation(math::Euler(degrees)); }
    [[nodiscard]] const Vec3& localScale() const noexcept { return localScale_; }
    void SetLocalScale(const Vec3& scale);
    /// Scale in world space, ignoring shear.
    [[nodiscard]] Vec3 lossyScale() const;

    /// World axes of this transform.
    [[nodiscard]] Vec3 forward() const { return rotation() * math::kForward; }
    [[nodiscard]] Vec3 right() const { return rotation() * math::kRight; }
    [[nodiscard]] Vec3 up() const { return rotation() * math::kUp; }
    /// Turns so that forward points along `direction` (world up).
    void SetForward(const Vec3& direction) { SetRotation(math::LookRotation(direction)); }

    /// Local point → world point.
    [[nodiscard]] Vec3 TransformPoint(const Vec3& local) const;
    /// World point → local point.
    [[nodiscard]] Vec3 InverseTransformPoint(const Vec3& world) const;
    /// Local direction → world direction (rotation only).
    [[nodiscard]] Vec3 TransformDirection(const Vec3& local) const { return rotation() * local; }
    [[nodiscard]] Vec3 InverseTransformDirection(const Vec3& world) const {
        return glm::inverse(rotation()) * world;
    }
    /// Local → world matrix.
    [[nodiscard]] const glm::mat4& localToWorld() const;

    /// Turns forward toward `worldPoint` with `worldUp` as up.
    void LookAt(const Vec3& worldPoint, const Vec3& worldUp = math::kUp);
    void LookAt(const Transform& target, const Vec3& worldUp = math::kUp) {
        LookAt(target.position(), worldUp);
    }
    /// Rotates by Euler angles in degrees, about local axes (Space::Self) or world axes.
    void Rotate(const Vec3& eulerDegrees, Space space = Space::Self);
    /// Rotates `degrees` about `axis`, local (Space::Self) or world.
    void Rotate(const Vec3& axis, float degrees, Space space);
    /// Moves by `delta`, in local axes (Space::Self) or world axes.
    void Translate(const Vec3& delta, Space space = Space::Self);

    [[nodiscard]] Transform* parent() const noexcept { return parent_; }
    /// Re-parents; with `worldPositionStays` the world pose is kept, otherwise the local pose.
    /// nullptr makes the object a root of its scene. A cycle is refused with a warning.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    [[nodiscard]] int childCount() const noexcept { return static_cast<int>(children_.size()); }
    /// Child i in order; raises IndexOutOfRangeError outside [0, childCount).
    [[nodiscard]] Transform& GetChild(int i) const;
    /// Position among the parent's children (or among the scene's roots).
    [[nodiscard]] int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    /// A direct child by name, or a path of names separated by '/'; nullptr when absent.
    [[nodiscard]] Transform* Find(std::string_view path) const;
    [[nodiscard]] Transform& root() const;
    [[nodiscard]] bool IsChildOf(const Transform& ancestor) const;

    /// Incremented whenever the world pose of this transform changes (also through a parent).
    [[nodiscard]] std::uint32_t changeCount() const noexcept;
    /// Incremented whenever this transform's own local pose, scale or parent changes (not when
    /// only a parent moves).
    [[nodiscard]] std::uint32_t localChangeCount() const noexcept { return localChangeCount_; }

    [[nodiscard]] const std::vector<Transform*>& children() const noexcept { return children_; }

    /// One watcher at a time (the physics world's, for static colliders); nullptr for none.
    void SetWatcher(TransformWatcher* watcher) noexcept;
    [[nodiscard]] TransformWatcher* watcher() const noexcept { return watcher_; }

private:
    friend class GameObject;
    friend class Engine;
    void MarkChanged();
    void NotifyWatchers();
    void Refresh() const;
    // The inverse of world_, worked out once per change; world_ must be up to date.
    const glm::mat4& Inverse() const;

    // In cache lines of 64 bytes (a transform starts its object, on a line of its own): what
    // every read and change looks at, the world matrix, the rest of the world pose and the
    // hierarchy, then the inverse. Reading a position costs two lines, moving a transform one.
    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::uint32_t localChangeCount_ = 0;
    mutable std::uint32_t worldStamp_ = 0;  // changeCount() when world_ was worked out
    std::uint32_t watchersBelow_ = 0;       // watched transforms here and below
    mutable bool worldValid_ = false;
    mutable bool inverseValid_ = false;  // inverse_ is that of world_
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};

    alignas(16) mutable glm::mat4 world_{1.0f};

    mutable Quat worldRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    std::vector<Transform*> children_;
    TransformWatcher* watcher_ = nullptr;

    // The inverse of world_, worked out when first asked after world_ was.
    alignas(16) mutable glm::mat4 inverse_{1.0f};
};

// ---------------------------------------------------------------------------------------------
// Component

namespace detail {
enum CallbackBits : std::uint32_t {
    kUpdateBit = 1u << 0,
    kFixedUpdateBit = 1u << 1,
    kLateUpdateBit = 1u << 2,
    kGuiBit = 1u << 3,
    kVisibilityBit = 1u << 4,  // overrides OnBecameVisible or OnBecameInvisible
    kPrefetchUpdateBit = 1u << 5,
    kPrefetchUnloadBit = 1u << 6,
};
}  // namespace detail

/// Base of every component. Override the callbacks you need; the engine calls them only for
/// enabled components on active objects, each wrapped in failure containment.
class Component {
public:
    ENGINE_POOLED_ALLOCATION
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // Lifecycle callbacks, in the order they can first occur.
    virtual void Awake() {}        // created: once, when the object is first active
    virtual void OnEnable() {}     // became enabled and active
    virtual void Start() {}        // first frame, before the first Update
    virtual void FixedUpdate() {}  // every physics step
    virtual void Update() {}       // every frame
    virtual void LateUpdate() {}   // every frame, after all Updates and routines
    virtual void OnGUI() {}        // the interface pass
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerStay(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnBecameVisible() {}
    virtual void OnBecameInvisible() {}
    virtual void OnMouseDown() {}  // the player tapped or clicked this object's collider
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    /// Called a few places before this component's turn in the Update pass, which asks for the
    /// component and its transform itself: asks (engine/core/prefetch.hpp) for what Update will
    /// read beyond them, so that a herd's behaviours wait on memory side by side, not one after
    /// another. Only asks: it changes nothing, and what it asks for may be gone by then.
    virtual void PrefetchUpdate() const noexcept {}
    /// How many stages PrefetchUnload has.
    static constexpr int kUnloadStages = 3;
    /// Called a few places before a scene unload reaches this component, once per stage in
    /// turn (0, 1, 2), each a couple of places after the last: asks for what its disabled and
    /// destroyed callbacks will read beyond the component, stage by stage (what it points at,
    /// then what that points at), so that a big scene's waits on memory overlap. Only asks.
    virtual void PrefetchUnload(int /*stage*/) const noexcept {}

    [[nodiscard]] GameObject& gameObject() const noexcept { return *object_; }
    [[nodiscard]] Transform& transform() const noexcept;
    [[nodiscard]] bool enabled() const noexcept { return enabled_; }
    void SetEnabled(bool enabled);
    /// Enabled, on an active object, not destroyed.
    [[nodiscard]] bool isActiveAndEnabled() const noexcept { return activeAndEnabled_; }
    [[nodiscard]] bool IsDestroyed() const noexcept { return destroyed_; }
    [[nodiscard]] Id id() const noexcept { return id_; }
    /// Registered type, or nullptr for a component type that was never registered.
    [[nodiscard]] const TypeInfo* type() const noexcept { return type_; }
    /// The registered name of the type (or its C++ name).
    [[nodiscard]] std::string TypeName() const;

    template <typename T>
    [[nodiscard]] T* GetComponent() const;
    template <typename T>
    [[nodiscard]] T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    [[nodiscard]] List<T*> GetComponentsInChildren(bool includeInactive = false) const;
    [[nodiscard]] bool CompareTag(std::string_view tag) const;

    /// A word kept beside a live component's handle entry (0 until its type sets one): code
    /// holding a handle reads it with the entry, without a read of the component. Its meaning
    /// is the component type's own.
    [[nodiscard]] static std::uint32_t HandleTag(Id component) noexcept;

    /// Starts a routine on this component; its first step runs at once. `name` appears in logs.
    void StartCoroutine(Routine routine, std::string_view name = "routine");
    /// Stops every routine of this component.
    void StopAllCoroutines();
    /// Calls the method `name` (registered for this type) after `delay` seconds of game time.
    void Invoke(std::string_view method, float delay);
    /// Calls `method` after `delay`, then every `interval` seconds of game time.
    void InvokeRepeating(std::string_view method, float delay, float interval);
    /// Cancels pending timed calls of `method` (every method when empty).
    void CancelInvoke(std::string_view method = {});
    [[nodiscard]] bool IsInvoking(std::string_view method = {}) const;

protected:
    /// Sets the word of HandleTag (nothing while the component has no handle).
    void SetHandleTag(std::uint32_t tag) const noexcept;

private:
    friend class Engine;
    friend class GameObject;
    GameObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    const std::type_info* cppType_ = nullptr;
    Id id_;
    std::uint32_t callbacks_ = 0;
    int routines_ = 0;  // live routines owned by this component
    int invokes_ = 0;   // pending timed calls
    bool enabled_ = true;
    bool awakened_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool activeAndEnabled_ = false;
    bool destroyed_ = false;
};

/// Behaviours are components written for the game.
using Behaviour = Component;

// ---------------------------------------------------------------------------------------------
// GameObject

class GameObject {
public:
    ENGINE_POOLED_ALLOCATION
    explicit GameObject(std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    [[nodiscard]] const std::string& name() const noexcept { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    [[nodiscard]] const std::string& tag() const noexcept { return *tag_; }
    void SetTag(std::string_view tag);
    [[nodiscard]] bool CompareTag(std::string_view tag) const noexcept { return *tag_ == tag; }
    /// Physics layer 0..31; rays can skip layers.
    [[nodiscard]] int layer() const noexcept { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    [[nodiscard]] bool activeSelf() const noexcept { return activeSelf_; }
    /// Active and every parent active.
    [[nodiscard]] bool activeInHierarchy() const noexcept { return activeInHierarchy_; }
    /// Changes the own flag; enabled/disabled callbacks run for the subtree whose state changes.
    void SetActive(bool active);
    /// The same for the object behind a handle (nothing for none). When the flag is already so,
    /// only the handle's table entry is read (it carries the flag), not the object: a marker
    /// that re-asserts what its indicators show every few frames costs no wait on them.
    static void SetActive(const Ref<GameObject>& object, bool active);

    [[nodiscard]] Transform& transform() noexcept { return transform_; }
    [[nodiscard]] const Transform& transform() const noexcept { return transform_; }
    [[nodiscard]] Scene* scene() const noexcept { return scene_; }
    [[nodiscard]] Id id() const noexcept { return id_; }
    [[nodiscard]] bool IsDestroyed() const noexcept { return destroyed_; }
    /// Whether a component of this object wants visibility notices.
    [[nodiscard]] bool HasVisibilityListeners() const noexcept { return visibilityListeners_ > 0; }
    /// Path of names from the scene root, joined by '/'.
    [[nodiscard]] std::string Path() const;

    /// First component of type T (or derived from T) in component order, or nullptr.
    template <typename T>
    [[nodiscard]] T* GetComponent() const;
    template <typename T>
    [[nodiscard]] List<T*> GetComponents() const;
    /// This object, then its children depth-first; inactive ones only with includeInactive.
    template <typename T>
    [[nodiscard]] T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    [[nodiscard]] List<T*> GetComponentsInChildren(bool includeInactive = false) const;
    /// This object, then its parents.
    template <typename T>
    [[nodiscard]] T* GetComponentInParent() const;

    /// Adds a component; its created and enabled callbacks run at once when the object is active.
    template <typename T, typename... Args>
    T& AddComponent(Args&&... args);
    /// Adds a component of a registered type.
    Component& AddComponent(const TypeInfo& type);

    [[nodiscard]] const std::vector<std::unique_ptr<Component>>& components() const noexcept {
        return components_;
    }
    /// Moves on whenever the component list of any object changes (a component added, destroyed
    /// ones removed): what was read of an object's list still holds while this stands still.
    [[nodiscard]] static std::uint64_t componentListEpoch() noexcept { return componentListEpoch_; }

    /// Calls method `name` on every component that has it, in component order; an inactive
    /// object receives nothing; a routine receiver starts the routine.
    void SendMessage(std::string_view method, const Value& argument = {});
    /// SendMessage to this object and every active descendant.
    void BroadcastMessage(std::string_view method, const Value& argument = {});

private:
    friend class Engine;
    friend class Transform;
    friend class Component;
    Component& Attach(std::unique_ptr<Component> component, const TypeInfo* type,
                      const std::type_info& cppType, std::uint32_t callbacks);
    // Every change of activeSelf_ goes through here: the object table keeps a copy of it.
    void SetActiveSelf(bool active) noexcept;
    // Asks for the lines that destroying and freeing it read and write, not its poses between
    // them.
    void PrefetchTeardown() const noexcept;

    // The transform first: objects are made on cache lines of their own, and so is it. After
    // it, one line holds what an unload and a release read (the scene is read only when a root
    // leaves on its own).
    Transform transform_{*this};
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool building_ = false;  // created but not yet activated (part of a batch being built)
    bool destroyed_ = false;
    int visibilityListeners_ = 0;
    Id id_;
    std::vector<std::unique_ptr<Component>> components_;
    const std::string* tag_;  // one of a table's: tags are few, and freeing one reads nothing
    std::string name_;
    Scene* scene_ = nullptr;
    static inline std::uint64_t componentListEpoch_ = 1;  // never 0
};

// ---------------------------------------------------------------------------------------------
// Inline templates

namespace detail {
template <typename T>
constexpr std::uint32_t CallbackMaskOf() {
    std::uint32_t mask = 0;
    if constexpr (!std::is_same_v<decltype(&T::Update), decltype(&Component::Update)>)
        mask |= kUpdateBit;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), decltype(&Component::FixedUpdate)>)
        mask |= kFixedUpdateBit;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), decltype(&Component::LateUpdate)>)
        mask |= kLateUpdateBit;
    if constexpr (!std::is_same_v<decltype(&T::OnGUI), decltype(&Component::OnGUI)>)
        mask |= kGuiBit;
    if constexpr (!std::is_same_v<decltype(&T::OnBecameVisible),
                                  decltype(&Component::OnBecameVisible)> ||
                  !std::is_same_v<decltype(&T::OnBecameInvisible),
                                  decltype(&Component::OnBecameInvisible)>)
        mask |= kVisibilityBit;
    if constexpr (!std::is_same_v<decltype(&T::PrefetchUpdate),
                                  decltype(&Component::PrefetchUpdate)>)
        mask |= kPrefetchUpdateBit;
    if constexpr (!std::is_same_v<decltype(&T::PrefetchUnload),
                                  decltype(&Component::PrefetchUnload)>)
        mask |= kPrefetchUnloadBit;
    return mask;
}
const TypeInfo* FindTypeInfo(const std::type_info& type) noexcept;
}  // namespace detail

template <typename T>
T* GameObject::GetComponent() const {
    for (const auto& c : components_) {
        if (c->destroyed_) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
}

template <typename T>
List<T*> GameObject::GetComponents() const {
    List<T*> out;
    for (const auto& c : components_) {
        if (c->destroyed_) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
}

template <typename T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : transform_.children_) {
        if (T* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

template <typename T>
List<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    List<T*> out;
    if (!includeInactive && !activeInHierarchy_) return out;
    for (T* t : GetComponents<T>()) out.push_back(t);
    for (Transform* child : transform_.children_) {
        for (T* t : child->gameObject().GetComponentsInChildren<T>(includeInactive))
            out.push_back(t);
    }
    return out;
}

template <typename T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = &transform_; t != nullptr; t = t->parent()) {
        if (T* c = t->gameObject().GetComponent<T>()) return c;
    }
    return nullptr;
}

template <typename T, typename... Args>
T& GameObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    Attach(std::move(component), detail::FindTypeInfo(typeid(T)), typeid(T),
           detail::CallbackMaskOf<T>());
    return ref;
}

template <typename T>
T* Component::GetComponent() const {
    return object_->GetComponent<T>();
}

template <typename T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return object_->GetComponentInChildren<T>(includeInactive);
}

template <typename T>
List<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return object_->GetComponentsInChildren<T>(includeInactive);
}

inline Transform& Component::transform() const noexcept { return object_->transform(); }

}  // namespace engine
