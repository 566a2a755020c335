#include "frontend/scene_renderer.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "engine/core/log.hpp"
#include "engine/physics/terrain.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/renderer.hpp"
#include "engine/ui/screen_elements.hpp"

namespace frontend {

using engine::Color;
using engine::Vec3;

// Sections: shaders · construction and meshes · render targets · the frame · collecting ·
// drawing batches · sky · 3D texts.

// ---------------------------------------------------------------------------------------------
// Shaders

namespace {

constexpr int kMaxPointLights = 4;
// Segments around and along rounded shapes, by level of detail.
constexpr int kSlices[] = {24, 12, 6};
constexpr int kStacks[] = {16, 8, 4};
// A shape this many pixels across or more gets the next finer level.
constexpr float kDetailPixels[] = {96, 32};

constexpr const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec3 aTint;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec4 iColor;
layout(location = 9) in vec4 iEmission;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vEmission;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    // Normals through the inverse transpose of a rotation-and-scale: divide by the squared scale.
    vec3 s2 = vec3(dot(model[0].xyz, model[0].xyz), dot(model[1].xyz, model[1].xyz),
                   dot(model[2].xyz, model[2].xyz));
    vNormal = mat3(model) * (aNormal / max(s2, vec3(1e-12)));
    vWorld = world.xyz;
    vUv = aUv;
    vColor = vec4(aTint, 1.0) * iColor;
    vEmission = iEmission;
    gl_Position = uViewProjection * world;
}
)";

constexpr const char* kMeshFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vEmission;
uniform vec3 uCameraPosition;
uniform vec3 uAmbient;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform int uPointCount;
uniform vec4 uPointPosition[4];
uniform vec4 uPointColor[4];
uniform vec4 uPointDirection[4];
uniform vec4 uFog;
uniform sampler2D uTexture;
uniform bool uTextured;
out vec4 fragColor;
void main() {
    vec4 base = vColor;
    if (uTextured) base *= texture(uTexture, vUv);
    vec3 color;
    if (vEmission.a > 0.5) {
        color = base.rgb + vEmission.rgb;
    } else {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        vec3 light = uAmbient + uSunColor * max(dot(n, uSunDirection), 0.0);
        for (int i = 0; i < uPointCount; ++i) {
            vec3 d = uPointPosition[i].xyz - vWorld;
            float dist = length(d);
            vec3 l = d / max(dist, 1e-4);
            float fade = clamp(1.0 - dist / max(uPointPosition[i].w, 1e-4), 0.0, 1.0);
            fade *= fade;
            if (uPointDirection[i].w > -1.5) {
                float c = dot(-l, uPointDirection[i].xyz);
                fade *= smoothstep(uPointDirection[i].w, uPointDirection[i].w + 0.05, c);
            }
            light += uPointColor[i].rgb * max(dot(n, l), 0.0) * fade;
        }
        color = base.rgb * light + vEmission.rgb;
    }
    if (uFog.a > 0.0) {
        float f = exp(-uFog.a * distance(vWorld, uCameraPosition));
        color = mix(uFog.rgb, color, f);
    }
    fragColor = vec4(color, base.a);
}
)";

// The view ray per corner of the full-screen triangle, worked out in the vertex shader: the
// far-plane point's w does not change across the screen, so the rays interpolate exactly.
constexpr const char* kSkyVertex = R"(#version 330 core
uniform mat4 uInverseViewProjection;
out vec3 vRay;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vec4 a = uInverseViewProjection * vec4(p, -1.0, 1.0);
    vec4 b = uInverseViewProjection * vec4(p, 1.0, 1.0);
    vRay = b.xyz / b.w - a.xyz / a.w;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

