// Materials and render textures: named assets that renderers and cameras hold, and the material
// library file (scenes/materials.json) they are loaded from.
//
// The library file:
//   {
//     "materials": {
//       "Red":    { "color": [1, 0, 0] },
//       "Leaves": { "color": [0.2, 0.5, 0.1, 1], "texture": "leaves", "shader": "transparent" },
//       "Lamp":   { "color": [1, 1, 1], "emission": [1, 0.9, 0.6], "shader": "unlit" }
//     },
//     "renderTextures": { "Overview": { "width": 256, "height": 256 } }
//   }
// Colours are 3 or 4 numbers (red, green, blue, alpha), 0..1 for the base colour.
#pragma once
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/assets.hpp"
#include "engine/core/math.hpp"

namespace engine {

/// How the window shades a material.
enum class ShaderKind { Lit, Unlit, Transparent };

/// Surface look of a renderer: a shared asset; change a Clone() to recolour one object alone.
class Material final : public Asset {
public:
    static constexpr const char* kAssetKind = "material";
    explicit Material(std::string name) : Asset(std::move(name)) {}

    Color color = Color::White();
    std::string mainTexture;  // texture name; empty: plain colour
    Color emissionColor = Color::Black();
    ShaderKind shader = ShaderKind::Lit;

    /// A separate material with the same look under another name.
    [[nodiscard]] std::shared_ptr<Material> Clone(std::string name) const;
};

/// A picture a camera renders into (instead of the screen) and a HUD picture can show.
class RenderTexture final : public Asset {
public:
    static constexpr const char* kAssetKind = "renderTexture";
    RenderTexture(std::string name, int pixelWidth, int pixelHeight)
        : Asset(std::move(name)), width(pixelWidth), height(pixelHeight) {}

    int width;   // pixels
    int height;  // pixels
};

/// A library file that cannot be read or holds a bad entry. The text names the file, the entry
/// and the key.
class MaterialFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The parsed material library: definitions by name, made into assets on request.
class MaterialLibrary {
public:
    /// Parses library text; `source` names it in errors. Throws MaterialFileError; a library that
    /// fails is not partly made.
    [[nodiscard]] static MaterialLibrary Parse(std::string_view text, std::string source);
    /// Reads and parses a library file. Throws MaterialFileError.
    [[nodiscard]] static MaterialLibrary Load(const std::string& path);

    [[nodiscard]] const std::string& source() const noexcept { return source_; }
    [[nodiscard]] bool HasMaterial(std::string_view name) const;
    [[nodiscard]] bool HasRenderTexture(std::string_view name) const;
    /// A new material made from the named definition, or nullptr when there is none.
    [[nodiscard]] std::shared_ptr<Material> CreateMaterial(std::string_view name) const;
    [[nodiscard]] std::shared_ptr<RenderTexture> CreateRenderTexture(std::string_view name) const;
    /// Names of every material definition, sorted.
    [[nodiscard]] std::vector<std::string> MaterialNames() const;

    /// Makes `assets` load materials and render textures from this library on first request. A
    /// name the library lacks logs an error (once per name) and finds nothing.
    static void Attach(const std::shared_ptr<const MaterialLibrary>& library, AssetLibrary& assets);

private:
    struct MaterialDef {
        Color color;
        std::string texture;
        Color emission;
        ShaderKind shader;
    };
    struct TextureDef {
        int width, height;
    };
    std::string source_;
    std::map<std::string, MaterialDef, std::less<>> materials_;
    std::map<std::string, TextureDef, std::less<>> textures_;
};

}  // namespace engine
