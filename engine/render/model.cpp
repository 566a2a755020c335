/*
 * Turns the model name on a ModelRoot into drawn, animated objects. OnEnable queues the root with
 * the ModelSystem, and the system's next Render drains the queue: Build gets the data through
 * Load, gives each node an object and a mesh where it has one, and joins the animated list if
 * there are clips and an Animator. From then on Render calls Pose for active roots in that list.
 * ModelData is shared through the engine's assets, while the parts, the state-to-clip table and
 * the last posed clip belong to one root. When Load returns nothing, Fallback puts a plain shape
 * in place.
 */
#include "engine/render/model.hpp"

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/anim/animator.hpp"
#include "engine/core/log.hpp"
#include "engine/render/gltf_reader.hpp"

namespace engine {

// Sections: model data · names and folders · ModelRoot · the model system.

// ---------------------------------------------------------------------------------------------
// Model data

int ModelData::FindClip(std::string_view clip) const noexcept {
    // With duplicate names the first clip wins. Build stores the result per animator state, and
    // Pose reads a negative value as "rest pose".
    for (std::size_t i = 0; i < clips.size(); ++i) {
        if (clips[i].name == clip) return static_cast<int>(i);
    }
    return -1;
}

std::size_t ModelData::triangleCount() const noexcept {
    std::size_t n = 0;
    for (const ModelMesh& m : meshes) {
        // Whole triples count: 10 indices give 3 triangles. A mesh used by several nodes still
        // counts once.
        for (const ModelPrimitive& p : m.primitives) n += p.indices.size() / 3;
    }
    return n;
}

std::shared_ptr<ModelData> ReadModelFile(const std::filesystem::path& file, std::string name) {
    return gltf::Read(file, std::move(name));
}

// ---------------------------------------------------------------------------------------------
// Names and folders

bool IsSafeModelName(std::string_view name) noexcept {
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    std::size_t start = 0;
    // The last part sets start to size + 1, which ends the loop. "a/b" has size 3: the parts begin
    // at 0 and 2, then start becomes 4.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        // An empty part comes from a doubled slash, as in "a//b". Dots are refused only as a whole
        // part, so "car..old" passes.
        if (part.empty() || part == "." || part == "..") return false;
        for (char c : part) {
            // Spelled-out ranges don't depend on the locale. Backslashes and colons fail here, so
            // Windows separators and drive prefixes are refused too.
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
            if (!ok) return false;
        }
        start = end + 1;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// ModelRoot

void ModelRoot::Reflect(TypeBuilder<ModelRoot>& t) {
    // Lists the settings a scene supplies. The build state is left out because Build works it out
    // from them.
    t.Field(ENGINE_NAMED(&ModelRoot::model))
        .Field(ENGINE_NAMED(&ModelRoot::fallbackMesh))
        .Field(ENGINE_NAMED(&ModelRoot::fallbackSize))
        .Field(ENGINE_NAMED(&ModelRoot::fallbackRadius))
        .Field(ENGINE_NAMED(&ModelRoot::fallbackHeight))
        .Field(ENGINE_NAMED(&ModelRoot::fallbackCenter))
        .Field(ENGINE_NAMED(&ModelRoot::fallbackMaterial));
}

// The bounds check also covers a root that isn't built or whose model failed, where parts_ is
// empty, and a negative index cast to size_t, which becomes huge.
Transform* ModelRoot::Part(std::size_t node) const noexcept {
    return node < parts_.size() ? parts_[node].Get() : nullptr;
}

Transform* ModelRoot::Part(std::string_view nodeName) const noexcept {
    if (!data_) return nullptr;
    // Among nodes with the same name the first one decides, even if its object is gone and the
    // result is nullptr.
    for (std::size_t i = 0; i < data_->nodes.size(); ++i) {
        if (data_->nodes[i].name == nodeName) return Part(i);
    }
    return nullptr;
}

// Enabling again after a build does nothing, so the parts are made once. Without a ModelSystem
// neither flag is set, and a later enable tries again.
void ModelRoot::OnEnable() {
    if (built_ || queued_) return;
    Engine* e = Engine::TryCurrent();
    if (e == nullptr) return;
    if (ModelSystem* system = e->GetSystem<ModelSystem>()) system->Queue(*this);
}

namespace {

/// The first object named `name` under `root` (depth first, `root` itself excluded) that no
/// node has taken yet.
Transform* FindFree(const Transform& root, std::string_view name,
                    const std::vector<Transform*>& taken) {
    for (Transform* child : root.children()) {
        // Skipping taken objects lets two nodes named "Wheel" claim two different objects. It also
        // keeps children created earlier in the same Build from being matched again.
        if (child->gameObject().name() == name &&
            std::find(taken.begin(), taken.end(), child) == taken.end()) {
            return child;
        }
        if (Transform* t = FindFree(*child, name, taken)) return t;
    }
    return nullptr;
}

}  // namespace

void ModelRoot::Build(ModelSystem& system) {
    queued_ = false;
    if (built_) return;
    // Set before loading, so a failed model counts as built too and its fallback isn't made twice.
    built_ = true;
    data_ = system.Load(model);
    if (!data_) {
        Fallback();
        return;
    }
    Engine& engine = system.engine();
    // One entry per node, so a node index is also an index into parts_. Part and Pose rely on
    // this.
    parts_.assign(data_->nodes.size(), Ref<Transform>());
    std::vector<Transform*> taken;
    taken.reserve(data_->nodes.size());
    const auto modelData = std::const_pointer_cast<const ModelData>(data_);
    for (std::size_t i = 0; i < data_->nodes.size(); ++i) {
        const ModelNode& node = data_->nodes[i];
        // Parents come before their children in nodes, so the parent's entry is already filled
        // when a child asks for it. Nodes without a parent hang from this object.
        Transform* parent =
            node.parent >= 0 ? parts_[static_cast<std::size_t>(node.parent)].Get() : nullptr;
        if (parent == nullptr) parent = &transform();
        // The search covers everything under the root, not just the node's parent, so a scene may
        // arrange its own objects differently from the file.
        Transform* t = FindFree(transform(), node.name, taken);
        if (t == nullptr) {
            GameObject& o = engine.CreateObject(node.name, gameObject().scene());
            o.SetLayer(gameObject().layer());
            // Parent first, then the local pose, because the node's values are relative to that
            // parent.
            o.transform().SetParent(parent, false);
            o.transform().SetLocalPosition(node.position);
            o.transform().SetLocalRotation(node.rotation);
            o.transform().SetLocalScale(node.scale);
            t = &o.transform();
        }
        taken.push_back(t);
        parts_[i] = t;
        // A node with no mesh, or an index outside the list, still keeps its object: children
        // attach to it and clips may move it.
        if (node.mesh < 0 || static_cast<std::size_t>(node.mesh) >= data_->meshes.size()) continue;
        GameObject& o = t->gameObject();
        MeshFilter* filter = o.GetComponent<MeshFilter>();
        if (filter == nullptr) filter = &o.AddComponent<MeshFilter>();
        // An existing filter is switched over to the model's mesh, and its centre offset is
        // cleared so that the vertices stay where the file puts them.
        filter->mesh = MeshPrimitive::Model;
        filter->model = model;
        filter->part = node.mesh;
        filter->center = Vec3(0);
        filter->modelData = modelData;
        MeshRenderer* renderer = o.GetComponent<MeshRenderer>();
        if (renderer == nullptr) renderer = &o.AddComponent<MeshRenderer>();
        const ModelMesh& mesh = data_->meshes[static_cast<std::size_t>(node.mesh)];
        // Starts after the materials already there: with 1 material and 3 primitives, slots 1 and
        // 2 are added. A primitive without a valid material still gets a null slot, so slot p
        // keeps matching primitive p.
        for (std::size_t p = renderer->materials.size(); p < mesh.primitives.size(); ++p) {
            const int m = mesh.primitives[p].material;
            renderer->materials.push_back(m >= 0 && static_cast<std::size_t>(m) <
                                                        data_->materials.size()
                                              ? data_->materials[static_cast<std::size_t>(m)]
                                              : nullptr);
        }
        // Slots the scene left empty take the model's material.
        for (std::size_t p = 0; p < mesh.primitives.size() && p < renderer->materials.size(); ++p) {
            const int m = mesh.primitives[p].material;
            if (!renderer->materials[p] && m >= 0 &&
                static_cast<std::size_t>(m) < data_->materials.size()) {
                renderer->materials[p] = data_->materials[static_cast<std::size_t>(m)];
            }
        }
    }
    if (data_->clips.empty()) return;
    // Looked up during Build alone, so an Animator added afterwards doesn't drive this root.
    Animator* animator = gameObject().GetComponentInParent<Animator>();
    if (animator == nullptr) return;
    animator_ = animator;
    clipOfState_.clear();
    // Names are matched once here, not every frame. States "Idle" and "Walk" with a single clip
    // "Walk" give {-1, 0}. The table follows the order of the animator's states, so those must
    // stay as they are after Build.
    for (const AnimatorState& s : animator->states) clipOfState_.push_back(data_->FindClip(s.name));
    system.animated_.push_back(this);
}

namespace {

/// The first object under `t` (itself included) with a renderer but no shape to draw.
GameObject* EmptyRenderer(Transform& t) {
    GameObject& o = t.gameObject();
    if (o.GetComponent<MeshRenderer>() != nullptr && o.GetComponent<MeshFilter>() == nullptr)
        return &o;
    for (Transform* child : t.children()) {
        if (GameObject* found = EmptyRenderer(*child)) return found;
    }
    return nullptr;
}

}  // namespace

void ModelRoot::Fallback() {
    // The shape goes where the scene waits for the model's look: a renderer without a shape
    // (a painted panel, a gun's model, which the game switches), else this object.
    GameObject* target = EmptyRenderer(transform());
    GameObject& o = target != nullptr ? *target : gameObject();
    // A target from EmptyRenderer has no filter, so this concerns the root's own object: if it
    // already has a shape, that shape stays.
    if (o.GetComponent<MeshFilter>() != nullptr) return;
    MeshFilter& filter = o.AddComponent<MeshFilter>();
    // The Model kind draws from loaded data, which is absent here, so a box replaces it.
    filter.mesh = fallbackMesh == MeshPrimitive::Model ? MeshPrimitive::Box : fallbackMesh;
    filter.size = fallbackSize;
    filter.radius = fallbackRadius;
    filter.height = fallbackHeight;
    filter.center = fallbackCenter;
    MeshRenderer* existing = o.GetComponent<MeshRenderer>();
    if (existing != nullptr && existing->material()) return;  // it keeps the scene's material
    MeshRenderer& renderer = existing != nullptr ? *existing : o.AddComponent<MeshRenderer>();
    std::shared_ptr<Material> m;
    if (!fallbackMaterial.empty()) {
        if (Engine* e = Engine::TryCurrent()) m = e->assets().Find<Material>(fallbackMaterial);
    }
    // Covers an empty material name, no current engine and a name the assets don't know. The grey
    // material belongs to this root and isn't added to the assets.
    if (!m) {
        m = std::make_shared<Material>("ModelFallback");
        m->color = Color{0.55f, 0.55f, 0.55f, 1};
    }
    renderer.SetMaterial(std::move(m));
}

namespace {

/// The key pair around `t` and the blend between them.
void Keys(const std::vector<float>& times, float t, std::size_t& a, std::size_t& b, float& f) {
    // Finds the first key later than t. With times {0, 0.5, 1} and t = 0.75, b is 2, a is 1 and f
    // is 0.25 / 0.5 = 0.5. The list must not be empty, which Pose checks before calling.
    const auto it = std::upper_bound(times.begin(), times.end(), t);
    // Before the first key its value is held; at or after the last key the branch below holds that
    // one.
    if (it == times.begin()) {
        a = b = 0;
        f = 0;
        return;
    }
    if (it == times.end()) {
        a = b = times.size() - 1;
        f = 0;
        return;
    }
    b = static_cast<std::size_t>(it - times.begin());
    a = b - 1;
    const float span = times[b] - times[a];
    f = span > 0 ? (t - times[a]) / span : 0.0f;
}

}  // namespace

void ModelRoot::Pose() {
    const Animator* animator = animator_.Get();
    if (animator == nullptr || !data_) return;
    // A disabled animator leaves the parts in their last pose instead of resetting them.
    if (!animator->isActiveAndEnabled()) return;
    const int state = animator->currentStateIndex();
    const int clipIndex = state >= 0 && static_cast<std::size_t>(state) < clipOfState_.size()
                              ? clipOfState_[static_cast<std::size_t>(state)]
                              : -1;
    // posedClip_ starts at -2, so the first call always enters here. Only a real clip, 0 or above,
    // has moved parts that need resetting.
    if (clipIndex != posedClip_) {
        // Back to the rest pose, so that nothing of the last clip stays behind.
        if (posedClip_ >= 0) {
            for (const ModelChannel& c :
                 data_->clips[static_cast<std::size_t>(posedClip_)].channels) {
                // Part returns nullptr for an index outside the nodes, so this check also guards
                // the nodes lookup below.
                Transform* t = Part(static_cast<std::size_t>(c.node));
                if (t == nullptr) continue;
                const ModelNode& n = data_->nodes[static_cast<std::size_t>(c.node)];
                if (c.path == ModelChannel::Path::Rotation) t->SetLocalRotation(n.rotation);
                else if (c.path == ModelChannel::Path::Translation) t->SetLocalPosition(n.position);
                else t->SetLocalScale(n.scale);
            }
        }
        posedClip_ = clipIndex;
    }
    if (clipIndex < 0) return;
    const ModelClip& clip = data_->clips[static_cast<std::size_t>(clipIndex)];
    const AnimatorState& s = animator->states[static_cast<std::size_t>(state)];
    float n = animator->normalizedTime();
    // A playback position of 2.25 becomes 0.25 when looping and 1 for a one-shot. With a clip of
    // 0.8 seconds that is 0.2 s, or 0.8 s, where Keys holds the last key.
    n = s.loop ? n - std::floor(n) : std::clamp(n, 0.0f, 1.0f);
    const float time = n * clip.length;
    for (const ModelChannel& c : clip.channels) {
        Transform* t = Part(static_cast<std::size_t>(c.node));
        if (t == nullptr || c.times.empty()) continue;
        std::size_t a = 0, b = 0;
        float f = 0;
        Keys(c.times, time, a, b, f);
        // A zero blend keeps the earlier key's value until the next key is reached.
        if (c.step) f = 0;
        const Vec4& va = c.values[a];
        const Vec4& vb = c.values[b];
        if (c.path == ModelChannel::Path::Rotation) {
            // Keys store x, y, z, w, but the Quat constructor takes w first.
            const Quat qa(va.w, va.x, va.y, va.z), qb(vb.w, vb.x, vb.y, vb.z);
            // Normalizing removes length errors from the keys and the blend, which would otherwise
            // distort the part.
            t->SetLocalRotation(glm::normalize(glm::slerp(qa, qb, f)));
        } else {
            const Vec3 v = glm::mix(Vec3(va), Vec3(vb), f);
            if (c.path == ModelChannel::Path::Translation) t->SetLocalPosition(v);
            else t->SetLocalScale(v);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The model system

ModelSystem::ModelSystem(Engine& engine, ModelOptions options)
    : engine_(engine), options_(std::move(options)) {}

void ModelSystem::Queue(ModelRoot& root) {
    // Blocks a second entry if the root is disabled and enabled again before it is built.
    root.queued_ = true;
    pending_.push_back(&root);
}

void ModelSystem::BuildPending() {
    // Building may enable new roots (nested models): they queue and build in the next round.
    while (!pending_.empty()) {
        std::vector<Ref<ModelRoot>> batch;
        // The batch is detached first because Build can enable roots that call Queue, and growing
        // pending_ during the walk would invalidate the loop.
        batch.swap(pending_);
        for (const Ref<ModelRoot>& ref : batch) {
            if (ModelRoot* r = ref.Get()) r->Build(*this);
        }
    }
}

void ModelSystem::Render() {
    if (!pending_.empty()) BuildPending();
    // Destroyed roots leave the list; inactive ones stay in it and are posed again once active.
    std::erase_if(animated_, [](const Ref<ModelRoot>& r) { return r.IsNone(); });
    for (const Ref<ModelRoot>& ref : animated_) {
        if (ModelRoot* r = ref.Get(); r != nullptr && r->gameObject().activeInHierarchy())
            r->Pose();
    }
}

std::shared_ptr<ModelData> ModelSystem::Load(const std::string& name) {
    // Checked first, so a bad name costs one error and one read attempt however many roots use it.
    if (std::find(failed_.begin(), failed_.end(), name) != failed_.end()) return nullptr;
    if (auto found = engine_.assets().Find<ModelData>(name)) return found;
    auto fail = [&](const std::string& why) {
        failed_.push_back(name);
        ++fileErrors_;
        Log::Error("{0}; a plain shape stands in for it", why);
        return nullptr;
    };
    // Must come before the path is joined: an absolute name would replace the folder instead of
    // extending it.
    if (!IsSafeModelName(name)) {
        return fail(fmt::format("the model name \"{0}\" is not a file name under {1}", name,
                                options_.folder.string()));
    }
    // The ending is appended, not swapped, so "car.v2" becomes "car.v2.glb". The .glb wins when
    // both files exist, and its path is also the one tried when neither does.
    std::filesystem::path file = options_.folder / (name + ".glb");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        const std::filesystem::path text = options_.folder / (name + ".gltf");
        if (std::filesystem::is_regular_file(text, ec)) file = text;
    }
    // Only ModelFileError means an unusable model; other exceptions pass on to the caller.
    try {
        std::shared_ptr<ModelData> data = ReadModelFile(file, name);
        engine_.assets().Add(data);
        return data;
    } catch (const ModelFileError& e) {
        return fail(e.what());
    }
}

void RegisterModelTypes(TypeRegistry& registry) { registry.Register<ModelRoot>(); }

ModelSystem& InstallModels(Engine& engine, const ModelOptions& options) {
    // The constructor doesn't look for roots that are already enabled, so install the system
    // before scenes enable theirs.
    return engine.AddSystem(std::make_unique<ModelSystem>(engine, options));
}

}  // namespace engine
