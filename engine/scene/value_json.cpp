/*
 * Converts between JSON and the engine's Value, guided by a TypeDesc that says what kind of value
 * a field wants. ValueOf checks type, range and references, and recurses into lists and records,
 * with each level adding its place to the error; ValueToJson walks the same kinds in the other
 * direction. The readers are templates, so nlohmann::json and JsonNode follow one set of rules.
 * What an object path means is left to the ParseContext, and bad content is raised as ParseError
 * with no partial value returned.
 */
#include "engine/scene/value_json.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/engine.hpp"

namespace engine {

using nlohmann::json;

namespace {

// Readers below take a nlohmann::json or a JsonNode: the two answer the same queries.
template <typename J>
std::string Describe(const J& j) {
    if (j.is_null()) return "null";
    if (j.is_boolean()) return "a boolean";
    if (j.is_string()) return "a string";
    if (j.is_array()) return "an array";
    if (j.is_object()) return "an object";
    if (j.is_number_float()) return "a number";
    // Unsigned numbers answer yes here as well, so they need no line of their own.
    if (j.is_number_integer()) return "a whole number";
    return "an unknown value";
}

}  // namespace

std::string DescribeJson(const json& j) { return Describe(j); }
std::string DescribeJson(const JsonNode& j) { return Describe(j); }

std::shared_ptr<const Asset> ParseContext::ResolveAsset(std::string_view kind,
                                                        std::string_view name) {
    std::shared_ptr<Asset> asset = Engine::Current().assets().Find(kind, name);
    // ValueOf treats null and empty names as "none" before calling this, so a failed lookup is a
    // real error.
    if (!asset) throw ParseError(fmt::format("there is no {0} named \"{1}\"", kind, name));
    return asset;
}

RefValue LiveParseContext::ResolveObject(std::string_view path) {
    GameObject* o = Engine::Current().FindByPath(path);
    if (o == nullptr) throw ParseError(fmt::format("there is no object at \"{0}\"", path));
    RefValue r;
    // Only the id is stored, so the reference does not keep the object alive. The caller fills in
    // the ordinal for a component reference.
    r.object = o->id();
    return r;
}

bool LiveParseContext::HasComponent(const RefValue& object, const TypeDesc& type, int ordinal) {
    GameObject* o = ResolveContext{}.Resolve(object);
    // The ordinal counts from 0 among the object's components that fit the type. A type with no
    // pickComponent is not a component type and matches nothing.
    return o != nullptr && type.pickComponent != nullptr &&
           type.pickComponent(*o, ordinal) != nullptr;
}

bool Accepts(const TypeDesc& type, const TypeInfo& component) {
    // The test runs on the type's prototype, so a component type can be checked before any object
    // of it exists. A type without the test accepts nothing.
    return type.acceptsComponent != nullptr && type.acceptsComponent(component.Prototype());
}

namespace {

// Being noreturn, this can end a switch case in ValueOf without a break or a return after it.
template <typename J>
[[noreturn]] void Expected(const std::string& what, const J& j) {
    throw ParseError(fmt::format("expected {0}, found {1}", what, Describe(j)));
}

template <typename J>
Vec4 ParseVector(const J& j, std::size_t count, const char* what) {
    if (!j.is_array() || j.size() != count)
        Expected(fmt::format("{0} ({1} numbers)", what, count), j);
    // Vectors of every length travel as a Vec4 with the unused parts zero: [1, 2] becomes (1, 2,
    // 0, 0).
    Vec4 v(0);
    for (std::size_t i = 0; i < count; ++i) {
        if (!j[i].is_number()) Expected(fmt::format("{0} ({1} numbers)", what, count), j);
        // Read as a double so the range can be checked before narrowing: 1e39 is a valid double
        // but past the largest float, about 3.4e38.
        const double d = j[i].template get<double>();
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
            throw ParseError(
                "a vector component is not a finite number within the range of a float");
        v[static_cast<int>(i)] = static_cast<float>(d);
    }
    return v;
}

template <typename J>
Vec4 ParseColor(const J& j) {
    if (j.is_string()) {
        // "#rrggbb" or "#rrggbbaa"
        const std::string s = j.template get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            // Starts at 1 in all four parts, so the six-digit form comes out opaque.
            Vec4 c(1);
            // Takes two hex digits per channel. For "#ff8000", i = 0 reads "ff" as 1, i = 2 reads
            // "80" as 128/255, about 0.502, and i = 4 reads "00" as 0; then 4 + 3 equals the
            // length 7 and the colour is returned.
            for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
                unsigned value = 0;
                const auto [p, ec] = std::from_chars(s.data() + 1 + i, s.data() + 3 + i, value, 16);
                // Both digits must be consumed; otherwise "1g" would pass as 1. Leaving the loop
                // leads to the error below.
                if (ec != std::errc{} || p != s.data() + 3 + i) break;
                c[static_cast<int>(i / 2)] = static_cast<float>(value) / 255.0f;
                if (i + 3 == s.size()) return c;
            }
        }
        throw ParseError(
            fmt::format("expected a colour as [r, g, b, a] or \"#rrggbb\", found \"{0}\"", s));
    }
    // Three numbers mean an opaque colour. Array channels are not clamped to 0..1, so brighter
    // values pass through.
    if (j.is_array() && j.size() == 3) {
        Vec4 c = ParseVector(j, 3, "a colour");
        c.w = 1;
        return c;
    }
    return ParseVector(j, 4, "a colour [r, g, b, a]");
}

