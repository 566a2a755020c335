/*
 * Registers the render components, ModelRoot among them, and installs the RenderSystem, first
 * attaching the material library to the engine's assets if one is named.
 */
#include "engine/render/render_module.hpp"

#include "engine/core/log.hpp"
#include "engine/render/model.hpp"

namespace engine {

void RegisterRenderTypes(TypeRegistry& registry) {
    registry.Register<MeshFilter>();
    registry.Register<MeshRenderer>();
    registry.Register<SpriteRenderer>();
    registry.Register<Camera>();
    registry.Register<Light>();
    registry.Register<RenderSettings>();
    RegisterModelTypes(registry);
}

RenderSystem& InstallRender(Engine& engine, const RenderOptions& options) {
    if (!options.materialFile.empty()) {
        try {
            auto library = std::make_shared<const MaterialLibrary>(
                MaterialLibrary::Load(options.materialFile));
            // Reached only when Load succeeds, so a failed read attaches nothing; the error is
            // logged and the RenderSystem is added all the same.
            MaterialLibrary::Attach(library, engine.assets());
        } catch (const MaterialFileError& e) {
            Log::Error("{0}", e.what());
        }
    }
    return engine.AddSystem(std::make_unique<RenderSystem>(engine));
}

}  // namespace engine
