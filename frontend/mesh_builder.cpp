/*
 * Builds triangle meshes for basic shapes and for terrain from a grid of heights, and welds or
 * simplifies finished ones. Each builder fills a fresh MeshData with positions, normals and
 * texture coordinates without caring which way its triangles wind, then hands it to
 * OrientTriangles, which reads the normals to settle that; so normals must be right before that
 * call. The chunk builder's skirts are the exception: they are added afterwards and choose their
 * own winding. WeldVertices and SimplifyFlat take a mesh already wound this way, and SimplifyFlat
 * derives its new normals from the winding. No state is kept between calls.
 */
#include "frontend/mesh_builder.hpp"

#include <algorithm>
#include <cmath>

#include <meshoptimizer.h>

#include "engine/core/math.hpp"

namespace frontend {

using engine::Vec2;
using engine::Vec3;

namespace {

constexpr float kTau = 2.0f * engine::math::kPi;

/// Appends a quad (two triangles) of four corners sharing one normal.
void AddQuad(MeshData& m, const Vec3 (&corners)[4], const Vec3& normal) {
    // The corners must run around the outline, because the quad is split along the diagonal from
    // corner 0 to corner 2. The winding may come out either way here.
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    const Vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) m.vertices.push_back({corners[i], normal, uvs[i]});
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
}

/// A ring of `slices` + 1 vertices (the seam doubled for texture coordinates) at height y.
void AddRing(MeshData& m, float radius, float y, const Vec3& normalBase, float normalRadial,
             float v, int slices) {
    // The loop includes s == slices: the last vertex sits where the first does but has u = 1
    // instead of 0, so the last slice doesn't squeeze the whole texture in backwards.
    for (int s = 0; s <= slices; ++s) {
        const float a = kTau * static_cast<float>(s) / static_cast<float>(slices);
        const Vec3 dir{std::cos(a), 0, std::sin(a)};
        // The two normal parameters mix a vertical and an outward part: a zero base with radial 1
        // gives the level normal of a cylinder's side, a base of (0, sin, 0) with radial cos gives
        // a sphere's.
        const Vec3 n = engine::math::Normalized(normalBase + dir * normalRadial);
        m.vertices.push_back({dir * radius + Vec3(0, y, 0),
                              n,
                              {static_cast<float>(s) / static_cast<float>(slices), v}});
    }
}

/// Triangles between ring `first` and the ring after it, both of `slices` + 1 vertices.
void StitchRings(MeshData& m, std::uint32_t first, int slices) {
    // The second ring must directly follow the first in the vertex list, as a vertex's partner is
    // taken to be one row further on. With 8 slices a row is 9 vertices, so vertex 3 pairs with
    // vertex 12.
    const auto row = static_cast<std::uint32_t>(slices + 1);
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(slices); ++s) {
        const std::uint32_t a = first + s, b = a + 1, c = a + row, d = c + 1;
        for (std::uint32_t i : {a, b, d, a, d, c}) m.indices.push_back(i);
    }
}

/// A flat disc at height y facing `up` (+1) or down (−1).
void AddCap(MeshData& m, float radius, float y, float up, int slices) {
    // The cap has its own vertices even where a side ring has the same positions, because its
    // normals point along y and not outward.
    const auto centre = static_cast<std::uint32_t>(m.vertices.size());
    const Vec3 n{0, up, 0};
    m.vertices.push_back({{0, y, 0}, n, {0.5f, 0.5f}});
    for (int s = 0; s <= slices; ++s) {
        const float a = kTau * static_cast<float>(s) / static_cast<float>(slices);
        const Vec3 dir{std::cos(a), 0, std::sin(a)};
        m.vertices.push_back(
            {dir * radius + Vec3(0, y, 0), n, {0.5f + dir.x * 0.5f, 0.5f + dir.z * 0.5f}});
    }
    // The rim starts at centre + 1 and has slices + 1 vertices, so the last triangle ends on the
    // doubled seam vertex, centre + slices + 1, and no index has to wrap round.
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
        // With 4 stacks, k = 0, 1, 2 go to the lower half and k = 3, 4 to the upper. A positive
        // lift makes k = 2 count for both, giving 6 rings instead of 5. Only an even number of
        // stacks has a ring exactly on the equator to double.
        if (2 * k <= stacks) {
            AddRing(m, radius * r, radius * y - lift, Vec3(0, y, 0), r, t, slices);
            ++rings;
        }
        if (2 * k > stacks || (2 * k == stacks && lift > 0)) {
            AddRing(m, radius * r, radius * y + lift, Vec3(0, y, 0), r, t, slices);
            ++rings;
        }
    }
    // Rings were added from bottom to top, so neighbours in the list are neighbours on the
    // surface. The pole rings shrink to practically a point, which leaves one triangle of each
    // quad there with next to no area.
    for (int k = 0; k + 1 < rings; ++k) {
        StitchRings(m, first + static_cast<std::uint32_t>(k * (slices + 1)), slices);
    }
}

}  // namespace

