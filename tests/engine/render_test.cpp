// Rendering models: visibility notices from the view-frustum test (headless), the main camera,
// screen and world conversions, renderer bounds, and the material library.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/reflect.hpp"
#include "engine/render/render_module.hpp"
#include "support/module_engine.hpp"

using namespace engine;

namespace {

// Records every visibility notice its object receives.
class VisibilityRecorder : public Behaviour {
public:
    void OnBecameVisible() override { notices.push_back("visible"); }
    void OnBecameInvisible() override { notices.push_back("invisible"); }
    // Hands over the notices so far and leaves the list empty, so each check sees only what
    // arrived since the previous Take.
    std::vector<std::string> Take() { return std::exchange(notices, {}); }
    std::vector<std::string> notices;
};

class VisibleThrower : public Behaviour {
public:
    // Throws out of the callback so that a test can check that the engine contains the failure.
    void OnBecameVisible() override { throw std::runtime_error("cannot look"); }
};

// Members are built in declaration order: the engine exists before the render system is installed
// into it, and the log capture is already listening during that installation.
struct RenderTest : ::testing::Test {
    Engine engine;
    ScopedLogCapture log;
    RenderSystem& render = InstallRender(engine, RenderOptions{""});

    /// A camera at `position` looking along +z (or turned by `euler` degrees).
    Camera& MakeCamera(const std::string& name, Vec3 position, Vec3 euler = Vec3(0)) {
        GameObject& o = CreateObject(name);
        o.transform().SetPosition(position);
        o.transform().SetEulerAngles(euler);
        return o.AddComponent<Camera>();
    }
    /// A unit box with a renderer and a recorder.
    GameObject& MakeBox(const std::string& name, Vec3 position) {
        GameObject& o = CreateObject(name);
        o.transform().SetPosition(position);
        o.AddComponent<MeshFilter>();
        o.AddComponent<MeshRenderer>();
        o.AddComponent<VisibilityRecorder>();
        return o;
    }
    // The component pointer is dereferenced unchecked, so pass only objects that carry a recorder,
    // such as those from MakeBox.
    static VisibilityRecorder& Recorder(GameObject& o) {
        return *o.GetComponent<VisibilityRecorder>();
    }
    // Advances the engine by a sixtieth of a second. Tests move or switch things first and call
    // this afterwards, because the notices are delivered during the frame.
    void Frame() { engine.Frame(1.0f / 60.0f); }
};

using Notices = std::vector<std::string>;

}  // namespace

// Notices mark changes, not states: a box that starts out of view gets none, and staying in or out
// of view adds none.
TEST_F(RenderTest, ObjectEnteringAndLeavingTheViewIsToldOnce) {
    MakeCamera("cam", {0, 0, 0});
    GameObject& box = MakeBox("box", {0, 0, -10});  // behind the camera
    Frame();
    EXPECT_TRUE(Recorder(box).Take().empty());  // never seen: no notice at all
    EXPECT_FALSE(box.GetComponent<MeshRenderer>()->isVisible());

    box.transform().SetPosition({0, 0, 10});
    Frame();
    EXPECT_EQ(Recorder(box).Take(), Notices{"visible"});
    EXPECT_TRUE(box.GetComponent<MeshRenderer>()->isVisible());
    Frame();
    box.transform().SetPosition({1, 1, 12});  // still in view
    Frame();
    EXPECT_TRUE(Recorder(box).Take().empty());

    box.transform().SetPosition({500, 0, 10});
    Frame();
    // The second frame out of view would record another "invisible" if the notice were sent per
    // frame instead of per change.
    Frame();
    EXPECT_EQ(Recorder(box).Take(), Notices{"invisible"});
    EXPECT_FALSE(box.GetComponent<MeshRenderer>()->isVisible());
}

// With no behaviour on the object to receive notices, isVisible must still give a current answer.
TEST_F(RenderTest, RendererNobodyListensToAnswersWhenAsked) {
    MakeCamera("cam", {0, 0, 0});
    GameObject& box = CreateObject("quiet");
    box.AddComponent<MeshFilter>();
    auto& renderer = box.AddComponent<MeshRenderer>();
    box.transform().SetPosition({0, 0, 10});
    Frame();
    EXPECT_TRUE(renderer.isVisible());
    box.transform().SetPosition({0, 0, -10});
    // No frame runs between the move and this question, so an answer stored by the last pass would
    // still be true and fail here.
    EXPECT_FALSE(renderer.isVisible());  // asked now, after the move
    // A listener added later gets its first notice from the next pass.
    box.transform().SetPosition({0, 0, 10});
    auto& recorder = box.AddComponent<VisibilityRecorder>();
    Frame();
    EXPECT_EQ(recorder.Take(), Notices{"visible"});
}

