// Blueprints: a scene file or a template file read and checked, ready to be created any number
// of times. Reading validates everything (JSON, component types, field names and value types,
// references, assets), so creating never fails half-way: a bad file loads nothing.
//
// File format (JSON). A scene: {"objects": [OBJECT, ...]}. A template: one OBJECT.
//   OBJECT = {"name": "Car", "tag": "Player", "layer": 0, "active": true,
//             "position": [x, y, z], "rotation": [pitch, yaw, roll], "scale": [x, y, z],
//             "components": [{"type": "Rigidbody", "enabled": true, "mass": 1200, ...}],
//             "children": [OBJECT, ...]}
//   or an instance of a template, with overrides and additions:
//            {"template": "Crate", "name": "Crate1", "position": [...],
//             "set": {"Breakable": {"hp": 150}, "Model/Animator": {...}},
//             "components": [...], "children": [...]}
// References are object paths: in a scene from a root ("HUD/Score"), in a template relative to
// its root ("." is the root itself, "Arm/Hand" a descendant). A component reference names the
// object ("Body") and, when it has several of the type, which one ("Body#1"). Assets and
// templates are referred to by name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/reflect.hpp"

namespace engine {

/// The largest scene or template file that is read (bytes); a bigger one is refused with an
/// error before it is read, so a load never needs more than a bounded amount of memory.
inline constexpr std::uintmax_t kMaxBlueprintFileBytes = 16u << 20;
/// The longest template name (bytes): its file name must fit the file system's limit.
inline constexpr std::size_t kMaxTemplateNameBytes = 250;

struct FieldSet {
    const FieldInfo* field;
    Value value;
};

struct ComponentDef {
    const TypeInfo* type = nullptr;
    bool enabled = true;
    std::vector<FieldSet> fields;
};

struct ObjectDef {
    std::string name;
    std::string path;  // from the blueprint's root(s), for messages and references
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    int parent = -1;  // index of the parent in the blueprint, −1 for a root
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1};
    std::vector<ComponentDef> components;
};

/// Objects in depth-first order: a parent always comes before its children.
struct Blueprint {
    std::string source;  // the file it was read from
    std::vector<ObjectDef> objects;
};

/// An object template: a blueprint with one root, created by Instantiate.
class Template final : public Asset {
public:
    static constexpr const char* kAssetKind = "template";
    Template(std::string name, Blueprint blueprint)
        : Asset(std::move(name)), blueprint_(std::move(blueprint)) {}
    [[nodiscard]] const Blueprint& blueprint() const noexcept { return blueprint_; }

private:
    Blueprint blueprint_;
};

class SceneFiles;

/// Reads a blueprint step by step, so a background load can spread the work over frames.
class BlueprintReader {
public:
    BlueprintReader(std::string text, std::string source, bool isTemplate);
    ~BlueprintReader();
    BlueprintReader(BlueprintReader&&) noexcept;
    BlueprintReader& operator=(BlueprintReader&&) noexcept;
    /// A reader of the scene file `name`; raises ParseError when the file cannot be read.
    static BlueprintReader ForScene(const SceneFiles& files, std::string_view name);

    /// Does up to `budget` objects' worth of work; true once the blueprint is complete.
    /// Raises ParseError("file: object: Component.field: what") on bad content.
    bool Step(std::size_t budget);
    /// Share of the work done, 0 to 1.
    [[nodiscard]] float progress() const;
    [[nodiscard]] Blueprint Take();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

/// Where scene and template files live: ROOT/NAME.json and ROOT/templates/NAME.json.
class SceneFiles {
public:
    explicit SceneFiles(std::filesystem::path root) : root_(std::move(root)) {}
    [[nodiscard]] const std::filesystem::path& root() const noexcept { return root_; }
    [[nodiscard]] std::filesystem::path ScenePath(std::string_view name) const;
    [[nodiscard]] std::filesystem::path TemplatePath(std::string_view name) const;

    /// Reads and checks a scene file. Raises ParseError("file: object: Component.field: what").
    [[nodiscard]] Blueprint ReadScene(std::string_view name) const;
    /// Reads and checks a template file.
    [[nodiscard]] Blueprint ReadTemplate(std::string_view name) const;
    /// Reads a blueprint from JSON text; `isTemplate` selects the template form and paths.
    [[nodiscard]] static Blueprint Read(const std::string& text, const std::string& source,
                                        bool isTemplate);

    /// Makes templates loadable by name through the engine's assets.
    void InstallTemplateLoader(Engine& engine) const;

private:
    std::filesystem::path root_;
};

/// The objects created from a blueprint, in blueprint order (objects[0] is the first root).
struct Instance {
    std::vector<GameObject*> objects;
    [[nodiscard]] GameObject* root() const { return objects.empty() ? nullptr : objects.front(); }
};

struct BuildOptions {
    Transform* parent = nullptr;         // becomes the parent of the roots
    const Vec3* rootPosition = nullptr;  // replaces the first root's position
    const Quat* rootRotation = nullptr;  // replaces the first root's rotation
};

/// Creates every object of a blueprint in `scene`, sets every field, then runs the created and
/// enabled callbacks of all of them.
Instance Build(const Blueprint& blueprint, Scene& scene, const BuildOptions& options = {});

/// Creates a copy of a template in the active scene at a world position and rotation.
/// Raises MissingReferenceError for a none template.
GameObject& Instantiate(const std::shared_ptr<const Template>& prefab, const Vec3& position,
                        const Quat& rotation);
/// Creates a copy at the template's own pose.
GameObject& Instantiate(const std::shared_ptr<const Template>& prefab);
/// Creates a copy under `parent`, keeping the template's local pose.
GameObject& Instantiate(const std::shared_ptr<const Template>& prefab, Transform& parent);

}  // namespace engine
