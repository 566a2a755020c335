/*
 * Implements the rotation, interpolation and angle helpers on top of glm. Angles cross the
 * interface in degrees and are turned into radians just before the trigonometry. Euler and
 * EulerAngles are a pair that must agree on one multiplication order. RotateTowards builds on
 * Angle and Slerp, DeltaAngle and PingPong on Repeat. The functions keep no state between calls;
 * SmoothDamp's velocity lives with the caller.
 */
#include "engine/core/math.hpp"

#include <cmath>

namespace engine::math {

Quat Euler(const Vec3& degrees) noexcept {
    const Vec3 r = degrees * kDeg2Rad;
    const Quat yaw = glm::angleAxis(r.y, kUp);
    const Quat pitch = glm::angleAxis(r.x, kRight);
    const Quat roll = glm::angleAxis(r.z, kForward);
    return yaw * pitch * roll;
}

// fmod keeps the sign of its input, so -30 stays -30 and becomes 330 here. A tiny negative such as
// -1e-9 rounds to exactly 360 after the addition, which the last check turns into 0.
float WrapDegrees(float degrees) noexcept {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0) d += 360.0f;
    if (d >= 360.0f) d = 0.0f;
    return d;
}

Vec3 EulerAngles(const Quat& q) noexcept {
    // M = Ry · Rx · Rz; glm matrices are column-major: m[column][row].
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // For this order the element equals -sin(pitch), so pitch comes from it alone. Within about
    // 0.06 degrees of vertical, cos(pitch) is nearly 0 and the atan2 arguments below would be
    // mostly rounding noise, hence the threshold.
    const float m12 = m[2][1];
    float x, y, z;
    if (std::fabs(m12) < 0.9999995f) {
        x = std::asin(-m12);
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: roll folds into yaw.
        x = m12 < 0 ? kPi / 2 : -kPi / 2;
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {WrapDegrees(x * kRad2Deg), WrapDegrees(y * kRad2Deg), WrapDegrees(z * kRad2Deg)};
}

Quat LookRotation(const Vec3& forward, const Vec3& up) noexcept {
    const float len = glm::length(forward);
    if (len < 1e-6f) return Identity();
    const Vec3 f = forward / len;
    Vec3 u = up;
    // A zero up vector also ends here, as its cross product is zero. For forward (0, 1, 0) the
    // helper axis is +z, and the double cross product strips its part along f, leaving (0, 0, 1).
    if (glm::length(glm::cross(u, f)) < 1e-6f) {
        // Forward parallel to up: any perpendicular up will do; pick one deterministically.
        u = std::fabs(f.z) < 0.9f ? kForward : kRight;
        u = glm::normalize(glm::cross(glm::cross(f, u), f));
    }
    return glm::normalize(glm::quatLookAtLH(f, u));
}

Quat AngleAxis(float degrees, const Vec3& axis) noexcept {
    const float len = glm::length(axis);
    if (len < 1e-9f) return Identity();
    return glm::angleAxis(degrees * kDeg2Rad, axis / len);
}

Quat Lerp(const Quat& a, const Quat& b, float t) noexcept {
    t = Clamp01(t);
    Quat target = b;
    // q and -q are the same rotation; flipping b when the dot product is negative takes the
    // shorter way. For unit inputs the blend is then at least about 0.7 long, so the identity
    // fallback is for near-zero inputs.
    if (glm::dot(a, b) < 0) target = -b;
    const Quat r(a.w + (target.w - a.w) * t, a.x + (target.x - a.x) * t, a.y + (target.y - a.y) * t,
                 a.z + (target.z - a.z) * t);
    const float len = glm::length(r);
    return len < 1e-9f ? Identity() : r / len;
}

Quat Slerp(const Quat& a, const Quat& b, float t) noexcept {
    return glm::normalize(glm::slerp(a, glm::dot(a, b) < 0 ? -b : b, Clamp01(t)));
}

// The dot product is the cosine of half the angle: 0.7071 gives 45, doubled to 90. fabs makes q
// and -q count as equal, and the test against 1 keeps rounding from handing acos a value outside
// its domain.
float Angle(const Quat& a, const Quat& b) noexcept {
    const float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
    return d >= 1.0f ? 0.0f : 2.0f * std::acos(d) * kRad2Deg;
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) noexcept {
    const float angle = Angle(from, to);
    if (angle <= 0.0f) return to;
    // With 90 degrees to go and a limit of 30, t is 1/3. A negative limit gives a negative t,
    // which Slerp clamps to 0, so the rotation stays at from.
    return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

Color Lerp(const Color& a, const Color& b, float t) noexcept {
    t = Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

float MoveTowards(float current, float target, float maxDelta) noexcept {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta) noexcept {
    const Vec3 d = target - current;
    const float dist = glm::length(d);
    if (dist <= maxDelta || dist == 0.0f) return target;
    return current + d / dist * maxDelta;
}

// e approximates exp(-x). From 0 to 10 with no velocity, smoothTime 1 and deltaTime 0.1: x = 0.2,
// e is about 0.819, temp = -2, so the result is about 0.17 and velocity about 3.28. The floor on
// smoothTime avoids a division by zero.
float SmoothDamp(float current, float target, float& velocity, float smoothTime,
                 float deltaTime) noexcept {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // Never overshoot the target.
    if ((target - current > 0.0f) == (out > target)) {
        out = target;
        velocity = deltaTime > 0 ? (out - target) / deltaTime : 0.0f;
    }
    return out;
}

Vec3 SmoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime,
                float deltaTime) noexcept {
    return {SmoothDamp(current.x, target.x, velocity.x, smoothTime, deltaTime),
            SmoothDamp(current.y, target.y, velocity.y, smoothTime, deltaTime),
            SmoothDamp(current.z, target.z, velocity.z, smoothTime, deltaTime)};
}

bool Approximately(float a, float b) noexcept {
    // The tolerance is 1e-6 for magnitudes up to 1 and grows with them above that: about 0.001 at
    // 1000.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f);
}

float DeltaAngle(float current, float target) noexcept {
    // From 350 to 10 the difference -340 wraps to 20; from 10 to 350 it is 340, which becomes -20.
    float d = Repeat(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float Repeat(float t, float length) noexcept {
    if (length <= 0) return 0;
    // floor rounds down for negatives too, so t = -30 with length 360 gives 330. The clamp catches
    // rounding in the subtraction.
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float PingPong(float t, float length) noexcept {
    t = Repeat(t, length * 2.0f);
    // With length 3, t = 4 is one past the turn and gives 2.
    return length - std::fabs(t - length);
}

Vec3 Normalized(const Vec3& v) noexcept {
    const float len = glm::length(v);
    return len < 1e-5f ? Vec3(0) : v / len;
}

float Angle(const Vec3& from, const Vec3& to) noexcept {
    const float denom = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    if (denom < 1e-15f) return 0;
    // Rounding can push the cosine of parallel vectors just past 1, where acos gives NaN; the
    // clamp prevents that.
    return std::acos(Clamp(glm::dot(from, to) / denom, -1.0f, 1.0f)) * kRad2Deg;
}

float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) noexcept {
    const float a = Angle(from, to);
    // From +z to +x about +y is +90. Parallel and opposite vectors have a zero cross product and
    // keep the positive sign.
    return glm::dot(axis, glm::cross(from, to)) < 0 ? -a : a;
}

}  // namespace engine::math
