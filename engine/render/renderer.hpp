// Renderers: what an object looks like. Behaviours switch them on and off and swap their
// materials; the render system tests their world bounds against the cameras (headless too) and
// the window draws them.
//
//   MeshFilter      the shape: a primitive with its size (the window tessellates it), or a
//                   mesh of a model file (model.hpp)
//   Renderer        base: enabled flag, materials, world bounds, visibility
//   MeshRenderer    draws its object's MeshFilter
//   SpriteRenderer  draws a flat picture in the object's x-y plane
#pragma once
#include <memory>
#include <string>

#include "engine/core/geometry.hpp"
#include "engine/core/object.hpp"
#include "engine/core/reflect.hpp"
#include "engine/render/material.hpp"

namespace engine {

class RenderSystem;
class ModelData;

/// The shapes the window can tessellate.
enum class MeshPrimitive { Box, Sphere, Capsule, Cylinder, Plane, Terrain, Model };

/// The mesh of an object. Sizes are in the object's local units, around `center`.
class MeshFilter : public Component {
public:
    static void Reflect(TypeBuilder<MeshFilter>& t);

    MeshPrimitive mesh = MeshPrimitive::Box;
    /// Box: full size. Plane: x and z (y unused). Terrain: width, height range, length.
    Vec3 size{1, 1, 1};
    float radius = 0.5f;  // Sphere, Capsule, Cylinder
    float height = 2.0f;  // Capsule (caps included), Cylinder; along local y
    Vec3 center{0, 0, 0};
    /// Terrain: the name of the heightfield asset the window meshes. The terrain spans `size`
    /// from the object's origin (+ `center`) towards +x, +y and +z.
    std::string terrain;
    /// Model: the model's name and the index of its mesh drawn here (a ModelRoot sets these).
    std::string model;
    int part = 0;
    /// Model: the model as read (set by the ModelRoot that built this part; none headless).
    std::shared_ptr<const ModelData> modelData;

    /// The mesh's box in local space.
    [[nodiscard]] Bounds localBounds() const noexcept;

    void OnEnable() override;
};

/// Base of every renderer. Disabled, or on an inactive object, it draws nothing and counts as
/// seen by no camera.
class Renderer : public Component {
public:
    static void Reflect(TypeBuilder<Renderer>& t);

    /// The materials by sub-mesh; the first is `material`.
    List<std::shared_ptr<Material>> materials;

    /// The first material, or nullptr.
    [[nodiscard]] std::shared_ptr<Material> material() const {
        return materials.empty() ? nullptr : materials.front();
    }
    /// Replaces the first material (the only one, for most renderers).
    void SetMaterial(std::shared_ptr<Material> m);

    /// Seen by at least one enabled camera at the last visibility pass (step 7 of the frame).
    /// Renderers whose object has no visibility listener are tested when asked.
    [[nodiscard]] bool isVisible() const;
    /// World-space box around what this renderer draws, from its shape and its transform.
    [[nodiscard]] Bounds bounds() const;
    /// The drawn shape's box in local space.
    [[nodiscard]] virtual Bounds localBounds() const = 0;

    void OnEnable() override;

private:
    friend class RenderSystem;
    bool visible_ = false;
    bool listed_ = false;  // held by the render system's list
    // World bounds are kept until the transform or the local box changes.
    mutable Bounds cachedBounds_;
    mutable Bounds cachedLocal_;
    mutable std::uint32_t cachedChange_ = 0;
    mutable bool cacheValid_ = false;
};

/// Draws the MeshFilter of its object. Without one it draws nothing; its bounds shrink to the
/// object's position.
class MeshRenderer : public Renderer {
public:
    static void Reflect(TypeBuilder<MeshRenderer>& t);

    [[nodiscard]] Bounds localBounds() const override;
    /// The MeshFilter drawn, or nullptr.
    [[nodiscard]] MeshFilter* meshFilter() const;

    void OnEnable() override;

private:
    friend class MeshFilter;
    Ref<MeshFilter> filter_;
};

/// A flat picture in the object's x-y plane, centred on the object, facing −z.
class SpriteRenderer : public Renderer {
public:
    static void Reflect(TypeBuilder<SpriteRenderer>& t);

    std::string sprite;  // picture name
    Color color = Color::White();
    Vec2 size{1, 1};  // local units
    bool flipX = false;
    bool flipY = false;

    [[nodiscard]] Bounds localBounds() const override;
};

}  // namespace engine

ENGINE_ENUM(engine::MeshPrimitive, "Box", "Sphere", "Capsule", "Cylinder", "Plane", "Terrain",
            "Model");
