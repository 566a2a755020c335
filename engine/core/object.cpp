/*
 * Implements the scene tree: transforms store local poses and work out world poses when they are
 * read. Pose setters write the local fields and then call MarkChanged, which raises a count;
 * readers go through Refresh, which compares the sum of the counts up to the root with the stamp
 * of the cached matrix. Objects and components keep their own flags and hand wider effects, such
 * as activation, routines and timed calls, to Engine::Current(). Two shared handle tables carry a
 * word beside each entry, so some questions are answered without reading the object itself.
 * Messages reach components by method name through their registered type.
 */
#include "engine/core/object.hpp"

#include <cxxabi.h>

#include <mutex>
#include <set>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/prefetch.hpp"
#include "engine/core/reflect.hpp"

namespace engine {

namespace detail {
// Either table may be null; the code here tests for that before each use and then acts as if there
// were no handle.
SlotTable<GameObject>* g_objects = nullptr;
SlotTable<Component>* g_components = nullptr;

Transform* TransformOf(GameObject* object) noexcept {
    return object != nullptr ? &object->transform() : nullptr;
}
Id IdOf(const GameObject& object) noexcept { return object.id(); }
Id IdOf(const Transform& transform) noexcept { return transform.gameObject().id(); }
Id IdOf(const Component& component) noexcept { return component.id(); }

// Falls back to the mangled name when demangling fails. The demangled buffer comes from malloc, so
// it is released with free, after its text has been copied into name.
std::string CppTypeName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
    std::free(demangled);
    // Drop namespaces and template arguments' namespaces for a short, readable name.
    const auto angle = name.find('<');
    // The search for the last "::" stops at the first '<', so a separator inside the template
    // arguments cannot become the cut: a::Foo<b::Bar> gives Foo<b::Bar>.
    const auto cut = name.rfind("::", angle == std::string::npos ? std::string::npos : angle);
    if (cut != std::string::npos) name = name.substr(cut + 2);
    return name;
}

void ThrowMissing(const std::type_info& type) {
    throw MissingReferenceError("a reference to a " + CppTypeName(type) +
                                " is none (unset, or its target was destroyed)");
}
}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Transform

// A change costs one count, whatever hangs below: the world pose of a transform is worked out
// again when it is read and the counts from it to the root have moved on since.

std::uint32_t Transform::changeCount() const noexcept {
    // With 5 on the root and 2 here the sum is 7; moving the root makes it 8, which outdates this
    // transform without anything being written to it. The price is a walk to the root on each
    // check.
    std::uint32_t sum = 0;
    for (const Transform* t = this; t != nullptr; t = t->parent_) sum += t->localChangeCount_;
    return sum;
}

// Call it after the local fields are written: watchers are told at once, from inside this call,
// and may read the pose.
void Transform::MarkChanged() {
    ++localChangeCount_;
    if (watchersBelow_ > 0) NotifyWatchers();
}

// Tells a transform's own watcher before those below it and skips branches where watchersBelow_ is
// 0. The loop runs over children_ itself, so TransformMoved must not add or remove children along
// the way.
void Transform::NotifyWatchers() {
    if (watcher_ != nullptr) watcher_->TransformMoved(*this);
    for (Transform* child : children_) {
        if (child->watchersBelow_ > 0) child->NotifyWatchers();
    }
}

void Transform::SetWatcher(TransformWatcher* watcher) noexcept {
    const bool had = watcher_ != nullptr;
    watcher_ = watcher;
    // watchersBelow_ counts watched transforms, so swapping one watcher for another changes
    // nothing. Only going from none to one, or back, is carried up to the root.
    if (had == (watcher != nullptr)) return;
    for (Transform* t = this; t != nullptr; t = t->parent_) {
        if (watcher != nullptr) {
            ++t->watchersBelow_;
        } else {
            --t->watchersBelow_;
        }
    }
}

