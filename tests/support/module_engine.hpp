// One set-up for the tests and benchmarks that need an engine with its modules but not the whole
// game runtime: the modules installed in the runtime's order, reading the data of the source
// tree (terrains, materials, templates).
//
//   engine::Engine engine;
//   testing_support::RegisterEngineTypes();
//   testing_support::InstallModules(engine, {.physics = true, .render = true});
#pragma once
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "engine/anim/anim_module.hpp"
#include "engine/audio/audio_module.hpp"
#include "engine/core/assets.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/reflect.hpp"
#include "engine/input/input_module.hpp"
#include "engine/physics/physics_module.hpp"
#include "engine/render/render_module.hpp"
#include "engine/scene/blueprint.hpp"
#include "engine/ui/ui_module.hpp"

namespace testing_support {

/// The source tree holding scenes/ and config/: $HUNT_SOURCE_DIR when set (ctest sets it), else
/// the tree the tests were built from.
inline std::filesystem::path SourceRoot() {
    if (const char* env = std::getenv("HUNT_SOURCE_DIR"); env != nullptr && *env != '\0') {
        return env;
    }
    return HUNT_SOURCE_DIR;
}

/// Which modules InstallModules adds (none unless asked for), and where their data comes from.
struct ModuleOptions {
    bool input = false;      // the input system
    bool ui = false;         // the UI system (it brings the input system)
    bool physics = false;    // with the terrain files of ROOT/scenes/terrains by name
    bool render = false;     // with the material library ROOT/scenes/materials.json
    bool anim = false;       // the animation system
    bool audio = false;      // the audio system
    bool templates = false;  // templates of ROOT/scenes/templates by name
    /// Adds the sounds the test needs (the game's, or stand-ins of its own); none when empty.
    std::function<void(engine::AssetLibrary&)> sounds;
    std::filesystem::path root = SourceRoot();
};

/// The systems InstallModules added; null for those not asked for.
struct Modules {
    engine::InputSystem* input = nullptr;
    engine::UiSystem* ui = nullptr;
    engine::PhysicsWorld* physics = nullptr;
    engine::RenderSystem* render = nullptr;
    engine::AnimationSystem* anim = nullptr;
    engine::AudioSystem* audio = nullptr;
};

/// Registers the component types of every engine module, for scene and template files.
inline void RegisterEngineTypes(engine::TypeRegistry& registry = engine::TypeRegistry::Global()) {
    engine::RegisterPhysicsTypes(registry);
    engine::RegisterRenderTypes(registry);
    engine::RegisterAnimTypes(registry);
    engine::RegisterAudioTypes(registry);
    engine::RegisterUiTypes(registry);
}

/// Installs the chosen modules into `engine`, input first as in the game's runtime.
inline Modules InstallModules(engine::Engine& engine, const ModuleOptions& options) {
    Modules added;
    if (options.input || options.ui) added.input = &engine::InstallInput(engine);
    if (options.ui) added.ui = &engine::InstallUi(engine);
    if (options.physics) added.physics = &engine::InstallPhysics(engine, options.root);
    if (options.render) {
        added.render = &engine::InstallRender(
            engine, engine::RenderOptions{(options.root / "scenes" / "materials.json").string()});
    }
    if (options.anim) added.anim = &engine::InstallAnim(engine);
    if (options.audio) added.audio = &engine::InstallAudio(engine);
    if (options.sounds) options.sounds(engine.assets());
    if (options.templates)
        engine::SceneFiles(options.root / "scenes").InstallTemplateLoader(engine);
    return added;
}

}  // namespace testing_support