// "path" or "path#2": an object path and which component of the wanted type on it.
std::pair<std::string_view, int> SplitOrdinal(std::string_view text) {
    // Splits at the last '#'. "Body#1" gives "Body" and 1, and "Body" gives ordinal 0. When what
    // follows is not a whole non-negative number, as in "Lamp#A" or "Body#", the entire text is
    // the path, so object names may contain '#'. The returned view points into the argument, which
    // must outlive it.
    const auto hash = text.rfind('#');
    if (hash == std::string_view::npos) return {text, 0};
    int ordinal = 0;
    const std::string_view digits = text.substr(hash + 1);
    const auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), ordinal);
    if (ec != std::errc{} || p != digits.data() + digits.size() || ordinal < 0) return {text, 0};
    return {text.substr(0, hash), ordinal};
}

template <typename J>
Value AnyValue(const J& j) {
    if (j.is_null()) return {};
    if (j.is_boolean()) return j.template get<bool>();
    if (j.is_number_integer()) return j.template get<std::int64_t>();
    if (j.is_number_float()) return j.template get<double>();
    if (j.is_string()) return j.template get<std::string>();
    if (j.is_array()) {
        // With no declared type, the shape decides: two to four numbers make a vector, while [1],
        // five numbers or a mixed array make a list. An empty array is an empty list.
        if (j.size() >= 2 && j.size() <= 4 &&
            std::all_of(j.begin(), j.end(), [](const auto& e) { return e.is_number(); })) {
            return ParseVector(j, j.size(), "a vector");
        }
        ValueList items;
        for (const auto& e : j) items.push_back(AnyValue(e));
        return items;
    }
    // Objects end here, also when nested in an array, since there is no record description to read
    // them by.
    throw ParseError(fmt::format("expected a plain value, found {0}", Describe(j)));
}