// Starts from the first vertex and not from zero, so a mesh lying away from the origin doesn't get
// bounds stretched to include it. An empty mesh gives default bounds.
engine::Bounds MeshData::bounds() const noexcept {
    if (vertices.empty()) return {};
    Vec3 lo = vertices.front().position, hi = lo;
    for (const MeshVertex& v : vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    return engine::Bounds::FromMinMax(lo, hi);
}

// Compares each triangle's cross product with the sum of its three vertex normals and swaps two
// indices when they agree. For the plane's first triangle the cross product is (0, -1, 0) and the
// normals sum to (0, 3, 0): the dot product is -3, so it stays. A triangle without area gives 0
// and is left alone. The normals decide alone, so faces whose normals don't show their outer side
// can't be settled here.
void OrientTriangles(MeshData& m) {
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const MeshVertex& a = m.vertices[m.indices[i]];
        const MeshVertex& b = m.vertices[m.indices[i + 1]];
        const MeshVertex& c = m.vertices[m.indices[i + 2]];
        const Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        // In the left-handed frame a triangle seen from its front has its cross product
        // pointing away from the viewer, against the normals.
        if (glm::dot(face, a.normal + b.normal + c.normal) > 0)
            std::swap(m.indices[i + 1], m.indices[i + 2]);
    }
}

// A unit cube centred on the origin. Each face has its own 4 vertices, as a shared corner couldn't
// hold three different normals; hence 24 vertices and 36 indices. Opposite faces use the same u
// and v axes, so one of each pair starts out wound the wrong way and relies on OrientTriangles.
MeshData BuildBox() {
    MeshData m;
    m.vertices.reserve(24);
    m.indices.reserve(36);
    // Each face: outward normal n and two axes u, v across it.
    const Vec3 faces[6][3] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& f : faces) {
        const Vec3 c = f[0] * 0.5f, u = f[1] * 0.5f, v = f[2] * 0.5f;
        const Vec3 corners[4] = {c - u - v, c + u - v, c + u + v, c - u + v};
        AddQuad(m, corners, f[0]);
    }
    OrientTriangles(m);
    return m;
}

// A sphere of diameter 1 around the origin. Fewer than 3 slices or 2 stacks would enclose no
// volume, so smaller values are raised.
MeshData BuildSphere(int slices, int stacks) {
    MeshData m;
    slices = std::max(slices, 3);
    stacks = std::max(stacks, 2);
    AddSphereRings(m, 0.5f, 0, slices, stacks);
    OrientTriangles(m);
    return m;
}

// The height is the whole length, caps included, and the signs of radius and height are ignored.
MeshData BuildCapsule(float radius, float height, int slices, int stacks) {
    MeshData m;
    slices = std::max(slices, 3);
    stacks = std::max(stacks / 2 * 2, 2);  // even: the equator is a ring
    radius = std::fabs(radius);
    // Half the length of the straight part. Radius 0.5 and height 2 give 0.5: the equators lie at
    // -0.5 and 0.5, the poles at -1 and 1. A height below the diameter gives 0, hence a plain
    // sphere of that radius.
    const float lift = std::max(std::fabs(height) * 0.5f - radius, 0.0f);
    AddSphereRings(m, radius, lift, slices, stacks);
    OrientTriangles(m);
    return m;
}

// Diameter 1 and height 1, centred on the origin. The two side rings must be added one right after
// the other, before the caps, for StitchRings to pair them.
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
    const Vec3 corners[4] = {
        {-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};
    AddQuad(m, corners, {0, 1, 0});
    OrientTriangles(m);
    return m;
}

