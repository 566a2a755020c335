// A running game for behaviour tests: the real runtime with every module, a throwaway settings
// store, and a scenes folder of the test's own (real scene files can be copied in).
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/runtime.hpp"
#include "engine/core/log.hpp"
#include "engine/settings/settings_module.hpp"
#include "support/scratch_data.hpp"

namespace testing_support {

class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = ScratchFolder("hunt4x4-game");
        FillDataRoot(root_);
    }
    void TearDown() override {
        runtime_.reset();
        std::filesystem::remove_all(root_);
    }

    /// Writes a scene (or "templates/Name") file of the test's own.
    void WriteScene(const std::string& name, const std::string& json) {
        std::ofstream(root_ / "scenes" / (name + ".json")) << json;
    }
    /// Copies a scene file of the game into the test's scenes folder.
    void CopyScene(const std::string& name) {
        std::filesystem::copy_file(app::DataRoot() / "scenes" / (name + ".json"),
                                   root_ / "scenes" / (name + ".json"),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void WriteBuildList(const std::string& json) { WriteScene("build", json); }

    /// Starts the runtime (after the scene files are written).
    engine::Engine& Start(std::uint32_t seed = 1) {
        app::RuntimeOptions options;
        options.seed = seed;
        options.settingsPath = engine::SettingsStore::kInMemory;
        options.dataRoot = root_;
        options.configPath = (root_ / "config" / "build.json").string();
        runtime_ = std::make_unique<app::Runtime>(options);
        return runtime_->engine();
    }
    engine::Engine& engine() { return runtime_->engine(); }
    engine::SceneManager& scenes() { return runtime_->scenes(); }
    void Frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) runtime_->engine().Frame(dt);
    }
    engine::GameObject& Object(const std::string& path) {
        engine::GameObject* o = runtime_->engine().FindByPath(path);
        if (o == nullptr) throw std::runtime_error("no object at " + path);
        return *o;
    }

    engine::ScopedLogCapture log;
    std::filesystem::path root_;
    std::unique_ptr<app::Runtime> runtime_;
};

}  // namespace testing_support
