// The golden run: a fixed headless run of the hunt level (the built-in player, one seed, a fixed
// number of frames) whose dump is pinned by its SHA-256 in golden_run.sha256 beside this file.
// A change that alters the simulation changes the hash; when the change is meant, pin the new
// hash on purpose:
//   HUNT_UPDATE_GOLDEN=1 ./build/asan/tests/test_app --gtest_filter='GoldenRun.*'
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/command_line.hpp"
#include "app/headless.hpp"
#include "app/runtime.hpp"
#include "engine/core/log.hpp"
#include "support/module_engine.hpp"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Sha256Hex(const std::string& data) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1) {
        return {};
    }
    std::string hex;
    constexpr const char* kDigits = "0123456789abcdef";
    for (unsigned int i = 0; i < size; ++i) {
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0xf];
    }
    return hex;
}

// The first word of the pinned file: the hash; the rest says what it is.
std::string PinnedHash(const fs::path& file) {
    std::istringstream in(Read(file));
    std::string hash;
    in >> hash;
    return hash;
}

TEST(GoldenRun, TheHuntLevelPlayedWithSeed7GivesThePinnedDump) {
    engine::ScopedLogCapture log;
    const fs::path dump =
        fs::temp_directory_path() / ("hunt4x4-golden-" + std::to_string(::getpid()) + ".json");
    app::RunOptions o;
    o.headless = true;
    o.autoplay = true;
    o.scene = "hunt";
    o.seed = 7;
    o.frames = 900;
    o.settingsPath = ":memory:";
    o.dumpPath = dump.string();
    ASSERT_EQ(app::RunHeadless(o), 0);
    const std::string text = Read(dump);
    fs::remove(dump);
    ASSERT_GT(text.size(), 1000u) << "the dump holds the level";
    const std::string hash = Sha256Hex(text);
    ASSERT_EQ(hash.size(), 64u);

    const fs::path pinned = testing_support::SourceRoot() / "tests" / "app" / "golden_run.sha256";
    if (const char* update = std::getenv("HUNT_UPDATE_GOLDEN");
        update != nullptr && *update == '1') {
        std::ofstream(pinned) << hash << "  hunt level, autoplay, seed 7, 900 frames of 1/60 s\n";
        GTEST_SKIP() << "pinned " << hash << " in " << pinned.string();
    }
    EXPECT_EQ(hash, PinnedHash(pinned))
        << "the simulation changed; if that is meant, pin the new dump with\n"
           "  HUNT_UPDATE_GOLDEN=1 ./build/asan/tests/test_app --gtest_filter='GoldenRun.*'";
}

}  // namespace
