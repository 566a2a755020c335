// Reflection: every component type registers its fields and callable methods under the names
// the game uses. Scene files set fields through it, dumps read them, messages and button
// bindings call methods through it.
//
//   void Door::Reflect(TypeBuilder<Door>& t) {
//       t.Field(ENGINE_NAMED(&Door::locked))                    // the field "locked"
//        .Field(ENGINE_NAMED(&Door::timesOpened), FieldRole::Code)
//        .Field("isOpen", &Door::open_, FieldRole::Code)        // a name of its own
//        .Method(ENGINE_NAMED(&Door::Open));
//   }
//   registry.Register<Door>();   // under its class's name, "Door"
//
// A name is written once: ENGINE_NAMED takes it from the member, Register<T>() from the class.
// One name for two types is an error.
//
// Sections: type descriptions · conversions (FromValue/ToValue) · fields and methods ·
// TypeInfo and the registry · TypeBuilder.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/routine.hpp"
#include "engine/core/value.hpp"

namespace engine {

struct TypeInfo;
class Template;

// ---------------------------------------------------------------------------------------------
// Type descriptions

enum class ValueKind {
    kBool,
    kInt,
    kFloat,
    kString,
    kVec2,
    kVec3,
    kVec4,
    kColor,
    kRotation,  // Euler degrees
    kEnum,
    kObject,
    kTransform,
    kComponent,
    kAsset,
    kList,
    kRecord,
    kAny  // a value of any scalar kind, converted by whoever receives it
};

struct TypeDesc;

/// Names of an enumeration's values 0..n−1.
struct EnumDesc {
    std::string name;
    std::vector<std::string> values;
};

struct ResolveContext;

struct RecordField {
    std::string name;
    const TypeDesc* type;
    std::function<Value(const void*)> get;
    std::function<void(void*, const Value&, const ResolveContext&)> set;
};

/// A plain record (a row of a designer table) with named fields.
struct RecordDesc {
    std::string name;
    std::vector<RecordField> fields;
};

struct TypeDesc {
    ValueKind kind;
    std::string name;                    // for messages: "int", "List<Text>", "Score"
    const EnumDesc* enumDesc = nullptr;  // Enum
    const TypeDesc* element = nullptr;   // List
    const RecordDesc* record = nullptr;  // Record
    std::string assetKind;               // Asset: "template", "material", "sound", ...
    /// Component: the ordinal-th component of the wanted type on an object, or nullptr.
    Component* (*pickComponent)(const GameObject&, int ordinal) = nullptr;
    /// Component: whether a component is of the wanted type (or derived from it).
    bool (*acceptsComponent)(const Component&) = nullptr;
    /// Asset: whether an asset is of the wanted class.
    bool (*acceptsAsset)(const Asset&) = nullptr;
};

/// Declares the value names of an enumeration: ENGINE_ENUM(Colour, "red", "green", ...).
template <typename E>
struct EnumNames;  // specialised per enumeration: static const EnumDesc& Get();

/// The last segment of a qualified name: "engine::LoadSceneMode" → "LoadSceneMode".
[[nodiscard]] inline std::string UnqualifiedName(std::string_view name) {
    const auto cut = name.rfind("::");
    return std::string(cut == std::string_view::npos ? name : name.substr(cut + 2));
}

/// The name and the pointer of a member, the name taken from the pointer's last segment:
/// t.Field(ENGINE_NAMED(&Door::locked)) is t.Field(ENGINE_NAMED(&Door::locked)).
#define ENGINE_NAMED(member) ::engine::UnqualifiedName(#member), (member)

#define ENGINE_ENUM(Type, ...)                                                                     \
    template <>                                                                                    \
    struct engine::EnumNames<Type> {                                                               \
        static const ::engine::EnumDesc& Get() {                                                   \
            static const ::engine::EnumDesc desc{::engine::UnqualifiedName(#Type), {__VA_ARGS__}}; \
            return desc;                                                                           \
        }                                                                                          \
    }

/// A designer-set reference to an object template.
using TemplateRef = std::shared_ptr<const Template>;

template <typename T>
const TypeDesc& TypeOf();

// ---------------------------------------------------------------------------------------------
// Conversions between typed fields and Values

/// Maps links inside a batch of objects being created (a scene or a template) to live objects.
struct ResolveContext {
    const std::vector<GameObject*>* batch = nullptr;
    GameObject* Resolve(const RefValue& ref) const;
};

template <typename T>
struct ValueTraits;  // FromValue / ToValue per type

template <typename T>
T FromValue(const Value& v, const ResolveContext& ctx) {
    return ValueTraits<T>::From(v, ctx);
}
template <typename T>
Value ToValue(const T& v) {
    return ValueTraits<T>::To(v);
}

namespace detail {
/// The unqualified C++ name of a type ("Door").
std::string CppTypeName(const std::type_info& type);
[[noreturn]] void ThrowBadValue(const char* wanted);
std::int64_t IntOf(const Value& v);
double FloatOf(const Value& v);
Vec4 VecOf(const Value& v);
const std::shared_ptr<const Asset>* AssetOf(const Value& v);
const ValueList& ListOf(const Value& v);
RefValue RefOf(const Value& v);
}  // namespace detail

template <>
struct ValueTraits<bool> {
    static bool From(const Value& v, const ResolveContext&) {
        if (auto* b = v.As<bool>()) return *b;
        if (auto* i = v.As<std::int64_t>()) return *i != 0;
        detail::ThrowBadValue("bool");
    }
    static Value To(bool v) { return v; }
};

template <typename T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) struct ValueTraits<T> {
    static T From(const Value& v, const ResolveContext&) {
        return static_cast<T>(detail::IntOf(v));
    }
    static Value To(T v) { return static_cast<std::int64_t>(v); }
};

template <typename T>
requires std::is_floating_point_v<T>
struct ValueTraits<T> {
    static T From(const Value& v, const ResolveContext&) {
        return static_cast<T>(detail::FloatOf(v));
    }
    static Value To(T v) { return static_cast<double>(v); }
};

template <typename T>
requires std::is_enum_v<T>
struct ValueTraits<T> {
    static T From(const Value& v, const ResolveContext&) {
        return static_cast<T>(detail::IntOf(v));
    }
    static Value To(T v) { return static_cast<std::int64_t>(v); }
};

template <>
struct ValueTraits<Value> {
    static Value From(const Value& v, const ResolveContext&) { return v; }
    static Value To(const Value& v) { return v; }
};

template <>
struct ValueTraits<std::string> {
    static std::string From(const Value& v, const ResolveContext&) {
        if (auto* s = v.As<std::string>()) return *s;
        if (v.IsNone()) return {};
        detail::ThrowBadValue("string");
    }
    static Value To(const std::string& v) { return v; }
};

template <>
struct ValueTraits<Vec2> {
    static Vec2 From(const Value& v, const ResolveContext&) {
        const Vec4 x = detail::VecOf(v);
        return {x.x, x.y};
    }
    static Value To(const Vec2& v) { return v; }
};
template <>
struct ValueTraits<Vec3> {
    static Vec3 From(const Value& v, const ResolveContext&) {
        const Vec4 x = detail::VecOf(v);
        return {x.x, x.y, x.z};
    }
    static Value To(const Vec3& v) { return v; }
};
template <>
struct ValueTraits<Vec4> {
    static Vec4 From(const Value& v, const ResolveContext&) { return detail::VecOf(v); }
    static Value To(const Vec4& v) { return v; }
};
template <>
struct ValueTraits<Color> {
    static Color From(const Value& v, const ResolveContext&) {
        const Vec4 x = detail::VecOf(v);
        return {x.x, x.y, x.z, x.w};
    }
    static Value To(const Color& c) { return Vec4(c.r, c.g, c.b, c.a); }
};
template <>
struct ValueTraits<Quat> {
    static Quat From(const Value& v, const ResolveContext&) {
        const Vec4 x = detail::VecOf(v);
        return math::Euler(x.x, x.y, x.z);
    }
    static Value To(const Quat& q) { return math::EulerAngles(q); }
};

template <>
struct ValueTraits<Ref<GameObject>> {
    static Ref<GameObject> From(const Value& v, const ResolveContext& ctx) {
        return ctx.Resolve(detail::RefOf(v));
    }
    static Value To(const Ref<GameObject>& r) {
        RefValue out;
        if (GameObject* o = r.Get()) out.object = o->id();
        return out;
    }
};
template <>
struct ValueTraits<Ref<Transform>> {
    static Ref<Transform> From(const Value& v, const ResolveContext& ctx) {
        GameObject* o = ctx.Resolve(detail::RefOf(v));
        return o ? &o->transform() : nullptr;
    }
    static Value To(const Ref<Transform>& r) {
        RefValue out;
        if (Transform* t = r.Get()) out.object = t->gameObject().id();
        return out;
    }
};
template <typename C>
requires std::is_base_of_v<Component, C>
struct ValueTraits<Ref<C>> {
    static Ref<C> From(const Value& v, const ResolveContext& ctx) {
        const RefValue ref = detail::RefOf(v);
        if (!ref.component.IsNone()) {
            return dynamic_cast<C*>(detail::g_components ? detail::g_components->Get(ref.component)
                                                         : nullptr);
        }
        GameObject* o = ctx.Resolve(ref);
        if (o == nullptr) return nullptr;
        int seen = 0;
        for (const auto& c : o->components()) {
            if (auto* t = dynamic_cast<C*>(c.get())) {
                if (seen++ == ref.ordinal) return t;
            }
        }
        return nullptr;
    }
    static Value To(const Ref<C>& r) {
        RefValue out;
        if (C* c = r.Get()) out.component = c->id();
        return out;
    }
};

template <typename A>
requires std::is_base_of_v<Asset, A>
struct ValueTraits<std::shared_ptr<A>> {
    static std::shared_ptr<A> From(const Value& v, const ResolveContext&) {
        if (v.IsNone()) return nullptr;
        if (auto* p = detail::AssetOf(v)) {
            return std::const_pointer_cast<A>(std::dynamic_pointer_cast<const A>(*p));
        }
        detail::ThrowBadValue("asset");
    }
    static Value To(const std::shared_ptr<A>& a) { return std::shared_ptr<const Asset>(a); }
};

template <typename T>
struct ValueTraits<List<T>> {
    static List<T> From(const Value& v, const ResolveContext& ctx) {
        List<T> out;
        if (v.IsNone()) return out;
        const ValueList& items = detail::ListOf(v);
        out.reserve(items.size());
        for (const Value& item : items) out.push_back(ValueTraits<T>::From(item, ctx));
        return out;
    }
    static Value To(const List<T>& list) {
        ValueList out;
        out.reserve(list.size());
        for (const T& item : list) out.push_back(ValueTraits<T>::To(item));
        return out;
    }
};

/// A record type has `static void Reflect(RecordBuilder<T>&)`.
template <typename T>
concept ReflectedRecord = requires {
    &T::Reflect;
}
&&!std::is_base_of_v<Component, T>;

template <typename T>
requires ReflectedRecord<T>
struct ValueTraits<T> {
    static T From(const Value& v, const ResolveContext& ctx) {
        T out{};
        if (v.IsNone()) return out;
        const ValueList& items = detail::ListOf(v);
        const RecordDesc& rec = *TypeOf<T>().record;
        for (std::size_t i = 0; i < rec.fields.size() && i < items.size(); ++i) {
            if (items[i].IsNone()) continue;  // keeps the field's default
            rec.fields[i].set(&out, items[i], ctx);
        }
        return out;
    }
    static Value To(const T& r) {
        ValueList out;
        for (const RecordField& f : TypeOf<T>().record->fields) out.push_back(f.get(&r));
        return out;
    }
};

// ---------------------------------------------------------------------------------------------
// Fields and methods

enum class FieldRole {
    Designer,  // set per scene object
    Code,      // set by code; may still be given in a scene file, and shows in dumps
};

struct FieldInfo {
    std::string name;
    const TypeDesc* type;
    FieldRole role;
    std::function<Value(const Component&)> get;
    std::function<void(Component&, const Value&, const ResolveContext&)> set;
};

struct MethodInfo {
    std::string name;
    std::vector<const TypeDesc*> params;
    /// Calls the method; a routine result is started on the component. Returns the result.
    std::function<Value(Component&, std::span<const Value>, const ResolveContext&)> invoke;
};

// ---------------------------------------------------------------------------------------------
// TypeInfo and the registry

struct TypeInfo {
    std::string name;
    std::type_index cppType{typeid(void)};
    std::function<std::unique_ptr<Component>()> create;
    std::uint32_t callbacks = 0;
    std::uint32_t size = 0;  // bytes of one instance, for walks that prefetch it
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;

