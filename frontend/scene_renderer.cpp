/*
 * Draws the loaded scene with OpenGL, one picture per camera. Draw gathers the lights and cameras
 * of the frame, lets DrawShadowMap fill the sun's depth map for the main camera, and then runs
 * DrawCamera for each camera. Both of these first call Collect, which culls the renderers and
 * sorts them through Emit into instance batches keyed by mesh, texture and pass; the batches then
 * go into a shared instance buffer and are drawn. The batches, the staging array and that buffer
 * are reused by the shadow pass and by each camera, so one view must be collected and drawn
 * completely before the next is collected. Meshes for capsules, terrains and models are built on
 * first use and cached, and EvictUnused drops cached meshes together with the batches that point
 * at them.
 */
#include "frontend/scene_renderer.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "engine/core/log.hpp"
#include "engine/physics/terrain.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/model.hpp"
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

// Equals the size of the uPoint arrays written out as 4 in kMeshFragment, so both have to change
// together. Spot lights take these places too.
constexpr int kMaxPointLights = 4;
// Segments around and along rounded shapes, by level of detail.
constexpr int kSlices[] = {24, 12, 6};
// Indexed like kSlices with the level DetailFor returns, 0 to 2: a sphere has 24 × 16 segments at
// level 0 and 6 × 4 at level 2.
constexpr int kStacks[] = {16, 8, 4};
// A shape this many pixels across or more gets the next finer level.
constexpr float kDetailPixels[] = {96, 32};
// Shadows: the map's pixels a side and the half-width of the ground it covers (world units):
// texels of under 5 cm, shadows out to some 55 m ahead, where they fade.
constexpr int kShadowSize = 1536;
// The map spans 2 × 36 = 72 units over 1536 texels, about 0.047 units each. A larger radius
// without a larger map makes shadow edges coarser in proportion.
constexpr float kShadowRadius = 36;
// Terrain chunks: cells a side, and the distances (world units) past which each coarser level
// takes over: every sample, every 2nd, 4th, 8th.
constexpr int kChunkCells = 32;
// Three limits for four levels, compared with a strict "greater than": a chunk exactly 45 units
// away is still drawn with every sample.
constexpr float kChunkLodDistance[] = {45, 100, 190};
// Shapes smaller than this many pixels across are left out.
constexpr float kMinPixels = 2.5f;
// Far copies of model meshes keep about this share of the triangles; distant copies (parts
// under kDetailPixels[1] across: a tree on the horizon) fewer still.
constexpr float kFarShare = 0.3f;
// Handed to SimplifyFlat in ModelMesh for level 2, while kFarShare makes level 1.
constexpr float kDistantShare = 0.2f;
// How far (a share of the part's size) each copy's surface may move.
constexpr float kFarError = 0.05f;
// Twice what the nearer copy allows, since level 2 is used where a part covers few pixels.
constexpr float kDistantError = 0.1f;
// Share of the light the fog lets through at the far clip: what lies beyond is not drawn.
constexpr float kFogCutoff = 0.01f;
// The ground's four covers (grass, dry grass, dirt, rock): the terrain shader blends them, the
// minimap's top-down picture is baked from them.
constexpr Vec3 kGroundColors[4] = {
    {0.25f, 0.43f, 0.14f}, {0.56f, 0.52f, 0.28f}, {0.41f, 0.32f, 0.21f}, {0.47f, 0.45f, 0.42f}};

// What the fog lets through at a world point, for every program that draws the world.
#define HUNT_FOG_GLSL                                                                    \
    "uniform vec3 uCameraPosition;\n"                                                    \
    "uniform vec4 uFog;\n"                                                               \
    "float FogAt(vec3 world) {\n"                                                        \
    "    return uFog.a > 0.0 ? exp(-uFog.a * distance(world, uCameraPosition)) : 1.0;\n" \
    "}\n"

// Shared by the instanced mesh programs: the vertex and instance inputs, the normal of a
// rotated and scaled part (the inverse transpose: divided by the squared scale), and what the
// fog lets through at a point.
#define HUNT_INSTANCE_GLSL                                                    \
    "layout(location = 0) in vec3 aPosition;\n"                               \
    "layout(location = 1) in vec3 aNormal;\n"                                 \
    "layout(location = 3) in vec3 aTint;\n"                                   \
    "layout(location = 4) in vec4 iModel0;\n"                                 \
    "layout(location = 5) in vec4 iModel1;\n"                                 \
    "layout(location = 6) in vec4 iModel2;\n"                                 \
    "layout(location = 7) in vec4 iModel3;\n"                                 \
    "layout(location = 8) in vec4 iColor;\n"                                  \
    "layout(location = 9) in vec4 iEmission;\n"                               \
    "uniform mat4 uViewProjection;\n"                                         \
    "uniform mat4 uShadowMatrix;\n" HUNT_FOG_GLSL                             \
    "vec3 PartNormal(mat4 model, vec3 n) {\n"                                 \
    "    vec3 s2 = vec3(dot(model[0].xyz, model[0].xyz), dot(model[1].xyz,\n" \
    "                   model[1].xyz), dot(model[2].xyz, model[2].xyz));\n"   \
    "    return mat3(model) * (n / max(s2, vec3(1e-12)));\n"                  \
    "}\n"

// The full mesh program, used for a batch with a texture or while a point light shines. Locations
// 0 to 3 are per vertex as set in Upload, and 4 to 9 per instance as pointed in DrawBatches; the
// numbers have to agree in all three places. It hands the normal and the world position on, so
// that the fragment shader can light each pixel.
constexpr const char* kMeshVertex = "#version 330 core\n" HUNT_INSTANCE_GLSL R"(
layout(location = 2) in vec2 aUv;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vEmission;
out vec3 vShadow;
out float vFog;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    vNormal = PartNormal(model, aNormal);
    vWorld = world.xyz;
    vUv = aUv;
    vColor = vec4(aTint, 1.0) * iColor;
    vEmission = iEmission;
    vShadow = (uShadowMatrix * world).xyz;
    // Fog per vertex: the shapes are small against the fog's distances.
    vFog = FogAt(world.xyz);
    gl_Position = uViewProjection * world;
}
)";

// Shared by the lit programs: the sun's shadow (one tap, which the map's linear comparison
// filters over four texels), faded out toward the map's edge.
#define HUNT_SHADOW_GLSL                                        \
    "uniform sampler2DShadow uShadowMap;\n"                     \
    "uniform int uShadowed;\n"                                  \
    "uniform vec2 uShadowTexel;\n"                              \
    "float Shadow(vec3 s) {\n"                                  \
    "    if (uShadowed == 0) return 1.0;\n"                     \
    "    vec2 e = min(s.xy, 1.0 - s.xy);\n"                     \
    "    float edge = clamp(min(e.x, e.y) * 12.0, 0.0, 1.0);\n" \
    "    if (edge <= 0.0 || s.z >= 1.0) return 1.0;\n"          \
    "    float v = texture(uShadowMap, s);\n"                   \
    "    return mix(1.0, v, edge);\n"                           \
    "}\n"

// An emission alpha above 0.5 marks an unlit surface, which skips the lights but still gets fog.
// The normal is flipped on back faces so two-sided shapes are lit from the side seen. Point lights
// fade with the square of the remaining range: halfway out, (1 − 0.5)² = 0.25. A direction w above
// −1.5 is the cosine of a spot's half angle; point lights carry −2 there and skip the cone test.
constexpr const char* kMeshFragment = "#version 330 core\n" HUNT_SHADOW_GLSL R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vEmission;
in vec3 vShadow;
in float vFog;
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
        float sun = max(dot(n, uSunDirection), 0.0);
        if (sun > 0.0) sun *= Shadow(vShadow);
        vec3 light = uAmbient + uSunColor * sun;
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
    color = mix(uFog.rgb, color, vFog);
    fragColor = vec4(color, base.a);
}
)";

// Meshes without a texture while no point light shines: ambient, sun and fog worked out per
// vertex (a flat face has one normal, so the picture is the same); the fragment only looks up
// the shadow. Three outputs instead of seven keep the rasterizer's work per triangle small.
constexpr const char* kVertexLitVertex = "#version 330 core\n" HUNT_INSTANCE_GLSL R"(
uniform vec3 uAmbient;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
out vec4 vLit;    // rgb: ambient light and emission, fogged; a: alpha
out vec3 vSun;    // what the sun adds where nothing shades it, fogged
out vec3 vShadow;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    vec4 base = vec4(aTint, 1.0) * iColor;
    float fog = FogAt(world.xyz);
    vec3 lit = base.rgb + iEmission.rgb;
    vec3 sun = vec3(0.0);
    if (iEmission.a <= 0.5) {
        vec3 n = normalize(PartNormal(model, aNormal));
        lit = base.rgb * uAmbient + iEmission.rgb;
        sun = base.rgb * uSunColor * max(dot(n, uSunDirection), 0.0);
    }
    vLit = vec4(mix(uFog.rgb, lit, fog), base.a);
    vSun = sun * fog;
    vShadow = (uShadowMatrix * world).xyz;
    gl_Position = uViewProjection * world;
}
)";

// Both inputs are fogged already, and adding them gives the same colour as fogging the sum: the
// fog colour is mixed into vLit alone, while vSun is only scaled. Where the sun adds nothing the
// shadow lookup is skipped.
constexpr const char* kVertexLitFragment = "#version 330 core\n" HUNT_SHADOW_GLSL R"(
in vec4 vLit;
in vec3 vSun;
in vec3 vShadow;
out vec4 fragColor;
void main() {
    vec3 color = vLit.rgb;
    if (vSun.r + vSun.g + vSun.b > 0.0) color += vSun * Shadow(vShadow);
    fragColor = vec4(color, vLit.a);
}
)";

// Terrains: one draw per chunk. Grass, dry grass, dirt and rock from the slope, the height and
// large-scale noise, each with its own detail channel; the same sun, shadow and fog as meshes.
constexpr const char* kTerrainVertex = "#version 330 core\n" HUNT_FOG_GLSL R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec3 aCover;
uniform mat4 uViewProjection;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uShadowMatrix;
uniform vec3 uSunDirection;
out vec4 vGround;  // xy: where on the detail tile, z: the sun's angle, w: what the fog lets through
out vec3 vCover;
out vec3 vShadow;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    // The sun per vertex: the ground's normals turn smoothly over cells of a metre or two.
    float sun = max(dot(normalize(uNormalMatrix * aNormal), uSunDirection), 0.0);
    vGround = vec4(world.xz * 0.23, sun, FogAt(world.xyz));
    vCover = aCover;
    vShadow = (uShadowMatrix * world).xyz;
    gl_Position = uViewProjection * world;
}
)";

