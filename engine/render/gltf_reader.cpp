/*
 * Loads a glTF model through tinygltf and rebuilds it as the engine's ModelData. Materials,
 * meshes, nodes and animations are converted in that order, since later stages check their indices
 * against the lists built earlier. Numbers come out of the file's buffers through Reader, which
 * checks an accessor's extent before decoding it. Positions, normals, translations and rotations
 * are mirrored in x on the way in, while scales stay as they are. A broken file ends in a
 * ModelFileError, but a few mismatches, such as an attribute of the wrong length, are passed over.
 */
#include "engine/render/gltf_reader.hpp"

// tinygltf is header-only: its implementation lives in this one file, without image decoding.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstring>
#include <deque>

#include "engine/render/model.hpp"

namespace engine::gltf {
namespace {

// Being noreturn, it lets callers carry on after a failed check without a dummy return, as
// Locate's callers do with the base pointer it fills.
[[noreturn]] void Fail(const std::filesystem::path& file, const std::string& why) {
    throw ModelFileError(fmt::format("the model file {0} cannot be read: {1}", file.string(), why));
}

// Returning true tells tinygltf that the image was dealt with; false would make the whole load
// fail for a model with embedded pictures.
bool IgnoreImage(tinygltf::Image*, const int, std::string*, std::string*, int, int,
                 const unsigned char*, int, void*) {
    return true;  // images are not used
}

/// Mirrors x: glTF's right-handed frame into the engine's left-handed one.
Vec3 Mirror(Vec3 v) { return {-v.x, v.y, v.z}; }
// A mirror in x keeps turns about x and reverses turns about y and z, so y and z change sign. A
// quarter turn about y, (w 0.707, y 0.707), becomes (w 0.707, y -0.707). Vectors and rotations
// must both go through Mirror, or children would turn the wrong way about their parents.
Quat Mirror(Quat q) { return {q.w, q.x, -q.y, -q.z}; }

/// Reads an accessor as `width` floats per element (integers normalised when flagged).
class Reader {
public:
    Reader(const tinygltf::Model& m, const std::filesystem::path& file) : m_(m), file_(file) {}

    // The result holds count * width floats whatever the file stores: surplus components are
    // dropped and absent ones stay 0. Reading two elements of a three-component colour at width 4
    // gives 8 floats, with a 1 in places 3 and 7. Callers divide the size by the width to get the
    // element count.
    std::vector<float> Floats(int index, int width) const {
        const tinygltf::Accessor& a = Accessor(index);
        const int components = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type));
        // tinygltf answers a negative number for a type it does not know, which must be caught
        // before the casts to size_t below turn it into a huge size.
        if (components < 1) Fail(file_, fmt::format("accessor {0} has an unknown type", index));
        const int size =
            tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(a.componentType));
        if (size < 1) Fail(file_, fmt::format("accessor {0} has an unknown component type", index));
        const unsigned char* base = nullptr;
        std::size_t stride = 0;
        Locate(a, static_cast<std::size_t>(components) * static_cast<std::size_t>(size), base,
               stride);
        std::vector<float> out(a.count * static_cast<std::size_t>(width), 0.0f);
        for (std::size_t i = 0; i < a.count; ++i) {
            const unsigned char* e = base + i * stride;
            for (int c = 0; c < std::min(components, width); ++c) {
                out[i * static_cast<std::size_t>(width) + static_cast<std::size_t>(c)] =
                    Component(e + c * size, a.componentType, a.normalized);
            }
            // A colour without alpha is opaque.
            if (components < width && width == 4) out[i * 4 + 3] = 1.0f;
        }
        return out;
    }

    // Widens 1, 2 or 4 byte indices to 32 bits. ReadPrimitive later uses the results as subscripts
    // into its vertices without another check, so the comparison with vertexCount here is what
    // keeps those reads inside the array.
    std::vector<std::uint32_t> Indices(int index, std::size_t vertexCount) const {
        const tinygltf::Accessor& a = Accessor(index);
        const int size =
            tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(a.componentType));
        if (a.type != TINYGLTF_TYPE_SCALAR || (size != 1 && size != 2 && size != 4)) {
            Fail(file_, fmt::format("accessor {0} is not a list of indices", index));
        }
        const unsigned char* base = nullptr;
        std::size_t stride = 0;
        Locate(a, static_cast<std::size_t>(size), base, stride);
        std::vector<std::uint32_t> out(a.count);
        for (std::size_t i = 0; i < a.count; ++i) {
            const unsigned char* e = base + i * stride;
            std::uint32_t v = 0;
            if (size == 1) v = *e;
            if (size == 2) {
                std::uint16_t s = 0;
                // Copied by memcpy because the byte offsets come from the file and need not be
                // aligned for the type.
                std::memcpy(&s, e, 2);
                v = s;
            }
            if (size == 4) std::memcpy(&v, e, 4);
            if (v >= vertexCount)
                Fail(file_,
                     fmt::format("index {0} of accessor {1} is past the vertices", v, index));
            out[i] = v;
        }
        return out;
    }

    // Lets a caller compare lengths before decoding. It goes through Accessor, so a missing or
    // sparse accessor throws here as well.
    std::size_t Count(int index) const { return Accessor(index).count; }