    [[nodiscard]] const FieldInfo* FindField(std::string_view field) const noexcept;
    [[nodiscard]] const MethodInfo* FindMethod(std::string_view method) const noexcept;
    /// A detached instance with the type's defaults (for type tests and default values).
    [[nodiscard]] const Component& Prototype() const;

private:
    mutable std::unique_ptr<Component> prototype_;
};

/// Every component type that scene files may name.
class TypeRegistry {
public:
    /// The process-wide registry.
    static TypeRegistry& Global();

    /// Registers T under `name`. Registering T again returns the first registration; a name
    /// already taken by another type, or T under a second name, throws std::logic_error.
    template <typename T>
    TypeInfo& Register(std::string name);
    /// Registers T under the unqualified name of its class.
    template <typename T>
    TypeInfo& Register() {
        return Register<T>(detail::CppTypeName(typeid(T)));
    }

    [[nodiscard]] const TypeInfo* Find(std::string_view name) const noexcept;
    [[nodiscard]] const TypeInfo* Find(const std::type_info& type) const noexcept;
    [[nodiscard]] const std::vector<std::unique_ptr<TypeInfo>>& types() const noexcept {
        return types_;
    }

private:
    TypeInfo& Add(std::unique_ptr<TypeInfo> info);
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::unordered_map<std::string, TypeInfo*> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
};

// ---------------------------------------------------------------------------------------------
// Builders

namespace detail {
template <typename T>
struct MemberOf;
template <typename C, typename T>
struct MemberOf<T C::*> {
    using Type = T;
};

template <typename T>
struct FunctionTraits;
template <typename C, typename R, typename... A>
struct FunctionTraits<R (C::*)(A...)> {
    using Result = R;
    using Args = std::tuple<std::decay_t<A>...>;
    static constexpr std::size_t kArity = sizeof...(A);
};
template <typename C, typename R, typename... A>
struct FunctionTraits<R (C::*)(A...) const> : FunctionTraits<R (C::*)(A...)> {};

[[noreturn]] void ThrowArgumentCount(std::string_view method, std::size_t wanted,
                                     std::size_t given);

template <typename C, typename F, std::size_t... I>
Value InvokeWith(C& self, F fn, std::span<const Value> args, const ResolveContext& ctx,
                 std::string_view name, std::index_sequence<I...>) {
    using Traits = FunctionTraits<F>;
    using Args = typename Traits::Args;
    constexpr std::size_t n = Traits::kArity;
    // Extra arguments are dropped; missing ones are an error, except for one-argument methods
    // sent a message without an argument, which get a default value.
    if (args.size() < n && !(n == 1 && args.empty())) ThrowArgumentCount(name, n, args.size());
    static const Value kNone;
    auto arg = [&](std::size_t i) -> const Value& { return i < args.size() ? args[i] : kNone; };
    using R = typename Traits::Result;
    if constexpr (std::is_same_v<R, void>) {
        (self.*fn)(FromValue<std::tuple_element_t<I, Args>>(arg(I), ctx)...);
        return {};
    } else if constexpr (std::is_same_v<R, Routine>) {
        self.StartCoroutine((self.*fn)(FromValue<std::tuple_element_t<I, Args>>(arg(I), ctx)...),
                            name);
        return {};
    } else {
        return ToValue<std::decay_t<R>>(
            (self.*fn)(FromValue<std::tuple_element_t<I, Args>>(arg(I), ctx)...));
    }
}

template <typename Tuple, std::size_t... I>
std::vector<const TypeDesc*> ParamTypes(std::index_sequence<I...>) {
    return {&TypeOf<std::tuple_element_t<I, Tuple>>()...};
}
}  // namespace detail

/// Adds fields and methods of component type T (and of its reflected bases).
template <typename T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    /// A field of T (or of a base of T) under `name`.
    template <typename M, typename B>
    TypeBuilder& Field(std::string name, M B::*member, FieldRole role = FieldRole::Designer) {
        static_assert(std::is_base_of_v<B, T>);
        info_.fields.push_back(FieldInfo{
            std::move(name), &TypeOf<M>(), role,
            [member](const Component& c) { return ToValue<M>(static_cast<const T&>(c).*member); },
            [member](Component& c, const Value& v, const ResolveContext& ctx) {
                static_cast<T&>(c).*member = FromValue<M>(v, ctx);
            }});
        return *this;
    }