// One behaviour throws from its notice. The recorder on the same object must still get its own,
// and the failure is counted once and logged with both the callback's name and the exception's
// text.
TEST_F(RenderTest, FailingNoticeIsContainedAndTheOthersAreStillTold) {
    MakeCamera("cam", {0, 0, 0});
    GameObject& box = CreateObject("box");
    box.transform().SetPosition({0, 0, 10});
    box.AddComponent<MeshFilter>();
    box.AddComponent<MeshRenderer>();
    box.AddComponent<VisibleThrower>();
    auto& recorder = box.AddComponent<VisibilityRecorder>();
    Frame();
    EXPECT_EQ(recorder.Take(), Notices{"visible"});
    EXPECT_EQ(engine.failureCount(), 1);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "OnBecameVisible of"));
    EXPECT_TRUE(log->Contains(LogLevel::Error, "cannot look"));
}

// Visibility is the union over the cameras. They stand 100 units apart, so a box 10 units in front
// of one is far outside the view of the other.
TEST_F(RenderTest, WithTwoCamerasAnObjectStaysVisibleWhileEitherSeesIt) {
    Camera& left = MakeCamera("left", {0, 0, 0});
    MakeCamera("right", {100, 0, 0});
    GameObject& box = MakeBox("box", {0, 0, 10});
    Frame();
    EXPECT_EQ(Recorder(box).Take(), Notices{"visible"});

    box.transform().SetPosition({100, 0, 10});  // left loses it, right has it
    Frame();
    box.transform().SetPosition({0, 0, 10});  // and back
    Frame();
    // In both frames one of the cameras saw the box, so it never became invisible as a whole and
    // nothing is sent, although the camera seeing it changed.
    EXPECT_TRUE(Recorder(box).Take().empty());

    // The box is back in front of the left camera, so the right one cannot keep it visible once
    // this one is disabled.
    left.SetEnabled(false);  // the only camera that saw it
    Frame();
    EXPECT_EQ(Recorder(box).Take(), Notices{"invisible"});
    box.transform().SetPosition({100, 0, 10});
    Frame();
    EXPECT_EQ(Recorder(box).Take(), Notices{"visible"});
    box.transform().SetPosition({50, 0, -100});  // behind both
    Frame();
    EXPECT_EQ(Recorder(box).Take(), Notices{"invisible"});
}

