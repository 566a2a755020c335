// Coarse copies of flat-shaded model parts for drawing far away: fewer triangles, the same
// place and size, faces still turned outward, never fewer than a shape needs.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <cmath>

#include "frontend/mesh_builder.hpp"

using frontend::MeshData;
using frontend::SimplifyFlat;

namespace {

/// A sphere with a corner per triangle and face normals, as the model tool writes its parts.
MeshData FlatSphere(int slices, int stacks) {
    const MeshData smooth = frontend::BuildSphere(slices, stacks);
    MeshData flat;
    for (std::size_t i = 0; i + 2 < smooth.indices.size(); i += 3) {
        const auto& a = smooth.vertices[smooth.indices[i]];
        const auto& b = smooth.vertices[smooth.indices[i + 1]];
        const auto& c = smooth.vertices[smooth.indices[i + 2]];
        glm::vec3 n = glm::cross(b.position - a.position, c.position - a.position);
        if (glm::length(n) < 1e-9f) continue;
        // The winding's normal against the smooth one: keep whatever sign the builder uses.
        n = glm::normalize(n) * (glm::dot(n, a.normal) < 0 ? -1.0f : 1.0f);
        for (const auto* v : {&a, &b, &c}) {
            flat.indices.push_back(static_cast<std::uint32_t>(flat.vertices.size()));
            flat.vertices.push_back({v->position, n, v->uv, v->color});
        }
    }
    return flat;
}

/// Share of faces whose normal points away from the centre (outward on a sphere).
float OutwardShare(const MeshData& m) {
    int outward = 0, faces = 0;
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const auto& a = m.vertices[m.indices[i]];
        const auto& b = m.vertices[m.indices[i + 1]];
        const auto& c = m.vertices[m.indices[i + 2]];
        const glm::vec3 centre = (a.position + b.position + c.position) / 3.0f;
        ++faces;
        if (glm::dot(a.normal, centre) > 0) ++outward;
    }
    return faces > 0 ? static_cast<float>(outward) / static_cast<float>(faces) : 0.0f;
}

}  // namespace

TEST(SimplifyFlat, CoarseCopiesKeepThePlaceTheSizeAndTheOutsideOfTheShape) {
    const MeshData sphere = FlatSphere(24, 16);
    const std::size_t full = sphere.indices.size() / 3;
    ASSERT_GT(full, 300u);
    ASSERT_GT(OutwardShare(sphere), 0.99f);
    const engine::Bounds original = sphere.bounds();
    struct Case {
        float share, error;
    };
    for (const Case& c : {Case{0.3f, 0.05f}, Case{0.2f, 0.1f}, Case{0.01f, 0.1f}}) {
        SCOPED_TRACE(c.share);
        const MeshData coarse = SimplifyFlat(sphere, c.share, c.error);
        const std::size_t triangles = coarse.indices.size() / 3;
        EXPECT_LT(triangles, full * 3 / 4) << "fewer triangles";
        EXPECT_GE(triangles, 12u) << "enough left to read as the shape";
        EXPECT_GT(OutwardShare(coarse), 0.95f) << "faces still turned outward";
        const engine::Bounds b = coarse.bounds();
        // Within the error allowed of the whole (a size of 1), plus the grid's rounding.
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(b.center[k], original.center[k], c.error + 0.05f);
            EXPECT_NEAR(b.extents[k], original.extents[k], c.error + 0.1f);
        }
    }
}

TEST(SimplifyFlat, ShapesTooSmallToGainComeBackUnchanged) {
    const MeshData box = frontend::BuildBox();  // 12 triangles
    const MeshData coarse = SimplifyFlat(box, 0.1f, 0.25f);
    EXPECT_EQ(coarse.indices.size(), box.indices.size());
    EXPECT_EQ(coarse.vertices.size(), box.vertices.size());
}