// The ground cover (dry grass, dirt, rock) comes with the vertices (TerrainCover in
// mesh_builder.hpp); the detail texture gives each its grain.
constexpr const char* kTerrainFragment = "#version 330 core\n" HUNT_SHADOW_GLSL R"(
in vec4 vGround;
in vec3 vCover;
in vec3 vShadow;
uniform vec3 uAmbient;
uniform vec3 uSunColor;
uniform vec4 uFog;
uniform vec3 uTint;
uniform sampler2D uDetail;
uniform vec3 uGround[4];
out vec4 fragColor;
void main() {
    vec4 d = texture(uDetail, vGround.xy);
    vec3 base = uGround[0] * (0.7 + 0.6 * d.r);
    base = mix(base, uGround[1] * (0.72 + 0.56 * d.g), vCover.x);
    base = mix(base, uGround[2] * (0.66 + 0.68 * d.b), vCover.y);
    base = mix(base, uGround[3] * (0.55 + 0.8 * d.a), smoothstep(0.35, 0.65, vCover.z + (d.a - 0.5) * 0.5));
    base *= uTint;
    float sun = vGround.z;
    if (sun > 0.0) sun *= Shadow(vShadow);
    vec3 color = base * (uAmbient + uSunColor * sun);
    color = mix(uFog.rgb, color, vGround.w);
    fragColor = vec4(color, 1.0);
}
)";

// The shadow map: depth only, from the same instances as the meshes.
constexpr const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
uniform mat4 uViewProjection;
void main() {
    gl_Position = uViewProjection * (mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0));
}
)";

// Depth is written without any help from the fragment stage, and the shadow framebuffer has no
// colour to write.
constexpr const char* kDepthFragment = R"(#version 330 core
void main() {}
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

// Above the horizon the colour runs from horizon to zenith by the square root of the height; below
// it the ground colour is reached at d.y = −0.25, since −d.y × 4 is then 1. The clouds are read
// from the alpha channel of the detail texture, which MakeDetailTexture fills with its rock
// pattern. The glow is s^8 × s^4 = s^12.
constexpr const char* kSkyFragment = R"(#version 330 core
in vec3 vRay;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform bool uSun;
uniform sampler2D uClouds;
uniform float uTime;
out vec4 fragColor;
void main() {
    vec3 d = normalize(vRay);
    vec3 c = d.y >= 0.0 ? mix(uHorizon, uZenith, sqrt(d.y))
                        : mix(uHorizon, uGround, min(-d.y * 4.0, 1.0));
    if (d.y > 0.0) {
        // Clouds on a flat layer overhead, thinning toward the horizon's haze.
        vec2 p = d.xz / (d.y + 0.12) * 0.09 + vec2(uTime * 0.0015, uTime * 0.0006);
        float k = texture(uClouds, p).a;
        float cloud = smoothstep(0.5, 0.72, k) * smoothstep(0.02, 0.22, d.y);
        vec3 lit = mix(vec3(0.72, 0.75, 0.8), vec3(0.88, 0.89, 0.91), smoothstep(0.5, 0.8, k));
        c = mix(c, lit, cloud * 0.85);
    }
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

// Positions arrive in world space, because DrawTexts applies each text's matrix on the CPU. Texts
// with different transforms can therefore share one draw, with the view-projection as the one
// matrix.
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

// The glyph's coverage comes from the atlas alpha and scales the text's own alpha; pixels that end
// up almost clear are dropped before blending.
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

// Writes to the program that is current, as all glUniform calls do, so glUseProgram has to come
// first.
void Uniform(GLint location, const Vec3& v) { glUniform3f(location, v.x, v.y, v.z); }

// Gives −1 for a name the linked program does not use, and glUniform calls ignore location −1.
// That lets programs with different uniforms share one LitUniforms structure.
GLint At(GLuint program, const char* name) { return glGetUniformLocation(program, name); }

// Drops the alpha, which lights, fog and sky have no use for.
Vec3 Rgb(const Color& c) { return {c.r, c.g, c.b}; }

/// The bit of a layer in a culling mask; layers outside 0..31 are in no mask.
std::uint32_t LayerBit(int layer) noexcept { return layer >= 0 && layer < 32 ? 1u << layer : 0u; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and meshes

SceneRenderer::SceneRenderer(engine::Engine& engine)
    : engine_(engine), render_(engine.GetSystem<engine::RenderSystem>()) {
    // A current OpenGL context is needed from here on: the programs, buffers and textures are
    // created during construction.
    meshProgram_ = gl::Program(gl::BuildProgram(kMeshVertex, kMeshFragment, "mesh"));
    skyProgram_ = gl::Program(gl::BuildProgram(kSkyVertex, kSkyFragment, "sky"));
    textProgram_ = gl::Program(gl::BuildProgram(kTextVertex, kTextFragment, "3D text"));
    terrainProgram_ = gl::Program(gl::BuildProgram(kTerrainVertex, kTerrainFragment, "terrain"));
    depthProgram_ = gl::Program(gl::BuildProgram(kDepthVertex, kDepthFragment, "shadow depth"));
    vertexLitProgram_ =
        gl::Program(gl::BuildProgram(kVertexLitVertex, kVertexLitFragment, "vertex-lit mesh"));
    // Comes after all programs are built, since it asks each of them for its uniform locations and
    // sets their fixed samplers.
    FindUniforms();
    // The sky has no vertex data and makes its corners from gl_VertexID, but the core profile
    // still wants a vertex array bound for a draw.
    emptyVao_ = gl::VertexArray(gl::NewVertexArray());
    // Has to exist before the first Upload below, which binds it while it sets up the per-instance
    // attributes.
    instanceBuffer_ = gl::Buffer(gl::NewBuffer());

    box_ = Upload(BuildBox());
    // Index d is the level of detail, so spheres_ and cylinders_ can be indexed directly with the
    // result of DetailFor. Capsules are left out here because their shape depends on radius and
    // height; CapsuleMesh builds them on demand.
    for (int d = 0; d < kDetailLevels; ++d) {
        spheres_[d] = Upload(BuildSphere(kSlices[d], kStacks[d]));
        cylinders_[d] = Upload(BuildCylinder(kSlices[d]));
    }
    plane_ = Upload(BuildPlane());
    quad_ = Upload(BuildQuad());

    textVao_ = gl::VertexArray(gl::NewVertexArray());
    textBuffer_ = gl::Buffer(gl::NewBuffer());
    // The vertex array records textBuffer_ together with the layout set by the pointer calls
    // below. DrawTexts can then refill the same buffer, even with a larger size, without
    // describing the layout again.
    glBindVertexArray(textVao_.get());
    glBindBuffer(GL_ARRAY_BUFFER, textBuffer_.get());
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    // Locations 0, 1 and 2 are position, uv and colour as declared in kTextVertex; they mean
    // something else than the same locations in the mesh programs.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(TextVertex),
                          reinterpret_cast<void*>(offsetof(TextVertex, position)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(TextVertex),
                          reinterpret_cast<void*>(offsetof(TextVertex, uv)));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(TextVertex),
                          reinterpret_cast<void*>(offsetof(TextVertex, color)));
    glBindVertexArray(0);

    MakeDetailTexture();
    shadowMap_ = gl::Texture(gl::NewTexture());
    glBindTexture(GL_TEXTURE_2D, shadowMap_.get());
    // Allocated without data; DrawShadowMap clears and fills it in each frame that has shadows.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0,
                 GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping keeps lookups at the rim from filtering in texels of the opposite side.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With comparison on, a lookup through sampler2DShadow returns the result of a test instead of
    // a depth. LEQUAL gives 1, meaning lit, where the point is no farther from the sun than what
    // the map stored.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    shadowFbo_ = gl::Framebuffer(fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap_.get(), 0);
    // There is no colour attachment, so drawing and reading colour have to be switched off;
    // otherwise OpenGL 3.3 reports the framebuffer as incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        engine::Log::Warning("the shadow map cannot be drawn into: the picture has no shadows");
        // Draw then skips DrawShadowMap and shadowReady_ stays false, so the shaders get uShadowed
        // = 0 and treat all points as lit.
        shadows_ = false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    // Just spares early growth. More than 64 batches are fine, because batchIndex_ stores
    // positions and not addresses.
    batches_.reserve(64);
    // Construction still succeeds; Draw tests for this and does no more than clear the screen to
    // black.
    if (render_ == nullptr)
        engine::Log::Warning("the window found no render system: it draws nothing");
}

SceneRenderer::~SceneRenderer() = default;

// Looks up the uniforms shared by the lit programs and leaves the program current. FindUniforms
// relies on that to set further samplers right after the call. Names a program lacks become −1,
// for example the point light arrays in the terrain program.
void SceneRenderer::LitUniforms::Find(GLuint program) {
    viewProjection = At(program, "uViewProjection");
    shadowMatrix = At(program, "uShadowMatrix");
    cameraPosition = At(program, "uCameraPosition");
    fog = At(program, "uFog");
    ambient = At(program, "uAmbient");
    sunDirection = At(program, "uSunDirection");
    sunColor = At(program, "uSunColor");
    shadowed = At(program, "uShadowed");
    pointCount = At(program, "uPointCount");
    pointPosition = At(program, "uPointPosition");
    pointColor = At(program, "uPointColor");
    pointDirection = At(program, "uPointDirection");
    glUseProgram(program);
    // The shadow map lives on texture unit 1 and the ordinary picture on unit 0. They need
    // separate units, since OpenGL does not allow two sampler types to read one unit in the same
    // draw. DrawBatches and DrawTerrains bind to match.
    glUniform1i(At(program, "uShadowMap"), 1);
    glUniform2f(At(program, "uShadowTexel"), 1.0f / kShadowSize, 1.0f / kShadowSize);
}

// Runs once, after the programs are linked. Sampler units and the ground colours are set here and
// stay with their programs, so the draw methods need to send just the values that change.
void SceneRenderer::FindUniforms() {
    // Both mesh programs go through the same steps. The vertex-lit one has neither uTextured nor
    // uTexture, so those locations are −1 and setting them has no effect.
    for (auto [program, u] : {std::pair{meshProgram_.get(), &meshUniforms_},
                              std::pair{vertexLitProgram_.get(), &vertexLitUniforms_}}) {
        u->Find(program);
        u->textured = At(program, "uTextured");
        glUniform1i(At(program, "uTexture"), 0);
    }

    const GLuint terrain = terrainProgram_.get();
    terrainUniforms_.Find(terrain);
    terrainUniforms_.model = At(terrain, "uModel");
    terrainUniforms_.normalMatrix = At(terrain, "uNormalMatrix");
    terrainUniforms_.tint = At(terrain, "uTint");
    // Goes to the terrain program because Find has just made it current.
    glUniform1i(At(terrain, "uDetail"), 0);
    // Passes the address of the first colour and a count of 4, which relies on the Vec3 elements
    // lying back to back as twelve floats.
    glUniform3fv(At(terrain, "uGround"), 4, glm::value_ptr(kGroundColors[0]));

    const GLuint sky = skyProgram_.get();
    skyUniforms_.inverseViewProjection = At(sky, "uInverseViewProjection");
    skyUniforms_.zenith = At(sky, "uZenith");
    skyUniforms_.horizon = At(sky, "uHorizon");
    skyUniforms_.ground = At(sky, "uGround");
    skyUniforms_.sunDirection = At(sky, "uSunDirection");
    skyUniforms_.sunColor = At(sky, "uSunColor");
    skyUniforms_.sun = At(sky, "uSun");
    skyUniforms_.time = At(sky, "uTime");
    glUseProgram(sky);
    // Unit 0, where DrawSky binds the detail texture whose alpha channel holds the cloud pattern.
    glUniform1i(At(sky, "uClouds"), 0);

    const GLuint text = textProgram_.get();
    textViewProjection_ = At(text, "uViewProjection");
    glUseProgram(text);
    glUniform1i(At(text, "uAtlas"), 0);

    // The one uniform of the depth program; it has no lighting and so does not go through
    // LitUniforms.
    depthViewProjection_ = At(depthProgram_.get(), "uViewProjection");
    glUseProgram(0);
}

// Copies a mesh into its own vertex array and buffers; the caller owns the result and the CPU data
// may go afterwards. The id comes from a counter that just goes up, so a mesh made after another
// was freed does not get the same batch key in Emit. An empty mesh uploads as zero indices.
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
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    // The index buffer binding is part of the vertex array's state, so later draws need to bind
    // the vertex array alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh->indices.get());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    // The vertices are interleaved, so one whole MeshVertex lies between two values of the same
    // attribute.
    const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    // The normal is location 1, the uv 2 and the vertex colour 3. Terrain chunks use the same
    // layout, but their shader reads location 3 as ground cover.
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, color)));
    // Per-instance attributes: pointed into the instance buffer at each draw.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_.get());
    // Locations 4 to 7 are the four columns of the model matrix, 8 the colour and 9 the emission.
    // A divisor of 1 moves them on once per instance instead of once per vertex.
    for (GLuint a = 4; a <= 9; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    // Unbound so that a later index buffer binding cannot slip into this mesh's vertex array.
    glBindVertexArray(0);
    return mesh;
}