// Stands upright in the xy plane and faces -z, whereas BuildPlane lies flat and faces +y.
MeshData BuildQuad() {
    MeshData m;
    const Vec3 corners[4] = {
        {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    AddQuad(m, corners, {0, 0, -1});
    OrientTriangles(m);
    return m;
}

MeshData BuildHeightfield(std::span<const float> heights, int resolution, float cellX, float cellZ,
                          int maxSide) {
    MeshData m;
    if (resolution < 2 || heights.size() < static_cast<std::size_t>(resolution) *
                                               static_cast<std::size_t>(resolution)) {
        return m;
    }
    // The smallest step that keeps the side within maxSide samples, rounded up. Resolution 513
    // with maxSide 129 gives 511 / 128 + 1 = 4, and then 512 / 4 + 1 = 129 samples. A maxSide
    // below 2 acts as 2, so side is at least 2 and the divisions by side - 1 below hold.
    const int step = std::max(1, (resolution - 2) / std::max(maxSide - 1, 1) + 1);
    const int side = (resolution - 1) / step + 1;
    const float dx = cellX * static_cast<float>(step), dz = cellZ * static_cast<float>(step);
    // Takes coordinates of the thinned grid, not of the source: clamping happens before the step
    // is applied, so a neighbour beyond the edge reads the edge sample itself.
    auto h = [&](int x, int z) {
        x = std::clamp(x, 0, side - 1) * step;
        z = std::clamp(z, 0, side - 1) * step;
        return heights[static_cast<std::size_t>(z) * static_cast<std::size_t>(resolution) +
                       static_cast<std::size_t>(x)];
    };
    const Vec3 rock{0.72f, 0.68f, 0.64f};
    m.vertices.reserve(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
    for (int z = 0; z < side; ++z) {
        for (int x = 0; x < side; ++x) {
            // Central differences; one-sided at the edges.
            const float sx =
                (h(x + 1, z) - h(x - 1, z)) /
                (dx * static_cast<float>(std::min(x + 1, side - 1) - std::max(x - 1, 0)));
            const float sz =
                (h(x, z + 1) - h(x, z - 1)) /
                (dz * static_cast<float>(std::min(z + 1, side - 1) - std::max(z - 1, 0)));
            const Vec3 n = glm::normalize(Vec3(-sx, 1, -sz));
            // The normal's y is the cosine of the slope: from 0.9 up the ground keeps plain white,
            // at 0.65 and below it takes the full rock tint, with a linear blend between.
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

namespace {

/// Smooth value noise over the plane, about one feature per `scale` units: 0..1.
float PlaneNoise(float x, float z, float scale, std::uint32_t seed) {
    // Each whole-numbered lattice point gets a hashed value, and a position blends the four around
    // it. The result depends only on position, scale and seed, so chunks that share an edge agree
    // on it.
    const float fx = x / scale, fz = z / scale;
    const float ix = std::floor(fx), iz = std::floor(fz);
    const float tx = fx - ix, tz = fz - iz;
    // The cast goes through a signed integer because converting a negative float straight to
    // unsigned is undefined. The unsigned products may overflow; they wrap, which a hash can use.
    auto hash = [seed](float a, float b) {
        auto h = static_cast<std::uint32_t>(static_cast<std::int32_t>(a)) * 374761393u +
                 static_cast<std::uint32_t>(static_cast<std::int32_t>(b)) * 668265263u +
                 seed * 2246822519u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return static_cast<float>((h ^ (h >> 16)) & 0xffffu) / 65535.0f;
    };
    // These weights have zero slope at 0 and 1, so no crease shows along the lattice lines as it
    // would with plain linear blending.
    const float sx = tx * tx * (3 - 2 * tx), sz = tz * tz * (3 - 2 * tz);
    const float a = hash(ix, iz), b = hash(ix + 1, iz), c = hash(ix, iz + 1),
                d = hash(ix + 1, iz + 1);
    return glm::mix(glm::mix(a, b, sx), glm::mix(c, d, sx), sz);
}

}  // namespace

// Returns three weights from 0 to 1: dry in x, dirt or worn track in y, rock in z. They need not
// add up to 1. The differing seeds keep the noise layers from lining up.
Vec3 TerrainCover(const Vec3& position, const Vec3& normal, float height, float track) {
    const float slope = 1.0f - normal.y;
    const float patches = 0.65f * PlaneNoise(position.x, position.z, 38, 1) +
                          0.35f * PlaneNoise(position.x, position.z, 13, 2);
    // Height tips the balance: patches of 0.75 give 0.6375 at height 0, just under the threshold,
    // but 0.8375 at height 1, which is fully dry.
    const float dry = glm::smoothstep(0.64f, 0.82f, patches * 0.85f + height * 0.2f);
    const float dirt =
        glm::smoothstep(0.72f, 0.86f, PlaneNoise(position.x, position.z, 21, 3) + slope * 0.9f);
    // Rock from about 13° (the levels' hills rise to 20–30°), bare by about 22°.
    const float rock = glm::smoothstep(
        0.025f, 0.07f, slope + (PlaneNoise(position.x, position.z, 9, 4) - 0.5f) * 0.025f);
    // A track's edge frays with the noise rather than following the polyline exactly.
    const float worn = glm::smoothstep(
        0.2f, 0.6f, track * (0.75f + 0.5f * PlaneNoise(position.x, position.z, 4, 5)));
    // Rock wins over dirt and track, and a track wins over dry ground. A track value of 1 is fully
    // worn whatever the noise, as even 0.75 lies above 0.6; a value of 0 is never worn.
    return {dry * (1.0f - worn), glm::max(dirt, worn) * (1.0f - rock), rock};
}

MeshData BuildHeightfieldChunk(std::span<const float> heights, int resolution, float cellX,
                               float cellZ, int x0, int z0, int cells, int step, float skirt,
                               std::span<const float> track) {
    MeshData m;
    if (resolution < 2 || step < 1 || cells < 1 ||
        heights.size() <
            static_cast<std::size_t>(resolution) * static_cast<std::size_t>(resolution)) {
        return m;
    }
    const int last = resolution - 1;
    // Leaves at least one cell between the start and the last sample, so both axes get two or more
    // samples and the far edge is never the near one. A chunk reaching past the field is cut off
    // at its edge.
    x0 = std::clamp(x0, 0, last - 1);
    z0 = std::clamp(z0, 0, last - 1);
    const int x1 = std::min(x0 + cells, last), z1 = std::min(z0 + cells, last);
    auto h = [&](int x, int z) {
        x = std::clamp(x, 0, last);
        z = std::clamp(z, 0, last);
        return heights[static_cast<std::size_t>(z) * static_cast<std::size_t>(resolution) +
                       static_cast<std::size_t>(x)];
    };
    // Slopes come from the full grid whatever the step is, so a sample has the same normal at each
    // level of detail and in both chunks that share it.
    auto normal = [&](int x, int z) {
        const float sx = (h(x + 1, z) - h(x - 1, z)) /
                         (cellX * static_cast<float>(std::min(x + 1, last) - std::max(x - 1, 0)));
        const float sz = (h(x, z + 1) - h(x, z - 1)) /
                         (cellZ * static_cast<float>(std::min(z + 1, last) - std::max(z - 1, 0)));
        return glm::normalize(Vec3(-sx, 1, -sz));
    };
    // Sample columns and rows of this level: every step-th, and always the chunk's far edges.
    std::vector<int> xs, zs;
    // With x0 = 0, 16 cells and step 5 the columns are 0, 5, 10, 15 and 16: the last gap may be
    // narrower, but the chunk still meets its neighbour.
    for (int x = x0; x < x1; x += step) xs.push_back(x);
    xs.push_back(x1);
    for (int z = z0; z < z1; z += step) zs.push_back(z);
    zs.push_back(z1);
    const auto nx = static_cast<std::uint32_t>(xs.size()),
               nz = static_cast<std::uint32_t>(zs.size());
    const float u = 1.0f / static_cast<float>(last);
    // The range covers the whole field, not just this chunk; otherwise the same height would count
    // differently on either side of a chunk border and the cover would show a seam.
    float lo = heights.front(), hi = lo;
    for (float v : heights.first(static_cast<std::size_t>(resolution) *
                                 static_cast<std::size_t>(resolution))) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // The track map is used only if it covers the full grid; a shorter or empty one counts as no
    // track at all.
    const bool tracked =
        track.size() >= static_cast<std::size_t>(resolution) * static_cast<std::size_t>(resolution);
    // Positions are in the whole field's coordinates, not relative to the chunk's corner. On a
    // level field hi equals lo, and the height share is then 0 to avoid dividing by zero.
    auto vertex = [&](int x, int z, float drop) {
        const Vec3 p{static_cast<float>(x) * cellX, h(x, z), static_cast<float>(z) * cellZ};
        const Vec3 n = normal(x, z);
        const float worn =
            tracked ? track[static_cast<std::size_t>(z) * static_cast<std::size_t>(resolution) +
                            static_cast<std::size_t>(x)]
                    : 0.0f;
        return MeshVertex{{p.x, p.y - drop, p.z},
                          n,
                          {static_cast<float>(x) * u, static_cast<float>(z) * u},
                          TerrainCover(p, n, hi > lo ? (p.y - lo) / (hi - lo) : 0.0f, worn)};
    };
    m.vertices.reserve(static_cast<std::size_t>(nx) * static_cast<std::size_t>(nz) +
                       2 * (static_cast<std::size_t>(nx) + static_cast<std::size_t>(nz)));
    for (int z : zs) {
        for (int x : xs) m.vertices.push_back(vertex(x, z, 0));
    }
    for (std::uint32_t z = 0; z + 1 < nz; ++z) {
        for (std::uint32_t x = 0; x + 1 < nx; ++x) {
            const std::uint32_t a = z * nx + x, b = a + 1, c = a + nx, d = c + 1;
            for (std::uint32_t i : {a, b, d, a, d, c}) m.indices.push_back(i);
        }
    }
    // Must come before the skirts: their copied ground normals mostly point up and say nothing
    // about which side of an upright wall is the outer one.
    OrientTriangles(m);
    // Skirts: each edge's samples again, lowered. Wound to face outward, then given the
    // surface's normals so that they shade like the ground above them.
    auto edge = [&](std::vector<std::uint32_t> top, const Vec3& out) {
        // Each edge gets its own lowered copies, so a corner of the chunk is copied twice. The
        // walls they form close the view through cracks where a neighbour with another step
        // follows the heights differently.
        const auto base = static_cast<std::uint32_t>(m.vertices.size());
        for (std::uint32_t t : top) {
            MeshVertex v = m.vertices[t];
            v.position.y -= skirt;
            m.vertices.push_back(v);
        }
        for (std::uint32_t i = 0; i + 1 < top.size(); ++i) {
            const std::uint32_t a = top[i], b = top[i + 1], c = base + i, d = base + i + 1;
            // Tested per quad because rows run the same way on opposite edges. On the -z edge the
            // cross product points to -z, along out, so the order is reversed; on the +z edge it
            // also points to -z, now against out, and the order stays.
            const Vec3 face = glm::cross(m.vertices[b].position - m.vertices[a].position,
                                         m.vertices[c].position - m.vertices[a].position);
            // Front faces run clockwise seen from outside (the header's rule): cross against out.
            if (glm::dot(face, out) > 0) {
                for (std::uint32_t k : {a, c, b, b, c, d}) m.indices.push_back(k);
            } else {
                for (std::uint32_t k : {a, b, c, b, d, c}) m.indices.push_back(k);
            }
        }
    };
    // Lists the surface vertices of each border in turn, relying on the row-by-row order in which
    // they were added: first row, last row, first column, last column.
    std::vector<std::uint32_t> row;
    for (std::uint32_t x = 0; x < nx; ++x) row.push_back(x);
    edge(row, {0, 0, -1});
    row.clear();
    for (std::uint32_t x = 0; x < nx; ++x) row.push_back((nz - 1) * nx + x);
    edge(row, {0, 0, 1});
    row.clear();
    for (std::uint32_t z = 0; z < nz; ++z) row.push_back(z * nx);
    edge(row, {-1, 0, 0});
    row.clear();
    for (std::uint32_t z = 0; z < nz; ++z) row.push_back(z * nx + nx - 1);
    edge(row, {1, 0, 0});
    return m;
}

// Merges vertices only when all their bytes match, so corners with different normals, texture
// coordinates or colours stay apart. Vertices that no index uses are dropped. The shape doesn't
// change.
void WeldVertices(MeshData& mesh) {
    if (mesh.indices.empty()) return;
    std::vector<unsigned int> remap(mesh.vertices.size());
    const std::size_t unique =
        meshopt_generateVertexRemap(remap.data(), mesh.indices.data(), mesh.indices.size(),
                                    mesh.vertices.data(), mesh.vertices.size(), sizeof(MeshVertex));
    std::vector<MeshVertex> vertices(unique);
    meshopt_remapVertexBuffer(vertices.data(), mesh.vertices.data(), mesh.vertices.size(),
                              sizeof(MeshVertex), remap.data());
    std::vector<std::uint32_t> indices(mesh.indices.size());
    meshopt_remapIndexBuffer(indices.data(), mesh.indices.data(), mesh.indices.size(),
                             remap.data());
    // Only reorders triangles, so that the GPU can reuse more of the vertices it has just
    // transformed. It reads the remapped copy and writes the result back to the mesh.
    meshopt_optimizeVertexCache(mesh.indices.data(), indices.data(), indices.size(), unique);
    mesh.vertices = std::move(vertices);
}

MeshData SimplifyFlat(const MeshData& mesh, float share, float error) {
    // A dozen triangles at least: fewer no longer read as the shape.
    const std::size_t target = std::max<std::size_t>(
        static_cast<std::size_t>(static_cast<float>(mesh.indices.size()) * share) / 3 * 3, 3 * 12);
    // Not worth it for a saving of a quarter or less. As the target is at least 36 indices, meshes
    // of up to 16 triangles, and empty ones, come back unchanged.
    if (target >= mesh.indices.size() * 3 / 4) return mesh;
    // Weld by position alone: flat shading splits every corner.
    std::vector<unsigned int> remap(mesh.vertices.size());
    std::vector<Vec3> positions(mesh.vertices.size());
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) positions[i] = mesh.vertices[i].position;
    const std::size_t unique =
        meshopt_generateVertexRemap(remap.data(), mesh.indices.data(), mesh.indices.size(),
                                    positions.data(), positions.size(), sizeof(Vec3));
    std::vector<Vec3> welded(unique);
    std::vector<Vec3> colors(unique);
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        // Where several vertices share a position, the last one's colour stays.
        welded[remap[i]] = mesh.vertices[i].position;
        colors[remap[i]] = mesh.vertices[i].color;
    }
    std::vector<unsigned int> indices(mesh.indices.size());
    for (std::size_t i = 0; i < mesh.indices.size(); ++i) indices[i] = remap[mesh.indices[i]];
    // Edge collapses first (they keep the shape's outline), then the grid where that is not
    // enough; the smaller result wins.
    std::vector<unsigned int> out(indices.size()), sloppy(indices.size());
    float reached = 0;
    std::size_t count = meshopt_simplify(out.data(), indices.data(), indices.size(), &welded[0].x,
                                         unique, sizeof(Vec3), target, error, 0, &reached);
    // With a target of 300 indices the grid is tried only above 450. It may merge parts that
    // aren't connected, which edge collapses can't, so it gets further but keeps the shape less
    // well.
    if (count > target + target / 2) {
        const std::size_t grid =
            meshopt_simplifySloppy(sloppy.data(), indices.data(), indices.size(), &welded[0].x,
                                   unique, sizeof(Vec3), target, error, &reached);
        if (grid >= 3 && grid < count) {
            out.swap(sloppy);
            count = grid;
        }
    }
    // Nothing left or nothing gained: the input is returned with its own normals and texture
    // coordinates.
    if (count < 3 || count >= indices.size()) return mesh;
    MeshData m;
    m.vertices.reserve(count);
    m.indices.reserve(count);
    // Each triangle gets three vertices of its own with one shared normal, which gives the flat
    // look. Texture coordinates are not carried over; they are all set to 0.
    for (std::size_t i = 0; i + 2 < count; i += 3) {
        const Vec3 a = welded[out[i]], b = welded[out[i + 1]], c = welded[out[i + 2]];
        Vec3 n = glm::cross(b - a, c - a);
        const float len = glm::length(n);
        // Skips slivers with practically no area, whose normal would need a division by almost
        // zero.
        if (len < 1e-9f) continue;
        // The original winding: front faces have their cross product against the normal.
        n = -n / len;
        const auto base = static_cast<std::uint32_t>(m.vertices.size());
        for (unsigned int k : {out[i], out[i + 1], out[i + 2]})
            m.vertices.push_back({welded[k], n, {0, 0}, colors[k]});
        for (std::uint32_t k = 0; k < 3; ++k) m.indices.push_back(base + k);
    }
    return m.indices.empty() ? mesh : m;
}

}  // namespace frontend
