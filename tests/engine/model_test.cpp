// Models: glTF files read into meshes, materials, nodes and clips (our own files and one written
// by another tool), ModelRoot building the nodes as objects, the fallback of a file that cannot
// be read, and clips posing the parts from the animator's state.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <glm/gtc/quaternion.hpp>

#include "engine/anim/anim_module.hpp"
#include "engine/anim/animator.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/render/model.hpp"
#include "engine/render/render_module.hpp"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The environment variable wins over the path compiled in as the macro of the same name. An empty
// variable counts as unset.
fs::path Source() {
    const char* env = std::getenv("HUNT_SOURCE_DIR");
    return env != nullptr && *env != '\0' ? fs::path(env) : fs::path(HUNT_SOURCE_DIR);
}

// Gives the index of the first node with that name, or -1 if there is none. Nodes refer to parents
// and meshes by index too, so the result fits straight into the model's arrays.
int NodeNamed(const ModelData& m, std::string_view name) {
    for (std::size_t i = 0; i < m.nodes.size(); ++i) {
        if (m.nodes[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// Adds up all primitives of the mesh, with three indices to a triangle: a box of six quads has 36
// indices and so counts as 12.
std::size_t Triangles(const ModelMesh& mesh) {
    std::size_t n = 0;
    for (const ModelPrimitive& p : mesh.primitives) n += p.indices.size() / 3;
    return n;
}

// The member order matters: the engine comes first because the systems are installed into it, and
// the log capture comes before them so that it also sees what they report while being installed.
// The models are read from the source tree, not from the scratch directory.
struct ModelTest : ::testing::Test {
    Engine engine;
    ScopedLogCapture log;
    RenderSystem& render = InstallRender(engine, RenderOptions{""});
    AnimationSystem& anim = InstallAnim(engine);
    ModelSystem& models = InstallModels(engine, ModelOptions{Source() / "assets" / "models"});
    // The process id keeps test processes that run at the same time out of each other's directory.
    fs::path scratch =
        fs::temp_directory_path() / ("hunt4x4-model-test-" + std::to_string(::getpid()));

    void SetUp() override { fs::create_directories(scratch); }
    void TearDown() override { fs::remove_all(scratch); }
    void Frame() { engine.Frame(1.0f / 60.0f); }
    // Only names the model. The parts appear when a frame runs, so a test can still set a parent,
    // add children or choose a fallback between this call and Frame().
    GameObject& Root(const std::string& name, const std::string& model) {
        GameObject& o = CreateObject(name);
        o.AddComponent<ModelRoot>().model = model;
        return o;
    }
};

}  // namespace

TEST_F(ModelTest, AFileWrittenByAnotherToolReadsWithItsHierarchy) {
    // tests/engine/data/models/hut.glb: hut.obj beside it, converted by assimp (glb2).
    const auto hut =
        ReadModelFile(Source() / "tests" / "engine" / "data" / "models" / "hut.glb", "hut");
    // Node 0 is the parent of both named nodes, which makes three in all.
    ASSERT_EQ(hut->nodes.size(), 3u);
    const int walls = NodeNamed(*hut, "Walls"), roof = NodeNamed(*hut, "Roof");
    ASSERT_GE(walls, 0);
    ASSERT_GE(roof, 0);
    EXPECT_EQ(hut->nodes[static_cast<std::size_t>(walls)].parent, 0);
    EXPECT_EQ(hut->nodes[static_cast<std::size_t>(roof)].parent, 0);
    // A node holds the index of its mesh, so the lookup goes from name to node to mesh.
    const ModelMesh& w =
        hut->meshes[static_cast<std::size_t>(hut->nodes[static_cast<std::size_t>(walls)].mesh)];
    const ModelMesh& r =
        hut->meshes[static_cast<std::size_t>(hut->nodes[static_cast<std::size_t>(roof)].mesh)];
    EXPECT_EQ(Triangles(w), 12u);  // six quads
    EXPECT_EQ(Triangles(r), 6u);   // four sides and a square base
    EXPECT_NEAR(w.bounds.max().y, 1.5f, 1e-4f);
    EXPECT_NEAR(r.bounds.max().y, 2.6f, 1e-4f);
    // The file has no normals: flat ones are made, the roof's sides leaning out and up.
    for (const ModelVertex& v : r.primitives[0].vertices)
        EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-3f);
}

TEST_F(ModelTest, OurCarFileHasTheNamedPartsOnTheRightSides) {
    const auto car =
        ReadModelFile(Source() / "assets" / "models" / "cars" / "pickup.glb", "cars/pickup");
    // The nodes are found by these exact names, so renaming one in the model file fails here.
    for (const char* part :
         {"Body", "WheelFL", "WheelFR", "WheelRL", "WheelRR", "BrakeLampL", "BrakeLampR",
          "ReverseLampL", "ReverseLampR", "HeadLampL", "HeadLampR"}) {
        EXPECT_GE(NodeNamed(*car, part), 0) << part;
    }
    // Left is −x in the game's frame: the file's +x, mirrored on reading.
    const ModelNode& fl = car->nodes[static_cast<std::size_t>(NodeNamed(*car, "WheelFL"))];
    EXPECT_NEAR(fl.position.x, -0.79f, 1e-4f);
    EXPECT_NEAR(fl.position.z, 1.45f, 1e-4f);
    // The body's first primitive is the paint, then the trim and the glass (blended).
    const ModelMesh& body = car->meshes[static_cast<std::size_t>(
        car->nodes[static_cast<std::size_t>(NodeNamed(*car, "Body"))].mesh)];
    // Stops the test if the count differs, since primitives 0 and 2 are indexed below.
    ASSERT_EQ(body.primitives.size(), 3u);
    // The material's name starts with the model name given to ReadModelFile, so equal names in two
    // models stay apart.
    EXPECT_EQ(car->materials[static_cast<std::size_t>(body.primitives[0].material)]->name(),
              "cars/pickup/Paint");
    EXPECT_EQ(car->materials[static_cast<std::size_t>(body.primitives[2].material)]->shader,
              ShaderKind::Transparent);
}

TEST_F(ModelTest, BrokenMissingAndUnsafeFilesAreRefused) {
    const fs::path broken = scratch / "broken.glb";
    {
        // Half of a good file still has a valid beginning, so the reader has to notice that the
        // rest is gone.
        const std::string good = [] {
            std::ifstream in(Source() / "assets" / "models" / "rocks" / "rock.glb",
                             std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }();
        // The unnamed stream is closed at the end of this statement, so the bytes are on disk
        // before the file is read.
        std::ofstream(broken, std::ios::binary) << good.substr(0, good.size() / 2);
    }
    // Caught by hand instead of with EXPECT_THROW because the message must also contain the path
    // of the file.
    try {
        (void)ReadModelFile(broken, "broken");
        ADD_FAILURE() << "a truncated file was read";
    } catch (const ModelFileError& e) {
        EXPECT_NE(std::string(e.what()).find(broken.string()), std::string::npos) << e.what();
    }
    EXPECT_THROW((void)ReadModelFile(scratch / "none.glb", "none"), ModelFileError);
    // In turn: a step to the parent directory, an absolute path, an empty part between slashes, a
    // slash at the end, a space, and no name at all. A single slash between two parts is allowed,
    // as the last check shows.
    for (const char* bad : {"../secrets", "/etc/passwd", "a//b", "cars/", "a b", ""})
        EXPECT_FALSE(IsSafeModelName(bad)) << bad;
    EXPECT_TRUE(IsSafeModelName("cars/pickup"));
}

// Both ways a node can be placed are covered: the objects made before the first frame are bound by
// name, and a node without such an object gets a new child.
TEST_F(ModelTest, RootsBuildTheNodesAsPartsAndBindObjectsOfTheSameName) {
    GameObject& car = Root("Car", "cars/jeep");
    // The game's own wheel object (posed by the car's physics) and a painted panel.
    GameObject& wheel = CreateObject("WheelFL");
    wheel.transform().SetParent(&car.transform(), false);
    // An x of -5 is far from where a wheel belongs, so the check below would notice if binding
    // wrote the file's pose over it.
    wheel.transform().SetLocalPosition({-5, 0, 0});
    GameObject& body = CreateObject("Body");
    body.transform().SetParent(&car.transform(), false);
    auto paint = std::make_shared<Material>("Green paint");
    // Set before the frame, so the renderer already holds one material when the root binds it. The
    // root then fills only the two slots that are left.
    body.AddComponent<MeshRenderer>().SetMaterial(paint);
    Frame();

    const ModelRoot& root = *car.GetComponent<ModelRoot>();
    ASSERT_TRUE(root.built());
    ASSERT_TRUE(root.data());
    EXPECT_EQ(root.Part("WheelFL"), &wheel.transform());
    EXPECT_EQ(wheel.transform().localPosition(), Vec3(-5, 0, 0))
        << "a bound object keeps its own pose";
    EXPECT_EQ(root.Part("Body"), &body.transform());
    const auto* renderer = body.GetComponent<MeshRenderer>();
    // One material for each primitive of the body.
    ASSERT_EQ(renderer->materials.size(), 3u);
    EXPECT_EQ(renderer->materials[0], paint) << "the scene's material wins its slot";
    EXPECT_EQ(renderer->materials[1]->name(), "cars/jeep/Trim");
    // Nodes without a match become children, posed as in the file.
    Transform* rear = root.Part("WheelRR");
    ASSERT_NE(rear, nullptr);
    EXPECT_EQ(rear->parent(), &car.transform());
    EXPECT_NEAR(rear->localPosition().x, 0.78f, 1e-4f);
    const MeshFilter* filter = rear->gameObject().GetComponent<MeshFilter>();
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->mesh, MeshPrimitive::Model);
    EXPECT_GT(filter->localBounds().extents.y, 0.3f);  // the wheel's radius
    EXPECT_EQ(log->Count(LogLevel::Error), 0);
}

// Two roots share one missing model and two frames run, yet only one error may appear: the failure
// is remembered for the name and not repeated for each root or frame.
TEST_F(ModelTest, AMissingFileGivesOneErrorAndPlainShapes) {
    GameObject& a = Root("A", "animals/unicorn");
    GameObject& b = Root("B", "animals/unicorn");
    a.GetComponent<ModelRoot>()->fallbackMesh = MeshPrimitive::Capsule;
    Frame();
    Frame();
    EXPECT_EQ(log->Count(LogLevel::Error), 1);
    EXPECT_TRUE(log->Contains(
        LogLevel::Error, (Source() / "assets" / "models" / "animals" / "unicorn.glb").string()));
    EXPECT_EQ(models.fileErrors(), 1);
    for (GameObject* o : {&a, &b}) {
        ASSERT_NE(o->GetComponent<MeshFilter>(), nullptr);
        EXPECT_NE(o->GetComponent<MeshRenderer>(), nullptr);
        // The plain shape sits on the root object itself, so no children are made.
        EXPECT_EQ(o->transform().childCount(), 0);
    }
    EXPECT_EQ(a.GetComponent<MeshFilter>()->mesh, MeshPrimitive::Capsule);
    // B did not choose a fallback and gets the default, a box.
    EXPECT_EQ(b.GetComponent<MeshFilter>()->mesh, MeshPrimitive::Box);
}

// The Animator is on the stag and the ModelRoot on its child, so the root has to take the state
// from an object above its own.
TEST_F(ModelTest, TheAnimatorsStatePosesThePartsAndTheDeadLieOnTheirSide) {
    GameObject& stag = CreateObject("Stag");
    Animator& animator = stag.AddComponent<Animator>();
    animator.states = {{"walk", 1.0f, true, 1}, {"death", 1.5f, false, 1}};
    GameObject& model = Root("Model", "animals/stag");
    model.transform().SetParent(&stag.transform(), false);
    Frame();
    const ModelRoot& root = *model.GetComponent<ModelRoot>();
    Transform* leg = root.Part("LegFL");
    Transform* body = root.Part("Body");
    ASSERT_NE(leg, nullptr);
    ASSERT_NE(body, nullptr);
    // The height is kept from before the death, so the later check compares the model with itself
    // and needs no fixed number.
    const float standing = body->localPosition().y;

    // Walking swings the legs to and fro.
    float lo = 1e9f, hi = -1e9f;
    // Sixty frames of 1/60 s make one second, the full length of the walk state, so both ends of
    // the swing are sampled.
    for (int i = 0; i < 60; ++i) {
        Frame();
        const float pitch = glm::degrees(glm::pitch(leg->localRotation()));
        lo = std::min(lo, pitch);
        hi = std::max(hi, pitch);
    }
    // The angle between the two extremes, in degrees.
    EXPECT_GT(hi - lo, 30.0f);

    animator.Play("death");
    // 120 frames are 2 s, half a second more than the state lasts.
    for (int i = 0; i < 120; ++i) Frame();  // past its 1.5 s: the last pose holds
    // Turns the body's up axis by its rotation. When it lies on its side that axis points along x,
    // and the absolute value accepts either side.
    const Vec3 up = body->localRotation() * Vec3(0, 1, 0);
    EXPECT_NEAR(std::fabs(up.x), 1.0f, 0.02f) << "lying on its side";
    EXPECT_LT(body->localPosition().y, standing * 0.6f);
    const Quat held = body->localRotation();
    Frame();
    // Compared exactly: once the clip has ended, another frame must not move the pose at all.
    EXPECT_EQ(body->localRotation(), held);
}

// InstallModels is not called here. The root then stays unbuilt without an error and does not even
// add the fallback shape, unlike a root whose file is missing.
TEST(ModelHeadless, WithoutTheModelSystemARootDoesNothing) {
    Engine engine;
    ScopedLogCapture log;
    InstallRender(engine, RenderOptions{""});
    GameObject& o = CreateObject("Tree");
    o.AddComponent<ModelRoot>().model = "trees/pine";
    engine.Frame(1.0f / 60.0f);
    EXPECT_FALSE(o.GetComponent<ModelRoot>()->built());
    EXPECT_EQ(o.transform().childCount(), 0);
    EXPECT_EQ(o.GetComponent<MeshFilter>(), nullptr);
    EXPECT_EQ(log->Count(LogLevel::Error), 0);
}