// Brings world_ and worldRotation_ up to date, the ancestors first. It is const because it writes
// only the mutable cache. The stamp is compared for equality, so a changed pose must never lead
// back to a sum used before; SetParent takes care of that.
void Transform::Refresh() const {
    const std::uint32_t stamp = changeCount();
    if (worldValid_ && stamp == worldStamp_) return;
    glm::mat4 local = glm::mat4_cast(localRotation_);
    // Scaling the first three columns puts scale before rotation, and the last column adds the
    // translation: a local point is scaled, turned, then moved.
    local[0] *= localScale_.x;
    local[1] *= localScale_.y;
    local[2] *= localScale_.z;
    local[3] = glm::vec4(localPosition_, 1.0f);
    if (parent_ != nullptr) {
        parent_->Refresh();  // once for both of its reads
        world_ = parent_->world_ * local;
        // Rotation is carried as its own quaternion, not extracted from world_, whose columns also
        // contain scale. Normalising stops rounding error from growing with depth.
        worldRotation_ = glm::normalize(parent_->worldRotation_ * localRotation_);
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
    }
    worldStamp_ = stamp;
    worldValid_ = true;
    // Refresh only marks the inverse as outdated; the costly inversion waits until Inverse() is
    // asked for it.
    inverseValid_ = false;
}

// The reference is to the cached matrix, whose contents are replaced by the first refresh after a
// change. Copy it to keep a pose.
const glm::mat4& Transform::localToWorld() const {
    Refresh();
    return world_;
}

Vec3 Transform::position() const {
    Refresh();
    return Vec3(world_[3]);
}

void Transform::GetPositionAndRotation(Vec3& position, Quat& rotation) const {
    Refresh();
    position = Vec3(world_[3]);
    rotation = worldRotation_;
}

void Transform::SetPosition(const Vec3& world) {
    localPosition_ = parent_ != nullptr ? parent_->InverseTransformPoint(world) : world;
    MarkChanged();
}

Quat Transform::rotation() const {
    Refresh();
    return worldRotation_;
}

void Transform::SetRotation(const Quat& world) {
    const Quat w = glm::normalize(world);
    // Takes the parent's turn out of the wanted one: under a parent yawed by 90 degrees, a world
    // yaw of 120 is stored as a local yaw of 30.
    localRotation_ = parent_ != nullptr ? glm::normalize(glm::inverse(parent_->rotation()) * w) : w;
    MarkChanged();
}

void Transform::SetPositionAndRotation(const Vec3& position, const Quat& rotation) {
    // One change for both: the local position depends on the parent only, which is brought up
    // to date once for both (InverseTransformPoint's and rotation()'s work without the checks).
    const Quat w = glm::normalize(rotation);
    if (parent_ == nullptr) {
        localRotation_ = w;
        localPosition_ = position;
    } else {
        const Transform& p = *parent_;
        // Must come before the next two lines: worldRotation_ is read directly and Inverse() does
        // not check whether world_ is current.
        p.Refresh();
        localRotation_ = glm::normalize(glm::inverse(p.worldRotation_) * w);
        localPosition_ = Vec3(p.Inverse() * glm::vec4(position, 1.0f));
    }
    MarkChanged();
}

void Transform::SetLocalPosition(const Vec3& local) {
    localPosition_ = local;
    MarkChanged();
}

void Transform::SetLocalRotation(const Quat& local) {
    localRotation_ = glm::normalize(local);
    MarkChanged();
}

void Transform::SetLocalScale(const Vec3& scale) {
    localScale_ = scale;
    MarkChanged();
}

Vec3 Transform::lossyScale() const {
    Vec3 s = localScale_;
    // Multiplies the scales axis by axis and ignores the rotations between the levels.
    for (const Transform* p = parent_; p != nullptr; p = p->parent_) s *= p->localScale_;
    return s;
}

Vec3 Transform::TransformPoint(const Vec3& local) const {
    return Vec3(localToWorld() * glm::vec4(local, 1.0f));
}

Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
    // A parent is asked once for each child placed under it: the herd's, every frame.
    Refresh();
    return Vec3(Inverse() * glm::vec4(world, 1.0f));
}

// Callers run Refresh first. The flag is cleared there, so without it this could return the
// inverse of an earlier pose.
const glm::mat4& Transform::Inverse() const {
    if (!inverseValid_) {
        inverse_ = glm::inverse(world_);
        inverseValid_ = true;
    }
    return inverse_;
}

void Transform::LookAt(const Vec3& worldPoint, const Vec3& worldUp) {
    const Vec3 d = worldPoint - position();
    // A target closer than about 1e-6 leaves the rotation alone. Without this return LookRotation
    // would answer with the identity and the present facing would be lost.
    if (glm::dot(d, d) < 1e-12f) return;
    SetRotation(math::LookRotation(d, worldUp));
}

