/*
 * Connects dynamically typed values with C++ types and component descriptions. The detail
 * converters unpack a Value and throw std::invalid_argument when its kind does not fit, while
 * ResolveContext turns a stored reference into a live object or null. TypeRegistry owns the
 * TypeInfo records and indexes them by name and by C++ type; lookups that find nothing return
 * null.
 */
#include "engine/core/reflect.hpp"

#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

namespace engine {

// The first kind of reference that is set decides: local index, then object id, then component id.
// A local index outside the batch gives null and does not fall through to the ids.
GameObject* ResolveContext::Resolve(const RefValue& ref) const {
    if (ref.local >= 0) {
        if (batch == nullptr || static_cast<std::size_t>(ref.local) >= batch->size())
            return nullptr;
        return (*batch)[static_cast<std::size_t>(ref.local)];
    }
    if (!ref.object.IsNone())
        return detail::g_objects ? detail::g_objects->Get(ref.object) : nullptr;
    if (!ref.component.IsNone()) {
        Component* c = detail::g_components ? detail::g_components->Get(ref.component) : nullptr;
        return c != nullptr ? &c->gameObject() : nullptr;
    }
    return nullptr;
}

namespace detail {

void ThrowBadValue(const char* wanted) {
    throw std::invalid_argument(std::string("expected a value of type ") + wanted);
}

// Accepts a double only when it is whole: 3.0 gives 3, 3.5 throws. A bool becomes 1 or 0, and none
// becomes 0.
std::int64_t IntOf(const Value& v) {
    if (auto* i = v.As<std::int64_t>()) return *i;
    if (auto* d = v.As<double>()) {
        if (std::isfinite(*d) && std::floor(*d) == *d) return static_cast<std::int64_t>(*d);
    }
    if (auto* b = v.As<bool>()) return *b ? 1 : 0;
    if (v.IsNone()) return 0;
    ThrowBadValue("int");
}

double FloatOf(const Value& v) {
    if (auto* d = v.As<double>()) return *d;
    if (auto* i = v.As<std::int64_t>()) return static_cast<double>(*i);
    if (v.IsNone()) return 0;
    ThrowBadValue("float");
}

Vec4 VecOf(const Value& v) {
    if (auto* x = v.As<Vec4>()) return *x;
    if (v.IsNone()) return Vec4(0);
    ThrowBadValue("vector");
}

// Unlike its neighbours it does not throw: any other kind of value gives null. The pointer refers
// into v.
const std::shared_ptr<const Asset>* AssetOf(const Value& v) {
    return v.As<std::shared_ptr<const Asset>>();
}

// None throws here instead of reading as an empty list. The result refers into v, so v must
// outlive it.
const ValueList& ListOf(const Value& v) {
    if (auto* l = v.As<ValueList>()) return *l;
    ThrowBadValue("list");
}

RefValue RefOf(const Value& v) {
    if (auto* r = v.As<RefValue>()) return *r;
    if (v.IsNone()) return {};
    ThrowBadValue("reference");
}

void ThrowArgumentCount(std::string_view method, std::size_t wanted, std::size_t given) {
    throw std::invalid_argument(
        fmt::format("{0} takes {1} argument(s), {2} given", method, wanted, given));
}

const TypeInfo* FindTypeInfo(const std::type_info& type) noexcept {
    return TypeRegistry::Global().Find(type);
}

}  // namespace detail

const FieldInfo* TypeInfo::FindField(std::string_view field) const noexcept {
    for (const FieldInfo& f : fields) {
        if (f.name == field) return &f;
    }
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view method) const noexcept {
    for (const MethodInfo& m : methods) {
        if (m.name == method) return &m;
    }
    return nullptr;
}

const Component& TypeInfo::Prototype() const {
    // Created on the first request and then kept, so later calls return the same instance.
    if (!prototype_) prototype_ = create();
    return *prototype_;
}

// Built on first use, so registrations made during static initialization find it ready.
TypeRegistry& TypeRegistry::Global() {
    static TypeRegistry registry;
    return registry;
}

// Both lookups and conflict checks come before any insertion, so a rejected type leaves the
// registry unchanged.
TypeInfo& TypeRegistry::Add(std::unique_ptr<TypeInfo> info) {
    const auto byName = byName_.find(info->name);
    const auto byType = byType_.find(info->cppType);
    if (byName != byName_.end() && byName->second->cppType == info->cppType) {
        // Registering twice (several test fixtures) keeps the first registration.
        return *byName->second;
    }
    // Scene files and dumps name a component by its type's name: it must mean one type only.
    if (byName != byName_.end()) {
        throw std::logic_error(
            fmt::format("the component name \"{0}\" is registered for two types", info->name));
    }
    if (byType != byType_.end()) {
        throw std::logic_error(
            fmt::format("one component type is registered as \"{0}\" and \"{1}\"",
                        byType->second->name, info->name));
    }
    // Taken before info is moved from. The object itself stays put on the heap, so the map
    // pointers remain valid as types_ grows.
    TypeInfo& ref = *info;
    byName_.emplace(ref.name, &ref);
    byType_.emplace(ref.cppType, &ref);
    types_.push_back(std::move(info));
    return ref;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const noexcept {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Find(const std::type_info& type) const noexcept {
    auto it = byType_.find(std::type_index(type));
    return it == byType_.end() ? nullptr : it->second;
}

}  // namespace engine
