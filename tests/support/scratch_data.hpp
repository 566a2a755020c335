// A throw-away data folder for tests that write scenes of their own: the game's build
// configuration and materials, empty scenes/ and scenes/templates/ beside them.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/runtime.hpp"

namespace testing_support {

/// A fresh folder under the temporary folder, named after `prefix`, the process and the test.
inline std::filesystem::path ScratchFolder(const std::string& prefix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()) + "-" +
                                                  info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

/// Lays out `root` as a data folder with the game's configuration and materials.
inline void FillDataRoot(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    fs::create_directories(root / "scenes" / "templates");
    fs::create_directories(root / "config");
    fs::copy_file(app::DataRoot() / "config" / "build.json", root / "config" / "build.json");
    fs::copy_file(app::DataRoot() / "scenes" / "materials.json",
                  root / "scenes" / "materials.json");
}

}  // namespace testing_support
