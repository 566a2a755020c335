// Scene files, templates and the scene manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/log.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/scene/value_json.hpp"

using namespace engine;
namespace fs = std::filesystem;

namespace {

enum class Kind { rabbit, fox, wolf };

// A record held by value inside Holder::rows, not a component. Its marker field checks that an
// object reference nested in a list element is resolved like one that stands directly on a
// component.
struct Row {
    Kind kind = Kind::rabbit;
    int points = 0;
    Ref<Transform> marker;
    static void Reflect(RecordBuilder<Row>& r) {
        r.Field(ENGINE_NAMED(&Row::kind))
            .Field(ENGINE_NAMED(&Row::points))
            .Field(ENGINE_NAMED(&Row::marker));
    }
};

}  // namespace

// The strings stand in the order of the enumerators, so a new kind needs its name at the same
// position. A scene file writes "wolf" and the field reads Kind::wolf; a word outside this list,
// such as "tiger", makes the load fail.
ENGINE_ENUM(Kind, "rabbit", "fox", "wolf");

namespace {

// Has a field for each shape of value these tests read from a file: numbers, text, vector, colour,
// enum, references to an object's transform or to a component, lists of references and of records,
// and a template.
class Holder : public Behaviour {
public:
    // The names registered here are the keys the JSON may use, and any other key fails the load,
    // as "cuont" does below. targetResolvedInAwake is left out, so only Awake can set it.
    static void Reflect(TypeBuilder<Holder>& t) {
        t.Field(ENGINE_NAMED(&Holder::count))
            .Field(ENGINE_NAMED(&Holder::speed))
            .Field(ENGINE_NAMED(&Holder::label))
            .Field(ENGINE_NAMED(&Holder::offset))
            .Field(ENGINE_NAMED(&Holder::tint))
            .Field(ENGINE_NAMED(&Holder::kind))
            .Field(ENGINE_NAMED(&Holder::target))
            .Field(ENGINE_NAMED(&Holder::other))
            .Field(ENGINE_NAMED(&Holder::points))
            .Field(ENGINE_NAMED(&Holder::rows))
            .Field(ENGINE_NAMED(&Holder::prefab))
            .Field(ENGINE_NAMED(&Holder::awakeSeen), FieldRole::Code);
    }
    // Copies what the fields hold at this moment. A test that looked at count and target after the
    // load could not tell whether they were filled in before or after this call.
    void Awake() override {
        // Fields are set before any created callback of the batch runs.
        awakeSeen = count;
        targetResolvedInAwake = static_cast<bool>(target);
    }
    int count = 1;
    float speed = 0;
    std::string label;
    Vec3 offset{0};
    Color tint;
    Kind kind = Kind::rabbit;
    Ref<Transform> target;
    Ref<Holder> other;
    List<Ref<GameObject>> points;
    List<Row> rows;
    TemplateRef prefab;
    // No scene or template here gives count the value -1, so a test that still reads -1 knows that
    // Awake never ran.
    int awakeSeen = -1;
    bool targetResolvedInAwake = false;
};

class LoadWatcher : public Behaviour {
public:
    // The subscription exists only once Start has run, so a test must run a frame after adding
    // this component and before the load it wants to hear about.
    void Start() override {
        SceneManager::Get().SubscribeLoaded(
            *this, [this](Scene& s, LoadSceneMode) { loaded.push_back(s.name()); });
    }
    std::vector<std::string> loaded;
};

struct SceneTest : ::testing::Test {
    // Registers the component types before any load, because the files name them as plain strings.
    // Then it writes a small project to disk and builds the scene manager over that folder.
    void SetUp() override {
        TypeRegistry::Global().Register<Holder>();
        TypeRegistry::Global().Register<LoadWatcher>();
        // The process id and the test name keep tests that run at the same time out of each
        // other's files.
        root = fs::temp_directory_path() /
               ("hunt4x4-scene-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "templates");
        // The position in this list is the build index: 0 is first, 1 is second and 2 is third.
        // The tests that load by number depend on this order.
        Write("build.json", R"({"scenes": ["first", "second", "third"]})");
        // Paths in a template start at its own root: "Tip" is the child and "." is the object that
        // holds the component. Each copy must therefore end up pointing into itself.
        Write("templates/Marker.json", R"({"name": "Marker", "components": [
            {"type": "Holder", "count": 5, "target": "Tip", "other": "."}],
            "children": [{"name": "Tip", "position": [0, 1, 0]}]})");
        // Root refers to Other, which comes later in the file, so references can only be resolved
        // once all the objects exist. M1 overrides the template's count of 5 with 9 and leaves
        // target and other as the template has them.
        Write("first.json", R"({"objects": [
            {"name": "Root", "tag": "MAIN", "position": [1, 2, 3], "rotation": [0, 90, 0],
             "components": [{"type": "Holder", "count": 7, "speed": 2.5, "label": "hello",
                             "offset": [1, 0, -1], "tint": "#ff000080", "kind": "wolf",
                             "target": "Root/Child", "other": "Other", "points": ["Other", "Root/Child"],
                             "rows": [{"kind": "fox", "points": 10, "marker": "Other"}, {"points": 25}],
                             "prefab": "Marker"}],
             "children": [{"name": "Child", "active": false}]},
            {"name": "Other", "components": [{"type": "Holder", "enabled": false}]},
            {"template": "Marker", "name": "M1", "position": [5, 0, 0], "set": {"Holder": {"count": 9}}}
        ]})");
        Write("second.json",
              R"({"objects": [{"name": "Second", "components": [{"type": "Holder"}]}]})");
        Write("third.json", R"({"objects": [{"name": "Third"}]})");
        // The engine takes ownership of the manager; the pointer kept in scenes is valid only as
        // long as the engine is.
        auto& manager = engine.AddSystem(std::make_unique<SceneManager>(engine, SceneFiles(root)));
        scenes = &manager;
    }
    void TearDown() override { fs::remove_all(root); }
    // Replaces a file of the same name. The temporary stream closes at the end of the statement,
    // so the text is on disk before the next load reads it.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(root / name) << text;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(1.0f / 60.0f);
    }

    fs::path root;
    Engine engine;
    SceneManager* scenes = nullptr;
    ScopedLogCapture log;
};

}  // namespace

