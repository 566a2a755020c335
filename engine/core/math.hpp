// Vector and rotation helpers with the game's conventions: y up, +z forward, +x right;
// Euler angles (x pitch, y yaw, z roll) in degrees, applied roll, then pitch, then yaw.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;

/// RGBA colour, each channel 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Yellow() { return {1, 0.92f, 0.016f, 1}; }
};

namespace math {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kRight{1, 0, 0};

/// Identity rotation.
[[nodiscard]] inline Quat Identity() noexcept { return Quat(1, 0, 0, 0); }

/// Rotation from Euler angles in degrees: q = yaw · pitch · roll.
[[nodiscard]] Quat Euler(const Vec3& degrees) noexcept;
[[nodiscard]] inline Quat Euler(float x, float y, float z) noexcept { return Euler(Vec3{x, y, z}); }

/// Euler angles in degrees of a rotation, each in [0, 360).
[[nodiscard]] Vec3 EulerAngles(const Quat& q) noexcept;

/// Rotation that maps +z onto `forward` with `up` as up. A zero forward gives the identity.
[[nodiscard]] Quat LookRotation(const Vec3& forward, const Vec3& up = kUp) noexcept;

/// Rotation of `degrees` about `axis` (normalised inside).
[[nodiscard]] Quat AngleAxis(float degrees, const Vec3& axis) noexcept;

/// Component-wise interpolation along the shorter way, normalised; t clamped to [0, 1].
[[nodiscard]] Quat Lerp(const Quat& a, const Quat& b, float t) noexcept;
/// Spherical interpolation; t clamped to [0, 1].
[[nodiscard]] Quat Slerp(const Quat& a, const Quat& b, float t) noexcept;
/// Turns `from` toward `to` by at most `maxDegrees`.
[[nodiscard]] Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) noexcept;
/// Angle in degrees between two rotations.
[[nodiscard]] float Angle(const Quat& a, const Quat& b) noexcept;

[[nodiscard]] inline float Clamp01(float t) noexcept { return t < 0 ? 0 : (t > 1 ? 1 : t); }
[[nodiscard]] inline float Clamp(float v, float lo, float hi) noexcept {
    return v < lo ? lo : (v > hi ? hi : v);
}
[[nodiscard]] inline int Clamp(int v, int lo, int hi) noexcept {
    return v < lo ? lo : (v > hi ? hi : v);
}
/// a + (b − a)·t with t clamped to [0, 1].
[[nodiscard]] inline float Lerp(float a, float b, float t) noexcept {
    return a + (b - a) * Clamp01(t);
}
[[nodiscard]] inline Vec3 Lerp(const Vec3& a, const Vec3& b, float t) noexcept {
    return a + (b - a) * Clamp01(t);
}
[[nodiscard]] Color Lerp(const Color& a, const Color& b, float t) noexcept;
/// Moves `current` toward `target` by at most `maxDelta`, stopping exactly on it.
[[nodiscard]] float MoveTowards(float current, float target, float maxDelta) noexcept;
[[nodiscard]] Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta) noexcept;
/// Smoothed approach with a critically damped spring; `velocity` is carried between calls.
[[nodiscard]] float SmoothDamp(float current, float target, float& velocity, float smoothTime,
                               float deltaTime) noexcept;
[[nodiscard]] Vec3 SmoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity,
                              float smoothTime, float deltaTime) noexcept;
/// True when a and b differ by less than a small relative tolerance.
[[nodiscard]] bool Approximately(float a, float b) noexcept;
/// Difference of two angles in degrees, in (−180, 180].
[[nodiscard]] float DeltaAngle(float current, float target) noexcept;
/// Wraps an angle in degrees into [0, 360).
[[nodiscard]] float WrapDegrees(float degrees) noexcept;
/// Like `t mod length` but always in [0, length).
[[nodiscard]] float Repeat(float t, float length) noexcept;
/// Bounces t between 0 and length.
[[nodiscard]] float PingPong(float t, float length) noexcept;

/// Unit vector, or zero for a (near) zero vector.
[[nodiscard]] Vec3 Normalized(const Vec3& v) noexcept;
[[nodiscard]] inline float SqrMagnitude(const Vec3& v) noexcept { return glm::dot(v, v); }
[[nodiscard]] inline float Magnitude(const Vec3& v) noexcept { return glm::length(v); }
[[nodiscard]] inline float Distance(const Vec3& a, const Vec3& b) noexcept {
    return glm::length(a - b);
}
/// Unsigned angle in degrees between two directions.
[[nodiscard]] float Angle(const Vec3& from, const Vec3& to) noexcept;
/// Signed angle in degrees from `from` to `to` about `axis`.
[[nodiscard]] float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) noexcept;

}  // namespace math
}  // namespace engine
