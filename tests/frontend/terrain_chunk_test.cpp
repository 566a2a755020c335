// Terrain chunks: levels of detail that thin the grid, skirts that close the seams between
// neighbours of different levels, and the ground cover carried by the vertices.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "frontend/mesh_builder.hpp"

using frontend::BuildHeightfieldChunk;
using frontend::MeshData;

namespace {

constexpr int kRes = 65;
constexpr float kCell = 2.0f;

std::vector<float> Hills() {
    std::vector<float> h(kRes * kRes);
    for (int z = 0; z < kRes; ++z) {
        for (int x = 0; x < kRes; ++x)
            h[static_cast<std::size_t>(z) * kRes + static_cast<std::size_t>(x)] =
                6.0f * std::sin(x * 0.37f) * std::cos(z * 0.23f) + 0.05f * x * z;
    }
    return h;
}

/// The surface's height along the line x = `edgeX` at z, as the chunk's own triangles show it
/// (the edge's samples joined by straight lines), and the lowest skirt point there.
struct Edge {
    float surface, skirtBottom;
};
Edge AlongEdge(const MeshData& m, float edgeX, float z) {
    float best = 1e9f, top = 0, low = 1e9f;
    float z0 = -1e9f, z1 = 1e9f, h0 = 0, h1 = 0;
    for (const auto& v : m.vertices) {
        if (std::fabs(v.position.x - edgeX) > 1e-4f) continue;
        low = std::min(low, v.position.y);
        (void)best;
        (void)top;
        // Surface points have the greatest height at their z; skirt points lie below them.
        if (v.position.z <= z && v.position.z > z0) {
            z0 = v.position.z;
            h0 = v.position.y;
        }
        if (v.position.z >= z && v.position.z < z1) {
            z1 = v.position.z;
            h1 = v.position.y;
        }
    }
    const float t = z1 > z0 ? (z - z0) / (z1 - z0) : 0.0f;
    return {h0 + (h1 - h0) * t, low};
}

}  // namespace

TEST(TerrainChunk, CoarserLevelsThinTheGridAndSkirtsCloseTheSeams) {
    const std::vector<float> h = Hills();
    // Two neighbours sharing the line x = 32 cells: the left at full detail, the right at 1/8.
    const MeshData left = BuildHeightfieldChunk(h, kRes, kCell, kCell, 0, 0, 32, 1, kCell);
    const MeshData right = BuildHeightfieldChunk(h, kRes, kCell, kCell, 32, 0, 32, 8, kCell * 8);
    const MeshData rightFine = BuildHeightfieldChunk(h, kRes, kCell, kCell, 32, 0, 32, 1, kCell);
    EXPECT_LT(right.triangleCount() * 20, rightFine.triangleCount());
    const float seam = 32 * kCell;
    for (int i = 0; i <= 32 * 4; ++i) {
        const float z = static_cast<float>(i) * kCell / 4;
        const Edge fine = AlongEdge(left, seam, z);
        const Edge coarse = AlongEdge(right, seam, z);
        // Wherever the two surfaces part, the one above hangs a skirt below the other.
        const float gapBottom = std::min(fine.surface, coarse.surface);
        const float upper = fine.surface > coarse.surface ? fine.skirtBottom : coarse.skirtBottom;
        EXPECT_LE(upper, gapBottom + 1e-4f) << "a crack at z = " << z;
    }
}

TEST(TerrainChunk, CoverWeightsStayInRangeAndSteepGroundIsRock) {
    using frontend::TerrainCover;
    const auto flat = TerrainCover({10, 5, 10}, {0, 1, 0}, 0.2f);
    const auto cliff = TerrainCover({10, 5, 10}, glm::normalize(engine::Vec3(1, 0.6f, 0)), 0.2f);
    for (float w : {flat.x, flat.y, flat.z, cliff.x, cliff.y, cliff.z}) {
        EXPECT_GE(w, 0.0f);
        EXPECT_LE(w, 1.0f);
    }
    EXPECT_LT(flat.z, 0.05f);
    EXPECT_GT(cliff.z, 0.95f);
}

TEST(TerrainChunk, TracksWearTheGroundToDirtWhereTheGridSaysSo) {
    using frontend::TerrainCover;
    // On the track's line the ground is dirt whatever the noise; away from it, as before.
    for (float x = 0; x < 60; x += 3.7f) {
        const auto on = TerrainCover({x, 5, 20}, {0, 1, 0}, 0.9f, 1.0f);
        EXPECT_FLOAT_EQ(on.y, 1.0f) << x;
        EXPECT_FLOAT_EQ(on.x, 0.0f) << x;
        EXPECT_EQ(TerrainCover({x, 5, 20}, {0, 1, 0}, 0.9f, 0.0f),
                  TerrainCover({x, 5, 20}, {0, 1, 0}, 0.9f))
            << x;
    }
    // The chunk's vertices carry the grid's weights: a track along the row z = 10 of gentle
    // hills (on steep ones rock would cover it).
    std::vector<float> h = Hills();
    for (float& v : h) v *= 0.02f;
    std::vector<float> track(h.size(), 0.0f);
    for (int x = 0; x < kRes; ++x) track[10 * kRes + static_cast<std::size_t>(x)] = 1.0f;
    const MeshData m = BuildHeightfieldChunk(h, kRes, kCell, kCell, 0, 0, 32, 1, kCell, track);
    const MeshData bare = BuildHeightfieldChunk(h, kRes, kCell, kCell, 0, 0, 32, 1, kCell);
    ASSERT_EQ(m.vertices.size(), bare.vertices.size());
    int onTrack = 0, changed = 0;
    for (std::size_t i = 0; i < m.vertices.size(); ++i) {
        const auto& v = m.vertices[i];
        if (v.position.z == 10 * kCell && v.color.z < 0.01f) {
            EXPECT_FLOAT_EQ(v.color.y, 1.0f) << v.position.x;
            ++onTrack;
        }
        if (v.color != bare.vertices[i].color) {
            EXPECT_EQ(v.position.z, 10 * kCell) << "worn off the track at z " << v.position.z;
            ++changed;
        }
    }
    EXPECT_GT(onTrack, 10);
    EXPECT_GT(changed, 10);
}