constexpr const char* kSkyFragment = R"(#version 330 core
in vec3 vRay;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform bool uSun;
out vec4 fragColor;
void main() {
    vec3 d = normalize(vRay);
    vec3 c = d.y >= 0.0 ? mix(uHorizon, uZenith, sqrt(d.y))
                        : mix(uHorizon, uGround, min(-d.y * 4.0, 1.0));
    if (uSun) {
        float s = max(dot(d, uSunDirection), 0.0);
        // A sharp disc (s^2048) in a wide glow (s^12), by squaring rather than pow().
        float s4 = s * s;
        s4 *= s4;
        float s8 = s4 * s4;
        float disc = s8 * s8;  // s^16
        disc *= disc;          // s^32
        disc *= disc;          // s^64
        disc *= disc;          // s^128
        disc *= disc;          // s^256
        disc *= disc;          // s^512
        disc *= disc;          // s^1024
        disc *= disc;          // s^2048
        c += uSunColor * (disc * 2.0 + s8 * s4 * 0.12);
    }
    fragColor = vec4(c, 1.0);
}
)";

constexpr const char* kTextVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

constexpr const char* kTextFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
    vec4 t = texture(uAtlas, vUv);
    fragColor = vec4(vColor.rgb * t.rgb, vColor.a * t.a);
    if (fragColor.a < 0.01) discard;
}
)";

void Uniform(GLuint program, const char* name, const Vec3& v) {
    glUniform3f(glGetUniformLocation(program, name), v.x, v.y, v.z);
}

Vec3 Rgb(const Color& c) { return {c.r, c.g, c.b}; }

/// The bit of a layer in a culling mask; layers outside 0..31 are in no mask.
std::uint32_t LayerBit(int layer) noexcept { return layer >= 0 && layer < 32 ? 1u << layer : 0u; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and meshes

SceneRenderer::SceneRenderer(engine::Engine& engine)
    : engine_(engine), render_(engine.GetSystem<engine::RenderSystem>()) {
    meshProgram_ = gl::Program(gl::BuildProgram(kMeshVertex, kMeshFragment, "mesh"));
    skyProgram_ = gl::Program(gl::BuildProgram(kSkyVertex, kSkyFragment, "sky"));
    textProgram_ = gl::Program(gl::BuildProgram(kTextVertex, kTextFragment, "3D text"));
    emptyVao_ = gl::VertexArray(gl::NewVertexArray());
    instanceBuffer_ = gl::Buffer(gl::NewBuffer());

    box_ = Upload(BuildBox());
    for (int d = 0; d < kDetailLevels; ++d) {
        spheres_[d] = Upload(BuildSphere(kSlices[d], kStacks[d]));
        cylinders_[d] = Upload(BuildCylinder(kSlices[d]));
    }
    plane_ = Upload(BuildPlane());
    quad_ = Upload(BuildQuad());

    textVao_ = gl::VertexArray(gl::NewVertexArray());
    textBuffer_ = gl::Buffer(gl::NewBuffer());
    glBindVertexArray(textVao_.get());
    glBindBuffer(GL_ARRAY_BUFFER, textBuffer_.get());
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(TextVertex), reinterpret_cast<void*>(offsetof(TextVertex, position)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(TextVertex), reinterpret_cast<void*>(offsetof(TextVertex, uv)));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(TextVertex), reinterpret_cast<void*>(offsetof(TextVertex, color)));
    glBindVertexArray(0);

    batches_.reserve(64);
    if (render_ == nullptr) engine::Log::Warning("the window found no render system: it draws nothing");
}

SceneRenderer::~SceneRenderer() = default;

std::unique_ptr<SceneRenderer::GpuMesh> SceneRenderer::Upload(const MeshData& data) {
    static std::uint32_t nextId = 1;
    auto mesh = std::make_unique<GpuMesh>();
    mesh->id = nextId++;
    mesh->vao = gl::VertexArray(gl::NewVertexArray());
    mesh->vertices = gl::Buffer(gl::NewBuffer());
    mesh->indices = gl::Buffer(gl::NewBuffer());
    mesh->indexCount = static_cast<GLsizei>(data.indices.size());
    glBindVertexArray(mesh->vao.get());
    glBindBuffer(GL_ARRAY_BUFFER, mesh->vertices.get());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh->indices.get());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, color)));
    // Per-instance attributes: pointed into the instance buffer at each draw.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_.get());
    for (GLuint a = 4; a <= 9; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    return mesh;
}

