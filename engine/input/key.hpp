// Keys of the keyboard, and the mouse buttons as keys, with the names scripts use for them.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

// clang-format off
enum class Key : std::uint8_t {
    None,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    Space, Escape, Return, Tab, Backspace,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Mouse0, Mouse1, Mouse2,  // left, right, middle mouse button
    Count
};
// clang-format on

inline constexpr int kKeyCount = static_cast<int>(Key::Count);

/// The canonical name of a key ("Q", "Alpha1", "Escape", "LeftArrow", "Mouse0"); "None" for
/// Key::None and for values outside the enumeration.
[[nodiscard]] std::string_view KeyName(Key key) noexcept;

/// Parses a key name, ignoring case: the canonical names, digits "0".."9", and the aliases
/// "Esc", "Enter", "Up", "Down", "Left", "Right", "Shift", "Ctrl", "Alt". Empty when unknown.
[[nodiscard]] std::optional<Key> ParseKey(std::string_view name) noexcept;

/// The key of mouse button 0 (left), 1 (right) or 2 (middle); Key::None otherwise.
[[nodiscard]] constexpr Key MouseButtonKey(int button) noexcept {
    return button >= 0 && button < 3 ? static_cast<Key>(static_cast<int>(Key::Mouse0) + button)
                                     : Key::None;
}

}  // namespace engine