template <typename J>
Value ValueOf(const J& j, const TypeDesc& type, ParseContext& ctx) {
    switch (type.kind) {
        case ValueKind::kBool:
            if (!j.is_boolean()) Expected("true or false", j);
            return j.template get<bool>();
        case ValueKind::kInt: {
            if (j.is_number_integer() || j.is_number_unsigned()) {
                // Checked while still unsigned: 18446744073709551615 read as a signed 64-bit
                // number would wrap to -1 and pass the range test below.
                if (j.is_number_unsigned() &&
                    j.template get<std::uint64_t>() >
                        static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
                    throw ParseError("the whole number is too large");
                }
                const std::int64_t v = j.template get<std::int64_t>();
                if (v < std::numeric_limits<std::int32_t>::min() ||
                    v > std::numeric_limits<std::int32_t>::max())
                    throw ParseError("the whole number is out of the 32-bit range");
                return v;
            }
            if (j.is_number_float()) {
                const double d = j.template get<double>();
                // A number written with a decimal point is accepted if it is whole: 3.0 gives 3,
                // 3.5 is refused. The bound is tested before the cast, so the cast cannot
                // overflow.
                if (std::floor(d) == d && std::fabs(d) < 2147483648.0)
                    return static_cast<std::int64_t>(d);
            }
            Expected("a whole number", j);
        }
        case ValueKind::kFloat: {
            if (!j.is_number()) Expected("a number", j);
            const double d = j.template get<double>();
            if (!std::isfinite(d)) throw ParseError("the number is not finite");
            // Fields hold floats: 1e300 would become an infinity.
            if (std::fabs(d) > std::numeric_limits<float>::max())
                throw ParseError("the number is past the range of a float");
            return d;
        }
        case ValueKind::kString:
            if (!j.is_string()) Expected("a string", j);
            return j.template get<std::string>();
        case ValueKind::kVec2: return ParseVector(j, 2, "a vector [x, y]");
        case ValueKind::kVec3: return ParseVector(j, 3, "a vector [x, y, z]");
        case ValueKind::kVec4: return ParseVector(j, 4, "a vector [x, y, z, w]");
        // The angles stay as three degrees in the Value; no quaternion is made here.
        case ValueKind::kRotation: return ParseVector(j, 3, "Euler angles [x, y, z] in degrees");
        case ValueKind::kColor: return ParseColor(j);
        case ValueKind::kEnum: {
            const EnumDesc& e = *type.enumDesc;
            if (j.is_string()) {
                const std::string s = j.template get<std::string>();
                for (std::size_t i = 0; i < e.values.size(); ++i) {
                    // The stored value is the name's position in the description, so "Additive" of
                    // LoadSceneMode becomes 1. Matching is exact, including case.
                    if (e.values[i] == s) return static_cast<std::int64_t>(i);
                }
                std::string names;
                for (const auto& v : e.values) names += (names.empty() ? "" : ", ") + v;
                throw ParseError(
                    fmt::format("\"{0}\" is not a {1} (one of: {2})", s, e.name, names));
            }
            if (j.is_number_integer() || j.is_number_unsigned()) {
                // A number is taken as that same position and must fall inside the list of names.
                const std::int64_t v = j.template get<std::int64_t>();
                if (v < 0 || v >= static_cast<std::int64_t>(e.values.size()))
                    throw ParseError(fmt::format("{0} is not a value of {1}", v, e.name));
                return v;
            }
            Expected(fmt::format("a {0} name", e.name), j);
        }
        case ValueKind::kObject:
        case ValueKind::kTransform:
        case ValueKind::kComponent: {
            if (j.is_null()) return RefValue{};
            if (!j.is_string()) Expected("an object path", j);
            const std::string text = j.template get<std::string>();
            // Null and the empty string both mean "no reference". A template's own root is written
            // ".", so it cannot be confused with this.
            if (text.empty()) return RefValue{};
            // Object and transform references use the whole text as the path; only component
            // references are split at '#'.
            if (type.kind != ValueKind::kComponent) return ctx.ResolveObject(text);
            const auto [path, ordinal] = SplitOrdinal(text);
            RefValue ref = ctx.ResolveObject(path);
            ref.ordinal = ordinal;
            // Checked while reading, so a missing component is reported with its path here and not
            // found out later when the reference is used.
            if (!ctx.HasComponent(ref, type, ordinal)) {
                throw ParseError(
                    ordinal == 0 ? fmt::format("the object at \"{0}\" has no {1}", path, type.name)
                                 : fmt::format("the object at \"{0}\" has no {1} number {2}", path,
                                               type.name, ordinal));
            }
            return ref;
        }
        case ValueKind::kAsset: {
            if (j.is_null()) return {};
            if (!j.is_string()) Expected(fmt::format("a {0} name", type.assetKind), j);
            const std::string name = j.template get<std::string>();
            if (name.empty()) return {};
            std::shared_ptr<const Asset> asset = ctx.ResolveAsset(type.assetKind, name);
            // The kind only selects where to look by name; this second test confirms that the
            // asset found fits the field's own type.
            if (type.acceptsAsset != nullptr && !type.acceptsAsset(*asset))
                throw ParseError(fmt::format("\"{0}\" is not a {1}", name, type.name));
            return asset;
        }
        case ValueKind::kList: {
            if (!j.is_array()) Expected(fmt::format("an array of {0}", type.element->name), j);
            ValueList items;
            items.reserve(j.size());
            for (std::size_t i = 0; i < j.size(); ++i) {
                // Rethrown with the position in front, so nested errors read from the outside in:
                // "element 1: element 0: expected a number, found a string".
                try {
                    items.push_back(ValueOf(j[i], *type.element, ctx));
                } catch (const ParseError& e) {
                    throw ParseError(fmt::format("element {0}: {1}", i, e.what()));
                }
            }
            return items;
        }
        case ValueKind::kRecord: {
            if (!j.is_object())
                Expected(fmt::format("an object with the fields of {0}", type.name), j);
            const RecordDesc& rec = *type.record;
            // One slot per declared field, in declaration order, whatever the order in the JSON.
            // Slots whose key is absent stay none.
            ValueList fields(rec.fields.size());
            for (const auto& item : j.items()) {
                const std::string_view key = item.key();
                const auto& value = item.value();
                auto it = std::find_if(rec.fields.begin(), rec.fields.end(),
                                       [&key](const RecordField& f) { return f.name == key; });
                // An unknown key is an error, so a misspelt field name cannot be silently ignored.
                if (it == rec.fields.end())
                    throw ParseError(fmt::format("{0} has no field \"{1}\"", rec.name, key));
                try {
                    fields[static_cast<std::size_t>(it - rec.fields.begin())] =
                        ValueOf(value, *it->type, ctx);
                } catch (const ParseError& e) {
                    throw ParseError(fmt::format("{0}: {1}", key, e.what()));
                }
            }
            return fields;
        }
        case ValueKind::kAny: return AnyValue(j);
    }
    // Reached only by a kind that has no case above.
    throw ParseError("unsupported field type");
}

}  // namespace

