// Value: the currency of reflection. Scene files, scripts, messages and dumps all pass field
// values and method arguments as Values; TypeDesc (reflect.hpp) says how to read one.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"

namespace engine {

/// A shared, named resource that lives as long as someone holds it: a material, a sound clip,
/// a sprite, an object template.
class Asset {
public:
    explicit Asset(std::string name) : name_(std::move(name)) {}
    virtual ~Asset() = default;
    Asset(const Asset&) = delete;
    Asset& operator=(const Asset&) = delete;
    [[nodiscard]] const std::string& name() const noexcept { return name_; }

private:
    std::string name_;
};

/// A reference before it is resolved to a field's type.
struct RefValue {
    std::int32_t local = -1;   // index into the batch of objects being created (scene or template)
    Id object;                 // a live object
    Id component;              // a live component
    std::int32_t ordinal = 0;  // which component of the wanted type on the object (0 = first)
    [[nodiscard]] bool IsNone() const noexcept {
        return local < 0 && object.IsNone() && component.IsNone();
    }
};

struct Value;
using ValueList = std::vector<Value>;

struct Value {
    using Data = std::variant<std::monostate, bool, std::int64_t, double, std::string, Vec4,
                              RefValue, std::shared_ptr<const Asset>, ValueList>;
    Data data;

    Value() = default;
    Value(bool v) : data(v) {}                                     // NOLINT
    Value(int v) : data(static_cast<std::int64_t>(v)) {}           // NOLINT
    Value(std::int64_t v) : data(v) {}                             // NOLINT
    Value(float v) : data(static_cast<double>(v)) {}               // NOLINT
    Value(double v) : data(v) {}                                   // NOLINT
    Value(std::string v) : data(std::move(v)) {}                   // NOLINT
    Value(const char* v) : data(std::string(v)) {}                 // NOLINT
    Value(const Vec2& v) : data(Vec4(v.x, v.y, 0, 0)) {}           // NOLINT
    Value(const Vec3& v) : data(Vec4(v.x, v.y, v.z, 0)) {}         // NOLINT
    Value(const Vec4& v) : data(v) {}                              // NOLINT
    Value(const RefValue& v) : data(v) {}                          // NOLINT
    Value(std::shared_ptr<const Asset> v) : data(std::move(v)) {}  // NOLINT
    Value(ValueList v) : data(std::move(v)) {}                     // NOLINT

    [[nodiscard]] bool IsNone() const noexcept { return data.index() == 0; }
    template <typename T>
    [[nodiscard]] const T* As() const noexcept {
        return std::get_if<T>(&data);
    }
};

}  // namespace engine