// A factor on the right acts first, in the transform's own axes, so Self multiplies q on the right
// of the local rotation. World puts q on the left of the world rotation, which turns about the
// world axes.
void Transform::Rotate(const Vec3& eulerDegrees, Space space) {
    const Quat q = math::Euler(eulerDegrees);
    if (space == Space::Self) {
        SetLocalRotation(localRotation_ * q);
    } else {
        SetRotation(q * rotation());
    }
}

void Transform::Rotate(const Vec3& axis, float degrees, Space space) {
    const Quat q = math::AngleAxis(degrees, axis);
    if (space == Space::Self) {
        SetLocalRotation(localRotation_ * q);
    } else {
        SetRotation(q * rotation());
    }
}

void Transform::Translate(const Vec3& delta, Space space) {
    // Self turns delta by the rotation only, so scale does not stretch the distance moved.
    SetPosition(position() + (space == Space::Self ? rotation() * delta : delta));
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    // The walk starts at this transform, so a transform counts as a child of itself. SetParent
    // relies on that to refuse making a transform its own parent.
    for (const Transform* t = this; t != nullptr; t = t->parent_) {
        if (t == &ancestor) return true;
    }
    return false;
}

Transform& Transform::root() const {
    const Transform* t = this;
    while (t->parent_ != nullptr) t = t->parent_;
    return const_cast<Transform&>(*t);
}

// Moves the whole subtree in a fixed order: read the old world pose, unlink, link, restore the
// pose, then settle counts and activity. Passing the present parent does nothing.
void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (parent != nullptr && parent->IsChildOf(*this)) {
        Log::Warning("{0} cannot become a child of its own descendant {1}", owner_->Path(),
                     parent->gameObject().Path());
        return;
    }
    // Read before any link changes, because these values are worked out through the old parent.
    const Vec3 worldPos = position();
    const Quat worldRot = rotation();
    const Vec3 worldScale = lossyScale();
    const std::uint32_t countBefore = changeCount();

    Engine& engine = Engine::Current();
    // The old ancestors lose this subtree's watched transforms while parent_ still leads to them;
    // the second loop adds them to the new ancestors. If the two did not balance, NotifyWatchers
    // would skip watched branches or walk empty ones.
    for (Transform* t = parent_; t != nullptr && watchersBelow_ > 0; t = t->parent_)
        t->watchersBelow_ -= watchersBelow_;
    engine.DetachFromParent(*owner_);
    parent_ = parent;
    for (Transform* t = parent_; t != nullptr && watchersBelow_ > 0; t = t->parent_)
        t->watchersBelow_ += watchersBelow_;
    if (parent != nullptr) {
        parent->children_.push_back(this);
        // The subtree follows its new parent into that parent's scene. With no parent it stays in
        // its own scene and joins the end of the root list.
        Scene* scene = parent->owner_->scene_;
        if (scene != owner_->scene_ && scene != nullptr) engine.AssignScene(*owner_, *scene);
    } else if (owner_->scene_ != nullptr) {
        owner_->scene_->roots_.push_back(owner_);
    }
    MarkChanged();
    if (worldPositionStays) {
        SetRotation(worldRot);
        SetPosition(worldPos);
        const Vec3 parentScale = parent != nullptr ? parent->lossyScale() : Vec3(1);
        // A world scale of 2 under a parent scale of 4 becomes a local 0.5. The floor keeps a
        // parent scale of 0 from causing a division by zero.
        localScale_ = worldScale / glm::max(parentScale, Vec3(1e-9f));
        MarkChanged();
    }
    // The count must move on for this transform and all below it, even under a parent whose
    // own count is lower.
    const std::uint32_t countAfter = changeCount();
    // Say the count was 10, of which 2 its own, and the new parent stands at 1. Four changes above
    // make it 6 + 1 = 7, so 10 - 7 + 1 = 4 is added and the sum is 11. A sum that came back to 10
    // would match old stamps and keep outdated world poses alive.
    if (countAfter <= countBefore) localChangeCount_ += countBefore - countAfter + 1;
    // Whether an object is active in the hierarchy depends on its parents, so this follows once
    // the new links and pose are in place.
    engine.RefreshActive(*owner_);
}

