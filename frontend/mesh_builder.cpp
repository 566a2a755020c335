#include "frontend/mesh_builder.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/math.hpp"

namespace frontend {

using engine::Vec2;
using engine::Vec3;

namespace {

constexpr float kTau = 2.0f * engine::math::kPi;

/// Appends a quad (two triangles) of four corners sharing one normal.
void AddQuad(MeshData& m, const Vec3 (&corners)[4], const Vec3& normal) {
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    const Vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) m.vertices.push_back({corners[i], normal, uvs[i]});
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
}

/// A ring of `slices` + 1 vertices (the seam doubled for texture coordinates) at height y.
void AddRing(MeshData& m, float radius, float y, const Vec3& normalBase, float normalRadial, float v,
             int slices) {
    for (int s = 0; s <= slices; ++s) {
        const float a = kTau * static_cast<float>(s) / static_cast<float>(slices);
        const Vec3 dir{std::cos(a), 0, std::sin(a)};
        const Vec3 n = engine::math::Normalized(normalBase + dir * normalRadial);
        m.vertices.push_back({dir * radius + Vec3(0, y, 0), n,
                              {static_cast<float>(s) / static_cast<float>(slices), v}});
    }
}

/// Triangles between ring `first` and the ring after it, both of `slices` + 1 vertices.
void StitchRings(MeshData& m, std::uint32_t first, int slices) {
    const auto row = static_cast<std::uint32_t>(slices + 1);
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(slices); ++s) {
        const std::uint32_t a = first + s, b = a + 1, c = a + row, d = c + 1;
        for (std::uint32_t i : {a, b, d, a, d, c}) m.indices.push_back(i);
    }
}

/// A flat disc at height y facing `up` (+1) or down (−1).
void AddCap(MeshData& m, float radius, float y, float up, int slices) {
    const auto centre = static_cast<std::uint32_t>(m.vertices.size());
    const Vec3 n{0, up, 0};
    m.vertices.push_back({{0, y, 0}, n, {0.5f, 0.5f}});
    for (int s = 0; s <= slices; ++s) {
        const float a = kTau * static_cast<float>(s) / static_cast<float>(slices);
        const Vec3 dir{std::cos(a), 0, std::sin(a)};
        m.vertices.push_back({dir * radius + Vec3(0, y, 0), n, {0.5f + dir.x * 0.5f, 0.5f + dir.z * 0.5f}});
    }
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(slices); ++s) {
        for (std::uint32_t i : {centre, centre + 1 + s, centre + 2 + s}) m.indices.push_back(i);
    }
}

/// Rings of a sphere of `radius` from the south pole up, the upper half raised by `lift` and
/// the lower half lowered by it (a capsule; 0 for a sphere). A capsule has its equator twice,
/// at −lift and +lift: the band between them is its straight middle.
void AddSphereRings(MeshData& m, float radius, float lift, int slices, int stacks) {
    const auto first = static_cast<std::uint32_t>(m.vertices.size());
    int rings = 0;
    for (int k = 0; k <= stacks; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(stacks);
        const float phi = engine::math::kPi * (t - 0.5f);
        const float y = std::sin(phi), r = std::cos(phi);
        if (2 * k <= stacks) {
            AddRing(m, radius * r, radius * y - lift, Vec3(0, y, 0), r, t, slices);
            ++rings;
        }
        if (2 * k > stacks || (2 * k == stacks && lift > 0)) {
            AddRing(m, radius * r, radius * y + lift, Vec3(0, y, 0), r, t, slices);
            ++rings;
        }
    }
    for (int k = 0; k + 1 < rings; ++k) {
        StitchRings(m, first + static_cast<std::uint32_t>(k * (slices + 1)), slices);
    }
}

}  // namespace

engine::Bounds MeshData::bounds() const noexcept {
    if (vertices.empty()) return {};
    Vec3 lo = vertices.front().position, hi = lo;
    for (const MeshVertex& v : vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    return engine::Bounds::FromMinMax(lo, hi);
}

void OrientTriangles(MeshData& m) {
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const MeshVertex& a = m.vertices[m.indices[i]];
        const MeshVertex& b = m.vertices[m.indices[i + 1]];
        const MeshVertex& c = m.vertices[m.indices[i + 2]];
        const Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        // In the left-handed frame a triangle seen from its front has its cross product
        // pointing away from the viewer, against the normals.
        if (glm::dot(face, a.normal + b.normal + c.normal) > 0) std::swap(m.indices[i + 1], m.indices[i + 2]);
    }
}

