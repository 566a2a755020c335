#include "engine/render/render_module.hpp"

#include "engine/core/log.hpp"
#include "engine/render/model.hpp"

namespace engine {

void RegisterRenderTypes(TypeRegistry& registry) {
    registry.Register<MeshFilter>("MeshFilter");
    registry.Register<MeshRenderer>("MeshRenderer");
    registry.Register<SpriteRenderer>("SpriteRenderer");
    registry.Register<Camera>("Camera");
    registry.Register<Light>("Light");
    registry.Register<RenderSettings>("RenderSettings");
    RegisterModelTypes(registry);
}

RenderSystem& InstallRender(Engine& engine, const RenderOptions& options) {
    if (!options.materialFile.empty()) {
        try {
            auto library = std::make_shared<const MaterialLibrary>(
                MaterialLibrary::Load(options.materialFile));
            MaterialLibrary::Attach(library, engine.assets());
        } catch (const MaterialFileError& e) {
            Log::Error("{0}", e.what());
        }
    }
    return engine.AddSystem(std::make_unique<RenderSystem>(engine));
}

}  // namespace engine