    /// A field read and written through accessor functions (a property).
    template <typename M>
    TypeBuilder& Property(std::string name, M (T::*getter)() const, void (T::*setter)(M),
                          FieldRole role = FieldRole::Designer) {
        info_.fields.push_back(
            FieldInfo{std::move(name), &TypeOf<std::decay_t<M>>(), role,
                      [getter](const Component& c) {
                          return ToValue<std::decay_t<M>>((static_cast<const T&>(c).*getter)());
                      },
                      [setter](Component& c, const Value& v, const ResolveContext& ctx) {
                          (static_cast<T&>(c).*setter)(FromValue<std::decay_t<M>>(v, ctx));
                      }});
        return *this;
    }

    /// A method callable by messages, buttons, timed calls and scripts.
    template <typename F>
    TypeBuilder& Method(std::string name, F fn) {
        using Traits = detail::FunctionTraits<F>;
        std::string key = name;
        info_.methods.push_back(MethodInfo{
            std::move(name),
            detail::ParamTypes<typename Traits::Args>(std::make_index_sequence<Traits::kArity>{}),
            [fn, key](Component& c, std::span<const Value> args, const ResolveContext& ctx) {
                return detail::InvokeWith(static_cast<T&>(c), fn, args, ctx, key,
                                          std::make_index_sequence<Traits::kArity>{});
            }});
        return *this;
    }