private:
    const tinygltf::Accessor& Accessor(int index) const {
        if (index < 0 || static_cast<std::size_t>(index) >= m_.accessors.size()) {
            Fail(file_, fmt::format("accessor {0} does not exist", index));
        }
        const tinygltf::Accessor& a = m_.accessors[static_cast<std::size_t>(index)];
        // A sparse accessor keeps replacement values apart from its buffer view, so reading the
        // view alone would give wrong numbers.
        if (a.sparse.isSparse)
            Fail(file_, fmt::format("accessor {0} is sparse (not supported)", index));
        return a;
    }

    /// The first element and the distance between elements, checked against the buffer.
    void Locate(const tinygltf::Accessor& a, std::size_t elementSize, const unsigned char*& base,
                std::size_t& stride) const {
        if (a.bufferView < 0 || static_cast<std::size_t>(a.bufferView) >= m_.bufferViews.size()) {
            Fail(file_, "an accessor has no buffer view");
        }
        const tinygltf::BufferView& view = m_.bufferViews[static_cast<std::size_t>(a.bufferView)];
        if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= m_.buffers.size()) {
            Fail(file_, "a buffer view has no buffer");
        }
        const tinygltf::Buffer& buffer = m_.buffers[static_cast<std::size_t>(view.buffer)];
        // In glTF a stride of 0 means the elements are tightly packed, so the step is then the
        // element's own size.
        stride = view.byteStride != 0 ? view.byteStride : elementSize;
        const std::size_t start = view.byteOffset + a.byteOffset;
        // The last element needs its own bytes but no padding after it: 3 elements of 12 bytes at
        // a stride of 16 need 2 * 16 + 12 = 44 bytes, not 48. The count of 0 is handled apart
        // because count - 1 would wrap round in an unsigned type.
        const std::size_t need = a.count == 0 ? 0 : (a.count - 1) * stride + elementSize;
        // The view must fit in the buffer and the accessor in the view. A stride shorter than an
        // element would make neighbours overlap and is refused too.
        if (view.byteOffset + view.byteLength > buffer.data.size() ||
            a.byteOffset + need > view.byteLength || stride < elementSize) {
            Fail(file_, "an accessor reaches past its buffer");
        }
        base = buffer.data.data() + start;
    }

    // Turns one stored component into a float. When normalized is set, the smaller integers map to
    // 0..1 or -1..1: an unsigned byte of 51 gives 51 / 255 = 0.2.
    static float Component(const unsigned char* p, int type, bool normalized) {
        switch (type) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                float f = 0;
                std::memcpy(&f, p, 4);
                return f;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                return normalized ? static_cast<float>(*p) / 255.0f : static_cast<float>(*p);
            case TINYGLTF_COMPONENT_TYPE_BYTE: {
                const auto v = static_cast<float>(static_cast<signed char>(*p));
                // Signed types have one more negative step than positive: -128 / 127 is about
                // -1.008, so the result is held at -1.
                return normalized ? std::max(v / 127.0f, -1.0f) : v;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                std::uint16_t s = 0;
                std::memcpy(&s, p, 2);
                return normalized ? static_cast<float>(s) / 65535.0f : static_cast<float>(s);
            }
            case TINYGLTF_COMPONENT_TYPE_SHORT: {
                std::int16_t s = 0;
                std::memcpy(&s, p, 2);
                return normalized ? std::max(static_cast<float>(s) / 32767.0f, -1.0f)
                                  : static_cast<float>(s);
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                std::uint32_t u = 0;
                std::memcpy(&u, p, 4);
                return static_cast<float>(u);
            }
            default: return 0;
        }
    }

    // Both members are references, so the model and the path must outlive the Reader. In Read all
    // three are used within the same call.
    const tinygltf::Model& m_;
    const std::filesystem::path& file_;
};