int SceneRenderer::DetailFor(const View& view, const Vec3& centre, float radius) noexcept {
    const float distance = view.orthographic ? 1.0f : std::max(glm::distance(centre, view.position), 1e-3f);
    const float pixels = 2.0f * radius * view.pixelsPerUnit / distance;
    return pixels >= kDetailPixels[0] ? 0 : (pixels >= kDetailPixels[1] ? 1 : 2);
}

const SceneRenderer::GpuMesh* SceneRenderer::CapsuleMesh(float radius, float height, int detail) {
    // Millimetres: capsules of one size share one mesh per level of detail.
    const auto r = static_cast<std::uint32_t>(std::lround(std::fabs(radius) * 1000.0f)) & 0x3fffffffu;
    const auto h = static_cast<std::uint32_t>(std::lround(std::fabs(height) * 1000.0f));
    const std::uint64_t key = (static_cast<std::uint64_t>(r) << 32 | static_cast<std::uint64_t>(detail) << 62) | h;
    for (auto& c : capsules_) {
        if (c.key == key) {
            c.lastFrame = frame_;
            return c.mesh.get();
        }
    }
    capsules_.push_back({key,
                         Upload(BuildCapsule(static_cast<float>(r) / 1000.0f, static_cast<float>(h) / 1000.0f,
                                             kSlices[detail], kStacks[detail])),
                         frame_});
    return capsules_.back().mesh.get();
}

const SceneRenderer::Cached<std::shared_ptr<engine::TerrainData>>* SceneRenderer::TerrainMesh(
    const std::string& name) {
    for (auto& c : terrains_) {
        if (c.key->name() == name) {
            c.lastFrame = frame_;
            return &c;
        }
    }
    if (name.empty()) return nullptr;
    std::shared_ptr<engine::TerrainData> data = engine_.assets().Find<engine::TerrainData>(name);
    if (!data) return nullptr;  // the asset library has reported it
    const MeshData mesh = BuildHeightfield(data->heights(), data->resolution(), data->cellSizeX(), data->cellSizeZ());
    terrains_.push_back({std::move(data), Upload(mesh), frame_});
    return &terrains_.back();
}

void SceneRenderer::EvictUnused() {
    // When capsules of many sizes have come and gone, those no renderer has drawn for a few
    // seconds go, and so do their batches. Terrains stay: a level has one or two, and meshing
    // one again would stall a frame.
    constexpr std::int64_t kKeepFrames = 600;
    bool evicted = false;
    if (capsules_.size() > 32) {
        std::erase_if(capsules_, [&](const auto& c) {
            const bool gone = frame_ - c.lastFrame > kKeepFrames;
            evicted = evicted || gone;
            return gone;
        });
    }
    std::erase_if(targets_, [](const std::unique_ptr<Target>& t) { return t->asset.expired(); });
    if (evicted) {
        batches_.clear();
        batchIndex_.clear();
    }
}

// ---------------------------------------------------------------------------------------------
// Render targets