TEST_F(SceneTest, SceneFileSetsEveryKindOfField) {
    ASSERT_TRUE(scenes->LoadSceneNow("first"));
    GameObject* rootObj = engine.Find("Root");
    ASSERT_NE(rootObj, nullptr);
    EXPECT_EQ(rootObj->tag(), "MAIN");
    EXPECT_NEAR(rootObj->transform().eulerAngles().y, 90.0f, 1e-3f);
    auto* h = rootObj->GetComponent<Holder>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->count, 7);
    // Awake copied 7, not the initial 1, so the file's value was in place before the callback ran.
    EXPECT_EQ(h->awakeSeen, 7);
    EXPECT_TRUE(h->targetResolvedInAwake);
    EXPECT_FLOAT_EQ(h->speed, 2.5f);
    EXPECT_EQ(h->label, "hello");
    EXPECT_EQ(h->offset, Vec3(1, 0, -1));
    // The last two digits of "#ff000080" are the alpha: hex 80 is 128, and 128 / 255 is about
    // 0.502.
    EXPECT_NEAR(h->tint.a, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(h->kind, Kind::wolf);
    EXPECT_EQ(h->target.Get(), &rootObj->transform().GetChild(0));
    GameObject* other = engine.FindByPath("Other");
    EXPECT_EQ(h->other.Get(), other->GetComponent<Holder>());
    EXPECT_FALSE(other->GetComponent<Holder>()->enabled());
    ASSERT_EQ(h->points.size(), 2u);
    EXPECT_EQ(h->points[0].Get(), other);
    ASSERT_EQ(h->rows.size(), 2u);
    EXPECT_EQ(h->rows[0].kind, Kind::fox);
    // The file names only the object "Other"; the field's type decides that its transform is what
    // gets stored.
    EXPECT_EQ(h->rows[0].marker.Get(), &other->transform());
    EXPECT_EQ(h->rows[1].kind, Kind::rabbit);  // absent record fields keep their defaults
    EXPECT_EQ(h->rows[1].points, 25);
    ASSERT_TRUE(h->prefab);

    // The template instance: internal references point at its own copies; overrides apply.
    GameObject* m1 = engine.Find("M1");
    ASSERT_NE(m1, nullptr);
    auto* mh = m1->GetComponent<Holder>();
    EXPECT_EQ(mh->count, 9);
    EXPECT_EQ(mh->other.Get(), mh);
    EXPECT_EQ(mh->target.Get(), &m1->transform().GetChild(0));
    EXPECT_EQ(m1->transform().position(), Vec3(5, 0, 0));
}