Transform& Transform::GetChild(int i) const {
    // The range is tested while i is still signed. A negative index is reported as the largest
    // size_t value.
    if (i < 0 || i >= childCount()) {
        ThrowIndexOutOfRange(i < 0 ? static_cast<std::size_t>(-1) : static_cast<std::size_t>(i),
                             children_.size());
    }
    return *children_[static_cast<std::size_t>(i)];
}

// A linear search, so the cost grows with the number of siblings. Roots are looked up as objects
// in the scene's list; a root without a scene reports 0.
int Transform::GetSiblingIndex() const {
    const std::vector<Transform*>* siblings = parent_ != nullptr ? &parent_->children_ : nullptr;
    if (siblings != nullptr) {
        auto it = std::find(siblings->begin(), siblings->end(), this);
        return static_cast<int>(it - siblings->begin());
    }
    if (owner_->scene_ == nullptr) return 0;
    const auto& roots = owner_->scene_->roots_;
    return static_cast<int>(std::find(roots.begin(), roots.end(), owner_) - roots.begin());
}

void Transform::SetSiblingIndex(int index) {
    auto move = [index](auto& list, auto* item) {
        auto it = std::find(list.begin(), list.end(), item);
        if (it == list.end()) return;
        // The item is removed first and the index is clamped to the shortened list, so index is
        // the final position: moving A to 2 in A B C D gives B C A D. Negative values mean the
        // front, too large ones the end.
        list.erase(it);
        const auto at =
            static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(list.size())));
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), item);
    };
    if (parent_ != nullptr) {
        move(parent_->children_, this);
    } else if (owner_->scene_ != nullptr) {
        move(owner_->scene_->roots_, owner_);
    }
}

// Takes one name per round, and an empty path gives this transform itself. The first child with a
// matching name is followed without going back: if two children are called a and only the second
// has a child b, "a/b" gives nullptr. Inactive children are found as well.
Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view head = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const Transform* next = nullptr;
        for (const Transform* child : current->children_) {
            if (child->owner_->name() == head) {
                next = child;
                break;
            }
        }
        if (next == nullptr) return nullptr;
        current = next;
    }
    return const_cast<Transform*>(current);
}

// ---------------------------------------------------------------------------------------------
// Component

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // A destroyed component still records the flag, but the engine is no longer asked to act on
    // it.
    if (!destroyed_) Engine::Current().RefreshComponent(*this);
}

std::string Component::TypeName() const {
    if (type_ != nullptr) return type_->name;
    return cppType_ != nullptr ? detail::CppTypeName(*cppType_) : "Component";
}

bool Component::CompareTag(std::string_view tag) const { return object_->CompareTag(tag); }

void Component::StartCoroutine(Routine routine, std::string_view name) {
    Engine::Current().StartRoutine(*this, std::move(routine), name);
}

void Component::StopAllCoroutines() { Engine::Current().StopRoutines(*this); }

void Component::Invoke(std::string_view method, float delay) {
    // The interval of -1 stands for a single call. InvokeRepeating raises negative intervals to 0,
    // so a repeating call cannot be mistaken for one.
    Engine::Current().AddTimedCall(*this, method, delay, -1.0f);
}

void Component::InvokeRepeating(std::string_view method, float delay, float interval) {
    Engine::Current().AddTimedCall(*this, method, delay, std::max(interval, 0.0f));
}

void Component::CancelInvoke(std::string_view method) {
    Engine::Current().CancelTimedCalls(*this, method);
}

bool Component::IsInvoking(std::string_view method) const {
    return Engine::Current().HasTimedCall(*this, method);
}

std::uint32_t Component::HandleTag(Id component) noexcept {
    return detail::g_components != nullptr ? detail::g_components->Tag(component) : 0;
}

void Component::SetHandleTag(std::uint32_t tag) const noexcept {
    if (detail::g_components != nullptr) detail::g_components->SetTag(id_, tag);
}

// ---------------------------------------------------------------------------------------------
// GameObject