// Picks 0 (finest) to 2 from the size on screen, 2 × radius × pixelsPerUnit / distance. With 935
// pixels per unit at distance 1 and a half diagonal of 0.866 (a sphere of diameter 1), 10 units
// away gives 162 pixels and level 0, 20 units gives 81 and level 1, 60 units gives 27 and level 2.
// An orthographic view has no falloff, so its distance counts as 1; the lower bound on the other
// distances avoids dividing by zero.
int SceneRenderer::DetailFor(const View& view, const Vec3& centre, float radius) noexcept {
    const float distance =
        view.orthographic ? 1.0f : std::max(glm::distance(centre, view.position), 1e-3f);
    const float pixels = 2.0f * radius * view.pixelsPerUnit / distance;
    return pixels >= kDetailPixels[0] ? 0 : (pixels >= kDetailPixels[1] ? 1 : 2);
}

// Finds or builds the mesh for a size and level. The pointer stays good while capsules_ grows,
// because each mesh is held by its own unique_ptr, and ends when EvictUnused drops the entry.
// Negative sizes are taken by their absolute value.
const SceneRenderer::GpuMesh* SceneRenderer::CapsuleMesh(float radius, float height, int detail) {
    // Millimetres: capsules of one size share one mesh per level of detail.
    const auto r =
        static_cast<std::uint32_t>(std::lround(std::fabs(radius) * 1000.0f)) & 0x3fffffffu;
    const auto h = static_cast<std::uint32_t>(std::lround(std::fabs(height) * 1000.0f));
    // Packs level, radius and height into 64 bits: bits 62 and 63 the level, bits 32 to 61 the
    // radius, the low 32 the height. Radius 0.5 and height 2 become 500 and 2000. The mask on the
    // radius keeps it out of the level's two bits.
    const std::uint64_t key =
        (static_cast<std::uint64_t>(r) << 32 | static_cast<std::uint64_t>(detail) << 62) | h;
    for (auto& c : capsules_) {
        if (c.key == key) {
            // Marks the capsule as in use, which keeps EvictUnused from dropping it.
            c.lastFrame = frame_;
            return c.mesh.get();
        }
    }
    // Built from the rounded millimetres and not from the arguments, so the mesh does not depend
    // on which of several nearly equal sizes asked first.
    capsules_.push_back(
        {key,
         Upload(BuildCapsule(static_cast<float>(r) / 1000.0f, static_cast<float>(h) / 1000.0f,
                             kSlices[detail], kStacks[detail])),
         frame_});
    return capsules_.back().mesh.get();
}

// Returns the meshes of a terrain by name, building all chunks and levels on the first request, so
// that first frame takes longer. A failed lookup is not remembered, and the asset library is asked
// again next time. The returned object stays put as terrains_ grows.
SceneRenderer::TerrainMeshes* SceneRenderer::TerrainOf(const std::string& name) {
    for (const auto& t : terrains_) {
        if (t->data->name() == name) return t.get();
    }
    // An unnamed terrain ends here without a question to the asset library.
    if (name.empty()) return nullptr;
    std::shared_ptr<engine::TerrainData> data = engine_.assets().Find<engine::TerrainData>(name);
    if (!data) return nullptr;  // the asset library has reported it
    auto t = std::make_unique<TerrainMeshes>();
    // A grid has one cell fewer than samples per side: 129 samples make 128 cells and thus 4 × 4
    // chunks of 32 cells.
    const int cells = data->resolution() - 1;
    // The skirt is one cell deep at full detail and grows with the step, because coarser levels
    // can stray farther from the true surface. With cells of 2 units, level 3 hangs 2 × 8 = 16
    // units down.
    const float skirtBase = std::max(data->cellSizeX(), data->cellSizeZ());
    for (int z0 = 0; z0 < cells; z0 += kChunkCells) {
        for (int x0 = 0; x0 < cells; x0 += kChunkCells) {
            TerrainChunk chunk;
            for (int lod = 0; lod < 4; ++lod) {
                // Steps 1, 2, 4 and 8: a full chunk has 32, 16, 8 or 4 cells per side.
                const int step = 1 << lod;
                const MeshData mesh = BuildHeightfieldChunk(
                    data->heights(), data->resolution(), data->cellSizeX(), data->cellSizeZ(), x0,
                    z0, kChunkCells, step, skirtBase * static_cast<float>(step), data->track());
                // The box of the finest level serves all levels of the chunk, both for culling and
                // for measuring the distance in DrawTerrains.
                if (lod == 0) chunk.local = mesh.bounds();
                chunk.lods[lod] = Upload(mesh);
            }
            constexpr int kHalf = kChunkCells / 2;
            // Quarters are made for complete chunks alone. A chunk cut short by the grid's edge
            // keeps an empty list, which DrawTerrains takes as the sign to draw it whole.
            if (x0 + kChunkCells <= cells && z0 + kChunkCells <= cells) {
                for (int q = 0; q < 4; ++q) {
                    TerrainChunk::Quarter quarter;
                    // Two levels are enough: quarters replace chunks that would draw at level 0 or
                    // 1, and coarser chunks stay whole.
                    for (int lod = 0; lod < 2; ++lod) {
                        const int step = 1 << lod;
                        // q counts along x first and then z, so q = 3 starts 16 cells further in
                        // both directions.
                        const MeshData mesh = BuildHeightfieldChunk(
                            data->heights(), data->resolution(), data->cellSizeX(),
                            data->cellSizeZ(), x0 + (q % 2) * kHalf, z0 + (q / 2) * kHalf, kHalf,
                            step, skirtBase * static_cast<float>(step));
                        if (lod == 0) quarter.local = mesh.bounds();
                        quarter.lods[lod] = Upload(mesh);
                    }
                    chunk.quarters.push_back(std::move(quarter));
                }
            }
            t->chunks.push_back(std::move(chunk));
        }
    }
    // Moved in last, since the loops above still read the heights through data. From here the
    // entry shares ownership of the terrain, and the name comparison at the top reads it.
    t->data = std::move(data);
    terrains_.push_back(std::move(t));
    return terrains_.back().get();
}

// Returns the uploaded meshes of one model part, in the order of its primitives, or null without
// model data or with a part number out of range. All three levels are made on the first request
// for a part, whatever level was asked for.
const std::vector<std::unique_ptr<SceneRenderer::GpuMesh>>* SceneRenderer::ModelMesh(
    const engine::MeshFilter& filter, int level) {
    // Serves as the cache key by address and is read through during this call; the entry itself
    // holds the model weakly, as EvictUnused's expiry test shows.
    const engine::ModelData* data = filter.modelData.get();
    if (data == nullptr || filter.part < 0 ||
        static_cast<std::size_t>(filter.part) >= data->meshes.size())
        return nullptr;
    ModelMeshes* entry = nullptr;
    for (ModelMeshes& m : models_) {
        // The address alone is not enough: after a model is freed, another may be allocated at the
        // same place. An expired entry is therefore passed over until EvictUnused removes it.
        if (m.key == data && !m.data.expired()) {
            entry = &m;
            break;
        }
    }
    if (entry == nullptr) {
        // The entry gets one empty slot per part in each level, which makes indexing by the
        // checked part number valid.
        models_.push_back({filter.modelData, data, {}});
        entry = &models_.back();
        for (auto& l : entry->levels) l.resize(data->meshes.size());
    }
    const auto part = static_cast<std::size_t>(filter.part);
    // An empty list at level 0 means that the part has not been built. That holds for all levels,
    // because the loop below fills the three together.
    if (entry->levels[0][part].empty()) {
        for (const engine::ModelPrimitive& p : data->meshes[part].primitives) {
            MeshData mesh;
            mesh.vertices.reserve(p.vertices.size());
            for (const engine::ModelVertex& v : p.vertices)
                mesh.vertices.push_back({v.position, v.normal, v.uv, v.color});
            mesh.indices = p.indices;
            // Corrects the winding before the copies are made, so that the coarser meshes start
            // from triangles facing the right way; the draw in DrawBatches culls back faces.
            OrientTriangles(mesh);
            // Both copies are simplified from the full mesh and not from each other, so their
            // errors do not add up. Welding follows, because SimplifyFlat hands each triangle
            // corners of its own.
            MeshData coarse = SimplifyFlat(mesh, kFarShare, kFarError);
            MeshData distant = SimplifyFlat(mesh, kDistantShare, kDistantError);
            WeldVertices(distant);
            WeldVertices(coarse);
            WeldVertices(mesh);
            // The three levels get their primitives in step, so index p means the same primitive,
            // and the same material in Collect, at each level.
            entry->levels[2][part].push_back(Upload(distant));
            entry->levels[1][part].push_back(Upload(coarse));
            entry->levels[0][part].push_back(Upload(mesh));
        }
    }
    // A level outside 0 to 2 gives the nearest existing one.
    return &entry->levels[std::clamp(level, 0, 2)][part];
}

