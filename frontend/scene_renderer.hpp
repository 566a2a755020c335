// The 3D picture: every enabled camera's view of the renderers, drawn with OpenGL 3.3.
//
// Per frame, cameras with a target texture draw first (into an offscreen picture the HUD can
// show by the texture's name), then the screen's cameras, each group in increasing depth. A
// camera clears its viewport as its clear flags say (Skybox: a gradient sky with the sun's
// glow), then draws what its culling mask and view frustum let through:
//   shadows         once per frame, a depth map from the sun (the first directional light)
//                   over the ground around the main camera, moved in whole texels so that
//                   edges stand still; opaque meshes other than terrains cast, all receive
//   terrains        in chunks, each at a level of detail chosen by its distance (near the
//                   camera quarter by quarter; skirts hide the seams), culled one by one;
//                   grass, dry grass, dirt and rock blended
//                   by slope and height over tiling detail made at start-up. A camera looking
//                   straight down (the minimap) draws a terrain as one quad of its baked
//                   top-down picture instead
//   opaque meshes   one instanced draw per mesh and texture, lit by the ambient light, the
//                   first directional light and up to four point or spot lights, fogged;
//                   model meshes (model.hpp) draw each part with its materials, coarser
//                   copies as they get smaller on the screen
//   3D texts        glyph quads of the HUD's font, depth-tested
//   transparent     meshes of transparent materials and sprites, blended, two-sided sprites
// A camera looking straight down into a texture (the minimap) draws every other frame: its
// picture changes little, and each offscreen picture costs the software rasterizer a flush.
// The sky is a gradient with the sun's disc and glow and drifting clouds; its horizon is the
// fog's colour. Nothing is drawn past the distance where the fog hides everything.
// Only renderers that are enabled on active objects draw. Materials give colour, emission and
// shading (lit, unlit, transparent); a texture name draws only when it names a render texture
// (the game ships no image files), otherwise the plain colour shows.
//
// Frames: the game's world is left-handed (y up, +z forward, +x right) and the cameras'
// matrices map it to OpenGL's clip space directly; what changes sides is the triangle winding,
// which the meshes carry (mesh_builder.hpp).
#pragma once
#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/render/render_system.hpp"
#include "frontend/gl_util.hpp"
#include "frontend/mesh_builder.hpp"
#include "frontend/scene_scan.hpp"

struct ImFont;

namespace engine {
class TerrainData;
}

namespace frontend {

struct RenderStats {
    int cameras = 0;
    int drawCalls = 0;
    int instances = 0;
    std::int64_t triangles = 0;
    int terrainChunks = 0;  // drawn, over every camera
    std::int64_t shadowTriangles = 0;
    // Milliseconds, measured only while profiling (SetProfiling): the GPU is waited for after
    // each part, which a normal frame never does.
    double shadowMs = 0;
    double sceneMs = 0;  // every camera's picture, the shadow pass left out
};

class SceneRenderer {
public:
    /// Needs a current GL 3.3 core context. Throws gl::ShaderError when the shaders fail.
    explicit SceneRenderer(engine::Engine& engine);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    /// The font 3D texts are drawn with (owned by the HUD) and its atlas texture.
    void SetTextFont(const ImFont* font, GLuint atlas) noexcept {
        font_ = font;
        fontAtlas_ = atlas;
    }

    /// Draws every camera into its target; the screen is the default framebuffer of
    /// `screenWidth` × `screenHeight` pixels. Leaves the default framebuffer bound.
    void Draw(int screenWidth, int screenHeight, const SceneScan& scan);

    /// The picture of the render texture of that name, or 0 when no camera has drawn it.
    [[nodiscard]] GLuint TextureOf(std::string_view renderTextureName) const noexcept;

    /// What the last Draw did.
    [[nodiscard]] const RenderStats& stats() const noexcept { return stats_; }

