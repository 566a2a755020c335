// Tessellation of the shapes the window draws, on the CPU (no GL here, so tests can check it).
//
// Meshes are in the engine's frame (y up, +z forward, +x right, left-handed). Every triangle
// is wound so that OpenGL's default front face (counter-clockwise on the screen) is the side
// its normals point to: seen from outside, the corners run clockwise in the engine's frame.
// Shapes are unit-sized where a scale can size them (the renderer scales per instance):
//   box        1 × 1 × 1 around the origin
//   sphere     radius 0.5
//   cylinder   radius 0.5, height 1 along y, capped
//   plane      1 × 1 in x-z, facing +y
//   quad       1 × 1 in x-y, facing −z (sprites)
// A capsule's caps keep their roundness whatever its height, so it is built per radius and
// height; a heightfield is built per terrain.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/geometry.hpp"

namespace frontend {

struct MeshVertex {
    engine::Vec3 position{0, 0, 0};
    engine::Vec3 normal{0, 1, 0};
    engine::Vec2 uv{0, 0};
    engine::Vec3 color{1, 1, 1};  // multiplies the material's colour
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;  // triangles

    [[nodiscard]] std::size_t triangleCount() const noexcept { return indices.size() / 3; }
    /// The box around every vertex.
    [[nodiscard]] engine::Bounds bounds() const noexcept;
};

[[nodiscard]] MeshData BuildBox();
[[nodiscard]] MeshData BuildSphere(int slices = 24, int stacks = 16);
[[nodiscard]] MeshData BuildCylinder(int slices = 24);
[[nodiscard]] MeshData BuildPlane();
[[nodiscard]] MeshData BuildQuad();
/// Radius and total height (caps included) in world units, along y around the origin. A
/// height below 2 × radius gives a sphere.
[[nodiscard]] MeshData BuildCapsule(float radius, float height, int slices = 24, int stacks = 16);

/// A grid of heights (row-major: z rows of x columns, `resolution` per side) as a surface from
/// (0, 0) towards +x and +z, `cellX` and `cellZ` world units apart. Grids finer than
/// `maxSide` samples per side are thinned (every n-th sample) to keep the mesh drawable.
/// Steep slopes get a darker, greyer vertex colour than flat ground.
[[nodiscard]] MeshData BuildHeightfield(std::span<const float> heights, int resolution, float cellX,
                                        float cellZ, int maxSide = 513);

/// Re-winds every triangle so its front face is the side its vertex normals point to (the rule
/// in the header comment). The builders call it; it is public for meshes made elsewhere.
void OrientTriangles(MeshData& mesh);

}  // namespace frontend