TEST_F(SceneTest, InstantiateCopiesTheTemplateAndRepointsItsReferences) {
    ASSERT_TRUE(scenes->LoadSceneNow("first"));
    auto* h = engine.Find("Root")->GetComponent<Holder>();
    GameObject& a = Instantiate(h->prefab, {10, 0, 0}, math::Identity());
    // A second copy shows a reference shared between instances: if b still pointed at the Tip of
    // a, the check on hb->target would fail.
    GameObject& b = Instantiate(h->prefab, {20, 0, 0}, math::Identity());
    auto* ha = a.GetComponent<Holder>();
    auto* hb = b.GetComponent<Holder>();
    EXPECT_EQ(ha->awakeSeen, 5);  // created inside the call, fields already set
    EXPECT_EQ(ha->target.Get(), &a.transform().GetChild(0));
    EXPECT_EQ(hb->target.Get(), &b.transform().GetChild(0));
    EXPECT_EQ(hb->other.Get(), hb);
    // Tip lies 1 above its parent and the copy was placed at height 0, so its world height is 0 +
    // 1.
    EXPECT_NEAR(a.transform().GetChild(0).position().y, 1.0f, 1e-6f);
    TemplateRef none;
    // A default TemplateRef names no template. Instantiate returns a reference and has no null to
    // hand back, so it throws.
    EXPECT_THROW(Instantiate(none), MissingReferenceError);
}

TEST_F(SceneTest, BadFilesGiveOneClearErrorAndLoadNothing) {
    // The expected text is a part of the message: the file, the path of the object from the
    // scene's root, then the component and field where there is one, and the reason.
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"objects": [{"name": "A", )", "bad.json: malformed JSON at line 1"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
         "bad.json: A: unknown component \"Nope\""},
        {R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Holder", "cuont": 1}]}]}]})",
         "bad.json: A/B: Holder has no field \"cuont\""},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "count": "seven"}]}]})",
         "bad.json: A: Holder.count: expected a whole number, found a string"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "target": "Nowhere"}]}]})",
         "bad.json: A: Holder.target: there is no object at \"Nowhere\""},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "other": "B"}]}, {"name": "B"}]})",
         "bad.json: A: Holder.other: the object at \"B\" has no Holder"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "kind": "tiger"}]}]})",
         "bad.json: A: Holder.kind: \"tiger\" is not a Kind"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "rows": [{"pts": 1}]}]}]})",
         "bad.json: A: Holder.rows: element 0: Row has no field \"pts\""},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "prefab": "Missing"}]}]})",
         "bad.json: A: Holder.prefab: there is no template named \"Missing\""},
        {R"({"objects": [{"name": "A", "colour": 1}]})", "bad.json: A: unknown key \"colour\""},
    };
    for (const Case& c : cases) {
        Write("bad.json", c.text);
        // Without this the errors of earlier cases would add up, and the count of exactly one
        // would fail from the second case on.
        log->Clear();
        EXPECT_FALSE(scenes->LoadSceneNow("bad")) << c.text;
        EXPECT_EQ(log->Count(LogLevel::Error), 1) << c.text;
        EXPECT_TRUE(log->Contains(LogLevel::Error, c.expected))
            << "wanted: " << c.expected
            << "\n got: " << (log->Lines().empty() ? "" : log->Lines().back().text);
        EXPECT_EQ(scenes->sceneCount(), 0);
        // Even valid objects must go: in the case where B lacks a Holder, both A and B are well
        // formed, yet neither may remain.
        EXPECT_EQ(engine.objectCount(), 0u);
    }
    // A scene name never reaches outside the scenes folder.
    EXPECT_FALSE(scenes->LoadSceneNow("../etc/passwd"));
}