namespace {

/// Hash of a lattice point: 0..1.
float Hash(int x, int y, int seed) {
    // Unsigned arithmetic wraps by definition, so the overflow in these products is harmless and a
    // lattice point gives the same value on each run.
    auto h = static_cast<std::uint32_t>(x) * 374761393u +
             static_cast<std::uint32_t>(y) * 668265263u +
             static_cast<std::uint32_t>(seed) * 2147483647u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // Takes the low 16 bits, so the result is one of 65536 steps with both 0 and 1 included.
    return static_cast<float>(h & 0xffffu) / 65535.0f;
}

/// Value noise that repeats every `period` lattice cells, at (u, v) in 0..1 of the tile.
float TiledNoise(float u, float v, int period, int seed) {
    // Moves from tile coordinates to lattice coordinates; the whole part picks the cell and the
    // fraction the place within it.
    const float x = u * static_cast<float>(period), y = v * static_cast<float>(period);
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    // Eases the fraction as 3f² − 2f³, whose slope is zero at both ends. Without it the lattice
    // would show as creases where cells meet.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    // Wraps lattice coordinates into 0 to period − 1: with period 16, 16 becomes 0 and −1 becomes
    // 15. The last cell then blends into the first, so the tile repeats without a seam. The second
    // remainder is needed because % keeps the sign of a negative number in C++.
    auto at = [&](int i, int j) {
        return Hash(((i % period) + period) % period, ((j % period) + period) % period, seed);
    };
    const float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    // Blends along x on the lower and the upper row, then between the two rows along y.
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Adds octaves of TiledNoise, each with twice the frequency and half the strength. Dividing by the
// sum of the strengths keeps the result in 0 to 1: three octaves weigh 1 + 0.5 + 0.25 = 1.75.
// Doubling a whole period keeps it whole, so the sum tiles too. At least one octave is required,
// or the division is 0 / 0.
float Fbm(float u, float v, int period, int octaves, int seed) {
    float sum = 0, weight = 0, amp = 1;
    for (int o = 0; o < octaves; ++o) {
        sum += TiledNoise(u, v, period << o, seed + o * 17) * amp;
        weight += amp;
        amp *= 0.5f;
    }
    return sum / weight;
}

}  // namespace

// Computes the grain texture on the CPU once, during construction. Its red, green, blue and alpha
// belong to grass, dry grass, dirt and rock, as kTerrainFragment reads them. DrawSky reads the
// alpha as well, so a change to the rock pattern also changes the clouds.
void SceneRenderer::MakeDetailTexture() {
    // One tile, four patterns: grass speckle, dry grass streaks, dirt grains, rock (whose
    // smooth octaves also make the clouds).
    constexpr int kSize = 256;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kSize * kSize * 4));
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Runs from 0 to 255/256 and stops short of 1, which would be the same column as 0
            // once the texture repeats.
            const float u = static_cast<float>(x) / kSize, v = static_cast<float>(y) / kSize;
            const float grass = Fbm(u, v, 32, 3, 11);
            // The weights 0.6 and 0.4 add up to 1, so the mixture stays in the range of its parts.
            const float dry = 0.6f * Fbm(u * 1.0f, v, 16, 3, 23) + 0.4f * TiledNoise(u, v, 128, 29);
            const float dirt = Fbm(u, v, 24, 3, 37);
            // Starts with 4 lattice cells per tile and reaches 64 after five octaves, so large
            // soft shapes dominate over fine ones.
            const float rock = Fbm(u, v, 4, 5, 41);
            const float values[4] = {grass, dry, dirt, rock};
            for (int c = 0; c < 4; ++c) {
                pixels[(static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)) * 4 +
                       static_cast<std::size_t>(c)] =
                    static_cast<std::uint8_t>(
                        std::lround(std::clamp(values[c], 0.0f, 1.0f) * 255.0f));
            }
        }
    }
    detail_ = gl::Texture(gl::NewTexture());
    glBindTexture(GL_TEXTURE_2D, detail_.get());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    // Must follow the upload of the full image it shrinks. The minifying filter below reads these
    // smaller levels.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The terrain shader's coordinates run far past 1: at 0.23 tiles per unit the pattern comes
    // back about every 4.3 units. The clouds rely on repetition too, as they drift with time.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Called from Collect the first time a top-down view meets the terrain, and kept from then on.
// DrawTerrains is not involved in such views: the picture goes on a single quad.
void SceneRenderer::BakeTopDown(TerrainMeshes& t) {
    // The ground's colours as the terrain shader blends them, lit from above-left.
    const engine::TerrainData& data = *t.data;
    constexpr int kSize = 256;
    const Vec3 size = data.size();
    // At least one unit is kept between the two, so a flat terrain gives height 0 and not a
    // division by zero.
    const float lo = data.minHeight(), hi = std::max(data.maxHeight(), lo + 1.0f);
    const Vec3 light = glm::normalize(Vec3(-0.4f, 0.8f, 0.45f));
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kSize * kSize * 3));
    for (int j = 0; j < kSize; ++j) {
        for (int i = 0; i < kSize; ++i) {
            // Samples at the middle of each pixel: on a terrain 512 units wide, pixel 0 stands for
            // x = 1.
            const float x = (static_cast<float>(i) + 0.5f) / kSize * size.x;
            const float z = (static_cast<float>(j) + 0.5f) / kSize * size.z;
            const Vec3 n = data.Normal(x, z);
            const float h = (data.SampleHeight(x, z) - lo) / (hi - lo);
            const Vec3 cover =
                TerrainCover({x, data.SampleHeight(x, z), z}, n, h, data.SampleTrack(x, z));
            // Blends the covers in the shader's order, which matters since each mix covers part of
            // the earlier ones. The grain is left out: at its middle value 0.5 it would scale
            // grass, dry grass and dirt by 1 and not shift the rock threshold.
            Vec3 c = glm::mix(kGroundColors[0], kGroundColors[1], cover.x);
            c = glm::mix(c, kGroundColors[2], cover.y);
            c = glm::mix(c, kGroundColors[3], glm::smoothstep(0.35f, 0.65f, cover.z));
            // The brightness runs from 0.55 on slopes facing away to 1.3 facing the light; the
            // clamp below catches what passes 1.
            c *= 0.55f + 0.75f * std::max(glm::dot(n, light), 0.0f);
            for (int k = 0; k < 3; ++k) {
                pixels[(static_cast<std::size_t>(j) * kSize + static_cast<std::size_t>(i)) * 3 +
                       static_cast<std::size_t>(k)] =
                    static_cast<std::uint8_t>(std::lround(std::clamp(c[k], 0.0f, 1.0f) * 255.0f));
            }
        }
    }
    t.topDown = gl::Texture(gl::NewTexture());
    glBindTexture(GL_TEXTURE_2D, t.topDown.get());
    // Rows of three-byte pixels are packed without padding. The alignment is put back to OpenGL's
    // default of 4 afterwards, as it is global state that other uploads also read.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, kSize, kSize, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Draw calls this before it collects anything for the frame, so dropping batches here cannot take
// away work still to be drawn.
void SceneRenderer::EvictUnused() {
    // When capsules of many sizes have come and gone, those no renderer has drawn for a few
    // seconds go, and so do their batches. Terrains stay: a level has one or two, and meshing
    // one again would stall a frame. Models go with their last user.
    constexpr std::int64_t kKeepFrames = 600;
    bool evicted = false;
    // With 32 capsule meshes or fewer nothing is dropped, however long they have gone unused.
    if (capsules_.size() > 32) {
        std::erase_if(capsules_, [&](const auto& c) {
            const bool gone = frame_ - c.lastFrame > kKeepFrames;
            evicted = evicted || gone;
            return gone;
        });
    }
    // Frees the framebuffer and textures of render textures whose asset is gone; the target refers
    // to the asset weakly and so does not keep it alive.
    std::erase_if(targets_, [](const std::unique_ptr<Target>& t) { return t->asset.expired(); });
    const std::size_t models = models_.size();
    std::erase_if(models_, [](const ModelMeshes& m) { return m.data.expired(); });
    evicted = evicted || models != models_.size();
    // Batches hold plain pointers to meshes, which would now dangle. The index goes with them,
    // since it stores positions in the list just emptied; Emit builds both again during the next
    // Collect.
    if (evicted) {
        batches_.clear();
        batchIndex_.clear();
    }
}

// ---------------------------------------------------------------------------------------------
// Render targets

SceneRenderer::Target* SceneRenderer::TargetFor(
    const std::shared_ptr<engine::RenderTexture>& texture) {
    // Gives the GPU side of a render texture, matched by the asset itself and not by its name. It
    // is created on first use and rebuilt when the asset's width or height has changed; otherwise
    // the old one comes back untouched.
    Target* target = nullptr;
    for (const auto& t : targets_) {
        if (t->asset.lock() == texture) target = t.get();
    }
    // Limits the size to 1 to 8192 per side, so a zero or negative size still makes a valid
    // texture. The comparison below uses the limited values; with the raw ones, an oversized
    // texture would be rebuilt on each call.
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
    target->drawnFrame = 0;  // a new picture: drawn this frame
    // Releases the old objects first when the size has changed; for a new target there is nothing
    // to release.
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
    // Depth is just tested and not sampled later, so a renderbuffer does instead of a texture.
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    target->depth = gl::Renderbuffer(rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    target->fbo = gl::Framebuffer(fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target->color.get(),
                           0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb);
    // Reported, but the target is returned all the same; callers do not get null from here.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        engine::Log::Error("the render texture {0} ({1} x {2}) cannot be drawn into", target->name,
                           w, h);
    }
    // Fresh storage has undefined content, so it is made black before anything can show it.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // DrawCamera binds the framebuffer itself, both for a new target and for a reused one.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return target;
}