TEST_F(RenderTest, RendererSwitchedOffBecomesInvisible) {
    // Each case names one way to lose visibility without moving the box, and the matching way to
    // regain it where there is one.
    struct Case {
        const char* name;
        std::function<void(GameObject& box, GameObject& cam)> off;
        std::function<void(GameObject& box, GameObject& cam)> on;  // nullptr: cannot come back
    };
    const Case cases[] = {
        {"renderer disabled",
         [](GameObject& box, GameObject&) { box.GetComponent<MeshRenderer>()->SetEnabled(false); },
         [](GameObject& box, GameObject&) { box.GetComponent<MeshRenderer>()->SetEnabled(true); }},
        {"renderer destroyed",
         [](GameObject& box, GameObject&) { Destroy(*box.GetComponent<MeshRenderer>()); }, nullptr},
        {"last camera deactivated", [](GameObject&, GameObject& cam) { cam.SetActive(false); },
         [](GameObject&, GameObject& cam) { cam.SetActive(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& cam = MakeCamera("cam", {0, 0, 0}).gameObject();
        GameObject& box = MakeBox("box", {0, 0, 10});
        Frame();
        EXPECT_EQ(Recorder(box).Take(), Notices{"visible"});
        // The box object itself stays active in these cases, so its recorder can still hear the
        // "invisible" notice.
        c.off(box, cam);
        Frame();
        Frame();
        EXPECT_EQ(Recorder(box).Take(), Notices{"invisible"});
        // An empty std::function tests false, which skips the return step for the destroyed
        // renderer.
        if (c.on) {
            c.on(box, cam);
            Frame();
            EXPECT_EQ(Recorder(box).Take(), Notices{"visible"});
            EXPECT_TRUE(box.GetComponent<MeshRenderer>()->isVisible());
        }
        // A camera left over from an earlier case would go on seeing the next box at the same
        // position, and deactivating the "last" camera would then hide nothing.
        engine.Destroy(cam);
        engine.Destroy(box);
        Frame();
    }
}

// Unlike a disabled renderer, an inactive object takes its recorder down with it. The "invisible"
// notice is therefore not received, nor is it delivered late: after reactivation only "visible"
// arrives.
TEST_F(RenderTest, DeactivatedObjectIsInvisibleAndItsBehavioursHearNothingWhileInactive) {
    MakeCamera("cam", {0, 0, 0});
    GameObject& box = MakeBox("box", {0, 0, 10});
    Frame();
    EXPECT_EQ(Recorder(box).Take(), Notices{"visible"});
    box.SetActive(false);
    Frame();
    EXPECT_FALSE(box.GetComponent<MeshRenderer>()->isVisible());
    EXPECT_TRUE(Recorder(box).Take().empty());
    box.SetActive(true);
    Frame();
    EXPECT_EQ(Recorder(box).Take(), Notices{"visible"});
}

// The positions are box centres and the boxes reach half a unit each way, so the edge cases depend
// on the box and not just its centre. At z = 1002 the nearest face is at 1001.5, still past the
// far plane. At the origin the box spans z from -0.5 to 0.5 and so crosses the near plane.
TEST_F(RenderTest, FrustumTestCases) {
    struct Case {
        const char* name;
        Vec3 position;  // of a unit box; the camera sits at the origin
        bool orthographic;
        int layer;
        bool seen;
    };
    // The orthographic rows bracket the default view width. A box at x = 8.5 starts at 8 and must
    // be seen, while one at x = 10 starts at 9.5 and must not, so the half width has to lie
    // between those two.
    const Case cases[] = {
        {"straight ahead", {0, 0, 50}, false, 0, true},
        {"behind", {0, 0, -50}, false, 0, false},
        {"beyond the far plane", {0, 0, 1002}, false, 0, false},
        {"inside the near plane", {0, 0, 0}, false, 0, true},  // the box reaches past it
        {"just inside the left edge", {-16, 0, 20}, false, 0, true},
        {"outside the left edge", {-25, 0, 20}, false, 0, false},
        {"above the view", {0, 20, 20}, false, 0, false},
        {"layer left out of the mask", {0, 0, 50}, false, 3, false},
        {"orthographic, within the size", {8.5f, 4.5f, 50}, true, 0, true},
        {"orthographic, beside it", {10, 0, 50}, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera& cam = MakeCamera("cam", {0, 0, 0});
        cam.orthographic = c.orthographic;
        // Clears bit 3 and keeps the others, so layer 3 is hidden while layer 0 is still drawn.
        // The box at z = 50 on layer 3 differs from the first case only in this.
        cam.cullingMask = ~(1 << 3);
        GameObject& box = MakeBox("box", c.position);
        box.SetLayer(c.layer);
        // Runs the visibility pass directly, without a whole engine frame.
        render.UpdateVisibility();
        EXPECT_EQ(box.GetComponent<MeshRenderer>()->isVisible(), c.seen);
        // Leftover cameras would spoil later cases. The box at x = 10, z = 50 must be missed by
        // the orthographic camera, but a perspective one from an earlier case would see it.
        engine.Destroy(cam.gameObject());
        engine.Destroy(box);
    }
}

// The lookup follows the current state: tag, enabled flag and active object all count, and an
// empty reference comes back when no camera qualifies.
TEST_F(RenderTest, MainCameraIsTheFirstEnabledCameraTaggedMainCamera) {
    EXPECT_TRUE(Camera::main().IsNone());
    Camera& untagged = MakeCamera("plain", {0, 0, 0});
    EXPECT_TRUE(Camera::main().IsNone());
    Camera& first = MakeCamera("first", {0, 0, 0});
    Camera& second = MakeCamera("second", {0, 0, 0});
    first.gameObject().SetTag("MainCamera");
    second.gameObject().SetTag("MainCamera");
    EXPECT_EQ(Camera::main().Get(), &first);
    first.SetEnabled(false);
    EXPECT_EQ(Camera::main().Get(), &second);
    // Deactivating the object rules its camera out just as disabling the component did for the
    // first one.
    second.gameObject().SetActive(false);
    EXPECT_TRUE(Camera::main().IsNone());
    // Using the empty reference throws a catchable error instead of dereferencing null.
    EXPECT_THROW((void)Camera::main()->fieldOfView, MissingReferenceError);
    first.SetEnabled(true);
    // Once enabled again the first camera takes the role back, so an earlier answer is not kept.
    EXPECT_EQ(Camera::main().Get(), &first);
    (void)untagged;
}

// Each conversion is checked against its inverse, for both projections, with a camera that is
// moved and turned so that an error in the view transform cannot cancel out.
TEST_F(RenderTest, ScreenPointsAndRaysRoundTrip) {
    render.SetScreenSize(1920, 1080);
    for (const bool ortho : {false, true}) {
        SCOPED_TRACE(ortho ? "orthographic" : "perspective");
        Camera& cam = MakeCamera(ortho ? "ortho" : "persp", {3, 2, -5}, {10, 30, 0});
        cam.orthographic = ortho;
        EXPECT_FLOAT_EQ(cam.aspect(), 16.0f / 9.0f);

        // A point straight ahead lands in the middle of the screen at its distance.
        const Vec3 ahead = cam.transform().position() + cam.transform().forward() * 7.0f;
        // The screen is 1920 by 1080, so its middle is (960, 540). The z of a screen point carries
        // the distance, here the 7 units stepped along forward, and ScreenToWorldPoint needs it to
        // find the point again.
        const Vec3 mid = cam.WorldToScreenPoint(ahead);
        EXPECT_NEAR(mid.x, 960, 1e-2f);
        EXPECT_NEAR(mid.y, 540, 1e-2f);
        EXPECT_NEAR(mid.z, 7, 1e-4f);

        for (const Vec3 p :
             {Vec3{4, 3, 10}, Vec3{-2, 0, 4}, Vec3{10, -1, 20}, Vec3{3.5f, 2.2f, 0}}) {
            const Vec3 s = cam.WorldToScreenPoint(p);
            EXPECT_NEAR(math::Distance(cam.ScreenToWorldPoint(s), p), 0, 1e-3f);
            const Ray ray = cam.ScreenPointToRay(s);
            // This dot product is the distance along the ray only if the direction has unit
            // length, so the check below also fails for a direction that is not normalised.
            const float along = glm::dot(p - ray.origin, ray.direction);
            // A positive distance means the point lies ahead of the ray's origin and not behind
            // it.
            EXPECT_GT(along, 0);
            EXPECT_NEAR(math::Distance(ray.GetPoint(along), p), 0, 1e-3f);
            const Vec3 v = cam.WorldToViewportPoint(p);
            EXPECT_NEAR(math::Distance(cam.ViewportToWorldPoint(v), p), 0, 1e-3f);
        }
    }

    // A camera drawing into the right half of the screen maps its own middle there.
    Camera& half = MakeCamera("half", {0, 0, 0});
    // The rect is given in fractions of the screen as x, y, width and height. The view starts at
    // pixel 960 and is 960 wide, so its middle is 960 + 480 = 1440, while y stays at 540.
    half.rect = {0.5f, 0, 0.5f, 1};
    const Vec3 s = half.WorldToScreenPoint({0, 0, 10});
    EXPECT_NEAR(s.x, 1440, 1e-2f);
    EXPECT_NEAR(s.y, 540, 1e-2f);
    EXPECT_FLOAT_EQ(half.aspect(), 960.0f / 1080.0f);
    // A target texture gives the pixel size.
    half.targetTexture = std::make_shared<RenderTexture>("tex", 256, 128);
    EXPECT_FLOAT_EQ(half.pixelWidth(), 128);
    EXPECT_FLOAT_EQ(half.pixelHeight(), 128);
}

// Checks each shape's local box first, then how the object's transform changes it. Extents are
// half sizes, measured from the centre.
TEST_F(RenderTest, RendererBoundsFollowShapeAndTransform) {
    struct Case {
        const char* name;
        std::function<void(MeshFilter&)> shape;
        // Objects are created without any transform changes, so the world bounds can be compared
        // directly with these local values.
        Vec3 center, extents;  // local, with the object at the origin unturned
    };
    const Case cases[] = {
        {"box",
         [](MeshFilter& f) {
             // Half of each side: (2, 4, 6) gives extents (1, 2, 3).
             f.size = {2, 4, 6};
         },
         {0, 0, 0},
         {1, 2, 3}},
        {"sphere",
         [](MeshFilter& f) {
             f.mesh = MeshPrimitive::Sphere;
             f.radius = 2;
         },
         {0, 0, 0},
         {2, 2, 2}},
        {"capsule",
         [](MeshFilter& f) {
             // The height includes the round caps, so a height of 3 gives a vertical extent of
             // 1.5, not 1.5 plus the radius.
             f.mesh = MeshPrimitive::Capsule;
             f.radius = 0.5f;
             f.height = 3;
         },
         {0, 0, 0},
         {0.5f, 1.5f, 0.5f}},
        {"short capsule",
         [](MeshFilter& f) {
             // A height of 1 is less than the two caps need, so the capsule becomes a sphere: the
             // vertical extent is the radius, 1, and not half the height.
             f.mesh = MeshPrimitive::Capsule;
             f.radius = 1;
             f.height = 1;
         },
         {0, 0, 0},
         {1, 1, 1}},
        {"cylinder",
         [](MeshFilter& f) {
             f.mesh = MeshPrimitive::Cylinder;
             f.radius = 1;
             f.height = 4;
         },
         {0, 0, 0},
         {1, 2, 1}},
        {"plane",
         [](MeshFilter& f) {
             // A plane is flat, so the 9 given for y is ignored and the vertical extent is 0.
             f.mesh = MeshPrimitive::Plane;
             f.size = {4, 9, 6};
         },
         {0, 0, 0},
         {2, 0, 3}},
        {"terrain",
         [](MeshFilter& f) {
             // Terrain grows from its corner, not around its centre, so the middle of the bounds
             // is half the size, (50, 10, 25), away from the object.
             f.mesh = MeshPrimitive::Terrain;
             f.size = {100, 20, 50};
             f.terrain = "hills";
         },
         {50, 10, 25},
         {50, 10, 25}},
        {"offset box",
         [](MeshFilter& f) {
             // Only the centre is set, so the extents of 0.5 also confirm that the default size is
             // one unit.
             f.center = {0, 1, 0};
         },
         {0, 1, 0},
         {0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& o = CreateObject(c.name);
        c.shape(o.AddComponent<MeshFilter>());
        const Bounds b = o.AddComponent<MeshRenderer>().bounds();
        EXPECT_NEAR(math::Distance(b.center, c.center), 0, 1e-4f);
        EXPECT_NEAR(math::Distance(b.extents, c.extents), 0, 1e-4f);
    }

    // Scale, then a quarter turn about y, then the position.
    GameObject& o = CreateObject("moved");
    auto& renderer = o.AddComponent<MeshRenderer>();  // before its filter: it finds it later
    // Without a filter there is no shape to measure, and the bounds are the default ones.
    EXPECT_EQ(renderer.bounds(), Bounds());
    o.AddComponent<MeshFilter>().size = {2, 4, 6};
    // The local extents (1, 2, 3) become (2, 2, 3) under this scale. The quarter turn about y then
    // swaps x and z, giving (3, 2, 2), and the position moves only the centre. Scaling after the
    // turn would give (6, 2, 1) instead.
    o.transform().SetLocalScale({2, 1, 1});
    o.transform().SetEulerAngles({0, 90, 0});
    o.transform().SetPosition({10, 0, 0});
    const Bounds b = renderer.bounds();
    EXPECT_NEAR(math::Distance(b.center, Vec3(10, 0, 0)), 0, 1e-4f);
    EXPECT_NEAR(math::Distance(b.extents, Vec3(3, 2, 2)), 0, 1e-4f);

    GameObject& s = CreateObject("sprite");
    auto& sprite = s.AddComponent<SpriteRenderer>();
    // A sprite takes its size from the renderer itself, needs no filter and has no depth.
    sprite.size = {2, 1};
    EXPECT_NEAR(math::Distance(sprite.bounds().extents, Vec3(1, 0.5f, 0)), 0, 1e-5f);
}

// Loads the library through the module setup and checks that named assets are found, shared and
// copied correctly.
TEST(MaterialLibraryTest, MaterialsLoadFromTheLibraryFile) {
    ScopedLogCapture log;
    Engine local;
    testing_support::InstallModules(local, {.render = true});  // the build's scenes/materials.json
    for (const char* name : {"White", "Black", "Red", "Green", "Blue", "Yellow", "Grass", "Rock",
                             "Bark", "Leaves", "Sky"}) {
        EXPECT_NE(local.assets().Find<Material>(name), nullptr) << name;
    }
    auto red = local.assets().Find<Material>("Red");
    EXPECT_GT(red->color.r, 0.5f);
    EXPECT_LT(red->color.g, 0.5f);
    EXPECT_EQ(red->color.a, 1.0f);
    // Compares the pointers: two lookups of one name must return the same object, so a change made
    // through one is seen through the other.
    EXPECT_EQ(local.assets().Find<Material>("Red"), red);  // one shared asset
    EXPECT_EQ(local.assets().Find<Material>("Sky")->shader, ShaderKind::Unlit);
    EXPECT_EQ(local.assets().Find<RenderTexture>("MiniMap")->width, 256);
    // A copy changes alone.
    auto lamp = red->Clone("RedLamp");
    // Yellow has a high green channel, so if the clone shared its data with the original, the
    // check on red's green below would fail.
    lamp->color = Color::Yellow();
    EXPECT_EQ(lamp->name(), "RedLamp");
    EXPECT_LT(red->color.g, 0.5f);

    // A missing name finds nothing and says so, once.
    EXPECT_EQ(local.assets().Find<Material>("Chrome"), nullptr);
    // The repeated lookup is deliberate: the error count below must stay at one for the same
    // missing name.
    EXPECT_EQ(local.assets().Find<Material>("Chrome"), nullptr);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "no material named \"Chrome\""));
    EXPECT_TRUE(log->Contains(LogLevel::Error, "materials.json"));
    EXPECT_EQ(log->Count(LogLevel::Error), 1);
}

// Each malformed library must be refused with an error that names the file and the offending part,
// so that whoever edits the file can find the mistake.
TEST(MaterialLibraryTest, BadLibraryIsAClearErrorAndMakesNothing) {
    ScopedLogCapture log;
    struct Case {
        const char* text;
        // A piece of the expected message, not the whole of it, so the wording around it may
        // change freely.
        const char* fragment;
    };
    // The cases go from the outside in: broken JSON, a root that is not an object, an unknown
    // section, then bad values and misspelt keys within one entry. A colour with two channels and
    // one with a negative channel fail with different messages.
    const Case cases[] = {
        {"{ \"materials\": { \"A\": ", "not valid JSON"},
        {"[1, 2]", "expected an object"},
        {R"({"textures": {}})", "unknown section"},
        {R"({"materials": {"A": {"color": [1, 0]}}})",
         "material \"A\", \"color\": expected a colour"},
        {R"({"materials": {"A": {"color": [1, -1, 0]}}})", "channels must be"},
        {R"({"materials": {"A": {"colour": [1, 0, 0]}}})", "\"colour\": unknown key"},
        {R"({"materials": {"A": {"shader": "glossy"}}})", "expected \"lit\", \"unlit\""},
        {R"({"materials": {"A": {"texture": 3}}})", "expected a texture name"},
        {R"({"renderTextures": {"T": {"width": 64}}})",
         "render texture \"T\": needs a width and a height"},
        {R"({"renderTextures": {"T": {"width": 0, "height": 4}}})", "whole number of pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            (void)MaterialLibrary::Parse(c.text, "lib.json");
            // Reached only if Parse accepts the text. An exception of another type is not caught
            // below and fails the test as well.
            ADD_FAILURE() << "parsed";
        } catch (const MaterialFileError& e) {
            // The name passed to Parse is used only as the label in front of the message; the text
            // itself comes from the first argument.
            EXPECT_NE(std::string(e.what()).find("lib.json: "), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
    }

    // An unreadable file is reported and the engine runs on without materials.
    Engine local;
    InstallRender(local, RenderOptions{"/nonexistent/materials.json"});
    EXPECT_TRUE(log->Contains(LogLevel::Error, "/nonexistent/materials.json: cannot open"));
    EXPECT_EQ(local.assets().Find<Material>("Red"), nullptr);
    // Completing a frame shows that the engine still runs after the failed load.
    local.Frame(0.02f);
}

// These are the names that scene files use, so renaming a field or type breaks this test as it
// would break saved scenes.
TEST_F(RenderTest, ComponentsAreReflectedForSceneFiles) {
    TypeRegistry& registry = TypeRegistry::Global();
    RegisterRenderTypes(registry);
    // Lists names that must exist. Further fields on a type do not fail the test.
    const std::pair<const char*, std::vector<const char*>> expected[] = {
        {"MeshFilter", {"mesh", "size", "radius", "height", "center", "terrain"}},
        {"MeshRenderer", {"materials", "material"}},
        {"SpriteRenderer", {"materials", "material", "sprite", "color", "size", "flipX", "flipY"}},
        {"Camera",
         {"fieldOfView", "orthographic", "orthographicSize", "nearClipPlane", "farClipPlane",
          "depth", "clearFlags", "backgroundColor", "rect", "cullingMask", "targetTexture"}},
        {"Light", {"lightType", "color", "intensity", "range", "spotAngle"}},
        {"RenderSettings", {"fog", "fogColor", "fogDensity", "ambientLight"}},
    };
    for (const auto& [type, fields] : expected) {
        const TypeInfo* info = registry.Find(type);
        // An assertion and not an expectation, because info is dereferenced in the loop below.
        ASSERT_NE(info, nullptr) << type;
        for (const char* f : fields) EXPECT_NE(info->FindField(f), nullptr) << type << "." << f;
    }

    // A material set the way a scene file sets it, and read back the way a dump reads it.
    GameObject& o = CreateObject("painted");
    auto& renderer = o.AddComponent<MeshRenderer>();
    auto paint = std::make_shared<Material>("Paint");
    const FieldInfo* field = registry.Find("MeshRenderer")->FindField("material");
    // The value holds a pointer to the base Asset, and the setter has to turn it back into a
    // Material before storing it.
    field->set(renderer, Value(std::shared_ptr<const Asset>(paint)), ResolveContext{});
    EXPECT_EQ(renderer.material(), paint);
    // The single "material" field works on the materials list: setting it on a new renderer leaves
    // exactly one entry.
    EXPECT_EQ(renderer.materials.size(), 1u);
    const Value back = field->get(renderer);
    // The value must hold the same base pointer type that was put in, since the next line
    // dereferences the result.
    ASSERT_NE(back.As<std::shared_ptr<const Asset>>(), nullptr);
    EXPECT_EQ(back.As<std::shared_ptr<const Asset>>()->get(), paint.get());
    EXPECT_EQ(field->type->assetKind, "material");

    const FieldInfo* mesh = registry.Find("MeshFilter")->FindField("mesh");
    // Enum names are found by position, so inserting or reordering mesh kinds before Terrain
    // changes this index.
    EXPECT_EQ(mesh->type->enumDesc->values[5], "Terrain");
}

// Both queries are asked without running a frame in between, so they must reflect each change at
// once.
TEST_F(RenderTest, LightsAndSettingsAreListedForTheWindow) {
    GameObject& sun = CreateObject("sun");
    auto& light = sun.AddComponent<Light>();
    EXPECT_EQ(render.lights().size(), 1u);
    // Disabling the component is enough to drop the light from the list; its object stays active.
    light.SetEnabled(false);
    EXPECT_TRUE(render.lights().empty());

    // With no RenderSettings in the scene the environment falls back to having no fog.
    EXPECT_FALSE(render.environment().fog);
    GameObject& level = CreateObject("level");
    auto& settings = level.AddComponent<RenderSettings>();
    settings.fog = true;
    settings.fogDensity = 0.05f;
    EXPECT_TRUE(render.environment().fog);
    EXPECT_FLOAT_EQ(render.environment().fogDensity, 0.05f);
    // Deactivating the object that holds the settings brings that fallback back, although the
    // component still has fog switched on.
    level.SetActive(false);
    EXPECT_FALSE(render.environment().fog);
}
