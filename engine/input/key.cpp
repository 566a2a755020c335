/*
 * Translates between key codes and their names through two constant tables. KeyName indexes kNames
 * by the enum's value, and ParseKey searches the same table backwards, from name to index, before
 * it tries the aliases. The order of kNames must therefore match the order of Key.
 */
#include "engine/input/key.hpp"

#include <array>
#include <cctype>

namespace engine {
namespace {

// clang-format off
constexpr std::array<std::string_view, kKeyCount> kNames = {
    "None",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4",
    "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9",
    "UpArrow", "DownArrow", "LeftArrow", "RightArrow",
    "Space", "Escape", "Return", "Tab", "Backspace",
    "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Mouse0", "Mouse1", "Mouse2",
};
// clang-format on

struct Alias {
    std::string_view name;
    Key key;
};
constexpr std::array<Alias, 9> kAliases = {{
    {"Esc", Key::Escape},
    {"Enter", Key::Return},
    {"Up", Key::UpArrow},
    {"Down", Key::DownArrow},
    {"Left", Key::LeftArrow},
    {"Right", Key::RightArrow},
    {"Shift", Key::LeftShift},
    {"Ctrl", Key::LeftControl},
    {"Alt", Key::LeftAlt},
}};

bool SameIgnoringCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // std::tolower is undefined for negative values other than EOF, which a plain char above
        // 127 can be, hence the casts.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string_view KeyName(Key key) noexcept {
    const auto i = static_cast<std::size_t>(key);
    // Key::Count and larger values fall back to "None" instead of reading past the table.
    return i < kNames.size() ? kNames[i] : kNames[0];
}

std::optional<Key> ParseKey(std::string_view name) noexcept {
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
        // Relies on Alpha0 to Alpha9 being consecutive: "7" gives Alpha0 + 7, which is Alpha7.
        return static_cast<Key>(static_cast<int>(Key::Alpha0) + (name[0] - '0'));
    }
    // Starts at 1, so the text "None" counts as unknown.
    for (std::size_t i = 1; i < kNames.size(); ++i) {
        if (SameIgnoringCase(name, kNames[i])) return static_cast<Key>(i);
    }
    for (const Alias& a : kAliases) {
        if (SameIgnoringCase(name, a.name)) return a.key;
    }
    return std::nullopt;
}

}  // namespace engine
