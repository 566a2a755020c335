// The animal kinds of the hunting levels; the kill tally counts per kind.
#pragma once
#include <cstdint>

#include "engine/core/reflect.hpp"

namespace game {

enum class Animal : std::int32_t {
    rabbit,
    fox,
    wolf,
    stag,
    bear,
    elephant,
    hippopotamus,
    lion,
    rhinoceros,
    zebra,
    gazelle,
    hyena,
    buffalo,
    giraffe,
    cheetah,
    leopard,
};

}  // namespace game

ENGINE_ENUM(game::Animal, "rabbit", "fox", "wolf", "stag", "bear", "elephant", "hippopotamus",
            "lion", "rhinoceros", "zebra", "gazelle", "hyena", "buffalo", "giraffe", "cheetah",
            "leopard");
