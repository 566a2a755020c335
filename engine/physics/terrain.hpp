// Terrains: a square grid of heights (TerrainData), generated from a small JSON description,
// and the Terrain component that places it in a scene (TerrainCollider makes it solid).
//
//   scenes/terrains/NAME.json  →  TerrainDescription  →  GenerateTerrain  →  TerrainData
//
// A description (every key optional except none; unknown keys are an error):
//   {
//     "size": [500, 60, 500],     x width, height range, z length (world units)
//     "resolution": 257,          samples per side (2..4097)
//     "seed": 7,                  the noise's seed
//     "baseHeight": 0,            height of the lowest possible point (world units)
//     "octaves": 5, "frequency": 0.006, "persistence": 0.5, "lacunarity": 2,
//                                 fBm value noise: `frequency` in cycles per world unit
//     "flats": [ { "center": [250, 250], "radius": 30, "falloff": 15, "height": 12 } ]
//                                 circles levelled to `height` (default: the height found at
//                                 the centre), blending back over `falloff` units
//     "tracks": [ { "points": [[10, 10], [80, 40], ...], "width": 7, "closed": true } ]
//                                 dirt tracks: polylines `width` units wide (closed: the last
//                                 point joins the first); they mark the ground, not its height
//   }
// Heights are baseHeight + size.y × fBm (fBm in [0, 1]), then the flats, in order.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/value.hpp"

namespace engine {

class Engine;
template <typename T>
class TypeBuilder;

/// A terrain description or file that cannot be used; the text names the file and the field.
class TerrainError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TerrainData;

/// The four heights around the last point sampled through it: a walker samples the same cell
/// step after step, and the grid itself is one more wait on memory each time.
struct TerrainCellCache {
    const TerrainData* terrain = nullptr;
    int x = 0, z = 0;
    float h00 = 0, h10 = 0, h01 = 0, h11 = 0;
};

/// A grid of heights over a rectangle. Local coordinates: (0, 0) at one corner, x along the
/// width, z along the length, heights in world units.
class TerrainData final : public Asset {
public:
    static constexpr const char* kAssetKind = "terrain";

    /// `heights` holds resolution × resolution samples, row-major: z rows of x columns.
    /// `size.y` is the height range the terrain was made for. `track`, when not empty, holds
    /// as many samples of how much each point lies on a track (0..1). Throws TerrainError on a
    /// bad grid.
    TerrainData(std::string name, Vec3 size, int resolution, std::vector<float> heights,
                std::vector<float> track = {});

    /// Samples per side.
    [[nodiscard]] int resolution() const noexcept { return resolution_; }
    /// World units: x width, y height range, z length.
    [[nodiscard]] Vec3 size() const noexcept { return size_; }
    /// Row-major heights: index = z × resolution + x.
    [[nodiscard]] const std::vector<float>& heights() const noexcept { return heights_; }
    /// The sample at grid column x, row z (clamped to the grid).
    [[nodiscard]] float HeightAt(int x, int z) const noexcept;
    /// Bilinear height at a local point (clamped to the rectangle), world units.
    [[nodiscard]] float SampleHeight(float x, float z) const noexcept;
    /// The same, with the cell's heights kept in `cache` (the heights never change).
    [[nodiscard]] float SampleHeight(float x, float z, TerrainCellCache& cache) const noexcept;
    /// Unit surface normal at a local point, from the bilinear slope.
    [[nodiscard]] Vec3 Normal(float x, float z) const noexcept;
    /// How much each sample lies on a track, 0..1, laid out as heights(); empty without tracks.
    [[nodiscard]] const std::vector<float>& track() const noexcept { return track_; }
    /// Bilinear track weight at a local point (0 without tracks).
    [[nodiscard]] float SampleTrack(float x, float z) const noexcept;
    /// Distance between samples along x and along z, world units.
    [[nodiscard]] float cellSizeX() const noexcept { return cellX_; }
    [[nodiscard]] float cellSizeZ() const noexcept { return cellZ_; }
    [[nodiscard]] float minHeight() const noexcept { return minHeight_; }
    [[nodiscard]] float maxHeight() const noexcept { return maxHeight_; }

private:
    Vec3 size_;
    int resolution_;
    std::vector<float> heights_;
    std::vector<float> track_;
    float cellX_, cellZ_;
    float minHeight_, maxHeight_;
};

/// A circle levelled to one height.
struct TerrainFlat {
    Vec2 center{0.0f};  // local x, z
    float radius = 0.0f;
    float falloff = 0.0f;
    bool hasHeight = false;  // false: the generated height at the centre
    float height = 0.0f;
};

/// A dirt track: a polyline over the ground, `width` units across.
struct TerrainTrack {
    std::vector<Vec2> points;  // local x, z
    float width = 6.0f;
    bool closed = false;
};

struct TerrainDescription {
    Vec3 size{500.0f, 50.0f, 500.0f};
    int resolution = 257;
    std::uint32_t seed = 1;
    float baseHeight = 0.0f;
    int octaves = 5;
    float frequency = 0.006f;
    float persistence = 0.5f;
    float lacunarity = 2.0f;
    std::vector<TerrainFlat> flats;
    std::vector<TerrainTrack> tracks;
};

/// Reads a description from JSON text; `source` names it in errors. Throws TerrainError.
[[nodiscard]] TerrainDescription ParseTerrainDescription(std::string_view json,
                                                         std::string_view source);
/// Builds the heights of a description. The same description gives the same heights.
[[nodiscard]] std::shared_ptr<TerrainData> GenerateTerrain(std::string name,
                                                           const TerrainDescription& description);
/// Reads and generates a terrain file; the asset is named after the file. Throws TerrainError.
[[nodiscard]] std::shared_ptr<TerrainData> LoadTerrainFile(const std::filesystem::path& file);

/// The folder of terrain files under a data root: ROOT/scenes/terrains.
[[nodiscard]] std::filesystem::path TerrainFolder(const std::filesystem::path& root);
/// Lets engine.assets().Find<TerrainData>(NAME) load FOLDER/NAME.json. A missing or bad file
/// logs an error and finds nothing.
void InstallTerrainLoader(Engine& engine, std::filesystem::path folder);

/// Places a TerrainData in the scene with its (0, 0) corner at the object's position.
class Terrain final : public Component {
public:
    static void Reflect(TypeBuilder<Terrain>& t);

    std::shared_ptr<TerrainData> terrainData;

    /// World height of the surface below (or above) a world position. Raises
    /// MissingReferenceError when terrainData is none.
    [[nodiscard]] float SampleHeight(Vec3 worldPosition) const;
    /// World surface normal below a world position (same error as SampleHeight).
    [[nodiscard]] Vec3 SampleNormal(Vec3 worldPosition) const;
};

}  // namespace engine
