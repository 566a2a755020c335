#include "engine/render/renderer.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/render/model.hpp"
#include "engine/render/render_system.hpp"

namespace engine {

namespace {

RenderSystem* CurrentRenderSystem() noexcept {
    Engine* e = Engine::TryCurrent();
    return e != nullptr ? e->GetSystem<RenderSystem>() : nullptr;
}

/// The box around a local box after the local → world matrix.
Bounds TransformBounds(const glm::mat4& m, const Bounds& local) noexcept {
    Bounds out;
    out.center = Vec3(m * Vec4(local.center, 1.0f));
    const Vec3& e = local.extents;
    for (int row = 0; row < 3; ++row) {
        out.extents[row] =
            std::fabs(m[0][row]) * e.x + std::fabs(m[1][row]) * e.y + std::fabs(m[2][row]) * e.z;
    }
    return out;
}

}  // namespace

// -- MeshFilter ------------------------------------------------------------------------------

void MeshFilter::Reflect(TypeBuilder<MeshFilter>& t) {
    t.Field(ENGINE_NAMED(&MeshFilter::mesh))
        .Field(ENGINE_NAMED(&MeshFilter::size))
        .Field(ENGINE_NAMED(&MeshFilter::radius))
        .Field(ENGINE_NAMED(&MeshFilter::height))
        .Field(ENGINE_NAMED(&MeshFilter::center))
        .Field(ENGINE_NAMED(&MeshFilter::terrain))
        .Field(ENGINE_NAMED(&MeshFilter::model))
        .Field(ENGINE_NAMED(&MeshFilter::part));
}

Bounds MeshFilter::localBounds() const noexcept {
    const float r = std::fabs(radius);
    switch (mesh) {
        case MeshPrimitive::Box: return {center, glm::abs(size)};
        case MeshPrimitive::Sphere: return {center, Vec3(2 * r)};
        case MeshPrimitive::Capsule:
            return {center, Vec3(2 * r, std::max(std::fabs(height), 2 * r), 2 * r)};
        case MeshPrimitive::Cylinder: return {center, Vec3(2 * r, std::fabs(height), 2 * r)};
        case MeshPrimitive::Plane: return {center, Vec3(std::fabs(size.x), 0, std::fabs(size.z))};
        case MeshPrimitive::Terrain:
            return Bounds::FromMinMax(glm::min(center, center + size),
                                      glm::max(center, center + size));
        case MeshPrimitive::Model:
            if (modelData && part >= 0 &&
                static_cast<std::size_t>(part) < modelData->meshes.size()) {
                const Bounds& b = modelData->meshes[static_cast<std::size_t>(part)].bounds;
                return {center + b.center, b.size()};
            }
            return {center, Vec3(0)};
    }
    return {center, Vec3(0)};
}

void MeshFilter::OnEnable() {
    // A renderer enabled before its filter existed picks it up here.
    for (MeshRenderer* r : gameObject().GetComponents<MeshRenderer>()) {
        if (r->filter_.IsNone()) r->filter_ = this;
    }
}

// -- Renderer --------------------------------------------------------------------------------

void Renderer::Reflect(TypeBuilder<Renderer>& t) {
    t.Field(ENGINE_NAMED(&Renderer::materials))
        .Property("material", &Renderer::material, &Renderer::SetMaterial);
}

void Renderer::SetMaterial(std::shared_ptr<Material> m) {
    if (materials.empty()) {
        materials.push_back(std::move(m));
    } else {
        materials.front() = std::move(m);
    }
}

Bounds Renderer::bounds() const {
    const Bounds local = localBounds();
    const std::uint32_t change = transform().changeCount();
    if (!cacheValid_ || change != cachedChange_ || !(local == cachedLocal_)) {
        cachedBounds_ = TransformBounds(transform().localToWorld(), local);
        cachedLocal_ = local;
        cachedChange_ = change;
        cacheValid_ = true;
    }
    return cachedBounds_;
}

bool Renderer::isVisible() const {
    if (gameObject().HasVisibilityListeners()) return visible_;
    const RenderSystem* s = CurrentRenderSystem();
    return s != nullptr && s->Sees(*this);
}

void Renderer::OnEnable() {
    if (RenderSystem* s = CurrentRenderSystem()) s->Add(*this);
}

// -- MeshRenderer ----------------------------------------------------------------------------

void MeshRenderer::Reflect(TypeBuilder<MeshRenderer>& t) { t.Base<Renderer>(); }

MeshFilter* MeshRenderer::meshFilter() const { return filter_.Get(); }

Bounds MeshRenderer::localBounds() const {
    if (const MeshFilter* f = filter_.Get()) return f->localBounds();
    return {};
}

void MeshRenderer::OnEnable() {
    if (filter_.IsNone()) filter_ = gameObject().GetComponent<MeshFilter>();
    Renderer::OnEnable();
}

// -- SpriteRenderer --------------------------------------------------------------------------

void SpriteRenderer::Reflect(TypeBuilder<SpriteRenderer>& t) {
    t.Base<Renderer>()
        .Field(ENGINE_NAMED(&SpriteRenderer::sprite))
        .Field(ENGINE_NAMED(&SpriteRenderer::color))
        .Field(ENGINE_NAMED(&SpriteRenderer::size))
        .Field(ENGINE_NAMED(&SpriteRenderer::flipX))
        .Field(ENGINE_NAMED(&SpriteRenderer::flipY));
}

Bounds SpriteRenderer::localBounds() const {
    return {Vec3(0), Vec3(std::fabs(size.x), std::fabs(size.y), 0)};
}

}  // namespace engine