SceneRenderer::Target* SceneRenderer::TargetFor(const std::shared_ptr<engine::RenderTexture>& texture) {
    Target* target = nullptr;
    for (const auto& t : targets_) {
        if (t->asset.lock() == texture) target = t.get();
    }
    const int w = std::clamp(texture->width, 1, 8192), h = std::clamp(texture->height, 1, 8192);
    if (target != nullptr && target->width == w && target->height == h) return target;
    if (target == nullptr) {
        targets_.push_back(std::make_unique<Target>());
        target = targets_.back().get();
        target->asset = texture;
        target->name = texture->name();
    }
    target->width = w;
    target->height = h;
    target->fbo.Reset();
    target->color.Reset();
    target->depth.Reset();

    target->color = gl::Texture(gl::NewTexture());
    glBindTexture(GL_TEXTURE_2D, target->color.get());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    target->depth = gl::Renderbuffer(rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    target->fbo = gl::Framebuffer(fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target->color.get(), 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        engine::Log::Error("the render texture {0} ({1} x {2}) cannot be drawn into", target->name, w, h);
    }
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return target;
}

GLuint SceneRenderer::TextureOf(std::string_view name) const noexcept {
    for (const auto& t : targets_) {
        if (t->lastFrame > 0 && t->name == name && !t->asset.expired()) return t->color.get();
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The frame

void SceneRenderer::Draw(int screenWidth, int screenHeight, const SceneScan& scan) {
    ++frame_;
    stats_ = {};
    if (frame_ % 120 == 0) EvictUnused();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screenWidth, screenHeight);
    if (render_ == nullptr) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }

    // Lights of the frame.
    environment_ = render_->environment();
    sunColor_ = Vec3(0);
    sunDirection_ = Vec3(0, 1, 0);
    bool haveSun = false;
    pointCount_ = 0;
    for (const engine::Ref<engine::Light>& ref : render_->lights()) {
        const engine::Light* l = ref.Get();
        if (l == nullptr || !l->isActiveAndEnabled()) continue;
        const Vec3 color = Rgb(l->color) * std::max(l->intensity, 0.0f);
        const Vec3 forward = l->transform().forward();
        if (l->type == engine::LightType::Directional) {
            if (haveSun) continue;
            haveSun = true;
            sunDirection_ = -forward;
            sunColor_ = color;
        } else if (pointCount_ < kMaxPointLights) {
            const Vec3 p = l->transform().position();
            const int i = pointCount_++ * 4;
            const float cosHalf = l->type == engine::LightType::Spot
                                      ? std::cos(std::clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f * engine::math::kDeg2Rad)
                                      : -2.0f;
            const float values[3][4] = {{p.x, p.y, p.z, std::max(l->range, 1e-3f)},
                                        {color.x, color.y, color.z, 0},
                                        {forward.x, forward.y, forward.z, cosHalf}};
            std::memcpy(pointPosition_ + i, values[0], sizeof(values[0]));
            std::memcpy(pointColor_ + i, values[1], sizeof(values[1]));
            std::memcpy(pointDirection_ + i, values[2], sizeof(values[2]));
        }
    }

    // Cameras with a target texture first (the HUD shows their pictures this frame), then the
    // screen's; in increasing depth within each group.
    order_.clear();
    for (const engine::Ref<engine::Camera>& ref : render_->cameras()) {
        const engine::Camera* c = ref.Get();
        if (c != nullptr && c->isActiveAndEnabled()) order_.push_back(c);
    }
    std::stable_sort(order_.begin(), order_.end(), [](const engine::Camera* a, const engine::Camera* b) {
        const bool at = a->targetTexture != nullptr, bt = b->targetTexture != nullptr;
        if (at != bt) return at;
        return a->depth < b->depth;
    });
    for (const engine::Camera* camera : order_) DrawCamera(*camera, screenWidth, screenHeight, scan);
    stats_.cameras = static_cast<int>(order_.size());

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screenWidth, screenHeight);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

void SceneRenderer::DrawCamera(const engine::Camera& camera, int screenWidth, int screenHeight,
                               const SceneScan& scan) {
    int targetWidth = screenWidth, targetHeight = screenHeight;
    if (camera.targetTexture) {
        Target* t = TargetFor(camera.targetTexture);
        t->lastFrame = frame_;
        glBindFramebuffer(GL_FRAMEBUFFER, t->fbo.get());
        targetWidth = t->width;
        targetHeight = t->height;
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    const engine::Vec4 r = glm::clamp(camera.rect, engine::Vec4(0), engine::Vec4(1));
    const int x = static_cast<int>(std::lround(r.x * static_cast<float>(targetWidth)));
    const int y = static_cast<int>(std::lround(r.y * static_cast<float>(targetHeight)));
    const int w = std::min(static_cast<int>(std::lround(r.z * static_cast<float>(targetWidth))), targetWidth - x);
    const int h = std::min(static_cast<int>(std::lround(r.w * static_cast<float>(targetHeight))), targetHeight - y);
    if (w <= 0 || h <= 0) return;
    glViewport(x, y, w, h);
    glScissor(x, y, w, h);
    glEnable(GL_SCISSOR_TEST);

    const glm::mat4 projection = camera.projectionMatrix();
    const View view{projection * camera.worldToCameraMatrix(), camera.transform().position(),
                    static_cast<std::uint32_t>(camera.cullingMask),
                    projection[1][1] * static_cast<float>(h) * 0.5f, camera.orthographic};
    glDepthMask(GL_TRUE);
    switch (camera.clearFlags) {
        case engine::CameraClearFlags::Skybox:
            glClear(GL_DEPTH_BUFFER_BIT);
            DrawSky(view.viewProjection);
            break;
        case engine::CameraClearFlags::SolidColor: {
            const Color& c = camera.backgroundColor;
            glClearColor(c.r, c.g, c.b, c.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        }
        case engine::CameraClearFlags::Depth:
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        case engine::CameraClearFlags::Nothing:
            break;
    }

    Collect(view);
    DrawBatches(view, false);
    DrawTexts(view, scan);
    DrawBatches(view, true);
    glDisable(GL_SCISSOR_TEST);
}

// ---------------------------------------------------------------------------------------------
// Collecting

void SceneRenderer::Emit(const GpuMesh* mesh, GLuint texture, Pass pass, const glm::mat4& model,
                         const Color& color, const Color& emission, bool unlit) {
    const std::uint64_t key = (static_cast<std::uint64_t>(mesh->id) << 32) |
                              (static_cast<std::uint64_t>(texture) << 2) | static_cast<std::uint64_t>(pass);
    auto [it, added] = batchIndex_.try_emplace(key, batches_.size());
    if (added) {
        batches_.push_back({});
        Batch& b = batches_.back();
        b.mesh = mesh;
        b.texture = texture;
        b.pass = pass;
    }
    Instance inst;
    std::memcpy(inst.model, glm::value_ptr(model), sizeof(inst.model));
    const float c[4] = {color.r, color.g, color.b, color.a};
    const float e[4] = {emission.r, emission.g, emission.b, unlit ? 1.0f : 0.0f};
    std::memcpy(inst.color, c, sizeof(c));
    std::memcpy(inst.emission, e, sizeof(e));
    batches_[it->second].instances.push_back(inst);
}

void SceneRenderer::Collect(const View& view) {
    for (Batch& b : batches_) b.instances.clear();
    const engine::Frustum frustum = engine::Frustum::FromMatrix(view.viewProjection);
    for (const engine::Ref<engine::Renderer>& ref : render_->renderers()) {
        const engine::Renderer* r = ref.Get();
        if (r == nullptr || !r->isActiveAndEnabled()) continue;
        if ((view.mask & LayerBit(r->gameObject().layer())) == 0) continue;
        const engine::Bounds bounds = r->bounds();
        if (!frustum.Intersects(bounds)) continue;

        const engine::Material* material = r->materials.empty() ? nullptr : r->materials.begin()->get();
        const Color base = material != nullptr ? material->color : Color::White();
        const Color emission = material != nullptr ? material->emissionColor : Color::Black();
        const bool unlit = material != nullptr && material->shader == engine::ShaderKind::Unlit;
        const bool transparent = material != nullptr && material->shader == engine::ShaderKind::Transparent;
        const GLuint texture = material != nullptr && !material->mainTexture.empty() ? TextureOf(material->mainTexture) : 0;
        const glm::mat4& world = r->transform().localToWorld();

        if (const auto* sprite = dynamic_cast<const engine::SpriteRenderer*>(r)) {
            const Vec3 scale{sprite->size.x * (sprite->flipX ? -1.0f : 1.0f),
                             sprite->size.y * (sprite->flipY ? -1.0f : 1.0f), 1.0f};
            const Color tint{sprite->color.r * base.r, sprite->color.g * base.g, sprite->color.b * base.b,
                             sprite->color.a * base.a};
            const GLuint picture = sprite->sprite.empty() ? texture : TextureOf(sprite->sprite);
            Emit(quad_.get(), picture, Pass::TwoSided, glm::scale(world, scale), tint, emission, true);
            continue;
        }
        const auto* meshRenderer = dynamic_cast<const engine::MeshRenderer*>(r);
        const engine::MeshFilter* filter = meshRenderer != nullptr ? meshRenderer->meshFilter() : nullptr;
        if (filter == nullptr) continue;

        const glm::mat4 at = glm::translate(world, filter->center);
        const float d = 2.0f * std::fabs(filter->radius);
        const GpuMesh* mesh = nullptr;
        glm::mat4 model = at;
        switch (filter->mesh) {
            case engine::MeshPrimitive::Box:
                mesh = box_.get();
                model = glm::scale(at, filter->size);
                break;
            case engine::MeshPrimitive::Sphere:
                mesh = spheres_[DetailFor(view, bounds.center, glm::length(bounds.extents))].get();
                model = glm::scale(at, Vec3(d));
                break;
            case engine::MeshPrimitive::Cylinder:
                mesh = cylinders_[DetailFor(view, bounds.center, glm::length(bounds.extents))].get();
                model = glm::scale(at, Vec3(d, filter->height, d));
                break;
            case engine::MeshPrimitive::Plane:
                mesh = plane_.get();
                model = glm::scale(at, Vec3(filter->size.x, 1.0f, filter->size.z));
                break;
            case engine::MeshPrimitive::Capsule:
                mesh = CapsuleMesh(filter->radius, filter->height,
                                   DetailFor(view, bounds.center, glm::length(bounds.extents)));
                break;
            case engine::MeshPrimitive::Terrain: {
                const auto* terrain = TerrainMesh(filter->terrain);
                if (terrain == nullptr) break;
                mesh = terrain->mesh.get();
                // The mesh is in the heightfield's own units; the filter's size stretches it.
                const Vec3 own = terrain->key->size();
                model = glm::scale(at, Vec3(own.x > 0 ? filter->size.x / own.x : 1.0f,
                                            own.y > 0 ? filter->size.y / own.y : 1.0f,
                                            own.z > 0 ? filter->size.z / own.z : 1.0f));
                break;
            }
        }
        if (mesh == nullptr) continue;
        Emit(mesh, texture, transparent ? Pass::Transparent : Pass::Opaque, model, base, emission, unlit);
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing batches

void SceneRenderer::SetLighting(GLuint program, const View& view) {
    Uniform(program, "uCameraPosition", view.position);
    Uniform(program, "uAmbient", Rgb(environment_.ambientLight));
    Uniform(program, "uSunDirection", sunDirection_);
    Uniform(program, "uSunColor", sunColor_);
    glUniform1i(glGetUniformLocation(program, "uPointCount"), pointCount_);
    glUniform4fv(glGetUniformLocation(program, "uPointPosition"), kMaxPointLights, pointPosition_);
    glUniform4fv(glGetUniformLocation(program, "uPointColor"), kMaxPointLights, pointColor_);
    glUniform4fv(glGetUniformLocation(program, "uPointDirection"), kMaxPointLights, pointDirection_);
    const Color& f = environment_.fogColor;
    glUniform4f(glGetUniformLocation(program, "uFog"), f.r, f.g, f.b,
                environment_.fog ? std::max(environment_.fogDensity, 0.0f) : 0.0f);
}

void SceneRenderer::DrawBatches(const View& view, bool transparent) {
    if (!transparent) {
        // One upload of every instance of this view.
        staging_.clear();
        for (Batch& b : batches_) {
            b.offset = staging_.size() * sizeof(Instance);
            staging_.insert(staging_.end(), b.instances.begin(), b.instances.end());
        }
        if (staging_.empty()) return;
        const std::size_t bytes = staging_.size() * sizeof(Instance);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_.get());
        // Orphaned each time, so the driver never waits for the previous view's draws.
        if (bytes > instanceCapacity_) instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), staging_.data());
    } else if (staging_.empty()) {
        return;
    }

    const GLuint program = meshProgram_.get();
    glUseProgram(program);
    glUniformMatrix4fv(glGetUniformLocation(program, "uViewProjection"), 1, GL_FALSE, glm::value_ptr(view.viewProjection));
    SetLighting(program, view);
    glUniform1i(glGetUniformLocation(program, "uTexture"), 0);
    const GLint textured = glGetUniformLocation(program, "uTextured");
    glActiveTexture(GL_TEXTURE0);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    if (transparent) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_.get());
    for (const Batch& b : batches_) {
        if (b.instances.empty() || (b.pass != Pass::Opaque) != transparent) continue;
        if (b.pass == Pass::TwoSided) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
        }
        glBindVertexArray(b.mesh->vao.get());
        const auto stride = static_cast<GLsizei>(sizeof(Instance));
        for (GLuint i = 0; i < 4; ++i) {
            glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(b.offset + i * 16));
        }
        glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(b.offset + offsetof(Instance, color)));
        glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(b.offset + offsetof(Instance, emission)));
        glUniform1i(textured, b.texture != 0 ? 1 : 0);
        glBindTexture(GL_TEXTURE_2D, b.texture);
        const auto count = static_cast<GLsizei>(b.instances.size());
        glDrawElementsInstanced(GL_TRIANGLES, b.mesh->indexCount, GL_UNSIGNED_INT, nullptr, count);
        ++stats_.drawCalls;
        stats_.instances += count;
        stats_.triangles += static_cast<std::int64_t>(b.mesh->indexCount / 3) * count;
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
}

