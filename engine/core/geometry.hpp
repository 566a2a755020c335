// Rays and axis-aligned boxes in world space: camera rays, renderer bounds, view culling.
#pragma once
#include <cmath>

#include "engine/core/math.hpp"

namespace engine {

/// A half-line from `origin` along a unit `direction`, in world units.
struct Ray {
    Vec3 origin{0, 0, 0};
    Vec3 direction{0, 0, 1};

    Ray() = default;
    /// The direction is normalised; a zero direction stays zero.
    Ray(const Vec3& from, const Vec3& towards)
        : origin(from), direction(math::Normalized(towards)) {}

    /// The point `distance` world units along the ray.
    [[nodiscard]] Vec3 GetPoint(float distance) const noexcept {
        return origin + direction * distance;
    }
};

/// An axis-aligned box: a centre and half its size on each axis, in world units.
struct Bounds {
    Vec3 center{0, 0, 0};
    Vec3 extents{0, 0, 0};

    Bounds() = default;
    /// `size` is the full size of the box.
    Bounds(const Vec3& boxCenter, const Vec3& size) : center(boxCenter), extents(size * 0.5f) {}

    [[nodiscard]] static Bounds FromMinMax(const Vec3& min, const Vec3& max) noexcept {
        Bounds b;
        b.center = (min + max) * 0.5f;
        b.extents = (max - min) * 0.5f;
        return b;
    }

    [[nodiscard]] Vec3 size() const noexcept { return extents * 2.0f; }
    [[nodiscard]] Vec3 min() const noexcept { return center - extents; }
    [[nodiscard]] Vec3 max() const noexcept { return center + extents; }

    /// Inside or on the surface.
    [[nodiscard]] bool Contains(const Vec3& point) const noexcept {
        const Vec3 d = point - center;
        return std::fabs(d.x) <= extents.x && std::fabs(d.y) <= extents.y &&
               std::fabs(d.z) <= extents.z;
    }
    /// Overlapping or touching.
    [[nodiscard]] bool Intersects(const Bounds& other) const noexcept {
        const Vec3 d = other.center - center;
        const Vec3 r = extents + other.extents;
        return std::fabs(d.x) <= r.x && std::fabs(d.y) <= r.y && std::fabs(d.z) <= r.z;
    }
    /// Grows the box to hold `point`.
    void Encapsulate(const Vec3& point) noexcept {
        *this = FromMinMax(glm::min(min(), point), glm::max(max(), point));
    }

    friend bool operator==(const Bounds&, const Bounds&) = default;
};

}  // namespace engine
