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

/// Ground cover at a point of a terrain, as weights 0..1: dry grass, dirt, rock (grass is what
/// is left). From the slope (`normal`), the height (0 lowest .. 1 highest), patches of noise
/// over the plane and how much the point lies on a dirt track (`track`, 0..1). The level
/// generator's tree placement reads the rock weight of this (tools/rock_maps/).
[[nodiscard]] engine::Vec3 TerrainCover(const engine::Vec3& position, const engine::Vec3& normal,
                                        float height, float track = 0.0f);

/// One square of a grid of heights (as BuildHeightfield) from sample (x0, z0), `cells` cells
/// on a side (clamped to the grid), every `step`-th sample: a level of detail. Normals come from
/// the full grid, so levels shade alike. Each edge carries a skirt hanging `skirt` units down,
/// which hides the gaps where a neighbour of another level meets it. Vertex colours carry the
/// ground cover (TerrainCover); `track` is the grid's track weights, laid out as `heights`
/// (empty: no tracks).
[[nodiscard]] MeshData BuildHeightfieldChunk(std::span<const float> heights, int resolution,
                                             float cellX, float cellZ, int x0, int z0, int cells,
                                             int step, float skirt,
                                             std::span<const float> track = {});

/// A coarser copy of a flat-shaded mesh for drawing far away: corners that share a position are
/// welded, the surface is simplified to about `share` of its triangles while it moves by at
/// most `error` of the mesh's size, and each triangle gets its own corners again with a face
/// normal. Meshes too small to gain come back unchanged.
[[nodiscard]] MeshData SimplifyFlat(const MeshData& mesh, float share, float error = 0.05f);

/// Shares corners that are equal in every attribute (a flat face's own corners) and orders the
/// triangles for the vertex cache: the same picture from fewer vertices.
void WeldVertices(MeshData& mesh);

/// Re-winds every triangle so its front face is the side its vertex normals point to (the rule
/// in the header comment). The builders call it; it is public for meshes made elsewhere.
void OrientTriangles(MeshData& mesh);

}  // namespace frontend
