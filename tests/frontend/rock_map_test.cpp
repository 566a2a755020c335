// The rock maps the level generators place trees by (tools/rock_maps/NAME.pgm): for every
// shipped terrain, the rock weight of the ground cover the window draws at each sample, as an
// 8-bit grey picture. A terrain or cover change makes them stale; rewrite them with
//   HUNT_UPDATE_ROCK_MAPS=1 ./build/asan/tests/test_frontend --gtest_filter='RockMap.*'
// and then run the level generators again (tools/make_hunt_level.py, make_mission_levels.py).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/physics/terrain.hpp"
#include "frontend/mesh_builder.hpp"
#include "support/module_engine.hpp"

namespace {

/// One byte a sample, row-major as the heights: round(rock × 255).
std::vector<std::uint8_t> RockOf(const engine::TerrainData& t) {
    const int n = t.resolution();
    // The whole grid as one chunk at full detail: the vertex colours the window shows.
    const frontend::MeshData mesh = frontend::BuildHeightfieldChunk(
        t.heights(), n, t.cellSizeX(), t.cellSizeZ(), 0, 0, n - 1, 1, 1.0f, t.track());
    std::vector<std::uint8_t> out(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    std::vector<bool> seen(out.size(), false);
    for (const auto& v : mesh.vertices) {
        const auto x = static_cast<std::size_t>(std::lround(v.position.x / t.cellSizeX()));
        const auto z = static_cast<std::size_t>(std::lround(v.position.z / t.cellSizeZ()));
        const std::size_t i = z * static_cast<std::size_t>(n) + x;
        if (seen[i]) continue;  // skirts repeat the edges
        seen[i] = true;
        out[i] = static_cast<std::uint8_t>(std::lround(std::clamp(v.color.z, 0.0f, 1.0f) * 255));
    }
    return out;
}

std::string Header(int n) {
    return "P5\n" + std::to_string(n) + " " + std::to_string(n) + "\n255\n";
}

}  // namespace

TEST(RockMap, EveryShippedTerrainHasItsCurrentMap) {
    const auto root = testing_support::SourceRoot();
    const auto maps = root / "tools" / "rock_maps";
    const char* update = std::getenv("HUNT_UPDATE_ROCK_MAPS");
    const bool rewrite = update != nullptr && *update == '1';
    int terrains = 0;
    for (const auto& entry : std::filesystem::directory_iterator(engine::TerrainFolder(root))) {
        const std::string name = entry.path().stem().string();
        const auto data = engine::LoadTerrainFile(entry.path());
        const std::vector<std::uint8_t> rock = RockOf(*data);
        const auto file = maps / (name + ".pgm");
        ++terrains;
        if (rewrite) {
            std::filesystem::create_directories(maps);
            std::ofstream out(file, std::ios::binary);
            out << Header(data->resolution());
            out.write(reinterpret_cast<const char*>(rock.data()),
                      static_cast<std::streamsize>(rock.size()));
            continue;
        }
        std::ifstream in(file, std::ios::binary);
        ASSERT_TRUE(in) << file << " is missing: rewrite the maps (see the top of this file)";
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        const std::string header = Header(data->resolution());
        ASSERT_EQ(text.substr(0, header.size()), header) << file;
        ASSERT_EQ(text.size(), header.size() + rock.size()) << file;
        // One step of 255 is rounding between builds; more is a stale map.
        int worst = 0;
        for (std::size_t i = 0; i < rock.size(); ++i) {
            const int stored = static_cast<unsigned char>(text[header.size() + i]);
            worst = std::max(worst, std::abs(stored - static_cast<int>(rock[i])));
        }
        EXPECT_LE(worst, 1) << file << " is stale: rewrite the maps (see the top of this file)";
    }
    EXPECT_GT(terrains, 0);
    if (rewrite) GTEST_SKIP() << "rewrote the rock maps of " << terrains << " terrain(s)";
}