// Finds the picture of a render texture by name. The result is 0 if there is none, if its asset is
// gone or if no camera has used it yet; a batch with texture 0 is drawn in its plain colour.
GLuint SceneRenderer::TextureOf(std::string_view name) const noexcept {
    for (const auto& t : targets_) {
        if (t->lastFrame > 0 && t->name == name && !t->asset.expired()) return t->color.get();
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The frame

void SceneRenderer::Draw(int screenWidth, int screenHeight, const SceneScan& scan) {
    // Counts from 1 for the first frame, so a lastFrame of 0 can mean "not used yet" in TextureOf.
    ++frame_;
    time_ = static_cast<float>(engine_.clock().realTime);
    stats_ = {};
    if (frame_ % 120 == 0) EvictUnused();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screenWidth, screenHeight);
    if (render_ == nullptr) {
        // Without a render system the screen is still cleared, so no stale picture is left
        // standing.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }

    // Lights of the frame.
    environment_ = render_->environment();
    // The values for a scene without a sun: black light adds nothing in the shaders, and DrawSky
    // reads the black as "no disc". The direction stays a unit vector, so normalizing it remains
    // defined.
    sunColor_ = Vec3(0);
    sunDirection_ = Vec3(0, 1, 0);
    bool haveSun = false;
    pointCount_ = 0;
    // The first active directional light becomes the sun and later ones are passed over. Of the
    // point and spot lights, the first four active ones in the list count, not the nearest.
    for (const engine::Ref<engine::Light>& ref : render_->lights()) {
        const engine::Light* l = ref.Get();
        if (l == nullptr || !l->isActiveAndEnabled()) continue;
        // A negative intensity counts as zero, so a light cannot darken the scene.
        const Vec3 color = Rgb(l->color) * std::max(l->intensity, 0.0f);
        const Vec3 forward = l->transform().forward();
        if (l->type == engine::LightType::Directional) {
            if (haveSun) continue;
            haveSun = true;
            // The shaders want the direction towards the sun, while a light's forward points the
            // way it shines.
            sunDirection_ = -forward;
            sunColor_ = color;
        } else if (pointCount_ < kMaxPointLights) {
            const Vec3 p = l->transform().position();
            // Each light takes four floats in the flat arrays sent as vec4: the third light starts
            // at index 8.
            const int i = pointCount_++ * 4;
            // A spot of 60° gives cos 30° ≈ 0.866, the edge of its cone. A point light gets −2,
            // which no cosine can be, and the shader's test against −1.5 tells the two apart.
            const float cosHalf = l->type == engine::LightType::Spot
                                      ? std::cos(std::clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f *
                                                 engine::math::kDeg2Rad)
                                      : -2.0f;
            // Packed as the shader unpacks them: range in the position's w, cone in the
            // direction's w. The range has a small lower limit because the shader divides by it.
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
    // Keeps plain pointers for the length of this frame; the list is emptied and filled again in
    // the next one.
    for (const engine::Ref<engine::Camera>& ref : render_->cameras()) {
        const engine::Camera* c = ref.Get();
        if (c != nullptr && c->isActiveAndEnabled()) order_.push_back(c);
    }
    // Cameras of equal depth keep the order in which they are listed, because the sort is stable.
    // A camera that draws later paints over an earlier one where their areas overlap.
    std::stable_sort(
        order_.begin(), order_.end(), [](const engine::Camera* a, const engine::Camera* b) {
            const bool at = a->targetTexture != nullptr, bt = b->targetTexture != nullptr;
            if (at != bt) return at;
            return a->depth < b->depth;
        });
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    // Reset in each frame, so a map left from an earlier frame is not used when this frame draws
    // none.
    shadowReady_ = false;
    // One map is made per frame and fitted to the main camera, which has to be active, in
    // perspective and drawing to the screen. Views of other cameras have no shadows.
    if (shadows_ && haveSun) {
        const engine::Camera* main = engine::Camera::main().Get();
        if (main != nullptr && main->isActiveAndEnabled() && !main->targetTexture &&
            !main->orthographic) {
            DrawShadowMap(*main);
        }
    }
    // Waits for the GPU, so that the times cover the drawing and not just the issuing of commands.
    // It stalls the program and is therefore limited to profiling.
    if (profiling_) glFinish();
    const auto t1 = Clock::now();
    for (const engine::Camera* camera : order_)
        DrawCamera(*camera, screenWidth, screenHeight, scan);
    stats_.cameras = static_cast<int>(order_.size());
    if (profiling_) {
        glFinish();
        stats_.shadowMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
        stats_.sceneMs = std::chrono::duration<double, std::milli>(Clock::now() - t1).count();
    }

    // Leaves the whole screen as the drawing area for whatever is drawn next, since cameras may
    // have targeted textures or parts of the screen.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screenWidth, screenHeight);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

// Draws one camera into its rectangle of the screen or of its target texture. The order inside is
// fixed: clear, collect, opaque shapes, ground, sky, texts, transparent shapes. The blended layers
// have to come after what shows through them.
void SceneRenderer::DrawCamera(const engine::Camera& camera, int screenWidth, int screenHeight,
                               const SceneScan& scan) {
    int targetWidth = screenWidth, targetHeight = screenHeight;
    if (camera.targetTexture) {
        Target* t = TargetFor(camera.targetTexture);
        // Set before the early return below, which counts as use: the picture drawn one frame ago
        // is still on show.
        t->lastFrame = frame_;
        // A forward y below −0.98 means within about 11° of straight down. Such target pictures
        // are redrawn in every second frame: drawn in frame 10, kept in 11, drawn again in 12.
        const bool topDown = camera.orthographic && camera.transform().forward().y < -0.98f;
        if (topDown && t->drawnFrame == frame_ - 1) return;
        t->drawnFrame = frame_;
        glBindFramebuffer(GL_FRAMEBUFFER, t->fbo.get());
        targetWidth = t->width;
        targetHeight = t->height;
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    // The rectangle is in shares of the target: x and y in r.x and r.y, width and height in r.z
    // and r.w.
    const engine::Vec4 r = glm::clamp(camera.rect, engine::Vec4(0), engine::Vec4(1));
    const int x = static_cast<int>(std::lround(r.x * static_cast<float>(targetWidth)));
    const int y = static_cast<int>(std::lround(r.y * static_cast<float>(targetHeight)));
    // Rounding both ends up could run one pixel over. On a target 1001 wide with x = 0.5 and width
    // 0.5 both round to 501, and the width is cut to the remaining 500.
    const int w = std::min(static_cast<int>(std::lround(r.z * static_cast<float>(targetWidth))),
                           targetWidth - x);
    const int h = std::min(static_cast<int>(std::lround(r.w * static_cast<float>(targetHeight))),
                           targetHeight - y);
    if (w <= 0 || h <= 0) return;
    glViewport(x, y, w, h);
    // glClear ignores the viewport, so the scissor is what keeps a camera's clearing inside its
    // own rectangle.
    glScissor(x, y, w, h);
    glEnable(GL_SCISSOR_TEST);

    glm::mat4 projection = camera.projectionMatrix();
    if (!camera.orthographic && environment_.fog && environment_.fogDensity > 0) {
        // Past this distance the fog has hidden everything: nothing there is drawn.
        const float hidden = std::log(1.0f / kFogCutoff) / environment_.fogDensity;
        // The fog lets through e^(−density × distance), which falls to 0.01 at ln(100) / density:
        // about 460 units for a density of 0.01. The projection is shortened just when this lies
        // nearer than the far plane. Culling uses the same matrix and so gains from it too.
        if (hidden < camera.farClipPlane) {
            const float n = std::max(camera.nearClipPlane, 1e-3f);
            // Keeps the camera's angle, aspect and near plane and changes the far plane alone. In
            // very dense fog the far plane stays at least one unit past the near one, so the
            // matrix does not degenerate.
            projection = glm::perspectiveLH_NO(
                std::clamp(camera.fieldOfView, 1e-3f, 179.0f) * engine::math::kDeg2Rad,
                camera.aspect(), n, std::max(hidden, n + 1.0f));
        }
    }
    // The fourth value is how many pixels one unit covers at distance 1, or at any distance in an
    // orthographic view: projection[1][1] × half the height. For 60° and 1080 pixels that is 1.732
    // × 540 ≈ 935.
    View view{projection * camera.worldToCameraMatrix(), camera.transform().position(),
              static_cast<std::uint32_t>(camera.cullingMask),
              projection[1][1] * static_cast<float>(h) * 0.5f, camera.orthographic};
    // The same test as for the half-rate redraw above; here it makes Collect use the baked ground
    // picture instead of terrain chunks.
    view.topDown = camera.orthographic && camera.transform().forward().y < -0.98f;
    // The shadow matrix was fitted to the main camera, so other views are drawn as if fully lit.
    view.shadowed = shadowReady_ && &camera == engine::Camera::main().Get();
    // glClear leaves the depth buffer alone while depth writing is off, so it has to be on before
    // the clearing below.
    glDepthMask(GL_TRUE);
    switch (camera.clearFlags) {
        case engine::CameraClearFlags::Skybox:
            glClear(GL_DEPTH_BUFFER_BIT);  // the sky comes after the opaque world, where it shows
            break;
        case engine::CameraClearFlags::SolidColor: {
            const Color& c = camera.backgroundColor;
            glClearColor(c.r, c.g, c.b, c.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        }
        // Keeps the colours already there, so this camera draws on top of the earlier ones.
        case engine::CameraClearFlags::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
        case engine::CameraClearFlags::Nothing: break;
    }

    // Replaces whatever the shadow pass or the previous camera had gathered. Both DrawBatches
    // calls below work from this one collection.
    Collect(view);
    // Near things first, then the ground and the sky behind them: hidden pixels are not shaded.
    DrawBatches(view, false);
    DrawTerrains(view);
    // After the opaque shapes and the ground, whose depth then keeps the sky from being shaded
    // where it would not show.
    if (camera.clearFlags == engine::CameraClearFlags::Skybox) DrawSky(view.viewProjection);
    DrawTexts(view, scan);
    // Draws the sprites and transparent shapes from the instances already uploaded by the opaque
    // pass.
    DrawBatches(view, true);
    glDisable(GL_SCISSOR_TEST);
}

// ---------------------------------------------------------------------------------------------
// Collecting

void SceneRenderer::Emit(const GpuMesh* mesh, GLuint texture, Pass pass, const glm::mat4& model,
                         const Color& color, const Color& emission, bool unlit) {
    // The mesh id fills the upper 32 bits, the texture name follows from bit 2 and the pass takes
    // the lowest two. Mesh 7 with texture 3 gives 7 × 2^32 + 12 + pass. Instances with equal keys
    // can share one draw call.
    const std::uint64_t key = (static_cast<std::uint64_t>(mesh->id) << 32) |
                              (static_cast<std::uint64_t>(texture) << 2) |
                              static_cast<std::uint64_t>(pass);
    // Stores the position the new batch is about to have. If the key was there, nothing changes
    // and the stored position leads to the existing batch, even one emptied by Collect.
    auto [it, added] = batchIndex_.try_emplace(key, batches_.size());
    if (added) {
        batches_.push_back({});
        Batch& b = batches_.back();
        b.mesh = mesh;
        b.texture = texture;
        b.pass = pass;
    }
    Instance inst;
    // glm stores matrices column by column, which is the order in which attributes 4 to 7 take
    // them.
    std::memcpy(inst.model, glm::value_ptr(model), sizeof(inst.model));
    const float c[4] = {color.r, color.g, color.b, color.a};
    // The fourth emission value is no alpha but the unlit flag, which the mesh shaders compare
    // with 0.5.
    const float e[4] = {emission.r, emission.g, emission.b, unlit ? 1.0f : 0.0f};
    std::memcpy(inst.color, c, sizeof(c));
    std::memcpy(inst.emission, e, sizeof(e));
    batches_[it->second].instances.push_back(inst);
}

// Fills the batches and the terrain list with what one view can see. The shadow pass differs in
// that sprites, terrains and transparent or unlit shapes are left out, textures are ignored and
// the small-size test is skipped.
void SceneRenderer::Collect(const View& view, bool shadowPass) {
    // Empties the batches but keeps them and their memory, so a steady scene allocates little per
    // frame. A batch without instances is skipped when drawing.
    for (Batch& b : batches_) b.instances.clear();
    terrainDraws_.clear();
    const engine::Frustum frustum = engine::Frustum::FromMatrix(view.viewProjection);
    for (const engine::Ref<engine::Renderer>& ref : render_->renderers()) {
        const engine::Renderer* r = ref.Get();
        if (r == nullptr || !r->isActiveAndEnabled()) continue;
        // A camera sees the layers whose bits are set in its mask; the shadow pass uses the main
        // camera's mask.
        if ((view.mask & LayerBit(r->gameObject().layer())) == 0) continue;
        const engine::Bounds bounds = r->bounds();
        if (!frustum.Intersects(bounds)) continue;
        // Too small to see (a far tree or rock a pixel or two across): not drawn.
        if (!view.orthographic && !shadowPass) {
            // Tests size × pixelsPerUnit / distance against 2.5 pixels without dividing. At 935
            // pixels per unit, a box with a half diagonal of 0.866 vanishes past about 648 units.
            const float distance = std::max(glm::distance(bounds.center, view.position), 1e-3f);
            if (2.0f * glm::length(bounds.extents) * view.pixelsPerUnit < kMinPixels * distance)
                continue;
        }

        // Sprites and simple shapes use the first material, and without one they are plain white
        // and lit. Model parts look up their own materials further down.
        const engine::Material* material =
            r->materials.empty() ? nullptr : r->materials.begin()->get();
        const Color base = material != nullptr ? material->color : Color::White();
        const Color emission = material != nullptr ? material->emissionColor : Color::Black();
        const bool unlit = material != nullptr && material->shader == engine::ShaderKind::Unlit;
        const bool transparent =
            material != nullptr && material->shader == engine::ShaderKind::Transparent;
        const glm::mat4& world = r->transform().localToWorld();

        // A sprite is the unit quad scaled to its size, unlit and without a shadow. A flip is a
        // negative scale, which mirrors the picture and also turns the winding round; the
        // two-sided pass does not cull, so the sprite stays visible.
        if (const auto* sprite = dynamic_cast<const engine::SpriteRenderer*>(r)) {
            if (shadowPass) continue;
            const GLuint texture = material != nullptr && !material->mainTexture.empty()
                                       ? TextureOf(material->mainTexture)
                                       : 0;
            const Vec3 scale{sprite->size.x * (sprite->flipX ? -1.0f : 1.0f),
                             sprite->size.y * (sprite->flipY ? -1.0f : 1.0f), 1.0f};
            const Color tint{sprite->color.r * base.r, sprite->color.g * base.g,
                             sprite->color.b * base.b, sprite->color.a * base.a};
            // The sprite's own picture wins; the material's texture is used when the sprite names
            // none.
            const GLuint picture = sprite->sprite.empty() ? texture : TextureOf(sprite->sprite);
            Emit(quad_.get(), picture, Pass::TwoSided, glm::scale(world, scale), tint, emission,
                 true);
            continue;
        }
        const auto* meshRenderer = dynamic_cast<const engine::MeshRenderer*>(r);
        const engine::MeshFilter* filter =
            meshRenderer != nullptr ? meshRenderer->meshFilter() : nullptr;
        if (filter == nullptr) continue;

        // The filter's centre is an offset in the object's own space, so it turns and scales with
        // the object.
        const glm::mat4 at = glm::translate(world, filter->center);
        if (filter->mesh == engine::MeshPrimitive::Model) {
            // Parts less than about a hundred pixels across draw a coarse copy, those of a few
            // dozen a coarser one still.
            const int level =
                shadowPass ? 0 : DetailFor(view, bounds.center, glm::length(bounds.extents));
            // The shadow pass takes the full mesh at level 0, since its view says nothing about
            // how large a part looks to the camera.
            const auto* prims = ModelMesh(*filter, level);
            if (prims == nullptr) continue;
            // Primitive p takes material p. Where the list is shorter, the primitive is opaque
            // white without emission.
            for (std::size_t p = 0; p < prims->size(); ++p) {
                const engine::Material* m =
                    p < r->materials.size() ? r->materials[p].get() : nullptr;
                const bool clear = m != nullptr && m->shader == engine::ShaderKind::Transparent;
                const bool flat = m != nullptr && m->shader == engine::ShaderKind::Unlit;
                // Glass-like and self-lit parts cast no shadow, while the other parts of the same
                // model still do.
                if (shadowPass && (clear || flat)) continue;
                // Without textures in the key, the shadow pass draws one batch for all instances
                // of a mesh, whatever their pictures.
                const GLuint texture = !shadowPass && m != nullptr && !m->mainTexture.empty()
                                           ? TextureOf(m->mainTexture)
                                           : 0;
                Emit((*prims)[p].get(), texture, clear ? Pass::Transparent : Pass::Opaque, at,
                     m != nullptr ? m->color : Color::White(),
                     m != nullptr ? m->emissionColor : Color::Black(), flat);
            }
            continue;
        }
        if (shadowPass && (transparent || unlit)) continue;
        const GLuint texture = !shadowPass && material != nullptr && !material->mainTexture.empty()
                                   ? TextureOf(material->mainTexture)
                                   : 0;
        // The unit shapes have radius 0.5, so the scale is the diameter: a radius of 0.75 scales
        // by 1.5.
        const float d = 2.0f * std::fabs(filter->radius);
        const GpuMesh* mesh = nullptr;
        glm::mat4 model = at;
        switch (filter->mesh) {
            case engine::MeshPrimitive::Box:
                mesh = box_.get();
                model = glm::scale(at, filter->size);
                break;
            case engine::MeshPrimitive::Sphere:
                // Takes half the diagonal of the world box as the radius. In the shadow pass the
                // view is orthographic with one pixel per unit, so shapes less than 32 units
                // across get the coarsest level there.
                mesh = spheres_[DetailFor(view, bounds.center, glm::length(bounds.extents))].get();
                model = glm::scale(at, Vec3(d));
                break;
            case engine::MeshPrimitive::Cylinder:
                mesh =
                    cylinders_[DetailFor(view, bounds.center, glm::length(bounds.extents))].get();
                // Radius and height scale separately, which is what lets one unit cylinder serve
                // all sizes.
                model = glm::scale(at, Vec3(d, filter->height, d));
                break;
            case engine::MeshPrimitive::Plane:
                mesh = plane_.get();
                model = glm::scale(at, Vec3(filter->size.x, 1.0f, filter->size.z));
                break;
            case engine::MeshPrimitive::Capsule:
                // Built at its real size, so unlike the other shapes it gets no scale here;
                // scaling would flatten the round caps.
                mesh = CapsuleMesh(filter->radius, filter->height,
                                   DetailFor(view, bounds.center, glm::length(bounds.extents)));
                break;
            case engine::MeshPrimitive::Terrain: {
                if (shadowPass) break;  // the ground receives shadows; its own hills cast none
                TerrainMeshes* terrain = TerrainOf(filter->terrain);
                // Leaves mesh null, and the test after the switch then passes over this renderer.
                if (terrain == nullptr) break;
                // The mesh is in the heightfield's own units; the filter's size stretches it.
                const Vec3 own = terrain->data->size();
                // A terrain 512 units wide shown at a size of 1024 is stretched by 2. An extent of
                // zero, such as the height of flat ground, keeps the factor 1 instead of dividing
                // by zero.
                const glm::mat4 stretch =
                    glm::scale(at, Vec3(own.x > 0 ? filter->size.x / own.x : 1.0f,
                                        own.y > 0 ? filter->size.y / own.y : 1.0f,
                                        own.z > 0 ? filter->size.z / own.z : 1.0f));
                if (view.topDown) {
                    // Seen from straight above: one quad of the baked picture, under everything.
                    if (terrain->topDown.get() == 0) BakeTopDown(*terrain);
                    // The plane is centred on its origin while a terrain starts at its corner,
                    // hence the shift by half the size. It lies at the lowest height, so objects
                    // standing on the ground are in front of it from above.
                    const glm::mat4 quad = glm::scale(
                        glm::translate(
                            stretch, Vec3(own.x * 0.5f, terrain->data->minHeight(), own.z * 0.5f)),
                        Vec3(own.x, 1.0f, own.z));
                    // Drawn unlit, because BakeTopDown has already put light into the picture.
                    Emit(plane_.get(), terrain->topDown.get(), Pass::Opaque, quad, Color::White(),
                         Color::Black(), true);
                } else {
                    // Terrains do not go through the batches. DrawTerrains works through this list
                    // with its own program, choosing chunks and levels per view.
                    terrainDraws_.push_back({terrain, stretch, base});
                }
                break;
            }
            case engine::MeshPrimitive::Model: break;
        }
        // Still null for shapes that need no batch here, such as a terrain queued or emitted
        // above.
        if (mesh == nullptr) continue;
        Emit(mesh, texture, transparent ? Pass::Transparent : Pass::Opaque, model, base, emission,
             unlit);
    }
}

namespace {

/// The box around a local box after a matrix.
engine::Bounds Transformed(const glm::mat4& m, const engine::Bounds& local) noexcept {
    // The centre moves like any point; each new half size sums the old ones weighted by the
    // absolute matrix entries, which gives the tightest upright box. A cube with half size 1
    // turned 45° around y gets 0.707 + 0.707 = 1.414 in x and z.
    engine::Bounds out;
    out.center = Vec3(m * engine::Vec4(local.center, 1.0f));
    for (int row = 0; row < 3; ++row) {
        out.extents[row] = std::fabs(m[0][row]) * local.extents.x +
                           std::fabs(m[1][row]) * local.extents.y +
                           std::fabs(m[2][row]) * local.extents.z;
    }
    return out;
}

}  // namespace

// Draws the terrains Collect queued, chunk by chunk from near to far. It fits between the opaque
// shapes and the sky: nearer shapes already hide ground that then need not be shaded.
void SceneRenderer::DrawTerrains(const View& view) {
    if (terrainDraws_.empty()) return;
    const GLuint program = terrainProgram_.get();
    glUseProgram(program);
    SetLighting(terrainUniforms_, view);
    // Shadow map on unit 1 and grain on unit 0, as FindUniforms set the samplers. Ending on unit 0
    // leaves the usual unit active for later binds.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowMap_.get());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, detail_.get());
    const GLint modelAt = terrainUniforms_.model;
    const GLint normalAt = terrainUniforms_.normalMatrix;
    const GLint tintAt = terrainUniforms_.tint;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // From the same matrix Collect used, but applied here to chunks and not to whole renderers.
    const engine::Frustum frustum = engine::Frustum::FromMatrix(view.viewProjection);
    for (const TerrainDraw& d : terrainDraws_) {
        glUniformMatrix4fv(modelAt, 1, GL_FALSE, glm::value_ptr(d.model));
        // The inverse transpose keeps normals at right angles to the surface when the terrain is
        // stretched unevenly; DrawTerrains sends it once per terrain, since the whole grid shares
        // one matrix.
        const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(d.model)));
        glUniformMatrix3fv(normalAt, 1, GL_FALSE, glm::value_ptr(normal));
        // The material's colour against the grass it was made for: a tint of 1 keeps the blend.
        const Vec3 grass(0.33f, 0.52f, 0.2f);
        // A colour equal to this grass gives 1 and leaves the ground as it is. Plain white would
        // give 1 / 0.33 ≈ 3 and is held at 1.5, so a material can shift the ground's colour but
        // not wash it out.
        glUniform3f(tintAt, std::clamp(d.tint.r / grass.x, 0.5f, 1.5f),
                    std::clamp(d.tint.g / grass.y, 0.5f, 1.5f),
                    std::clamp(d.tint.b / grass.z, 0.5f, 1.5f));
        terrainOrder_.clear();
        // Adds one mesh to the draw list and returns the level chosen. The distance runs to the
        // nearest point of the box and is 0 inside it, so a chunk underfoot is drawn at its
        // finest: 60 units away gives level 1, 120 gives level 2. Orthographic views count as
        // distance 0.
        auto add = [&](const engine::Bounds& b, const GpuMesh* const* lods, int finest) {
            const Vec3 nearest = glm::clamp(view.position, b.min(), b.max());
            const float distance = view.orthographic ? 0.0f : glm::distance(nearest, view.position);
            int lod = 0;
            while (lod < finest && distance > kChunkLodDistance[lod]) ++lod;
            terrainOrder_.emplace_back(distance, lods[lod]);
            return lod;
        };
        for (const TerrainChunk& c : d.terrain->chunks) {
            const engine::Bounds b = Transformed(d.model, c.local);
            if (!frustum.Intersects(b)) continue;
            const GpuMesh* lods[4] = {c.lods[0].get(), c.lods[1].get(), c.lods[2].get(),
                                      c.lods[3].get()};
            // add has already queued the whole chunk. That entry stays for levels 2 and 3, past
            // 100 units, and for chunks without quarters; for the rest it is taken off again
            // below.
            if (add(b, lods, 3) > 1 || c.quarters.empty()) continue;
            // Near the camera: the quarters instead, each at the finer of its own two levels;
            // skirts close the seams between quarters of different levels as between chunks.
            terrainOrder_.pop_back();
            // Each quarter is culled and measured by itself, so the part of a chunk beside or
            // behind the camera costs nothing.
            for (const TerrainChunk::Quarter& q : c.quarters) {
                const engine::Bounds qb = Transformed(d.model, q.local);
                const GpuMesh* quarterLods[2] = {q.lods[0].get(), q.lods[1].get()};
                if (frustum.Intersects(qb)) add(qb, quarterLods, 1);
            }
        }
        // Near chunks first: their depth then rejects hills hidden behind them before these are
        // shaded.
        std::sort(terrainOrder_.begin(), terrainOrder_.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [distance, mesh] : terrainOrder_) {
            glBindVertexArray(mesh->vao.get());
            glDrawElements(GL_TRIANGLES, mesh->indexCount, GL_UNSIGNED_INT, nullptr);
            ++stats_.drawCalls;
            ++stats_.terrainChunks;
            stats_.triangles += mesh->indexCount / 3;
        }
    }
    glBindVertexArray(0);
    // DrawTexts and the sky draw without culling, so the state is not left on.
    glDisable(GL_CULL_FACE);
}

// Renders the depth of opaque shapes as the sun sees them and sets shadowMatrix_ for the lit
// programs. It uses the shared batches and instance buffer, so it runs before the cameras collect
// their own views.
void SceneRenderer::DrawShadowMap(const engine::Camera& camera) {
    // A square of ground ahead of the camera, seen from the sun; its centre moves in whole
    // texels of the map so that shadow edges do not crawl as the camera moves.
    const Vec3 toLight = glm::normalize(sunDirection_);
    // Below a height of 0.05, about 3° above the horizon, shadows would stretch almost without
    // end. shadowReady_ is still false here, so the frame is drawn without them.
    if (toLight.y < 0.05f) return;  // the sun is down: no shadows
    // Just the level part of the view direction counts, so looking up or down does not shift the
    // covered area. A camera looking straight down has no such part, and +z stands in.
    Vec3 forward = camera.transform().forward();
    forward.y = 0;
    forward = glm::length(forward) > 1e-3f ? glm::normalize(forward) : Vec3(0, 0, 1);
    // Moved 0.55 × 36 = 19.8 units ahead: with the sun overhead, the map reaches about 56 units in
    // front of the camera and 16 behind.
    const Vec3 centre = camera.transform().position() + forward * (kShadowRadius * 0.55f);
    // lookAt needs an up vector that is not parallel to the view direction; with the sun nearly
    // overhead, y would be, and z is used.
    const Vec3 up = std::fabs(toLight.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    // Looks from the origin and not from the camera's surroundings. The light's axes then depend
    // on the sun alone, which the snapping to whole texels below needs.
    glm::mat4 lightView = glm::lookAtLH(Vec3(0), -toLight, up);
    const float texel = 2.0f * kShadowRadius / kShadowSize;
    Vec3 c = Vec3(lightView * engine::Vec4(centre, 1.0f));
    // Rounds down to the texel grid in light space. With texels of 72 / 1536 = 0.046875, x = 10
    // lies 213.33 texels out and becomes 213 × 0.046875 ≈ 9.984.
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    constexpr float kDepth = 300;
    // Covers 150 units towards the sun and 150 away from it around the centre, so tall shapes
    // outside the lit patch can still cast into it.
    const glm::mat4 projection =
        glm::orthoLH_NO(c.x - kShadowRadius, c.x + kShadowRadius, c.y - kShadowRadius,
                        c.y + kShadowRadius, c.z - kDepth * 0.5f, c.z + kDepth * 0.5f);
    const glm::mat4 lightViewProjection = projection * lightView;
    // Turns clip coordinates of −1 to 1 into 0 to 1, which both the texture lookup and the stored
    // depth use: −1 becomes 0 and 1 becomes 1.
    const glm::mat4 bias =
        glm::translate(glm::mat4(1.0f), Vec3(0.5f)) * glm::scale(glm::mat4(1.0f), Vec3(0.5f));
    shadowMatrix_ = bias * lightViewProjection;

    // An orthographic view with one pixel per unit: DetailFor then goes by a shape's size alone,
    // and the position given here has no say in it.
    const View view{lightViewProjection, centre + toLight * kDepth,
                    static_cast<std::uint32_t>(camera.cullingMask), 1.0f, true};
    Collect(view, true);
    staging_.clear();
    for (Batch& b : batches_) {
        // Where the batch's first instance will lie in the buffer, in bytes; the attribute
        // pointers below start there.
        b.offset = staging_.size() * sizeof(Instance);
        staging_.insert(staging_.end(), b.instances.begin(), b.instances.end());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_.get());
    glViewport(0, 0, kShadowSize, kShadowSize);
    glDisable(GL_SCISSOR_TEST);
    // Has to be on, or the clear below would leave the old depths in place.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Set before the test for an empty list: a cleared map is a valid one, in which nothing lies
    // between the sun and the ground.
    shadowReady_ = true;
    if (staging_.empty()) return;
    const std::size_t bytes = staging_.size() * sizeof(Instance);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_.get());
    // Grows to at least double, so a slowly growing scene does not need a new size each frame:
    // 1200 bytes with a capacity of 1000 make it 2000. It is shared with DrawBatches and does not
    // shrink.
    if (bytes > instanceCapacity_) instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), staging_.data());

    const GLuint program = depthProgram_.get();
    glUseProgram(program);
    glUniformMatrix4fv(depthViewProjection_, 1, GL_FALSE, glm::value_ptr(lightViewProjection));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);  // thin parts (leaves, panels) cast from either side
    // Stores depths slightly farther from the sun than the surface is. Without this, lit surfaces
    // would fail the comparison against their own rounded depth and show dark stripes.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    const auto stride = static_cast<GLsizei>(sizeof(Instance));
    for (const Batch& b : batches_) {
        // Batches from other views may still be in the list, but Collect has emptied them.
        if (b.instances.empty() || b.pass != Pass::Opaque) continue;
        glBindVertexArray(b.mesh->vao.get());
        for (GLuint i = 0; i < 4; ++i) {
            // Sets the four matrix columns alone, 16 bytes apart, as the depth program reads no
            // colour or emission. The offsets assume that the matrix is the first member of
            // Instance.
            glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(b.offset + i * 16));
        }
        const auto count = static_cast<GLsizei>(b.instances.size());
        glDrawElementsInstanced(GL_TRIANGLES, b.mesh->indexCount, GL_UNSIGNED_INT, nullptr, count);
        ++stats_.drawCalls;
        stats_.shadowTriangles += static_cast<std::int64_t>(b.mesh->indexCount / 3) * count;
    }
    glBindVertexArray(0);
    // The offset is meant for the map alone and would shift the depths of the visible scene.
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// ---------------------------------------------------------------------------------------------
// Drawing batches

void SceneRenderer::SetLighting(const LitUniforms& u, const View& view) {
    // Sends the values shared by the lit programs. The right program has to be current already,
    // since uniforms go to that one; locations of −1 are ignored, so the terrain program quietly
    // passes over the point lights.
    glUniformMatrix4fv(u.viewProjection, 1, GL_FALSE, glm::value_ptr(view.viewProjection));
    glUniformMatrix4fv(u.shadowMatrix, 1, GL_FALSE, glm::value_ptr(shadowMatrix_));
    // With 0 the shader's Shadow function returns 1 at once, so an outdated matrix or map has no
    // effect.
    glUniform1i(u.shadowed, view.shadowed ? 1 : 0);
    Uniform(u.cameraPosition, view.position);
    Uniform(u.ambient, Rgb(environment_.ambientLight));
    Uniform(u.sunDirection, sunDirection_);
    Uniform(u.sunColor, sunColor_);
    glUniform1i(u.pointCount, pointCount_);
    // All four places are sent, but the shader stops at uPointCount, so leftovers from earlier
    // frames are not read.
    glUniform4fv(u.pointPosition, kMaxPointLights, pointPosition_);
    glUniform4fv(u.pointColor, kMaxPointLights, pointColor_);
    glUniform4fv(u.pointDirection, kMaxPointLights, pointDirection_);
    const Color& f = environment_.fogColor;
    // A density of 0 stands for no fog: FogAt then returns 1 without computing a distance.
    glUniform4f(u.fog, f.r, f.g, f.b,
                environment_.fog ? std::max(environment_.fogDensity, 0.0f) : 0.0f);
}

// Called twice per view, first for opaque shapes and then for sprites and transparent ones. The
// first call uploads the instances of both, and the second relies on the same buffer and offsets.
// Nothing in between may collect again or touch the staging array; terrains, sky and texts do not.
void SceneRenderer::DrawBatches(const View& view, bool transparent) {
    if (!transparent) {
        // One upload of every instance of this view.
        staging_.clear();
        for (Batch& b : batches_) {
            b.offset = staging_.size() * sizeof(Instance);
            staging_.insert(staging_.end(), b.instances.begin(), b.instances.end());
        }
        // No instances in this view, of either kind; the later call finds the staging array empty
        // too and returns as well.
        if (staging_.empty()) return;
        const std::size_t bytes = staging_.size() * sizeof(Instance);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_.get());
        // Orphaned each time, so the driver never waits for the previous view's draws.
        if (bytes > instanceCapacity_) instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr,
                     GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), staging_.data());
    } else if (staging_.empty()) {
        return;
    }

    // Bound even without shadows, since the lit programs have a shadow sampler in any case. Unit 0
    // is made active again for the batch textures.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowMap_.get());
    glActiveTexture(GL_TEXTURE0);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    if (transparent) {
        glEnable(GL_BLEND);
        // Colours mix by the source alpha. The alpha channel adds up coverage instead: 0.5 over
        // 0.5 gives 0.5 + 0.5 × 0.5 = 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Transparent shapes are still hidden by opaque ones in front, but write no depth, so one
        // does not cut out another drawn after it.
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    // glVertexAttribPointer records the buffer bound at the time of the call, so this has to be in
    // place before the pointers in the loop.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_.get());
    const MeshUniforms* current = nullptr;
    // A value that is no texture in use, so the first batch binds its own even when that is 0.
    GLuint boundTexture = ~0u;
    for (const Batch& b : batches_) {
        // The opaque call takes Pass::Opaque; the other call takes both remaining passes, TwoSided
        // and Transparent.
        if (b.instances.empty() || (b.pass != Pass::Opaque) != transparent) continue;
        // Without a picture and without point lights nothing varies within a face but the shadow,
        // so the cheaper program with lighting per vertex will do.
        const bool perVertex = b.texture == 0 && pointCount_ == 0;
        const MeshUniforms* u = perVertex ? &vertexLitUniforms_ : &meshUniforms_;
        // Uniforms belong to a program, so the lighting is sent again after each change between
        // the two.
        if (u != current) {
            current = u;
            glUseProgram(perVertex ? vertexLitProgram_.get() : meshProgram_.get());
            SetLighting(*u, view);
        }
        if (b.pass == Pass::TwoSided) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
        }
        glBindVertexArray(b.mesh->vao.get());
        const auto stride = static_cast<GLsizei>(sizeof(Instance));
        // Points the instance attributes at this batch's stretch of the buffer. OpenGL 3.3 has no
        // draw call that starts at a later instance, so the offset has to go in here.
        for (GLuint i = 0; i < 4; ++i) {
            glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(b.offset + i * 16));
        }
        glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(b.offset + offsetof(Instance, color)));
        glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(b.offset + offsetof(Instance, emission)));
        // Tells the full program whether to sample; it also draws untextured batches while point
        // lights shine.
        if (!perVertex) glUniform1i(u->textured, b.texture != 0 ? 1 : 0);
        if (b.texture != boundTexture) {
            boundTexture = b.texture;
            glBindTexture(GL_TEXTURE_2D, b.texture);
        }
        const auto count = static_cast<GLsizei>(b.instances.size());
        glDrawElementsInstanced(GL_TRIANGLES, b.mesh->indexCount, GL_UNSIGNED_INT, nullptr, count);
        ++stats_.drawCalls;
        stats_.instances += count;
        stats_.triangles += static_cast<std::int64_t>(b.mesh->indexCount / 3) * count;
    }
    glBindVertexArray(0);
    // Depth writing in particular has to be back on, or the next clear would not reach the depth
    // buffer.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
}

