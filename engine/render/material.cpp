/*
 * Turns the JSON material library into checked definitions and makes assets from them on request.
 * Load reads the file and hands its text to Parse, which stops with a MaterialFileError at the
 * first bad entry. The definitions are then looked up by name, and a successful lookup builds a
 * new asset. Attach connects this to an AssetLibrary by installing loaders that share ownership of
 * the library.
 */
#include "engine/render/material.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/core/json_text.hpp"
#include "engine/core/log.hpp"

namespace engine {

using nlohmann::json;

// The fields are copied one by one because the name must differ. A field added to Material has to
// be added here and in CreateMaterial, or the copy silently keeps its default.
std::shared_ptr<Material> Material::Clone(std::string name) const {
    auto copy = std::make_shared<Material>(std::move(name));
    copy->color = color;
    copy->mainTexture = mainTexture;
    copy->emissionColor = emissionColor;
    copy->shader = shader;
    return copy;
}

namespace {

// Messages run from file to entry to reason, such as: lib.json: material "Red", "color": colour
// channels must be ≥ 0.
[[noreturn]] void Fail(const std::string& source, std::string_view where, std::string_view what) {
    throw MaterialFileError(fmt::format("{0}: {1}: {2}", source, where, what));
}

Color ParseColor(const json& value, const std::string& source, const std::string& where) {
    if (!value.is_array() || value.size() < 3 || value.size() > 4) {
        Fail(source, where, "expected a colour of 3 or 4 numbers");
    }
    // Alpha starts at 1, so [0.2, 0.5, 0.1] gives an opaque colour.
    float c[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (!value[i].is_number()) Fail(source, where, "expected a colour of 3 or 4 numbers");
        c[i] = value[i].get<float>();
        // There is no upper limit, so an emission of 2.5 is accepted. Alpha follows the same rule
        // as the other channels.
        if (!std::isfinite(c[i]) || c[i] < 0) Fail(source, where, "colour channels must be ≥ 0");
    }
    return {c[0], c[1], c[2], c[3]};
}

// Names match exactly, so "Lit" is refused. A value that is not a string drops through to the same
// error.
ShaderKind ParseShader(const json& value, const std::string& source, const std::string& where) {
    if (value.is_string()) {
        const std::string s = value.get<std::string>();
        if (s == "lit") return ShaderKind::Lit;
        if (s == "unlit") return ShaderKind::Unlit;
        if (s == "transparent") return ShaderKind::Transparent;
    }
    Fail(source, where, "expected \"lit\", \"unlit\" or \"transparent\"");
}

int ParseSize(const json& value, const std::string& source, const std::string& where) {
    // The type test must come first, as get would throw a JSON exception on a string. 256.0 is
    // refused because JSON holds it as a floating-point number. The range is tested as long long
    // so that a value too big for int is not cut down before the comparison.
    if (!value.is_number_integer() || value.get<long long>() < 1 ||
        value.get<long long>() > 16384) {
        Fail(source, where, "expected a whole number of pixels from 1 to 16384");
    }
    return value.get<int>();
}

}  // namespace

// Builds a local library and returns it only when the whole text has passed, so a failure leaves
// the caller with an exception and no half-filled object.
MaterialLibrary MaterialLibrary::Parse(std::string_view text, std::string source) {
    json root;
    try {
        root = ParseJsonText(text);
    } catch (const JsonTextError& e) {
        // Rewraps the JSON error so that callers have one exception type to catch.
        Fail(source, "not valid JSON", e.what());
    }
    if (!root.is_object()) Fail(source, "top level", "expected an object");

    MaterialLibrary lib;
    lib.source_ = std::move(source);
    // The source parameter has been moved from by now, so errors from here on must take the name
    // from src.
    const std::string& src = lib.source_;
    // Section names are checked before any entry is read. Both sections are optional, and an empty
    // object gives an empty library.
    for (const auto& [section, body] : root.items()) {
        if (section != "materials" && section != "renderTextures") {
            Fail(src, section, "unknown section (expected \"materials\" or \"renderTextures\")");
        }
        if (!body.is_object()) Fail(src, section, "expected an object of named entries");
    }

    if (auto it = root.find("materials"); it != root.end()) {
        for (const auto& [name, entry] : it->items()) {
            const std::string where = "material \"" + name + "\"";
            if (name.empty()) Fail(src, "materials", "a material needs a name");
            if (!entry.is_object()) Fail(src, where, "expected an object");
            // A key left out keeps these values, the same as a new Material's own defaults, so an
            // entry of {} is a plain white lit material.
            MaterialDef def{Color::White(), {}, Color::Black(), ShaderKind::Lit};
            for (const auto& [key, value] : entry.items()) {
                const std::string at = where + ", \"" + key + "\"";
                if (key == "color") {
                    def.color = ParseColor(value, src, at);
                } else if (key == "emission") {
                    def.emission = ParseColor(value, src, at);
                } else if (key == "texture") {
                    if (!value.is_string()) Fail(src, at, "expected a texture name");
                    def.texture = value.get<std::string>();
                } else if (key == "shader") {
                    def.shader = ParseShader(value, src, at);
                } else {
                    // Unknown keys fail instead of being skipped, so a misspelling such as
                    // "colour" is reported rather than leaving the material white.
                    Fail(src, at, "unknown key (expected color, emission, texture or shader)");
                }
            }
            lib.materials_.emplace(name, def);
        }
    }
    if (auto it = root.find("renderTextures"); it != root.end()) {
        for (const auto& [name, entry] : it->items()) {
            const std::string where = "render texture \"" + name + "\"";
            if (name.empty()) Fail(src, "renderTextures", "a render texture needs a name");
            if (!entry.is_object()) Fail(src, where, "expected an object");
            // Zero stands for not given. ParseSize refuses 0, so the test after the loop can tell
            // a missing key from a written one.
            TextureDef def{0, 0};
            for (const auto& [key, value] : entry.items()) {
                const std::string at = where + ", \"" + key + "\"";
                if (key == "width") {
                    def.width = ParseSize(value, src, at);
                } else if (key == "height") {
                    def.height = ParseSize(value, src, at);
                } else {
                    Fail(src, at, "unknown key (expected width or height)");
                }
            }
            if (def.width == 0 || def.height == 0) Fail(src, where, "needs a width and a height");
            lib.textures_.emplace(name, def);
        }
    }
    return lib;
}

// The path doubles as the source name in parse errors. Binary mode passes the bytes on unchanged,
// and an empty file goes to Parse as empty text.
MaterialLibrary MaterialLibrary::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw MaterialFileError(fmt::format("{0}: cannot open the material library", path));
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        throw MaterialFileError(fmt::format("{0}: cannot read the material library", path));
    return Parse(text.str(), path);
}

