// Registration and installation of the render module: materials, renderers, cameras, lights.
#pragma once
#include <string>

#include "engine/core/engine.hpp"
#include "engine/core/reflect.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/material.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/renderer.hpp"

namespace engine {

/// Registers MeshFilter, MeshRenderer, SpriteRenderer, Camera, Light and RenderSettings with
/// their fields, for scene files.
void RegisterRenderTypes(TypeRegistry& registry);

struct RenderOptions {
    /// The material library; empty: none (materials are then added by code only).
    std::string materialFile;
};

/// Adds the RenderSystem to `engine` and makes engine.assets() load materials and render
/// textures from the library file. A library that cannot be read is reported as an error and
/// the engine runs on without it.
RenderSystem& InstallRender(Engine& engine, const RenderOptions& options = {});

}  // namespace engine