// ---------------------------------------------------------------------------------------------
// Sky

void SceneRenderer::DrawSky(const glm::mat4& viewProjection) {
    // Fills the pixels left open by the opaque world with gradient, clouds and sun. Called just
    // for cameras that clear to the sky.
    const GLuint program = skyProgram_.get();
    glUseProgram(program);
    // Lets the vertex shader turn screen corners back into world points, from which it forms the
    // view rays.
    const glm::mat4 inverse = glm::inverse(viewProjection);
    const SkyUniforms& u = skyUniforms_;
    glUniformMatrix4fv(u.inverseViewProjection, 1, GL_FALSE, glm::value_ptr(inverse));
    // With fog on, the horizon takes the fog's colour, so distant ground fades into the sky
    // without an edge.
    const Vec3 horizon = environment_.fog ? Rgb(environment_.fogColor) : Vec3(0.70f, 0.80f, 0.90f);
    Uniform(u.zenith, Vec3(0.20f, 0.40f, 0.78f));
    Uniform(u.horizon, horizon);
    Uniform(u.ground, glm::mix(horizon, Vec3(0.28f, 0.27f, 0.25f), 0.6f));
    Uniform(u.sunDirection, sunDirection_);
    Uniform(u.sunColor, sunColor_);
    // The colour is black when no sun was found or its intensity is zero, and the disc and glow
    // are then left out.
    glUniform1i(u.sun, glm::dot(sunColor_, sunColor_) > 0 ? 1 : 0);
    glUniform1f(u.time, time_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, detail_.get());
    // On the far plane: only pixels that nothing opaque has covered pass.
    glEnable(GL_DEPTH_TEST);
    // LEQUAL is needed: the triangle sits at depth 1 exactly, which equals the cleared value, and
    // LESS would reject it wherever nothing else was drawn.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    // The three corners come from gl_VertexID; see emptyVao_ in the constructor.
    glBindVertexArray(emptyVao_.get());
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    ++stats_.drawCalls;
}

