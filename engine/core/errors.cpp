/*
 * Builds and throws the error for List's failed index checks.
 */
#include "engine/core/errors.hpp"

#include <fmt/format.h>

namespace engine {

void ThrowIndexOutOfRange(std::size_t index, std::size_t size) {
    // List::at passes -1 for any negative index, so the original value is lost here.
    if (index == static_cast<std::size_t>(-1))
        throw IndexOutOfRangeError(fmt::format("negative index into a list of {0}", size));
    throw IndexOutOfRangeError(
        fmt::format("index {0} is out of range of a list of {1}", index, size));
}

}  // namespace engine
