// JSON text from outside the program (scene and template files, scripts, the build
// configuration, command arguments) read with one kind of error that names the place.
#pragma once
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

/// The deepest nesting of arrays and objects that outside JSON text may hold (a scene's
/// objects nest about half as deep: each level of children is an array and an object).
/// Readers walk values recursively, so deeper text is refused instead of read.
inline constexpr int kMaxJsonDepth = 1000;

/// Bad JSON text; what() is "line L, column C: what is wrong".
class JsonTextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Parses `text` as one JSON value. Raises JsonTextError for malformed text, a number past
/// the range of a double, or nesting deeper than `maxDepth` levels.
[[nodiscard]] nlohmann::json ParseJsonText(std::string_view text, int maxDepth = kMaxJsonDepth);

/// "line L, column C" of the byte at `offset` in `text` (both counted from 1).
[[nodiscard]] std::string TextPlace(std::string_view text, std::size_t offset);

}  // namespace engine