    /// Times the shadow pass and the cameras apart (into stats()), waiting for the GPU.
    void SetProfiling(bool on) noexcept { profiling_ = on; }
    /// Shadows on or off (on by default).
    void SetShadows(bool on) noexcept { shadows_ = on; }

private:
    struct GpuMesh {
        std::uint32_t id = 0;  // unique for the process: part of the batch key
        gl::VertexArray vao;
        gl::Buffer vertices;
        gl::Buffer indices;
        GLsizei indexCount = 0;
    };
    enum class Pass : std::uint8_t { Opaque, Transparent, TwoSided };
    struct Instance {
        float model[16];
        float color[4];
        float emission[4];  // rgb emission; a = 1 for unlit shading
    };
    struct Batch {
        const GpuMesh* mesh = nullptr;
        GLuint texture = 0;
        Pass pass = Pass::Opaque;
        std::vector<Instance> instances;
        std::size_t offset = 0;  // bytes into the instance buffer
    };
    struct Target {
        std::weak_ptr<engine::RenderTexture> asset;
        std::string name;
        int width = 0, height = 0;
        gl::Framebuffer fbo;
        gl::Texture color;
        gl::Renderbuffer depth;
        std::int64_t lastFrame = 0;   // shown this frame
        std::int64_t drawnFrame = 0;  // last drawn into
    };
    template <typename Key>
    struct Cached {
        Key key;
        std::unique_ptr<GpuMesh> mesh;
        std::int64_t lastFrame = 0;
    };
    struct TextVertex {
        float position[3];
        float uv[2];
        float color[4];
    };
    struct View {
        glm::mat4 viewProjection;
        engine::Vec3 position;
        std::uint32_t mask;
        float pixelsPerUnit;  // on screen, of a unit at distance 1 (perspective) or anywhere
        bool orthographic;
        bool topDown = false;   // orthographic, looking straight down
        bool shadowed = false;  // receives the frame's shadow map
    };
    /// One square of a terrain at every level of detail.
    struct TerrainChunk {
        engine::Bounds local;  // the heightfield's own units, skirts included
        std::unique_ptr<GpuMesh> lods[4];
        // Near the camera each quarter chooses between the two finest levels on its own, so a
        // chunk the camera stands at the corner of is not full detail across its far side.
        struct Quarter {
            engine::Bounds local;
            std::unique_ptr<GpuMesh> lods[2];
        };
        std::vector<Quarter> quarters;  // none when the chunk is too small to split
    };
    struct TerrainMeshes {
        std::shared_ptr<engine::TerrainData> data;
        std::vector<TerrainChunk> chunks;
        gl::Texture topDown;  // the baked picture for cameras looking down
    };
    struct TerrainDraw {
        const TerrainMeshes* terrain;
        glm::mat4 model;
        engine::Color tint;
    };
    struct ModelMeshes {
        std::weak_ptr<const engine::ModelData> data;
        const engine::ModelData* key = nullptr;  // found by address while `data` lives
        // By level of detail (full, far, distant), by mesh, by primitive; a coarser copy is
        // the finer one when the primitive is too small to simplify.
        std::array<std::vector<std::vector<std::unique_ptr<GpuMesh>>>, 3> levels;
    };
    // Uniform locations, looked up once when the programs are built.
    struct LitUniforms {
        GLint viewProjection = -1, shadowMatrix = -1, cameraPosition = -1, fog = -1;
        GLint ambient = -1, sunDirection = -1, sunColor = -1, shadowed = -1;
        GLint pointCount = -1, pointPosition = -1, pointColor = -1, pointDirection = -1;
        void Find(GLuint program);
    };
    struct MeshUniforms : LitUniforms {
        GLint textured = -1;
    };
    struct TerrainUniforms : LitUniforms {
        GLint model = -1, normalMatrix = -1, tint = -1;
    };
    struct SkyUniforms {
        GLint inverseViewProjection = -1, zenith = -1, horizon = -1, ground = -1;
        GLint sunDirection = -1, sunColor = -1, sun = -1, time = -1;
    };

    /// Rounded shapes come in three levels of detail: 0 for shapes large on the screen, 2 for
    /// the few pixels of a far one.
    static constexpr int kDetailLevels = 3;

