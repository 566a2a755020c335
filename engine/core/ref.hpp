// Ref<T>: a handle to a GameObject, a Transform or a component. Reads as none once the target
// is destroyed; `->` on a none Ref raises MissingReferenceError.
#pragma once
#include <cstddef>
#include <type_traits>
#include <typeinfo>

#include "engine/core/errors.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/prefetch.hpp"

namespace engine {

class GameObject;
class Transform;
class Component;

namespace detail {
// The live tables of the current engine; set while an engine exists.
extern SlotTable<GameObject>* g_objects;
extern SlotTable<Component>* g_components;
Transform* TransformOf(GameObject* object) noexcept;
Id IdOf(const GameObject& object) noexcept;
Id IdOf(const Transform& transform) noexcept;
Id IdOf(const Component& component) noexcept;
/// Raises MissingReferenceError naming the referenced type.
[[noreturn]] void ThrowMissing(const std::type_info& type);
}  // namespace detail

template <typename T>
class Ref {
public:
    using Target = T;
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}  // NOLINT(google-explicit-constructor)
    Ref(T* target) noexcept {        // NOLINT(google-explicit-constructor)
        if (target != nullptr) id_ = detail::IdOf(*target);
    }
    Ref(T& target) noexcept : id_(detail::IdOf(target)) {}  // NOLINT(google-explicit-constructor)
    /// From a derived type's Ref.
    template <typename U,
              typename = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
    Ref(const Ref<U>& other) noexcept : Ref(other.Get()) {}  // NOLINT(google-explicit-constructor)

    /// The target, or nullptr when none.
    [[nodiscard]] T* Get() const noexcept {
        if constexpr (std::is_same_v<T, GameObject>) {
            return detail::g_objects ? detail::g_objects->Get(id_) : nullptr;
        } else if constexpr (std::is_same_v<T, Transform>) {
            return detail::g_objects ? detail::TransformOf(detail::g_objects->Get(id_)) : nullptr;
        } else {
            return detail::g_components ? static_cast<T*>(detail::g_components->Get(id_)) : nullptr;
        }
    }
    [[nodiscard]] bool IsNone() const noexcept { return Get() == nullptr; }
    /// Asks for the table entry that Get() reads, without reading it: a walk over many handles
    /// does this some places ahead, so that Get() there finds it in the cache.
    void PrefetchEntry() const noexcept {
        if constexpr (std::is_same_v<T, GameObject> || std::is_same_v<T, Transform>) {
            if (detail::g_objects) Prefetch(detail::g_objects->EntryAddress(id_));
        } else {
            if (detail::g_components) Prefetch(detail::g_components->EntryAddress(id_));
        }
    }
    explicit operator bool() const noexcept { return Get() != nullptr; }

    /// The target; raises MissingReferenceError when none.
    T* operator->() const {
        T* p = Get();
        if (p == nullptr) detail::ThrowMissing(typeid(T));
        return p;
    }
    T& operator*() const { return *operator->(); }

    [[nodiscard]] Id id() const noexcept { return id_; }
    /// Same target (two none refs are equal).
    friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return a.Get() == nullptr; }

private:
    Id id_;
};

using ObjectRef = Ref<GameObject>;

}  // namespace engine