TEST_F(SceneTest, SynchronousChangeHappensAtTheEndOfTheFrame) {
    ASSERT_TRUE(scenes->LoadSceneNow("first"));
    GameObject& survivor = CreateObject("Survivor");
    engine.DontDestroyOnLoad(survivor);
    // An ObjectRef can still be asked about its object after that object is destroyed, which a
    // plain pointer could not.
    ObjectRef rootRef = *engine.Find("Root");
    // This only requests the change. Root is still there on the next line, and the swap comes with
    // the frame that follows.
    scenes->LoadScene(1);
    EXPECT_TRUE(rootRef);  // the frame finishes in the old scene
    Frames(1);
    EXPECT_TRUE(rootRef.IsNone());
    EXPECT_EQ(scenes->sceneCount(), 1);
    EXPECT_EQ(scenes->GetActiveScene()->name(), "second");
    EXPECT_EQ(scenes->GetActiveScene()->buildIndex(), 1);
    EXPECT_NE(engine.Find("Survivor"), nullptr);
    EXPECT_NE(engine.Find("Second"), nullptr);
}

TEST_F(SceneTest, HeldSingleLoadStopsAtNinetyPercentUntilAllowed) {
    ASSERT_TRUE(scenes->LoadSceneNow("third"));
    auto op = scenes->LoadSceneAsync(0, LoadSceneMode::Single);
    // The hold is set before any frame runs, so the load cannot activate first.
    op->SetAllowSceneActivation(false);
    for (int i = 0; i < 20; ++i) {
        Frames(1);
        EXPECT_LE(op->progress(), 0.9f);
    }
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    // While the load is held, the old scene stays in place.
    EXPECT_NE(engine.Find("Third"), nullptr);
    op->SetAllowSceneActivation(true);
    Frames(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(engine.Find("Third"), nullptr);
    EXPECT_NE(engine.Find("Root"), nullptr);
}

TEST_F(SceneTest, AdditiveLoadUnloadAndTheLoadedNotice) {
    ASSERT_TRUE(scenes->LoadSceneNow("third"));
    auto& watcher = engine.Find("Third")->AddComponent<LoadWatcher>();
    // Runs the watcher's Start, so that it is subscribed before the load begins.
    Frames(1);
    auto op = scenes->LoadSceneAsync("second", LoadSceneMode::Additive);
    while (!op->isDone()) Frames(1);
    EXPECT_EQ(scenes->sceneCount(), 2);
    EXPECT_EQ(scenes->GetSceneAt(1).name(), "second");
    EXPECT_EQ(scenes->GetActiveScene()->name(), "third");  // additive loads leave the active scene
    // "third" is absent because it was loaded before the watcher existed.
    EXPECT_EQ(watcher.loaded, std::vector<std::string>{"second"});

    // Objects can move into another loaded scene.
    GameObject& mover = CreateObject("Mover");
    scenes->MoveGameObjectToScene(mover, scenes->GetSceneAt(1));
    EXPECT_EQ(mover.scene(), &scenes->GetSceneAt(1));

    // Makes the remaining scene active before the current one is unloaded. Mover was moved there
    // too, which is why it outlives "third".
    ASSERT_TRUE(scenes->SetActiveScene(scenes->GetSceneAt(1)));
    auto unload = scenes->UnloadSceneAsync("third");
    Frames(2);
    EXPECT_TRUE(unload->isDone());
    EXPECT_EQ(scenes->sceneCount(), 1);
    EXPECT_EQ(scenes->GetActiveScene()->name(), "second");
    EXPECT_NE(engine.Find("Mover"), nullptr);
}

TEST_F(SceneTest, ScriptValuesResolveAgainstLiveObjects) {
    ASSERT_TRUE(scenes->LoadSceneNow("first"));
    // Looks names up among the objects now loaded, not among those of a file being read.
    LiveParseContext live;
    const TypeInfo* holder = TypeRegistry::Global().Find("Holder");
    const FieldInfo* target = holder->FindField("target");
    auto* h = engine.Find("Root")->GetComponent<Holder>();
    const Value v = ParseValue(nlohmann::json("Other"), *target->type, live);
    target->set(*h, v, ResolveContext{});
    EXPECT_EQ(h->target.Get(), &engine.FindByPath("Other")->transform());
    EXPECT_EQ(ValueToJson(target->get(*h), *target->type), nlohmann::json("Other"));
    // The unknown name is refused while parsing, before there is a value that could be set on a
    // field.
    EXPECT_THROW((void)ParseValue(nlohmann::json("Nope"), *target->type, live), ParseError);
}
