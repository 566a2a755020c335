/*
 * Turns a JSON description into a square grid of heights and answers height, normal and track
 * queries on it. The loader maps an asset name to a file, whose text is parsed into a description;
 * generation then sums noise into heights, levels the flats, works out track weights and hands
 * both grids to TerrainData, whose constructor has the last word on whether they are valid.
 * Queries find the grid cell under a local point and blend its four corners; the Terrain component
 * only shifts world positions into that local space. Problems found on the way from text to grid
 * are thrown as TerrainError, which the installed loader logs and turns into a null asset.
 */
#include "engine/physics/terrain.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/core/engine.hpp"
#include "engine/core/json_text.hpp"
#include "engine/core/log.hpp"
#include "engine/core/reflect.hpp"

namespace engine {

// ---------------------------------------------------------------------------------------------
// TerrainData

TerrainData::TerrainData(std::string name, Vec3 size, int resolution, std::vector<float> heights,
                         std::vector<float> track)
    : Asset(std::move(name)),
      size_(size),
      resolution_(resolution),
      heights_(std::move(heights)),
      track_(std::move(track)) {
    // Two samples per side are the least that make a cell. This also keeps resolution_ - 1 below
    // from being 0 as a divisor, and resolution_ - 2 in CellAt from going negative.
    if (resolution_ < 2) {
        throw TerrainError(
            fmt::format("terrain {0}: resolution {1} is below 2", this->name(), resolution_));
    }
    const auto samples =
        static_cast<std::size_t>(resolution_) * static_cast<std::size_t>(resolution_);
    if (heights_.size() != samples) {
        throw TerrainError(fmt::format("terrain {0}: {1} heights given for a {2} × {2} grid",
                                       this->name(), heights_.size(), resolution_));
    }
    // An empty track grid is allowed and means no tracks: SampleTrack then answers 0. A grid that
    // is given must match the heights sample for sample, since both are indexed alike.
    if (!track_.empty() && track_.size() != samples) {
        throw TerrainError(fmt::format("terrain {0}: {1} track samples given for a {2} × {2} grid",
                                       this->name(), track_.size(), resolution_));
    }
    // Written as !(x > 0) so that a NaN is refused too, which x <= 0 would let through.
    if (!(size_.x > 0.0f) || !(size_.z > 0.0f) || !std::isfinite(size_.x) ||
        !std::isfinite(size_.z)) {
        throw TerrainError(
            fmt::format("terrain {0}: width and length must be above 0", this->name()));
    }
    // Seeding from the first sample is fine before the finite check, because the loop starts with
    // that same sample and throws if it is not finite.
    minHeight_ = heights_.front();
    maxHeight_ = heights_.front();
    for (float h : heights_) {
        if (!std::isfinite(h))
            throw TerrainError(fmt::format("terrain {0}: a height is not finite", this->name()));
        minHeight_ = std::min(minHeight_, h);
        maxHeight_ = std::max(maxHeight_, h);
    }
    // The samples sit on the cell corners, so n of them span n - 1 cells: a width of 100 at
    // resolution 5 gives cells of 25.
    cellX_ = size_.x / static_cast<float>(resolution_ - 1);
    cellZ_ = size_.z / static_cast<float>(resolution_ - 1);
}

// Indices past the border give the nearest border sample. The grid is stored row by row along x,
// so z picks the row.
float TerrainData::HeightAt(int x, int z) const noexcept {
    x = math::Clamp(x, 0, resolution_ - 1);
    z = math::Clamp(z, 0, resolution_ - 1);
    return heights_[static_cast<std::size_t>(z) * static_cast<std::size_t>(resolution_) +
                    static_cast<std::size_t>(x)];
}

namespace {

// The cell holding a local point and the point's place inside it, each in [0, 1].
struct Cell {
    // Index of the cell's low corner, at most resolution - 2 on each axis, so that x + 1 and z + 1
    // are still samples of the grid.
    int x, z;
    float fx, fz;
};

// Points outside the terrain are pulled to its border first, so queries beyond the edge carry the
// edge's values outwards.
Cell CellAt(const TerrainData& t, float x, float z) noexcept {
    const int last = t.resolution() - 2;
    const float gx = math::Clamp(x, 0.0f, t.size().x) / t.cellSizeX();
    const float gz = math::Clamp(z, 0.0f, t.size().z) / t.cellSizeZ();
    // A point on the far edge would fall in a cell that does not exist. With width 100 and
    // resolution 5, x = 100 gives gx = 4, which is held to cell 3; the fraction then comes out as
    // 1, the far side of that last cell.
    const int ix = std::min(static_cast<int>(gx), last);
    const int iz = std::min(static_cast<int>(gz), last);
    return {ix, iz, math::Clamp01(gx - static_cast<float>(ix)),
            math::Clamp01(gz - static_cast<float>(iz))};
}

}  // namespace

// For single queries: the cache lives for this call alone. A caller with many nearby points saves
// the corner reads by keeping one cache and using the overload below.
float TerrainData::SampleHeight(float x, float z) const noexcept {
    TerrainCellCache cell;
    return SampleHeight(x, z, cell);
}

float TerrainData::SampleHeight(float x, float z, TerrainCellCache& cache) const noexcept {
    const Cell c = CellAt(*this, x, z);
    // The terrain is part of the key, so one cache can be passed from terrain to terrain. The
    // corners are read again only when the cell or the terrain changes; the place inside the cell
    // is worked out anew on each call.
    if (cache.terrain != this || cache.x != c.x || cache.z != c.z) {
        cache = {this,
                 c.x,
                 c.z,
                 HeightAt(c.x, c.z),
                 HeightAt(c.x + 1, c.z),
                 HeightAt(c.x, c.z + 1),
                 HeightAt(c.x + 1, c.z + 1)};
    }
    // Blends along x on both z sides of the cell, then along z. With corners h00 = 0, h10 = 4, h01
    // = 2, h11 = 6 and fx = 0.5, fz = 0.25: near = 2, far = 4, result 2.5. Neighbouring cells
    // share their edge samples, so the surface has no steps.
    const float near = cache.h00 + (cache.h10 - cache.h00) * c.fx;
    const float far = cache.h01 + (cache.h11 - cache.h01) * c.fx;
    return near + (far - near) * c.fz;
}

float TerrainData::SampleTrack(float x, float z) const noexcept {
    if (track_.empty()) return 0.0f;
    const Cell c = CellAt(*this, x, z);
    // Indexes without clamping, unlike HeightAt; this relies on CellAt keeping the cell at or
    // below resolution - 2. Changing that limit would read past the grid here.
    auto at = [this](int i, int j) {
        return track_[static_cast<std::size_t>(j) * static_cast<std::size_t>(resolution_) +
                      static_cast<std::size_t>(i)];
    };
    const float near = at(c.x, c.z) + (at(c.x + 1, c.z) - at(c.x, c.z)) * c.fx;
    const float far = at(c.x, c.z + 1) + (at(c.x + 1, c.z + 1) - at(c.x, c.z + 1)) * c.fx;
    return near + (far - near) * c.fz;
}

// The normal of the same blended surface SampleHeight returns, from its exact slopes at the point
// and not from extra height samples. Slopes can jump from one cell to the next, so the normal may
// change abruptly across a cell edge.
Vec3 TerrainData::Normal(float x, float z) const noexcept {
    const Cell c = CellAt(*this, x, z);
    const float h00 = HeightAt(c.x, c.z), h10 = HeightAt(c.x + 1, c.z);
    const float h01 = HeightAt(c.x, c.z + 1), h11 = HeightAt(c.x + 1, c.z + 1);
    // Slope along x: the rise over the cell's near and far edges, blended by the place along z,
    // per unit of length. dz does the same with the axes swapped.
    const float dx = ((h10 - h00) * (1.0f - c.fz) + (h11 - h01) * c.fz) / cellX_;
    const float dz = ((h01 - h00) * (1.0f - c.fx) + (h11 - h10) * c.fx) / cellZ_;
    // The upward part is 1 before normalizing, so the vector has no zero length even on flat
    // ground, where it is (0, 1, 0). A rise of 1 per unit along x gives about (-0.71, 0.71, 0): it
    // leans away from the climb.
    return glm::normalize(Vec3(-dx, 1.0f, -dz));
}

// ---------------------------------------------------------------------------------------------
// Generation: seeded value noise summed over octaves (fBm)

namespace {

// Pure function of its inputs, which is what makes a seed give the same terrain again. Changing a
// constant, a shift or the order changes the ground of existing descriptions. The arithmetic is
// unsigned, so overflow wraps as the language defines, negative coordinates included.
std::uint32_t Hash(std::int32_t x, std::int32_t z, std::uint32_t seed) noexcept {
    std::uint32_t h = seed * 0x9E3779B9u;
    h ^= static_cast<std::uint32_t>(x) * 0x85EBCA6Bu;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<std::uint32_t>(z) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

float Lattice(std::int32_t x, std::int32_t z, std::uint32_t seed) noexcept {
    // Keeps the upper 24 bits, as many as a float holds exactly, so the largest result is
    // 16777215/16777216. With all 32 bits the top values would round up to 1.
    return static_cast<float>(Hash(x, z, seed) >> 8) * (1.0f / 16777216.0f);  // [0, 1)
}

// Runs from 0 to 1 with zero slope and zero curvature at both ends, so the noise shows no creases
// where lattice squares meet.
float Fade(float t) noexcept { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

float ValueNoise(float x, float z, std::uint32_t seed) noexcept {
    // floor and not a plain cast, which would round towards zero: x = -0.25 belongs to square -1
    // at fraction 0.75, and negative coordinates must continue the pattern without a mirrored
    // square at 0.
    const float fx = std::floor(x), fz = std::floor(z);
    const auto ix = static_cast<std::int32_t>(fx), iz = static_cast<std::int32_t>(fz);
    const float u = Fade(x - fx), v = Fade(z - fz);
    const float a = Lattice(ix, iz, seed), b = Lattice(ix + 1, iz, seed);
    const float c = Lattice(ix, iz + 1, seed), d = Lattice(ix + 1, iz + 1, seed);
    const float near = a + (b - a) * u;
    const float far = c + (d - c) * u;
    return near + (far - near) * v;
}

// In [0, 1).
float Fbm(const TerrainDescription& d, float x, float z) noexcept {
    // norm gathers the amplitudes so that the sum can be scaled back: three octaves at persistence
    // 0.5 weigh 1 + 0.5 + 0.25 = 1.75.
    float amplitude = 1.0f, frequency = d.frequency, sum = 0.0f, norm = 0.0f;
    for (int o = 0; o < d.octaves; ++o) {
        // Each octave hashes with a seed of its own, so the layers are not scaled copies of one
        // pattern. Octave 0 uses the description's seed unchanged.
        sum += amplitude * ValueNoise(x * frequency, z * frequency,
                                      d.seed + static_cast<std::uint32_t>(o) * 0x68E31DA4u);
        norm += amplitude;
        amplitude *= d.persistence;
        frequency *= d.lacunarity;
    }
    // Needs at least one octave, or this is 0 / 0; GenerateTerrain refuses fewer before it calls
    // here.
    return sum / norm;
}

// The clamp lets callers pass distances outside the ramp: below 0 gives 0, above 1 gives 1. In
// between it eases, as 0.25 gives 0.15625.
float Smoothstep(float t) noexcept {
    t = math::Clamp01(t);
    return t * t * (3.0f - 2.0f * t);
}

// Per sample: 1 within half a track's width of its line, easing to 0 over one more cell so
// that the vertex colours give a soft edge. Each segment only visits the samples near it.
std::vector<float> TrackWeights(const TerrainDescription& d, float cellX, float cellZ) {
    // No tracks means no grid at all, which TerrainData accepts, rather than a grid of zeros.
    if (d.tracks.empty()) return {};
    const int n = d.resolution;
    std::vector<float> weights(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0f);
    // The larger cell side, so the soft edge is at least one cell wide along both axes even when
    // cells are not square.
    const float edge = std::max(cellX, cellZ);
    for (const TerrainTrack& track : d.tracks) {
        const std::size_t count = track.points.size();
        // A closed track has one more segment, from the last point back to the first: four points
        // give four segments. With only two points that segment would retrace the first, so it is
        // left out.
        const std::size_t segments = track.closed && count > 2 ? count : count - 1;
        const float half = track.width * 0.5f, reach = half + edge;
        for (std::size_t s = 0; s < segments; ++s) {
            // The y of these 2D points is the terrain's z. The modulo only takes effect on the
            // closing segment.
            const Vec2 a = track.points[s], b = track.points[(s + 1) % count];
            const Vec2 ab = b - a;
            const float length2 = glm::dot(ab, ab);
            // Clamped as floats first: a far-off point must not overflow the cast.
            const auto cell = [n](float v) {
                return static_cast<int>(std::clamp(v, 0.0f, static_cast<float>(n - 1)));
            };
            // The range is rounded outwards to take in samples on its rim. A segment wholly off
            // the grid collapses to border samples, where the distance is past reach and the
            // weight comes out as 0.
            const int x0 = cell(std::floor((std::min(a.x, b.x) - reach) / cellX));
            const int x1 = cell(std::ceil((std::max(a.x, b.x) + reach) / cellX));
            const int z0 = cell(std::floor((std::min(a.y, b.y) - reach) / cellZ));
            const int z1 = cell(std::ceil((std::max(a.y, b.y) + reach) / cellZ));
            for (int z = z0; z <= z1; ++z) {
                for (int x = x0; x <= x1; ++x) {
                    const Vec2 p(static_cast<float>(x) * cellX, static_cast<float>(z) * cellZ);
                    // How far along the segment the closest point lies, held to its ends, which
                    // gives rounded caps and joints. Two equal points have no direction to project
                    // on, so the distance is taken to the first and the division by 0 is avoided.
                    const float t =
                        length2 > 0.0f ? math::Clamp01(glm::dot(p - a, ab) / length2) : 0.0f;
                    const float dist = glm::length(p - (a + ab * t));
                    // With width 4 and cells of 1, half is 2 and edge is 1: up to distance 2 the
                    // weight is 1, at 2.5 it is 0.5, from 3 on it is 0.
                    const float w = 1.0f - Smoothstep((dist - half) / edge);
                    float& out = weights[static_cast<std::size_t>(z) * static_cast<std::size_t>(n) +
                                         static_cast<std::size_t>(x)];
                    // The greatest weight wins instead of a sum, so joints and crossings stay
                    // within 1 and the order of the tracks does not matter.
                    out = std::max(out, w);
                }
            }
        }
    }
    return weights;
}

}  // namespace

std::shared_ptr<TerrainData> GenerateTerrain(std::string name, const TerrainDescription& d) {
    // Checked before the first use: resolution - 1 divides below and Fbm divides by its octaves'
    // weights. Descriptions built in code reach this point without the parser's checks.
    if (d.resolution < 2 || d.octaves < 1 || !(d.frequency > 0.0f)) {
        throw TerrainError(
            fmt::format("terrain {0}: resolution, octaves and frequency must be positive", name));
    }
    const int n = d.resolution;
    const float cellX = d.size.x / static_cast<float>(n - 1);
    const float cellZ = d.size.z / static_cast<float>(n - 1);
    // size.y is the range of the noise on top of baseHeight: a base of 10, a range of 20 and noise
    // of 0.25 give 15.
    auto height = [&d](float x, float z) { return d.baseHeight + d.size.y * Fbm(d, x, z); };

    std::vector<float> heights(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    for (int z = 0; z < n; ++z) {
        for (int x = 0; x < n; ++x) {
            heights[static_cast<std::size_t>(z) * static_cast<std::size_t>(n) +
                    static_cast<std::size_t>(x)] =
                height(static_cast<float>(x) * cellX, static_cast<float>(z) * cellZ);
        }
    }
    // Flats are laid one after another on the result so far, so where they overlap the later one
    // has the last say and their order in the description matters.
    for (const TerrainFlat& flat : d.flats) {
        // Without a height of its own a flat takes the noise height at its centre, read from the
        // formula and not from the grid; earlier flats do not affect it.
        const float level = flat.hasHeight ? flat.height : height(flat.center.x, flat.center.y);
        for (int z = 0; z < n; ++z) {
            for (int x = 0; x < n; ++x) {
                const float dist =
                    glm::length(Vec2(static_cast<float>(x) * cellX, static_cast<float>(z) * cellZ) -
                                flat.center);
                float w = 0.0f;
                if (dist <= flat.radius) {
                    w = 1.0f;
                } else if (flat.falloff > 0.0f && dist < flat.radius + flat.falloff) {
                    // With radius 10 and falloff 4, a sample at distance 11 is a quarter into the
                    // ramp and keeps a weight of 0.84375. A falloff of 0 skips this branch, which
                    // would divide by it, and leaves a sharp rim.
                    w = 1.0f - Smoothstep((dist - flat.radius) / flat.falloff);
                }
                float& h = heights[static_cast<std::size_t>(z) * static_cast<std::size_t>(n) +
                                   static_cast<std::size_t>(x)];
                // Moves the height towards the level by the weight: from 2 towards 10 at 0.84375
                // gives 8.75.
                h += (level - h) * w;
            }
        }
    }
    // Tracks get a weight grid of their own and do not change the heights.
    return std::make_shared<TerrainData>(std::move(name), d.size, n, std::move(heights),
                                         TrackWeights(d, cellX, cellZ));
}

// ---------------------------------------------------------------------------------------------
// Descriptions

namespace {

using Json = nlohmann::json;

// The one way field errors leave the parsing below. As it does not return, the code after a failed
// check may rely on the check having held.
[[noreturn]] void Fail(std::string_view source, std::string_view field, std::string_view problem) {
    throw TerrainError(fmt::format("{0}: \"{1}\" {2}", source, field, problem));
}

float NumberOf(const Json& j, std::string_view source, std::string_view field) {
    if (!j.is_number()) Fail(source, field, "must be a number");
    const double v = j.get<double>();
    if (!std::isfinite(v)) Fail(source, field, "must be finite");
    // A number such as 1e39 is finite as a double but not as a float, so it has to be tested again
    // after narrowing.
    if (!std::isfinite(static_cast<float>(v))) Fail(source, field, "is past the range of a float");
    return static_cast<float>(v);
}

std::int64_t IntegerOf(const Json& j, std::string_view source, std::string_view field) {
    // Goes by how the number is written: 5.0 is a floating-point value in JSON and is refused.
    if (!j.is_number_integer()) Fail(source, field, "must be a whole number");
    return j.get<std::int64_t>();
}

template <int N>
glm::vec<N, float> VectorOf(const Json& j, std::string_view source, std::string_view field) {
    // The length must match exactly; extra elements are an error and are not dropped.
    if (!j.is_array() || j.size() != N)
        Fail(source, field, fmt::format("must be a list of {0} numbers", N));
    glm::vec<N, float> v;
    for (int i = 0; i < N; ++i) v[i] = NumberOf(j[static_cast<std::size_t>(i)], source, field);
    return v;
}

TerrainFlat FlatOf(const Json& j, std::string_view source, std::size_t index) {
    const std::string where = fmt::format("flats[{0}]", index);
    if (!j.is_object()) Fail(source, where, "must be an object");
    TerrainFlat f;
    // Fields may come in any order, so a required one can only be found missing after the loop.
    bool hasCenter = false;
    for (const auto& [key, value] : j.items()) {
        const std::string field = where + "." + key;
        if (key == "center") {
            f.center = VectorOf<2>(value, source, field);
            hasCenter = true;
        } else if (key == "radius") {
            f.radius = NumberOf(value, source, field);
            if (f.radius < 0) Fail(source, field, "must be 0 or more");
        } else if (key == "falloff") {
            f.falloff = NumberOf(value, source, field);
            if (f.falloff < 0) Fail(source, field, "must be 0 or more");
        } else if (key == "height") {
            f.height = NumberOf(value, source, field);
            // Keeps a given height of 0 apart from no height, which means the ground's own level.
            f.hasHeight = true;
        } else {
            // Unknown keys are errors, so a misspelt field is reported instead of silently leaving
            // its default.
            Fail(source, field, "is not a field of a flat (center, radius, falloff, height)");
        }
    }
    if (!hasCenter) Fail(source, where + ".center", "is missing");
    return f;
}

TerrainTrack TrackOf(const Json& j, std::string_view source, std::size_t index) {
    const std::string where = fmt::format("tracks[{0}]", index);
    if (!j.is_object()) Fail(source, where, "must be an object");
    TerrainTrack t;
    bool hasPoints = false;
    for (const auto& [key, value] : j.items()) {
        const std::string field = where + "." + key;
        if (key == "points") {
            // Two points make the one segment a track must at least have for TrackWeights.
            if (!value.is_array() || value.size() < 2)
                Fail(source, field, "must be a list of 2 or more points");
            for (std::size_t i = 0; i < value.size(); ++i)
                t.points.push_back(
                    VectorOf<2>(value[i], source, fmt::format("{0}[{1}]", field, i)));
            hasPoints = true;
        } else if (key == "width") {
            t.width = NumberOf(value, source, field);
            if (!(t.width > 0)) Fail(source, field, "must be above 0");
        } else if (key == "closed") {
            if (!value.is_boolean()) Fail(source, field, "must be true or false");
            t.closed = value.get<bool>();
        } else {
            Fail(source, field, "is not a field of a track (points, width, closed)");
        }
    }
    if (!hasPoints) Fail(source, where + ".points", "is missing");
    return t;
}

}  // namespace

// Fields left out keep the defaults of TerrainDescription, so an empty object is a valid
// description. The result is built only from values that passed their checks; the first bad one
// throws.
TerrainDescription ParseTerrainDescription(std::string_view text, std::string_view source) {
    Json j;
    try {
        j = ParseJsonText(text);
    } catch (const JsonTextError& e) {
        // Rethrown as TerrainError, so callers need to handle only one type for bad text and bad
        // fields.
        throw TerrainError(fmt::format("{0}: not valid JSON: {1}", source, e.what()));
    }
    if (!j.is_object())
        throw TerrainError(fmt::format("{0}: a terrain description is a JSON object", source));
    TerrainDescription d;
    for (const auto& [key, value] : j.items()) {
        if (key == "size") {
            d.size = VectorOf<3>(value, source, key);
            // A height range of 0 is allowed and gives level ground at baseHeight, apart from
            // flats with a height of their own.
            if (!(d.size.x > 0) || !(d.size.z > 0) || d.size.y < 0) {
                Fail(source, key,
                     "needs a width and a length above 0 and a height range of 0 or more");
            }
        } else if (key == "resolution") {
            const std::int64_t r = IntegerOf(value, source, key);
            // Tested on the 64-bit value, before the cast to int could cut it. The upper limit of
            // 4097 samples, or 4096 cells, per side bounds the height grid at 16785409 floats,
            // about 64 MiB; a track grid can add as much.
            if (r < 2 || r > 4097) Fail(source, key, "must lie in 2..4097");
            d.resolution = static_cast<int>(r);
        } else if (key == "seed") {
            const std::int64_t s = IntegerOf(value, source, key);
            if (s < 0 || s > 0xFFFFFFFFll) Fail(source, key, "must lie in 0..4294967295");
            d.seed = static_cast<std::uint32_t>(s);
        } else if (key == "baseHeight") {
            d.baseHeight = NumberOf(value, source, key);
        } else if (key == "octaves") {
            const std::int64_t o = IntegerOf(value, source, key);
            if (o < 1 || o > 16) Fail(source, key, "must lie in 1..16");
            d.octaves = static_cast<int>(o);
        } else if (key == "frequency") {
            d.frequency = NumberOf(value, source, key);
            if (!(d.frequency > 0)) Fail(source, key, "must be above 0");
        } else if (key == "persistence") {
            d.persistence = NumberOf(value, source, key);
            // At most 1, so no finer octave outweighs the one before it.
            if (!(d.persistence > 0) || d.persistence > 1) Fail(source, key, "must lie in (0, 1]");
        } else if (key == "lacunarity") {
            d.lacunarity = NumberOf(value, source, key);
            if (d.lacunarity < 1) Fail(source, key, "must be 1 or more");
        } else if (key == "flats") {
            if (!value.is_array()) Fail(source, key, "must be a list");
            for (std::size_t i = 0; i < value.size(); ++i)
                d.flats.push_back(FlatOf(value[i], source, i));
        } else if (key == "tracks") {
            if (!value.is_array()) Fail(source, key, "must be a list");
            for (std::size_t i = 0; i < value.size(); ++i)
                d.tracks.push_back(TrackOf(value[i], source, i));
        } else {
            Fail(source, key,
                 "is not a terrain field (size, resolution, seed, baseHeight, octaves, frequency, "
                 "persistence, lacunarity, flats, tracks)");
        }
    }
    return d;
}

std::shared_ptr<TerrainData> LoadTerrainFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw TerrainError(fmt::format("{0}: cannot be read", file.string()));
    std::ostringstream text;
    text << in.rdbuf();
    const TerrainDescription d = ParseTerrainDescription(text.str(), file.string());
    // The asset is named after the file without folder or extension: hills.json becomes "hills".
    return GenerateTerrain(file.stem().string(), d);
}

std::filesystem::path TerrainFolder(const std::filesystem::path& root) {
    return root / "scenes" / "terrains";
}

void InstallTerrainLoader(Engine& engine, std::filesystem::path folder) {
    // The loader owns its copy of the folder, as it outlives this call. It reports a bad name, a
    // missing file or a bad description in the log and returns null for them; exceptions other
    // than TerrainError pass through.
    engine.assets().SetLoader(
        TerrainData::kAssetKind,
        [folder = std::move(folder)](std::string_view name) -> std::shared_ptr<Asset> {
            // A name is a file name in the folder, never a path out of it.
            if (name.empty() || name.front() == '.' ||
                name.find_first_of("/\\") != std::string_view::npos) {
                Log::Error("terrain \"{0}\" is not a terrain name", name);
                return nullptr;
            }
            const std::filesystem::path file = folder / (std::string(name) + ".json");
            std::error_code ec;
            // The overload with an error code answers false when the file system reports an error,
            // where the other would throw.
            if (!std::filesystem::is_regular_file(file, ec)) {
                Log::Error("terrain \"{0}\" not found: {1}", name, file.string());
                return nullptr;
            }
            try {
                return LoadTerrainFile(file);
            } catch (const TerrainError& e) {
                Log::Error("{0}", e.what());
                return nullptr;
            }
        });
}

// ---------------------------------------------------------------------------------------------
// Terrain

void Terrain::Reflect(TypeBuilder<Terrain>& t) { t.Field(ENGINE_NAMED(&Terrain::terrainData)); }

// The transform's position is the terrain's low corner, not its middle, and its rotation and scale
// are not applied. With the corner at (100, 5, 200), the point x = 130, z = 210 samples local (30,
// 10), and a height of 2 there returns 7. The y passed in is ignored.
float Terrain::SampleHeight(Vec3 worldPosition) const {
    if (!terrainData) {
        throw MissingReferenceError("Terrain on \"" + gameObject().Path() +
                                    "\": terrainData is none");
    }
    const Vec3 origin = transform().position();
    return origin.y +
           terrainData->SampleHeight(worldPosition.x - origin.x, worldPosition.z - origin.z);
}

Vec3 Terrain::SampleNormal(Vec3 worldPosition) const {
    if (!terrainData) {
        throw MissingReferenceError("Terrain on \"" + gameObject().Path() +
                                    "\": terrainData is none");
    }
    const Vec3 origin = transform().position();
    // Only the lookup is shifted. Since rotation and scale are left out, the local normal holds in
    // world space as it is.
    return terrainData->Normal(worldPosition.x - origin.x, worldPosition.z - origin.z);
}

}  // namespace engine
