// Reading field values from JSON (scene files, scripts) and writing them back (dumps).
#pragma once
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/json_tree.hpp"
#include "engine/core/reflect.hpp"

namespace engine {

/// A content error: what is wrong, without the file or object path (the caller adds those).
class ParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Turns names in a file into references and assets.
class ParseContext {
public:
    virtual ~ParseContext() = default;
    /// The object at `path`; raises ParseError when there is none.
    virtual RefValue ResolveObject(std::string_view path) = 0;
    /// Whether the object referred to has a component accepted by `type` at `ordinal`.
    virtual bool HasComponent(const RefValue& object, const TypeDesc& type, int ordinal) = 0;
    /// The asset of `kind` named `name`; raises ParseError when there is none.
    virtual std::shared_ptr<const Asset> ResolveAsset(std::string_view kind, std::string_view name);
};

/// Resolves paths among the live objects of the current engine (scripts).
class LiveParseContext final : public ParseContext {
public:
    RefValue ResolveObject(std::string_view path) override;
    bool HasComponent(const RefValue& object, const TypeDesc& type, int ordinal) override;
};

/// Reads `json` as a value of `type`. Raises ParseError naming what was expected.
[[nodiscard]] Value ParseValue(const nlohmann::json& json, const TypeDesc& type, ParseContext& ctx);
[[nodiscard]] Value ParseValue(const JsonNode& json, const TypeDesc& type, ParseContext& ctx);

/// Writes a value of `type` as JSON: references as object paths, assets by name, enums by name.
[[nodiscard]] nlohmann::json ValueToJson(const Value& value, const TypeDesc& type);

/// Reads a loosely typed scalar or list (method arguments whose type the receiver decides).
[[nodiscard]] Value ParseAnyValue(const nlohmann::json& json);
[[nodiscard]] Value ParseAnyValue(const JsonNode& json);

/// Whether the component accepts a reference typed `type` (it is of that class or derived).
[[nodiscard]] bool Accepts(const TypeDesc& type, const TypeInfo& component);

/// The JSON type name of a value, for error messages ("a string", "an array").
[[nodiscard]] std::string DescribeJson(const nlohmann::json& json);
[[nodiscard]] std::string DescribeJson(const JsonNode& json);

}  // namespace engine
