#include "frontend/fill_shape.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/math.hpp"

namespace frontend {

using engine::FillMethod;
using engine::Vec2;

namespace {

constexpr float kPi = engine::math::kPi;
constexpr float kHalfPi = kPi * 0.5f;

/// Where a ray from `p` (inside or on the edge of the box lo..hi) along `d` leaves the box. A
/// ray starting on an edge and grazing it leaves through the far side, not at once.
Vec2 Exit(Vec2 p, Vec2 d, Vec2 lo, Vec2 hi) noexcept {
    float t = 1e30f;
    auto consider = [&t](float bound, float from, float speed) {
        if (std::fabs(speed) < 1e-7f) return;
        const float candidate = (bound - from) / speed;
        if (candidate > 1e-4f) t = std::min(t, candidate);
    };
    consider(d.x > 0 ? hi.x : lo.x, p.x, d.x);
    consider(d.y > 0 ? hi.y : lo.y, p.y, d.y);
    if (t > 1e29f) return p;
    return glm::clamp(p + d * t, lo, hi);
}

/// Angle in [0, 2π).
float Wrap(float a) noexcept {
    a = std::fmod(a, 2 * kPi);
    return a < 0 ? a + 2 * kPi : a;
}

}  // namespace

void FillPolygon(const engine::Rect& rect, FillMethod method, int origin, bool clockwise,
                 float amount, std::vector<Vec2>& out) {
    out.clear();
    amount = std::clamp(std::isnan(amount) ? 0.0f : amount, 0.0f, 1.0f);
    if (amount <= 0 || rect.width <= 0 || rect.height <= 0) return;
    const Vec2 lo{rect.x, rect.y}, hi{rect.xMax(), rect.yMax()};

    if (method == FillMethod::Horizontal || method == FillMethod::Vertical) {
        Vec2 a = lo, b = hi;
        const bool fromFar = (origin & 1) == 1;  // right or top
        if (method == FillMethod::Horizontal) {
            const float w = rect.width * amount;
            if (fromFar) a.x = hi.x - w;
            else b.x = lo.x + w;
        } else {
            const float h = rect.height * amount;
            if (fromFar) a.y = hi.y - h;
            else b.y = lo.y + h;
        }
        out = {a, {b.x, a.y}, b, {a.x, b.y}};
        return;
    }

    // The turning point, and the direction the sweep starts from (counter-clockwise angles,
    // y up) when it runs counter-clockwise; a clockwise sweep starts from the other end.
    const int o = ((origin % 4) + 4) % 4;
    Vec2 pivot;
    float span;
    float ccwStart;  // where a counter-clockwise sweep starts
    const Vec2 mid = (lo + hi) * 0.5f;
    switch (method) {
        case FillMethod::Radial90: {
            const std::array<Vec2, 4> corners = {lo, Vec2{lo.x, hi.y}, hi, Vec2{hi.x, lo.y}};
            const std::array<float, 4> inward = {0, -kHalfPi, kPi, kHalfPi};  // first edge, ccw
            pivot = corners[static_cast<std::size_t>(o)];
            span = kHalfPi;
            ccwStart = inward[static_cast<std::size_t>(o)];
            break;
        }
        case FillMethod::Radial180: {
            const std::array<Vec2, 4> edges = {Vec2{mid.x, lo.y}, Vec2{lo.x, mid.y},
                                               Vec2{mid.x, hi.y}, Vec2{hi.x, mid.y}};
            const std::array<float, 4> start = {0, -kHalfPi, kPi, kHalfPi};
            pivot = edges[static_cast<std::size_t>(o)];
            span = kPi;
            ccwStart = start[static_cast<std::size_t>(o)];
            break;
        }
        default: {  // Radial360: starts pointing at its origin's edge, either way round
            const std::array<float, 4> start = {-kHalfPi, 0, kHalfPi, kPi};
            pivot = mid;
            span = 2 * kPi;
            ccwStart = start[static_cast<std::size_t>(o)];
            break;
        }
    }
    const float sweep = span * amount;
    // A clockwise sweep of a partial turn starts where the counter-clockwise one would end.
    float from = ccwStart;
    if (clockwise && method != FillMethod::Radial360) from = ccwStart + span;
    const float dir = clockwise ? -1.0f : 1.0f;

    // Boundary points at the sweep's ends and at every corner in between: between two of them
    // the outline runs along one edge, so the fan is exact.
    std::array<float, 6> stops{};
    std::size_t count = 0;
    stops[count++] = 0;
    const std::array<Vec2, 4> corners = {lo, Vec2{hi.x, lo.y}, hi, Vec2{lo.x, hi.y}};
    for (const Vec2& c : corners) {
        const Vec2 d = c - pivot;
        if (glm::dot(d, d) < 1e-6f) continue;
        const float s = Wrap(dir * (std::atan2(d.y, d.x) - from));
        if (s > 1e-5f && s < sweep - 1e-5f) stops[count++] = s;
    }
    stops[count++] = sweep;
    // At most six stops: a plain insertion sort (std::sort's small-range path trips GCC's
    // bounds analysis on a fixed array).
    for (std::size_t i = 1; i < count; ++i) {
        for (std::size_t j = i; j > 0 && stops[j - 1] > stops[j]; --j)
            std::swap(stops[j - 1], stops[j]);
    }

    out.push_back(pivot);
    for (std::size_t i = 0; i < count; ++i) {
        const float a = from + dir * stops[i];
        out.push_back(Exit(pivot, {std::cos(a), std::sin(a)}, lo, hi));
    }
}

}  // namespace frontend