// Fewer than three numbers count as no colour and give the fallback; exactly three give an opaque
// one.
Color ColorOf(const std::vector<double>& v, Color fallback) {
    if (v.size() < 3) return fallback;
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
            v.size() > 3 ? static_cast<float>(v[3]) : 1.0f};
}

// Builds one drawable piece. Positions come first because they set the vertex count n that the
// other attributes and the indices are checked against. Normals come last because the fallback
// needs mirrored positions and the final triangle list.
ModelPrimitive ReadPrimitive(const Reader& r, const tinygltf::Primitive& p,
                             const std::filesystem::path& file) {
    ModelPrimitive out;
    const auto position = p.attributes.find("POSITION");
    if (position == p.attributes.end()) Fail(file, "a mesh primitive has no POSITION");
    const std::vector<float> pos = r.Floats(position->second, 3);
    const std::size_t n = pos.size() / 3;
    out.vertices.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        out.vertices[i].position = Mirror(Vec3(pos[i * 3], pos[i * 3 + 1], pos[i * 3 + 2]));
    // Texture coordinates whose count differs from the positions' are ignored, and the vertices
    // keep their default uv. Colours below follow the same rule, while normals of the wrong count
    // are computed instead.
    if (const auto it = p.attributes.find("TEXCOORD_0");
        it != p.attributes.end() && r.Count(it->second) == n) {
        const std::vector<float> uv = r.Floats(it->second, 2);
        for (std::size_t i = 0; i < n; ++i) out.vertices[i].uv = {uv[i * 2], uv[i * 2 + 1]};
    }
    if (const auto it = p.attributes.find("COLOR_0");
        it != p.attributes.end() && r.Count(it->second) == n) {
        // Read at width 4 so that colours with and without alpha share one layout; the alpha is
        // then dropped.
        const std::vector<float> c = r.Floats(it->second, 4);
        for (std::size_t i = 0; i < n; ++i)
            out.vertices[i].color = {c[i * 4], c[i * 4 + 1], c[i * 4 + 2]};
    }
    // Without an index list the vertices are taken in file order, three to a triangle, so later
    // code can rely on indices being there.
    if (p.indices >= 0) {
        out.indices = r.Indices(p.indices, n);
    } else {
        out.indices.resize(n);
        for (std::size_t i = 0; i < n; ++i) out.indices[i] = static_cast<std::uint32_t>(i);
    }
    // Drops a trailing incomplete triangle: 8 indices become 8 / 3 * 3 = 6.
    out.indices.resize(out.indices.size() / 3 * 3);
    if (const auto it = p.attributes.find("NORMAL");
        it != p.attributes.end() && r.Count(it->second) == n) {
        const std::vector<float> nr = r.Floats(it->second, 3);
        for (std::size_t i = 0; i < n; ++i) {
            out.vertices[i].normal = Mirror(Vec3(nr[i * 3], nr[i * 3 + 1], nr[i * 3 + 2]));
        }
    } else {
        // Flat normals from the faces (glTF's winding: counter-clockwise in its frame, which the
        // mirror makes clockwise in ours).
        std::vector<Vec3> sum(n, Vec3(0));
        for (std::size_t i = 0; i + 2 < out.indices.size(); i += 3) {
            const Vec3& a = out.vertices[out.indices[i]].position;
            const Vec3& b = out.vertices[out.indices[i + 1]].position;
            const Vec3& c = out.vertices[out.indices[i + 2]].position;
            // The minus undoes the mirror's effect on the cross product. A file triangle (0,0,0),
            // (1,0,0), (0,1,0) faces +z; mirrored, its second corner is (-1,0,0) and the plain
            // product points to -z. The length is left alone, twice the triangle's area, so larger
            // faces weigh more at a shared vertex.
            const Vec3 f = -glm::cross(b - a, c - a);
            for (std::size_t k = 0; k < 3; ++k) sum[out.indices[i + k]] += f;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const float len = glm::length(sum[i]);
            // A vertex that no triangle uses, or whose faces cancel out or have no area, has a
            // zero sum; it gets an upward normal instead of a division by zero.
            out.vertices[i].normal = len > 0 ? sum[i] / len : Vec3(0, 1, 0);
        }
    }
    out.material = p.material;
    return out;
}

}  // namespace

