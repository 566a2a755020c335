// Models: meshes, materials, a node hierarchy and animation clips read from glTF 2.0 files
// (.glb or .gltf), and ModelRoot, which builds a model's nodes as objects under its own.
//
//   assets/models/NAME.glb  →  ReadModelFile  →  ModelData (asset "model", by NAME)
//   ModelRoot{model: NAME}  →  one child object per node, each node's mesh drawn by a
//                              MeshFilter (mesh "Model") and a MeshRenderer on it
//
// Frames: glTF is right-handed (+y up, +z the model's front, +x its left); the engine is
// left-handed with +x right, so the reader mirrors x. A model made in any glTF tool loads as it
// looks there, facing +z.
//
// Building (windowed runs; headless runs install no model system, so the component stays
// inert and costs nothing): a node whose name matches an object already under the ModelRoot's
// object is drawn by that object, which keeps its own pose (the game moves it: wheels, lamps,
// painted panels); the rest become new children with the node's pose. A renderer the object
// already has keeps its materials; the model's fill the slots it lacks. A model that cannot be
// read logs one error naming the file, and every ModelRoot of it draws its plain fallback shape
// (on the first object under it with a renderer but no shape, else on its own object).
//
// Animation: when the object or a parent carries an Animator, each frame the clip named like
// the animator's current state poses the parts, at the state's playback position (a looping
// state wraps the clip, a one-shot holds its last pose: a dead animal stays down).
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/geometry.hpp"
#include "engine/core/object.hpp"
#include "engine/core/reflect.hpp"
#include "engine/render/material.hpp"
#include "engine/render/renderer.hpp"

namespace engine {

class Animator;

/// A model file that cannot be used; the text names the file and what is wrong.
class ModelFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ModelVertex {
    Vec3 position{0, 0, 0};
    Vec3 normal{0, 1, 0};
    Vec2 uv{0, 0};
    Vec3 color{1, 1, 1};  // multiplies the material's colour
};

/// Triangles drawn with one material.
struct ModelPrimitive {
    std::vector<ModelVertex> vertices;
    std::vector<std::uint32_t> indices;
    int material = -1;  // index into ModelData::materials, −1: plain white
};

struct ModelMesh {
    std::string name;
    std::vector<ModelPrimitive> primitives;
    Bounds bounds;  // around every vertex, local units
};

struct ModelNode {
    std::string name;
    int parent = -1;  // index of an earlier node; −1: a root
    Vec3 position{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1, 1, 1};
    int mesh = -1;
};

/// Keys of one node's translation, rotation or scale over time.
struct ModelChannel {
    enum class Path : std::uint8_t { Translation, Rotation, Scale };
    int node = 0;
    Path path = Path::Rotation;
    bool step = false;         // hold each key (no interpolation)
    std::vector<float> times;  // seconds, increasing
    std::vector<Vec4> values;  // xyz (translation, scale) or a quaternion (x, y, z, w)
};

struct ModelClip {
    std::string name;
    float length = 0;  // seconds: the last key
    std::vector<ModelChannel> channels;
};

/// A model file, read once and shared by every ModelRoot that names it.
class ModelData final : public Asset {
public:
    static constexpr const char* kAssetKind = "model";
    explicit ModelData(std::string name) : Asset(std::move(name)) {}

    std::string source;            // the file it was read from
    std::vector<ModelNode> nodes;  // parents before their children
    std::vector<ModelMesh> meshes;
    std::vector<std::shared_ptr<Material>> materials;
    std::vector<ModelClip> clips;

    /// The clip of that name, or −1.
    [[nodiscard]] int FindClip(std::string_view clip) const noexcept;
    /// Triangles of every mesh once.
    [[nodiscard]] std::size_t triangleCount() const noexcept;
};

/// Reads a .glb or .gltf file. Throws ModelFileError naming the file.
[[nodiscard]] std::shared_ptr<ModelData> ReadModelFile(const std::filesystem::path& file,
                                                       std::string name);

/// Whether `name` may name a model file: letters, digits, '_', '-', '.' and '/' between names,
/// never "..", never absolute. Names come from scene files and must stay inside the folder.
[[nodiscard]] bool IsSafeModelName(std::string_view name) noexcept;

class ModelSystem;

/// Builds its model's nodes under its object (see the header comment).
class ModelRoot : public Component {
public:
    static void Reflect(TypeBuilder<ModelRoot>& t);

    /// The model's name: assets/models/NAME.glb (or .gltf).
    std::string model;
    /// Drawn instead when the model cannot be read: a primitive of this size (MeshFilter's
    /// meaning) around `fallbackCenter`, in `fallbackMaterial` (empty: plain grey).
    MeshPrimitive fallbackMesh = MeshPrimitive::Box;
    Vec3 fallbackSize{1, 1, 1};
    float fallbackRadius = 0.5f;
    float fallbackHeight = 2.0f;
    Vec3 fallbackCenter{0, 0.5f, 0};
    std::string fallbackMaterial;

    /// The model as read, once built; nullptr before or when it failed.
    [[nodiscard]] const std::shared_ptr<ModelData>& data() const noexcept { return data_; }
    [[nodiscard]] bool built() const noexcept { return built_; }
    /// The object drawing node `i`, or nullptr.
    [[nodiscard]] Transform* Part(std::size_t node) const noexcept;
    /// The object drawing the node of that name, or nullptr.
    [[nodiscard]] Transform* Part(std::string_view nodeName) const noexcept;

    void OnEnable() override;

private:
    friend class ModelSystem;
    void Build(ModelSystem& system);
    void Fallback();
    /// Poses the parts from the animator's current state. False once the root is gone.
    void Pose();

    std::shared_ptr<ModelData> data_;
    std::vector<Ref<Transform>> parts_;
    Ref<Animator> animator_;
    std::vector<int> clipOfState_;  // by animator state index; −1: no clip
    int posedClip_ = -2;            // the clip of the last pose (−2: none yet)
    bool built_ = false;
    bool queued_ = false;
};

struct ModelOptions {
    std::filesystem::path folder;  // where model names are looked up; the game hands it over
};

/// Builds queued ModelRoots and poses the animated ones in step 7 of the frame. Add it after
/// the animation system so the poses follow this frame's animator states.
class ModelSystem final : public System {
public:
    ModelSystem(Engine& engine, ModelOptions options);

    void Render() override;
    /// Builds every queued root now (a test, or a loader that wants parts at once).
    void BuildPending();

    [[nodiscard]] Engine& engine() noexcept { return engine_; }
    [[nodiscard]] const std::filesystem::path& folder() const noexcept { return options_.folder; }
    /// Errors logged for files that could not be read (one per file).
    [[nodiscard]] int fileErrors() const noexcept { return fileErrors_; }

    void Queue(ModelRoot& root);

private:
    friend class ModelRoot;
    std::shared_ptr<ModelData> Load(const std::string& name);

    Engine& engine_;
    ModelOptions options_;
    std::vector<Ref<ModelRoot>> pending_;
    std::vector<Ref<ModelRoot>> animated_;
    std::vector<std::string> failed_;
    int fileErrors_ = 0;
};

/// Registers ModelRoot for scene files.
void RegisterModelTypes(TypeRegistry& registry);

/// Makes `engine` read and build models from `options.folder`. Windowed runs call it; headless
/// runs leave models out (ModelRoot then does nothing).
ModelSystem& InstallModels(Engine& engine, const ModelOptions& options = {});

}  // namespace engine