// ---------------------------------------------------------------------------------------------
// Sky

void SceneRenderer::DrawSky(const glm::mat4& viewProjection) {
    const GLuint program = skyProgram_.get();
    glUseProgram(program);
    const glm::mat4 inverse = glm::inverse(viewProjection);
    glUniformMatrix4fv(glGetUniformLocation(program, "uInverseViewProjection"), 1, GL_FALSE, glm::value_ptr(inverse));
    const Vec3 horizon = environment_.fog ? Rgb(environment_.fogColor) : Vec3(0.70f, 0.80f, 0.90f);
    Uniform(program, "uZenith", Vec3(0.20f, 0.40f, 0.78f));
    Uniform(program, "uHorizon", horizon);
    Uniform(program, "uGround", glm::mix(horizon, Vec3(0.28f, 0.27f, 0.25f), 0.6f));
    Uniform(program, "uSunDirection", sunDirection_);
    Uniform(program, "uSunColor", sunColor_);
    glUniform1i(glGetUniformLocation(program, "uSun"), glm::dot(sunColor_, sunColor_) > 0 ? 1 : 0);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glBindVertexArray(emptyVao_.get());
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    ++stats_.drawCalls;
}

// ---------------------------------------------------------------------------------------------
// 3D texts

void SceneRenderer::DrawTexts(const View& view, const SceneScan& scan) {
    if (font_ == nullptr || fontAtlas_ == 0 || scan.textMeshes.empty()) return;
    textVertices_.clear();
    const float fontPixels = font_->FontSize;
    for (const engine::TextMesh* t : scan.textMeshes) {
        if ((view.mask & LayerBit(t->gameObject().layer())) == 0 || t->text.empty()) continue;
        // A line is characterSize × fontSize tenths of a world unit tall (13 without a size).
        const float lineHeight = t->characterSize * static_cast<float>(t->fontSize > 0 ? t->fontSize : 13) * 0.1f;
        const float s = lineHeight / fontPixels;
        const char* begin = t->text.data();
        const char* end = begin + t->text.size();

        // The block's size in font pixels, for the anchor.
        float blockWidth = 0;
        int lines = 0;
        for (const char* p = begin; p <= end;) {
            const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (eol == nullptr) eol = end;
            blockWidth = std::max(blockWidth, font_->CalcTextSizeA(fontPixels, 1e30f, 0, p, eol).x);
            ++lines;
            p = eol + 1;
        }
        const int a = static_cast<int>(t->anchor);
        const float column = static_cast<float>(a % 3) * 0.5f;  // left, centre, right
        const float row = static_cast<float>(a / 3) * 0.5f;     // upper, middle, lower
        const float blockHeight = static_cast<float>(lines) * fontPixels;
        const glm::mat4& world = t->transform().localToWorld();
        const float color[4] = {t->color.r, t->color.g, t->color.b, t->color.a};

        float lineTop = 0;
        for (const char* p = begin; p <= end;) {
            const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (eol == nullptr) eol = end;
            const float lineWidth = font_->CalcTextSizeA(fontPixels, 1e30f, 0, p, eol).x;
            float pen = (blockWidth - lineWidth) * column - blockWidth * column;
            for (const char* c = p; c < eol;) {
                unsigned int codepoint = 0;
                c += ImTextCharFromUtf8(&codepoint, c, eol);
                if (codepoint == 0) break;
                const ImFontGlyph* g = font_->FindGlyph(static_cast<ImWchar>(codepoint));
                if (g == nullptr) continue;
                if (g->Visible) {
                    // Glyph corners in font pixels (y down from the block's top) → local units.
                    const float x0 = (pen + g->X0) * s, x1 = (pen + g->X1) * s;
                    const float y0 = (blockHeight * row - lineTop - g->Y0) * s;
                    const float y1 = (blockHeight * row - lineTop - g->Y1) * s;
                    const Vec3 corners[4] = {Vec3(world * engine::Vec4(x0, y0, 0, 1)), Vec3(world * engine::Vec4(x1, y0, 0, 1)),
                                             Vec3(world * engine::Vec4(x1, y1, 0, 1)), Vec3(world * engine::Vec4(x0, y1, 0, 1))};
                    const float uvs[4][2] = {{g->U0, g->V0}, {g->U1, g->V0}, {g->U1, g->V1}, {g->U0, g->V1}};
                    for (int i : {0, 1, 2, 0, 2, 3}) {
                        TextVertex v{};
                        std::memcpy(v.position, &corners[i].x, sizeof(v.position));
                        std::memcpy(v.uv, uvs[i], sizeof(v.uv));
                        std::memcpy(v.color, color, sizeof(v.color));
                        textVertices_.push_back(v);
                    }
                }
                pen += g->AdvanceX;
            }
            lineTop += fontPixels;
            p = eol + 1;
        }
    }
    if (textVertices_.empty()) return;

    const std::size_t bytes = textVertices_.size() * sizeof(TextVertex);
    glBindBuffer(GL_ARRAY_BUFFER, textBuffer_.get());
    textCapacity_ = std::max(bytes, textCapacity_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(textCapacity_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), textVertices_.data());

    const GLuint program = textProgram_.get();
    glUseProgram(program);
    glUniformMatrix4fv(glGetUniformLocation(program, "uViewProjection"), 1, GL_FALSE, glm::value_ptr(view.viewProjection));
    glUniform1i(glGetUniformLocation(program, "uAtlas"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, fontAtlas_);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(textVao_.get());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(textVertices_.size()));
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    ++stats_.drawCalls;
}

}  // namespace frontend