bool MaterialLibrary::HasMaterial(std::string_view name) const {
    return materials_.find(name) != materials_.end();
}

bool MaterialLibrary::HasRenderTexture(std::string_view name) const {
    return textures_.find(name) != textures_.end();
}

// Each call makes a separate object, so changing one result affects neither the definition nor
// earlier results.
std::shared_ptr<Material> MaterialLibrary::CreateMaterial(std::string_view name) const {
    auto it = materials_.find(name);
    if (it == materials_.end()) return nullptr;
    auto m = std::make_shared<Material>(it->first);
    m->color = it->second.color;
    m->mainTexture = it->second.texture;
    m->emissionColor = it->second.emission;
    m->shader = it->second.shader;
    return m;
}

std::shared_ptr<RenderTexture> MaterialLibrary::CreateRenderTexture(std::string_view name) const {
    auto it = textures_.find(name);
    if (it == textures_.end()) return nullptr;
    return std::make_shared<RenderTexture>(it->first, it->second.width, it->second.height);
}

// The sorted order comes from walking the std::map, which keeps its keys in order.
std::vector<std::string> MaterialLibrary::MaterialNames() const {
    std::vector<std::string> out;
    out.reserve(materials_.size());
    for (const auto& [name, def] : materials_) out.push_back(name);
    return out;
}

void MaterialLibrary::Attach(const std::shared_ptr<const MaterialLibrary>& library,
                             AssetLibrary& assets) {
    // Each kind reports a name it lacks once: the asset library asks again on every lookup.
    auto reported = std::make_shared<std::set<std::string, std::less<>>>();
    auto report = [library, reported](std::string_view kind, std::string_view name) {
        // The kind is part of the key, so a material and a render texture that are both missing
        // under the name "Red" are logged separately. emplace reports an insertion just the first
        // time, which keeps later lookups quiet.
        if (reported->emplace(std::string(kind) + ":" + std::string(name)).second) {
            Log::Error("no {0} named \"{1}\" in {2}", kind, name, library->source());
        }
    };
    // The loader captures the shared pointer by value, which keeps the definitions alive for as
    // long as the asset library holds the loader.
    assets.SetLoader(Material::kAssetKind, [library, report](std::string_view name) {
        // Declared as a pointer to Asset so that the lambda returns the base type, not a Material
        // pointer. Null is passed on after the report and means not found.
        std::shared_ptr<Asset> m = library->CreateMaterial(name);
        if (!m) report("material", name);
        return m;
    });
    assets.SetLoader(RenderTexture::kAssetKind, [library, report](std::string_view name) {
        std::shared_ptr<Asset> t = library->CreateRenderTexture(name);
        if (!t) report("render texture", name);
        return t;
    });
}

}  // namespace engine