// ---------------------------------------------------------------------------------------------
// 3D texts

void SceneRenderer::DrawTexts(const View& view, const SceneScan& scan) {
    // Does nothing until both a font and its atlas texture have been set.
    if (font_ == nullptr || fontAtlas_ == 0 || scan.textMeshes.empty()) return;
    textVertices_.clear();
    const float fontPixels = font_->FontSize;
    for (const engine::TextMesh* t : scan.textMeshes) {
        if ((view.mask & LayerBit(t->gameObject().layer())) == 0 || t->text.empty()) continue;
        // A line is characterSize × fontSize tenths of a world unit tall (13 without a size).
        const float lineHeight =
            t->characterSize * static_cast<float>(t->fontSize > 0 ? t->fontSize : 13) * 0.1f;
        // World units per font pixel. A text with characterSize 1 and no font size is 1.3 units
        // tall, so with a font of 13 pixels each pixel is 0.1 units.
        const float s = lineHeight / fontPixels;
        const char* begin = t->text.data();
        const char* end = begin + t->text.size();

        // The block's size in font pixels, for the anchor.
        float blockWidth = 0;
        int lines = 0;
        // Runs while p is at or before the end, so a closing line break counts as one more, empty
        // line: "a" and a break make two lines. After the last line p is one past the end and the
        // loop stops.
        for (const char* p = begin; p <= end;) {
            const char* eol =
                static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (eol == nullptr) eol = end;
            blockWidth = std::max(blockWidth, font_->CalcTextSizeA(fontPixels, 1e30f, 0, p, eol).x);
            ++lines;
            p = eol + 1;
        }
        // The anchor counts row by row from the upper left. Value 5 gives column 2 × 0.5 = 1
        // (right) and row 1 × 0.5 = 0.5 (middle), the shares of the block that lie before the
        // anchor point.
        const int a = static_cast<int>(t->anchor);
        const float column = static_cast<float>(a % 3) * 0.5f;  // left, centre, right
        const float row = static_cast<float>(a / 3) * 0.5f;     // upper, middle, lower
        const float blockHeight = static_cast<float>(lines) * fontPixels;
        const glm::mat4& world = t->transform().localToWorld();
        const float color[4] = {t->color.r, t->color.g, t->color.b, t->color.a};

        float lineTop = 0;
        for (const char* p = begin; p <= end;) {
            const char* eol =
                static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (eol == nullptr) eol = end;
            const float lineWidth = font_->CalcTextSizeA(fontPixels, 1e30f, 0, p, eol).x;
            // Aligns each line within the block and then moves the block to its anchor. With a
            // block 100 wide, a line of 60 and the middle column, the pen starts at 20 − 50 = −30,
            // so the line is centred on the origin.
            float pen = (blockWidth - lineWidth) * column - blockWidth * column;
            for (const char* c = p; c < eol;) {
                unsigned int codepoint = 0;
                // Returns the number of bytes read, which may be several for one character; eol
                // keeps it from reading into the next line.
                c += ImTextCharFromUtf8(&codepoint, c, eol);
                // A zero character ends the line; the loop over the lines goes on after it.
                if (codepoint == 0) break;
                const ImFontGlyph* g = font_->FindGlyph(static_cast<ImWchar>(codepoint));
                if (g == nullptr) continue;
                // Blanks have no picture but still move the pen below.
                if (g->Visible) {
                    // Glyph corners in font pixels (y down from the block's top) → local units.
                    const float x0 = (pen + g->X0) * s, x1 = (pen + g->X1) * s;
                    // Font rows count downwards while the world's y goes up, hence the minus
                    // signs. With two lines of 13 pixels and a middle anchor, the first line
                    // starts 26 × 0.5 = 13 pixels above the origin.
                    const float y0 = (blockHeight * row - lineTop - g->Y0) * s;
                    const float y1 = (blockHeight * row - lineTop - g->Y1) * s;
                    const Vec3 corners[4] = {Vec3(world * engine::Vec4(x0, y0, 0, 1)),
                                             Vec3(world * engine::Vec4(x1, y0, 0, 1)),
                                             Vec3(world * engine::Vec4(x1, y1, 0, 1)),
                                             Vec3(world * engine::Vec4(x0, y1, 0, 1))};
                    const float uvs[4][2] = {
                        {g->U0, g->V0}, {g->U1, g->V0}, {g->U1, g->V1}, {g->U0, g->V1}};
                    // Two triangles sharing the corners 0 and 2, written out as six vertices
                    // because the text draw uses no index buffer.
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
    // The size grows to the largest text load so far and stays there; fresh storage each time
    // keeps the driver from waiting for the previous draw.
    textCapacity_ = std::max(bytes, textCapacity_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(textCapacity_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), textVertices_.data());

    const GLuint program = textProgram_.get();
    glUseProgram(program);
    // Any view can use the same shader, since the corners are already in world space.
    glUniformMatrix4fv(textViewProjection_, 1, GL_FALSE, glm::value_ptr(view.viewProjection));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, fontAtlas_);
    glEnable(GL_DEPTH_TEST);
    // Shapes in front hide a text, but a text leaves no depth, so its clear pixels do not cut
    // holes into what is drawn later.
    glDepthMask(GL_FALSE);
    // A text seen from behind is drawn too, mirrored.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(textVao_.get());
    // One draw for all texts of the view, possible because they share one font atlas and carry
    // their colour per vertex.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(textVertices_.size()));
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    // Turned on again for the next camera, whose depth clear depends on it.
    glDepthMask(GL_TRUE);
    ++stats_.drawCalls;
}

}  // namespace frontend