namespace {
// Every tag in use, each kept once for good; the set's nodes never move.
const std::string& SharedTag(std::string_view tag) {
    // The mutex covers both lookup and insertion, so threads may ask for tags at the same time.
    // std::less<> lets find compare a string_view directly, and a string is built only for a new
    // tag.
    static std::mutex mutex;
    static std::set<std::string, std::less<>> tags;
    const std::lock_guard lock(mutex);
    auto it = tags.find(tag);
    if (it == tags.end()) it = tags.emplace(tag).first;
    return *it;
}

const std::string* Untagged() {
    // Keeps the pointer after the first call, so creating an object takes neither the lock nor a
    // search.
    static const std::string* const tag = &SharedTag("Untagged");
    return tag;
}
}  // namespace

// tag_ points at a shared string from the start; tag() and CompareTag dereference it without a
// null check.
GameObject::GameObject(std::string name) : tag_(Untagged()), name_(std::move(name)) {}

GameObject::~GameObject() = default;

void GameObject::SetTag(std::string_view tag) {
    if (*tag_ != tag) tag_ = &SharedTag(tag);
}

void GameObject::PrefetchTeardown() const noexcept {
    // Where the pool keeps its free list, the children, and the line of the components and name.
    Prefetch(this);
    Prefetch(&transform_.children_);
    Prefetch(&components_);
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    SetActiveSelf(active);
    if (!destroyed_) Engine::Current().RefreshActive(*this);
}

void GameObject::SetActive(const Ref<GameObject>& object, bool active) {
    const SlotTable<GameObject>* table = detail::g_objects;
    if (table == nullptr) return;
    GameObject* o = table->Get(object.id());
    // The table's word is compared before o is dereferenced. A handle whose object is gone ends
    // here too, through the null pointer.
    if (o == nullptr || (table->Tag(object.id()) != 0) == active) return;
    o->SetActive(active);
}

void GameObject::SetActiveSelf(bool active) noexcept {
    activeSelf_ = active;
    // If activeSelf_ were written without this copy, the static SetActive would compare against an
    // old value and could skip a change that is needed.
    if (detail::g_objects != nullptr) detail::g_objects->SetTag(id_, active ? 1 : 0);
}

std::string GameObject::Path() const {
    std::string path = name_;
    for (const Transform* p = transform_.parent(); p != nullptr; p = p->parent()) {
        path = p->gameObject().name() + "/" + path;
    }
    return path;
}

Component& GameObject::AddComponent(const TypeInfo& type) {
    // The concrete C++ type is not known here, so the base class is passed. TypeName() prefers the
    // registered name, so it does not show. The callback bits come from the registration, where
    // the template version works them out from T.
    return Attach(type.create(), &type, typeid(Component), type.callbacks);
}

Component& GameObject::Attach(std::unique_ptr<Component> component, const TypeInfo* type,
                              const std::type_info& cppType, std::uint32_t callbacks) {
    return Engine::Current().Attach(*this, std::move(component), type, cppType, callbacks);
}

void GameObject::SendMessage(std::string_view method, const Value& argument) {
    if (!activeInHierarchy_ || destroyed_) return;
    Engine& engine = Engine::Current();
    // The span refers to the caller's argument without copying it, so it is valid only during this
    // call. An argument of none becomes an empty list.
    const std::span<const Value> args =
        argument.IsNone() ? std::span<const Value>{} : std::span<const Value>(&argument, 1);
    // Index loop: a receiver may add components.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        // Methods are found through the registered type, so a component without one cannot receive
        // messages.
        if (c->destroyed_ || c->type_ == nullptr) continue;
        const MethodInfo* m = c->type_->FindMethod(method);
        if (m == nullptr) continue;
        engine.Contain(c, method, [&] { m->invoke(*c, args, ResolveContext{}); });
        // A receiver may deactivate or destroy this object; the remaining components then get
        // nothing.
        if (!activeInHierarchy_ || destroyed_) return;
    }
}

void GameObject::BroadcastMessage(std::string_view method, const Value& argument) {
    if (!activeInHierarchy_ || destroyed_) return;
    SendMessage(method, argument);
    // A copy, because a receiver may re-parent or add children during the loop. It holds plain
    // pointers through which destroyed_ is read, so an object destroyed by a receiver must stay in
    // memory until the broadcast is over.
    const std::vector<Transform*> children = transform_.children_;
    for (Transform* child : children) {
        // An inactive child returns at its own first check, which leaves out its whole subtree.
        if (!child->gameObject().destroyed_) child->gameObject().BroadcastMessage(method, argument);
    }
}

}  // namespace engine
