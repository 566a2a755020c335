/*
 * Turns raw 32-bit draws into ranged integers, floats and points in a ball or disc. All of them
 * share one sequence, so an added or reordered call changes later results for the same seed.
 */
#include "engine/core/random.hpp"

namespace engine {

int RandomGenerator::Range(int a, int b) noexcept {
    if (b <= a) return a;
    // Widened before subtracting, since b - a can overflow int. For Range(0, 10) a draw of
    // 0x80000000 picks 5.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
    // Multiply-shift maps 32 random bits onto the span without a division.
    const std::uint64_t pick = (static_cast<std::uint64_t>(Next()) * span) >> 32;
    return static_cast<int>(static_cast<std::int64_t>(a) + static_cast<std::int64_t>(pick));
}

float RandomGenerator::Value() noexcept {
    // 24 bits divided by 2^24 − 1 reaches both 0 and 1 exactly.
    constexpr float kMax = static_cast<float>((1u << 24) - 1u);
    return static_cast<float>(Next() >> 8) / kMax;
}

float RandomGenerator::Range(float a, float b) noexcept {
    const float t = Value();
    if (t >= 1.0f) return b;
    return a + (b - a) * t;
}

Vec3 RandomGenerator::InsideUnitSphere() noexcept {
    // Rejected points use up draws too, so the number of draws per call varies.
    for (;;) {
        const Vec3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

Vec2 RandomGenerator::InsideUnitCircle() noexcept {
    for (;;) {
        const Vec2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

}  // namespace engine