MeshData BuildBox() {
    MeshData m;
    m.vertices.reserve(24);
    m.indices.reserve(36);
    // Each face: outward normal n and two axes u, v across it.
    const Vec3 faces[6][3] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& f : faces) {
        const Vec3 c = f[0] * 0.5f, u = f[1] * 0.5f, v = f[2] * 0.5f;
        const Vec3 corners[4] = {c - u - v, c + u - v, c + u + v, c - u + v};
        AddQuad(m, corners, f[0]);
    }
    OrientTriangles(m);
    return m;
}

MeshData BuildSphere(int slices, int stacks) {
    MeshData m;
    slices = std::max(slices, 3);
    stacks = std::max(stacks, 2);
    AddSphereRings(m, 0.5f, 0, slices, stacks);
    OrientTriangles(m);
    return m;
}

MeshData BuildCapsule(float radius, float height, int slices, int stacks) {
    MeshData m;
    slices = std::max(slices, 3);
    stacks = std::max(stacks / 2 * 2, 2);  // even: the equator is a ring
    radius = std::fabs(radius);
    const float lift = std::max(std::fabs(height) * 0.5f - radius, 0.0f);
    AddSphereRings(m, radius, lift, slices, stacks);
    OrientTriangles(m);
    return m;
}

MeshData BuildCylinder(int slices) {
    MeshData m;
    slices = std::max(slices, 3);
    const auto side = static_cast<std::uint32_t>(m.vertices.size());
    AddRing(m, 0.5f, -0.5f, Vec3(0), 1, 0, slices);
    AddRing(m, 0.5f, 0.5f, Vec3(0), 1, 1, slices);
    StitchRings(m, side, slices);
    AddCap(m, 0.5f, 0.5f, 1, slices);
    AddCap(m, 0.5f, -0.5f, -1, slices);
    OrientTriangles(m);
    return m;
}

MeshData BuildPlane() {
    MeshData m;
    const Vec3 corners[4] = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};
    AddQuad(m, corners, {0, 1, 0});
    OrientTriangles(m);
    return m;
}

MeshData BuildQuad() {
    MeshData m;
    const Vec3 corners[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    AddQuad(m, corners, {0, 0, -1});
    OrientTriangles(m);
    return m;
}

MeshData BuildHeightfield(std::span<const float> heights, int resolution, float cellX, float cellZ,
                          int maxSide) {
    MeshData m;
    if (resolution < 2 || heights.size() < static_cast<std::size_t>(resolution) * static_cast<std::size_t>(resolution)) {
        return m;
    }
    const int step = std::max(1, (resolution - 2) / std::max(maxSide - 1, 1) + 1);
    const int side = (resolution - 1) / step + 1;
    const float dx = cellX * static_cast<float>(step), dz = cellZ * static_cast<float>(step);
    auto h = [&](int x, int z) {
        x = std::clamp(x, 0, side - 1) * step;
        z = std::clamp(z, 0, side - 1) * step;
        return heights[static_cast<std::size_t>(z) * static_cast<std::size_t>(resolution) + static_cast<std::size_t>(x)];
    };
    const Vec3 rock{0.72f, 0.68f, 0.64f};
    m.vertices.reserve(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
    for (int z = 0; z < side; ++z) {
        for (int x = 0; x < side; ++x) {
            // Central differences; one-sided at the edges.
            const float sx = (h(x + 1, z) - h(x - 1, z)) / (dx * static_cast<float>(std::min(x + 1, side - 1) - std::max(x - 1, 0)));
            const float sz = (h(x, z + 1) - h(x, z - 1)) / (dz * static_cast<float>(std::min(z + 1, side - 1) - std::max(z - 1, 0)));
            const Vec3 n = glm::normalize(Vec3(-sx, 1, -sz));
            const float flat = std::clamp((n.y - 0.65f) / 0.25f, 0.0f, 1.0f);
            m.vertices.push_back({{static_cast<float>(x) * dx, h(x, z), static_cast<float>(z) * dz},
                                  n,
                                  {static_cast<float>(x) / static_cast<float>(side - 1),
                                   static_cast<float>(z) / static_cast<float>(side - 1)},
                                  glm::mix(rock, Vec3(1), flat)});
        }
    }
    m.indices.reserve(static_cast<std::size_t>(side - 1) * static_cast<std::size_t>(side - 1) * 6);
    const auto row = static_cast<std::uint32_t>(side);
    for (std::uint32_t z = 0; z + 1 < row; ++z) {
        for (std::uint32_t x = 0; x + 1 < row; ++x) {
            const std::uint32_t a = z * row + x, b = a + 1, c = a + row, d = c + 1;
            for (std::uint32_t i : {a, b, d, a, d, c}) m.indices.push_back(i);
        }
    }
    OrientTriangles(m);
    return m;
}

}  // namespace frontend