    /// Adds the fields and methods of a reflected base class B of T.
    template <typename B>
    TypeBuilder& Base() {
        static_assert(std::is_base_of_v<B, T>);
        TypeInfo scratch;
        TypeBuilder<B> base(scratch);
        B::Reflect(base);
        for (auto& f : scratch.fields) info_.fields.push_back(std::move(f));
        for (auto& m : scratch.methods) info_.methods.push_back(std::move(m));
        return *this;
    }

private:
    TypeInfo& info_;
};

/// Adds the fields of a record type T.
template <typename T>
class RecordBuilder {
public:
    explicit RecordBuilder(RecordDesc& desc) : desc_(desc) {}
    template <typename M>
    RecordBuilder& Field(std::string name, M T::*member) {
        desc_.fields.push_back(RecordField{
            std::move(name), &TypeOf<M>(),
            [member](const void* r) { return ToValue<M>(static_cast<const T*>(r)->*member); },
            [member](void* r, const Value& v, const ResolveContext& ctx) {
                static_cast<T*>(r)->*member = FromValue<M>(v, ctx);
            }});
        return *this;
    }

private:
    RecordDesc& desc_;
};

// ---------------------------------------------------------------------------------------------
// Implementation of the templates above

template <typename T>
TypeInfo& TypeRegistry::Register(std::string name) {
    static_assert(std::is_base_of_v<Component, T>);
    auto info = std::make_unique<TypeInfo>();
    info->name = std::move(name);
    info->cppType = typeid(T);
    info->create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    info->callbacks = detail::CallbackMaskOf<T>();
    info->size = static_cast<std::uint32_t>(sizeof(T));
    TypeBuilder<T> builder(*info);
    if constexpr (requires { T::Reflect(builder); }) T::Reflect(builder);
    return Add(std::move(info));
}

namespace detail {
template <typename T>
struct IsComponentRefT : std::false_type {};
template <typename C>
struct IsComponentRefT<Ref<C>> : std::bool_constant<std::is_base_of_v<Component, C>> {};
template <typename T>
struct IsAssetPtrT : std::false_type {};
template <typename A>
struct IsAssetPtrT<std::shared_ptr<A>> : std::bool_constant<std::is_base_of_v<Asset, A>> {};
template <typename T>
struct IsListT : std::false_type {};
template <typename E>
struct IsListT<List<E>> : std::true_type {};

template <typename T>
TypeDesc MakeTypeDesc() {
    TypeDesc d{};
    if constexpr (std::is_same_v<T, Value>) {
        d.kind = ValueKind::kAny;
        d.name = "any";
    } else if constexpr (std::is_same_v<T, bool>) {
        d.kind = ValueKind::kBool;
        d.name = "bool";
    } else if constexpr (std::is_enum_v<T>) {
        d.kind = ValueKind::kEnum;
        d.enumDesc = &EnumNames<T>::Get();
        d.name = d.enumDesc->name;
    } else if constexpr (std::is_integral_v<T>) {
        d.kind = ValueKind::kInt;
        d.name = "int";
    } else if constexpr (std::is_floating_point_v<T>) {
        d.kind = ValueKind::kFloat;
        d.name = "float";
    } else if constexpr (std::is_same_v<T, std::string>) {
        d.kind = ValueKind::kString;
        d.name = "string";
    } else if constexpr (std::is_same_v<T, Vec2>) {
        d.kind = ValueKind::kVec2;
        d.name = "vector2";
    } else if constexpr (std::is_same_v<T, Vec3>) {
        d.kind = ValueKind::kVec3;
        d.name = "vector3";
    } else if constexpr (std::is_same_v<T, Vec4>) {
        d.kind = ValueKind::kVec4;
        d.name = "vector4";
    } else if constexpr (std::is_same_v<T, Color>) {
        d.kind = ValueKind::kColor;
        d.name = "color";
    } else if constexpr (std::is_same_v<T, Quat>) {
        d.kind = ValueKind::kRotation;
        d.name = "rotation";
    } else if constexpr (std::is_same_v<T, Ref<GameObject>>) {
        d.kind = ValueKind::kObject;
        d.name = "GameObject";
    } else if constexpr (std::is_same_v<T, Ref<Transform>>) {
        d.kind = ValueKind::kTransform;
        d.name = "Transform";
    } else if constexpr (IsComponentRefT<T>::value) {
        using C = typename T::Target;
        d.kind = ValueKind::kComponent;
        d.name = CppTypeName(typeid(C));
        d.acceptsComponent = [](const Component& c) {
            return dynamic_cast<const C*>(&c) != nullptr;
        };
        d.pickComponent = [](const GameObject& o, int ordinal) -> Component* {
            int seen = 0;
            for (const auto& c : o.components()) {
                if (dynamic_cast<C*>(c.get()) != nullptr && seen++ == ordinal) return c.get();
            }
            return nullptr;
        };
    } else if constexpr (IsAssetPtrT<T>::value) {
        using A = std::remove_const_t<typename T::element_type>;
        d.kind = ValueKind::kAsset;
        d.assetKind = A::kAssetKind;
        d.name = A::kAssetKind;
        d.acceptsAsset = [](const Asset& a) { return dynamic_cast<const A*>(&a) != nullptr; };
    } else if constexpr (IsListT<T>::value) {
        d.kind = ValueKind::kList;
        d.element = &TypeOf<typename T::value_type>();
        d.name = "List<" + d.element->name + ">";
    } else if constexpr (ReflectedRecord<T>) {
        static RecordDesc record = [] {
            RecordDesc r;
            r.name = CppTypeName(typeid(T));
            RecordBuilder<T> b(r);
            T::Reflect(b);
            return r;
        }();
        d.kind = ValueKind::kRecord;
        d.record = &record;
        d.name = record.name;
    } else {
        static_assert(sizeof(T) == 0, "this type cannot be a reflected field");
    }
    return d;
}
}  // namespace detail

template <typename T>
const TypeDesc& TypeOf() {
    static const TypeDesc desc = detail::MakeTypeDesc<T>();
    return desc;
}

}  // namespace engine
