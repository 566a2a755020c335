// The errors a behaviour can raise. The engine catches them around each callback and logs them.
#pragma once
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

/// A none reference was used: a designer field left unset, or a target that was destroyed.
class MissingReferenceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// An index outside a list was used.
class IndexOutOfRangeError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

[[noreturn]] void ThrowIndexOutOfRange(std::size_t index, std::size_t size);

/// A vector whose element access is checked: an index outside it raises IndexOutOfRangeError,
/// so a designer list that is too short becomes a logged failure, never undefined behaviour.
template <typename T>
class List : public std::vector<T> {
public:
    using std::vector<T>::vector;
    using Base = std::vector<T>;

    [[nodiscard]] T& operator[](std::size_t i) {
        if (i >= Base::size()) ThrowIndexOutOfRange(i, Base::size());
        return Base::operator[](i);
    }
    [[nodiscard]] const T& operator[](std::size_t i) const {
        if (i >= Base::size()) ThrowIndexOutOfRange(i, Base::size());
        return Base::operator[](i);
    }
    /// Signed index access; negative indices are out of range too.
    [[nodiscard]] T& at(long long i) {
        if (i < 0) ThrowIndexOutOfRange(static_cast<std::size_t>(-1), Base::size());
        return (*this)[static_cast<std::size_t>(i)];
    }
    [[nodiscard]] const T& at(long long i) const {
        if (i < 0) ThrowIndexOutOfRange(static_cast<std::size_t>(-1), Base::size());
        return (*this)[static_cast<std::size_t>(i)];
    }
    /// Element count as a signed int, the way game code counts.
    [[nodiscard]] int Count() const noexcept { return static_cast<int>(Base::size()); }
    /// Removes the element at i (checked).
    void RemoveAt(std::size_t i) {
        if (i >= Base::size()) ThrowIndexOutOfRange(i, Base::size());
        Base::erase(Base::begin() + static_cast<std::ptrdiff_t>(i));
    }
};

}  // namespace engine