// These plain overloads are the way in from outside, since the templates above are private to this
// source and used for just these two JSON types.
Value ParseAnyValue(const json& j) { return AnyValue(j); }
Value ParseAnyValue(const JsonNode& j) { return AnyValue(j); }

Value ParseValue(const json& j, const TypeDesc& type, ParseContext& ctx) {
    return ValueOf(j, type, ctx);
}
Value ParseValue(const JsonNode& j, const TypeDesc& type, ParseContext& ctx) {
    return ValueOf(j, type, ctx);
}

json ValueToJson(const Value& v, const TypeDesc& type) {
    // None is written as null for every kind, which spares the cases below from testing for it.
    // They rely on the value matching the type: std::get, for one, throws if a bool field holds
    // something else.
    if (v.IsNone()) return nullptr;
    switch (type.kind) {
        case ValueKind::kBool: return std::get<bool>(v.data);
        case ValueKind::kInt: return detail::IntOf(v);
        case ValueKind::kFloat: return detail::FloatOf(v);
        case ValueKind::kString: return *v.As<std::string>();
        case ValueKind::kVec2: {
            const Vec4 x = detail::VecOf(v);
            return json::array({x.x, x.y});
        }
        case ValueKind::kVec3:
        case ValueKind::kRotation: {
            // Rotations are written as the same three numbers that ValueOf reads.
            const Vec4 x = detail::VecOf(v);
            return json::array({x.x, x.y, x.z});
        }
        case ValueKind::kVec4:
        case ValueKind::kColor: {
            const Vec4 x = detail::VecOf(v);
            return json::array({x.x, x.y, x.z, x.w});
        }
        case ValueKind::kEnum: {
            const std::int64_t i = detail::IntOf(v);
            const auto& names = type.enumDesc->values;
            // Names are preferred, but a position outside the list is written as its number, so
            // the value is kept and the lookup stays in bounds.
            if (i >= 0 && i < static_cast<std::int64_t>(names.size()))
                return names[static_cast<std::size_t>(i)];
            return i;
        }
        case ValueKind::kObject:
        case ValueKind::kTransform:
        case ValueKind::kComponent: {
            const RefValue r = detail::RefOf(v);
            // A reference can carry a component id or only an object; the component id takes
            // precedence when set. Either way, a target that no longer exists is written as null.
            if (!r.component.IsNone()) {
                Component* c =
                    detail::g_components ? detail::g_components->Get(r.component) : nullptr;
                if (c == nullptr) return nullptr;
                return c->gameObject().Path() + "#" + c->TypeName();
            }
            GameObject* o = ResolveContext{}.Resolve(r);
            return o != nullptr ? json(o->Path()) : json(nullptr);
        }
        case ValueKind::kAsset: {
            const auto* a = detail::AssetOf(v);
            // Covers both a value that holds no asset and one that holds an empty pointer.
            return a != nullptr && *a ? json((*a)->name()) : json(nullptr);
        }
        case ValueKind::kList: {
            // Created as an array from the start; a default json is null, so an empty list would
            // otherwise be written as null and not [].
            json out = json::array();
            for (const Value& item : detail::ListOf(v))
                out.push_back(ValueToJson(item, *type.element));
            return out;
        }
        case ValueKind::kRecord: {
            json out = json::object();
            const ValueList& items = detail::ListOf(v);
            const RecordDesc& rec = *type.record;
            // Pairs slots with fields by position, the order ValueOf stored them in, and stops at
            // the shorter of the two. A none slot is written as null.
            for (std::size_t i = 0; i < rec.fields.size() && i < items.size(); ++i)
                out[rec.fields[i].name] = ValueToJson(items[i], *rec.fields[i].type);
            return out;
        }
        case ValueKind::kAny: {
            // The value's held type picks the form here, as there is no declared one. The lambda
            // is compiled once for each type the variant can hold, and if constexpr drops the
            // branches that would not compile for it.
            return std::visit(
                [&](const auto& x) -> json {
                    using X = std::decay_t<decltype(x)>;
                    if constexpr (std::is_same_v<X, bool> || std::is_same_v<X, std::int64_t> ||
                                  std::is_same_v<X, double> || std::is_same_v<X, std::string>) {
                        return x;
                    } else if constexpr (std::is_same_v<X, Vec4>) {
                        return json::array({x.x, x.y, x.z, x.w});
                    } else {
                        return nullptr;
                    }
                },
                v.data);
        }
    }
    return nullptr;
}

}  // namespace engine