// The stages share index spaces. Materials and meshes are appended one for one in file order, so
// the file's indices stay valid in ModelData. Nodes are renumbered, and the table called ours
// translates them for the animations.
std::shared_ptr<ModelData> Read(const std::filesystem::path& file, std::string name) {
    std::error_code ec;
    // The error_code overload does not throw, so a path that cannot be examined also ends in this
    // ModelFileError instead of a filesystem exception.
    if (!std::filesystem::is_regular_file(file, ec)) Fail(file, "no such file");
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(&IgnoreImage, nullptr);
    tinygltf::Model m;
    std::string err, warn;
    const bool binary = file.extension() == ".glb";
    const bool ok = binary ? loader.LoadBinaryFromFile(&m, &err, &warn, file.string())
                           : loader.LoadASCIIFromFile(&m, &err, &warn, file.string());
    // The loader may fail without a message, hence the stock text.
    if (!ok) Fail(file, err.empty() ? std::string("not a glTF 2.0 file") : err);

    auto data = std::make_shared<ModelData>(std::move(name));
    data->source = file.string();
    const Reader reader(m, file);

    for (const tinygltf::Material& mat : m.materials) {
        auto out = std::make_shared<Material>(data->name() + "/" + mat.name);
        out->color = ColorOf(mat.pbrMetallicRoughness.baseColorFactor, Color::White());
        const Color e = ColorOf(mat.emissiveFactor, Color::Black());
        out->emissionColor = {e.r, e.g, e.b, 1};
        if (mat.alphaMode == "BLEND") out->shader = ShaderKind::Transparent;
        // Tested after the blend mode, so a material that is both blended and unlit ends up as
        // Unlit.
        if (mat.extensions.count("KHR_materials_unlit") != 0) out->shader = ShaderKind::Unlit;
        data->materials.push_back(std::move(out));
    }

    for (const tinygltf::Mesh& mesh : m.meshes) {
        ModelMesh out;
        out.name = mesh.name;
        // The limits start inside out so that the first vertex replaces both. If no vertex
        // arrives, lo.x is still above hi.x, and the mesh gets default bounds below. Positions are
        // already mirrored, so the box is in the engine's frame.
        Vec3 lo(1e30f), hi(-1e30f);
        for (const tinygltf::Primitive& p : mesh.primitives) {
            if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1)
                continue;  // points and lines: not drawn
            ModelPrimitive prim = ReadPrimitive(reader, p, file);
            // A material index past the list is treated as no material rather than as an error.
            if (prim.material >= static_cast<int>(data->materials.size())) prim.material = -1;
            for (const ModelVertex& v : prim.vertices) {
                lo = glm::min(lo, v.position);
                hi = glm::max(hi, v.position);
            }
            out.primitives.push_back(std::move(prim));
        }
        out.bounds = lo.x <= hi.x ? Bounds::FromMinMax(lo, hi) : Bounds();
        // Added even when it has no primitives left, because skipping it would shift the numbers
        // that nodes use to refer to later meshes.
        data->meshes.push_back(std::move(out));
    }

    // Nodes of the scene, parents first (breadth first from the roots).
    std::vector<int> roots;
    // The default scene is used if its index is valid, otherwise the first one. A file without
    // scenes takes as roots the nodes that no other node lists as a child: if node 0 has children
    // 1 and 2, the only root is 0.
    if (!m.scenes.empty()) {
        const std::size_t s =
            m.defaultScene >= 0 && static_cast<std::size_t>(m.defaultScene) < m.scenes.size()
                ? static_cast<std::size_t>(m.defaultScene)
                : 0;
        roots = m.scenes[s].nodes;
    } else {
        std::vector<char> child(m.nodes.size(), 0);
        for (const tinygltf::Node& n : m.nodes) {
            for (int c : n.children) {
                if (c >= 0 && static_cast<std::size_t>(c) < child.size())
                    child[static_cast<std::size_t>(c)] = 1;
            }
        }
        for (std::size_t i = 0; i < m.nodes.size(); ++i) {
            if (child[i] == 0) roots.push_back(static_cast<int>(i));
        }
    }
    // An entry of -1 means the node has not been reached. The table serves as the visited mark
    // during the walk and afterwards tells the animations which nodes belong to the scene.
    std::vector<int> ours(m.nodes.size(), -1);  // file node → our node
    std::deque<std::pair<int, int>> queue;      // file node, our parent
    for (int r : roots) queue.emplace_back(r, -1);
    // A node is stored before its children are queued, so a parent's index is always lower than
    // its child's. With root 5 and children 2 and 7, file nodes 5, 2, 7 become 0, 1, 2, the last
    // two with parent 0.
    while (!queue.empty()) {
        // The pair is copied, not referenced, because pop_front destroys the element.
        const auto [index, parent] = queue.front();
        queue.pop_front();
        if (index < 0 || static_cast<std::size_t>(index) >= m.nodes.size())
            Fail(file, "a node index is out of range");
        // Besides shared children, this stops a cycle, which would otherwise keep the queue filled
        // for ever.
        if (ours[static_cast<std::size_t>(index)] >= 0)
            Fail(file, "a node appears twice in the hierarchy");
        const tinygltf::Node& n = m.nodes[static_cast<std::size_t>(index)];
        ModelNode out;
        out.name = n.name.empty() ? fmt::format("node{0}", index) : n.name;
        out.parent = parent;
        out.mesh =
            n.mesh >= 0 && static_cast<std::size_t>(n.mesh) < data->meshes.size() ? n.mesh : -1;
        // Splits a matrix into the parts a node stores. Column 3 is the translation, and the
        // lengths of the first three columns are the scale; dividing by them leaves the rotation.
        // A first column of (0, 2, 0) gives scale 2 and axis (0, 1, 0). The small floor keeps a
        // zero scale from dividing by zero.
        if (n.matrix.size() == 16) {
            glm::dmat4 dm = glm::make_mat4(n.matrix.data());
            const glm::mat4 mat = glm::mat4(dm);
            const Vec3 t{mat[3]};
            const Vec3 s{glm::length(Vec3{mat[0]}), glm::length(Vec3{mat[1]}),
                         glm::length(Vec3{mat[2]})};
            const glm::mat3 rot{Vec3{mat[0]} / std::max(s.x, 1e-12f),
                                Vec3{mat[1]} / std::max(s.y, 1e-12f),
                                Vec3{mat[2]} / std::max(s.z, 1e-12f)};
            out.position = Mirror(t);
            out.rotation = Mirror(glm::normalize(glm::quat_cast(rot)));
            // Scale is not mirrored: flipping x before and after scaling along the axes cancels
            // out.
            out.scale = s;
        } else {
            if (n.translation.size() == 3) {
                out.position = Mirror(Vec3(static_cast<float>(n.translation[0]),
                                           static_cast<float>(n.translation[1]),
                                           static_cast<float>(n.translation[2])));
            }
            if (n.rotation.size() == 4) {
                // The file stores x, y, z, w but the Quat constructor takes w first, hence element
                // 3 in front.
                out.rotation = Mirror(glm::normalize(
                    Quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                         static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2]))));
            }
            if (n.scale.size() == 3) {
                out.scale = {static_cast<float>(n.scale[0]), static_cast<float>(n.scale[1]),
                             static_cast<float>(n.scale[2])};
            }
        }
        const int mine = static_cast<int>(data->nodes.size());
        ours[static_cast<std::size_t>(index)] = mine;
        data->nodes.push_back(std::move(out));
        for (int c : n.children) queue.emplace_back(c, mine);
    }

    for (const tinygltf::Animation& a : m.animations) {
        ModelClip clip;
        clip.name = a.name;
        for (const tinygltf::AnimationChannel& c : a.channels) {
            // A channel for a node outside the chosen scene has nothing to move, so it is skipped
            // without failing the file.
            if (c.target_node < 0 || static_cast<std::size_t>(c.target_node) >= ours.size() ||
                ours[static_cast<std::size_t>(c.target_node)] < 0) {
                continue;
            }
            if (c.sampler < 0 || static_cast<std::size_t>(c.sampler) >= a.samplers.size()) continue;
            ModelChannel out;
            out.node = ours[static_cast<std::size_t>(c.target_node)];
            int width = 3;
            if (c.target_path == "translation") {
                out.path = ModelChannel::Path::Translation;
            } else if (c.target_path == "rotation") {
                out.path = ModelChannel::Path::Rotation;
                width = 4;
            } else if (c.target_path == "scale") {
                out.path = ModelChannel::Path::Scale;
            } else {
                continue;  // morph weights: not used
            }
            const tinygltf::AnimationSampler& s = a.samplers[static_cast<std::size_t>(c.sampler)];
            out.times = reader.Floats(s.input, 1);
            const std::vector<float> v = reader.Floats(s.output, width);
            const bool cubic = s.interpolation == "CUBICSPLINE";
            out.step = s.interpolation == "STEP";
            const std::size_t keys = out.times.size();
            // Checked before the loop, which indexes v without further tests. Five rotation keys
            // need 5 * 4 = 20 floats, or 60 when cubic.
            if (v.size() != keys * static_cast<std::size_t>(width) * (cubic ? 3 : 1)) {
                Fail(file,
                     fmt::format("animation {0} has keys and values that do not match", a.name));
            }
            for (std::size_t k = 0; k < keys; ++k) {
                // A cubic spline key holds in-tangent, value, out-tangent: the value is enough here.
                const std::size_t at = (cubic ? k * 3 + 1 : k) * static_cast<std::size_t>(width);
                if (out.path == ModelChannel::Path::Rotation) {
                    // Built w first, mirrored like the node rotations, then stored as x, y, z, w.
                    // The other paths leave the fourth number at 0.
                    const Quat q = Mirror(Quat(v[at + 3], v[at], v[at + 1], v[at + 2]));
                    out.values.emplace_back(q.x, q.y, q.z, q.w);
                } else {
                    Vec3 x(v[at], v[at + 1], v[at + 2]);
                    if (out.path == ModelChannel::Path::Translation) x = Mirror(x);
                    out.values.emplace_back(x, 0.0f);
                }
            }
            // Equal neighbouring times pass. The order also makes the last time the largest, which
            // the clip length below relies on.
            if (!std::is_sorted(out.times.begin(), out.times.end())) {
                Fail(file, fmt::format("animation {0} has keys out of order", a.name));
            }
            if (!out.times.empty()) clip.length = std::max(clip.length, out.times.back());
            clip.channels.push_back(std::move(out));
        }
        data->clips.push_back(std::move(clip));
    }
    return data;
}

}  // namespace engine::gltf
