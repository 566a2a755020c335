// The game's one seeded random generator. The same seed gives the same sequence on every machine.
#pragma once
#include <cstdint>
#include <random>

#include "engine/core/math.hpp"

namespace engine {

class RandomGenerator {
public:
    explicit RandomGenerator(std::uint32_t seed = 1) : engine_(seed) {}
    void Seed(std::uint32_t seed) { engine_.seed(seed); }

    /// Integer in [a, b): b is excluded. Returns a when b ≤ a.
    [[nodiscard]] int Range(int a, int b) noexcept;
    /// Float in [a, b]: both ends included.
    [[nodiscard]] float Range(float a, float b) noexcept;
    /// Float in [0, 1], both ends included.
    [[nodiscard]] float Value() noexcept;
    /// A point inside the unit sphere.
    [[nodiscard]] Vec3 InsideUnitSphere() noexcept;
    /// A point inside the unit circle.
    [[nodiscard]] Vec2 InsideUnitCircle() noexcept;
    /// Raw 32 bits.
    [[nodiscard]] std::uint32_t Next() noexcept { return static_cast<std::uint32_t>(engine_()); }

private:
    std::mt19937 engine_;  // its output sequence is fixed by the standard
};

}  // namespace engine