    std::unique_ptr<GpuMesh> Upload(const MeshData& data);
    const GpuMesh* CapsuleMesh(float radius, float height, int detail);
    /// The level of detail for a box of `radius` (world units) around `centre`.
    [[nodiscard]] static int DetailFor(const View& view, const engine::Vec3& centre,
                                       float radius) noexcept;
    /// The chunks of a heightfield asset (in the asset's own units); none when the asset
    /// library has no terrain of that name.
    TerrainMeshes* TerrainOf(const std::string& name);
    /// The GPU meshes of a model's mesh at a level of detail (0 full .. 2 distant), by
    /// primitive; none when out of range.
    const std::vector<std::unique_ptr<GpuMesh>>* ModelMesh(const engine::MeshFilter& filter,
                                                           int level);
    /// Uniform locations, and the uniforms that never change (samplers, the ground's colours).
    void FindUniforms();
    void MakeDetailTexture();
    void BakeTopDown(TerrainMeshes& t);
    void DrawShadowMap(const engine::Camera& camera);
    void CollectShadowCasters(const engine::Frustum& frustum);
    void DrawTerrains(const View& view);
    Target* TargetFor(const std::shared_ptr<engine::RenderTexture>& texture);
    void DrawCamera(const engine::Camera& camera, int screenWidth, int screenHeight,
                    const SceneScan& scan);
    void Collect(const View& view, bool shadowPass = false);
    void Emit(const GpuMesh* mesh, GLuint texture, Pass pass, const glm::mat4& model,
              const engine::Color& color, const engine::Color& emission, bool unlit);
    void DrawBatches(const View& view, bool transparent);
    void DrawSky(const glm::mat4& viewProjection);
    void DrawTexts(const View& view, const SceneScan& scan);
    void SetLighting(const LitUniforms& u, const View& view);
    void EvictUnused();

    engine::Engine& engine_;
    engine::RenderSystem* render_ = nullptr;
    std::int64_t frame_ = 0;

    gl::Program meshProgram_, skyProgram_, textProgram_, terrainProgram_, depthProgram_;
    // Meshes without a texture while no point light shines: lit per vertex, which is the same
    // picture for flat faces at a fraction of what each triangle carries to the rasterizer.
    gl::Program vertexLitProgram_;
    MeshUniforms meshUniforms_, vertexLitUniforms_;
    TerrainUniforms terrainUniforms_;
    SkyUniforms skyUniforms_;
    GLint textViewProjection_ = -1, depthViewProjection_ = -1;
    gl::VertexArray emptyVao_;  // the sky's full-screen triangle needs no buffers
    gl::Buffer instanceBuffer_;
    std::size_t instanceCapacity_ = 0;  // bytes
    gl::VertexArray textVao_;
    gl::Buffer textBuffer_;
    std::size_t textCapacity_ = 0;

    std::unique_ptr<GpuMesh> box_, plane_, quad_;
    std::unique_ptr<GpuMesh> spheres_[kDetailLevels], cylinders_[kDetailLevels];
    std::vector<Cached<std::uint64_t>> capsules_;
    std::vector<std::unique_ptr<TerrainMeshes>> terrains_;
    std::vector<ModelMeshes> models_;
    std::vector<TerrainDraw> terrainDraws_;  // reused every view
    // A terrain's pieces of this view by distance, nearest first: hills in front hide what is
    // behind them before it is shaded. Reused every view.
    std::vector<std::pair<float, const GpuMesh*>> terrainOrder_;
    gl::Texture detail_;  // tiling detail: grass, dry grass, dirt, rock / clouds

    // The frame's shadow map.
    gl::Texture shadowMap_;
    gl::Framebuffer shadowFbo_;
    glm::mat4 shadowMatrix_{1.0f};  // world → shadow map texture coordinates and depth
    bool shadowReady_ = false;      // drawn this frame
    bool shadows_ = true;
    bool profiling_ = false;
    float time_ = 0;  // seconds drawn, for the clouds' drift
    std::vector<std::unique_ptr<Target>> targets_;

    // Reused every frame: nothing here allocates once the scene has been seen.
    std::vector<Batch> batches_;
    std::unordered_map<std::uint64_t, std::size_t> batchIndex_;
    std::vector<Instance> staging_;
    std::vector<const engine::Camera*> order_;
    std::vector<TextVertex> textVertices_;

    const ImFont* font_ = nullptr;
    GLuint fontAtlas_ = 0;
    RenderStats stats_;

    // Lighting of the frame, gathered once.
    engine::RenderEnvironment environment_;
    engine::Vec3 sunDirection_{0, 1, 0};  // toward the light
    engine::Vec3 sunColor_{0, 0, 0};
    int pointCount_ = 0;
    float pointPosition_[16]{}, pointColor_[16]{}, pointDirection_[16]{};
};

}  // namespace frontend
