// Outside JSON text at its limits: numbers past the range of a double, nesting deeper than any
// reader walks, non-finite transforms, template names no file system takes, files too big to
// hold. Each gives one clear error naming the file and the place, and loads nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/config.hpp"
#include "engine/core/json_text.hpp"
#include "engine/core/log.hpp"
#include "engine/physics/terrain.hpp"
#include "engine/render/material.hpp"
#include "engine/scene/scene_manager.hpp"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A component with one field for each kind of value the scenes below get wrong: a float, a loosely
// typed value and a template name.
class Probe : public Behaviour {
public:
    // The scene texts set these fields by their member names, such as "speed".
    static void Reflect(TypeBuilder<Probe>& t) {
        t.Field(ENGINE_NAMED(&Probe::speed))
            .Field(ENGINE_NAMED(&Probe::anything))
            .Field(ENGINE_NAMED(&Probe::prefab));
    }
    float speed = 0;
    Value anything;
    TemplateRef prefab;
};

// Repeats open and close depth times around inner: Nested(2, "[", "7", "]") gives [[7]].
std::string Nested(int depth, const std::string& open, const std::string& inner,
                   const std::string& close) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

// `depth` levels of children under one root.
std::string DeepScene(int depth) {
    // Each level adds two levels of JSON, an object and its children array. With the outer object,
    // its array and the leaf, a depth of 450 nests 2 + 900 + 1 = 903 deep, under the limit of
    // 1000, while 10000 is far past it.
    std::string text = R"({"objects": [)";
    for (int i = 0; i < depth; ++i) text += R"({"name": "N", "children": [)";
    text += R"({"name": "Leaf"})";
    for (int i = 0; i < depth; ++i) text += "]}";
    return text + "]}";
}

// Each test gets its own directory with a build.json that lists the scene "s". A test writes
// s.json there and loads it through the real SceneManager.
struct OutsideTextTest : ::testing::Test {
    void SetUp() override {
        // Must come before any load, since the scenes name the component type "Probe".
        TypeRegistry::Global().Register<Probe>();
        root = fs::temp_directory_path() /
               ("hunt4x4-outside-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run that was cut short may have left under the same name.
        fs::remove_all(root);
        fs::create_directories(root / "templates");
        Write("build.json", R"({"scenes": ["s"]})");
        // The engine owns the manager; scenes only points to it.
        scenes = &engine.AddSystem(std::make_unique<SceneManager>(engine, SceneFiles(root)));
    }
    void TearDown() override { fs::remove_all(root); }
    void Write(const std::string& name, const std::string& text) {
        // Replaces the whole file, and closes it at the end of the statement, so the next load
        // sees the complete text.
        std::ofstream(root / name, std::ios::binary) << text;
    }
    // Loads the scene "s" holding `text`: it must fail with one error containing `expected`.
    void ExpectRefused(const std::string& text, const std::string& expected) {
        Write("s.json", text);
        // Lets a test call this several times: the count of one below covers this load alone.
        log->Clear();
        EXPECT_FALSE(scenes->LoadSceneNow("s")) << text.substr(0, 200);
        EXPECT_EQ(log->Count(LogLevel::Error), 1);
        EXPECT_TRUE(log->Contains(LogLevel::Error, expected))
            << "wanted: " << expected
            << "\n got: " << (log->Lines().empty() ? "" : log->Lines().back().text);
        // Also holds when the fault is found after the JSON was parsed: no object made on the way
        // may remain.
        EXPECT_EQ(engine.objectCount(), 0u);
    }

    Engine engine;
    SceneManager* scenes = nullptr;
    fs::path root;
    ScopedLogCapture log;
};

}  // namespace

// Columns count from 1 and point at the first character of the number, its minus sign included. In
// the first case six characters come before 1e400, hence column 7. For nesting, the place is the
// first bracket past the limit, the 1001st.
TEST(JsonTextTest, ErrorsNameThePlace) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"{\"a\": 1e400}", "line 1, column 7: a number past the range of a double"},
        {"[1,\n -1e999]", "line 2, column 2: a number past the range of a double"},
        {"{\"a\": }", "line 1, column 7:"},
        {"[1, 2,]", "line 1, column 7:"},
        {Nested(1001, "[", "", "]"),
         "line 1, column 1001: arrays and objects nest deeper than 1000 levels"},
        {Nested(100000, "{\"a\":", "1", "}"), "nest deeper than 1000 levels"},
    };
    for (const Case& c : cases) {
        try {
            (void)ParseJsonText(c.text);
            ADD_FAILURE() << "accepted: " << c.text.substr(0, 60);
        } catch (const JsonTextError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
    // At the limit, and numbers at the edge of the range, read as usual.
    EXPECT_EQ(ParseJsonText(Nested(1000, "[", "7", "]")).dump().size(), 2001u);
    // The largest finite double is still accepted.
    EXPECT_DOUBLE_EQ(ParseJsonText("[1.7976931348623157e308]")[0].get<double>(),
                     1.7976931348623157e308);
    // A number too small for a double becomes 0; only one too large is an error.
    EXPECT_DOUBLE_EQ(ParseJsonText("[1e-400]")[0].get<double>(), 0.0);
}

TEST_F(OutsideTextTest, ScenesAndTemplatesRefuseWhatNoReaderCanHold) {
    ExpectRefused(
        R"({"objects": [{"name": "A", "components": [{"type": "Probe", "speed": 1e400}]}]})",
        "s.json: malformed JSON at line 1, column 70: a number past the range of a double");
    ExpectRefused("{\"objects\": [{\"name\": \"A\",\n \"position\": [0, -1e400, 0]}]}",
                  "s.json: malformed JSON at line 2, column 18");
    // Finite doubles that no float holds: the transform would be infinite.
    for (const char* key : {"position", "rotation", "scale"}) {
        // 1e308 fits a double, so the JSON itself parses and the refusal comes from the check of
        // the transform, which names the object and the key instead of a line and column. The
        // doubled braces are literal braces to fmt.
        ExpectRefused(fmt::format(R"({{"objects": [{{"name": "A", "{0}": [1, 1e308, 1]}}]}})", key),
                      fmt::format("s.json: A: \"{0}\" must be three finite numbers", key));
    }
    ExpectRefused(DeepScene(10000), "s.json: malformed JSON at line 1, column ");
    // The same text again, because each call looks for one piece of the message.
    ExpectRefused(DeepScene(10000), "nest deeper than 1000 levels");
    // A button's argument or any loosely typed value, 100,000 arrays deep.
    ExpectRefused(R"({"objects": [{"name": "A", "components": [{"type": "Probe", "anything": )" +
                      Nested(100000, "[", "", "]") + "}]}]}",
                  "nest deeper than 1000 levels");
    // 300 characters are more than common file systems take for one name, so the name itself is
    // refused, before it could count as a missing file.
    ExpectRefused(R"({"objects": [{"name": "A", "components": [{"type": "Probe", "prefab": ")" +
                      std::string(300, 'x') + "\"}]}]}",
                  "is not a template name");
    ExpectRefused(R"({"objects": [{"template": ")" + std::string(5000, 'y') + "\"}]}",
                  "is not a template name");

    // The scene is well formed here and the template is not, so the error has to name Big.json and
    // the place inside it.
    Write("templates/Big.json", R"({"name": "Big", "scale": [1, 2, 1e400]})");
    ExpectRefused(R"({"objects": [{"template": "Big"}]})",
                  "Big.json: malformed JSON at line 1, column 33");
}

TEST_F(OutsideTextTest, DeepButAllowedScenesLoad) {
    Write("s.json", DeepScene(450));
    ASSERT_TRUE(scenes->LoadSceneNow("s"));
    // 450 nested objects and the leaf.
    EXPECT_EQ(engine.objectCount(), 451u);
}

TEST_F(OutsideTextTest, AFilePastTheSizeLimitIsRefusedBeforeItIsRead) {
    {
        std::ofstream out(root / "s.json", std::ios::binary);
        out << R"({"objects": [)";
        const std::string object = R"({"name": "Padding", "position": [1, 2, 3]},)";
        // Counts only the repeated objects, so the file is past the limit even without its first
        // and last pieces.
        for (std::uintmax_t written = 0; written <= kMaxBlueprintFileBytes;
             written += object.size())
            out << object;
        // Ends the list without a trailing comma. The text is valid JSON, which leaves its size as
        // the only reason to refuse it.
        out << R"({"name": "Last"}]})";
    }
    log->Clear();
    EXPECT_FALSE(scenes->LoadSceneNow("s"));
    EXPECT_TRUE(log->Contains(LogLevel::Error, "more than a scene or template may"));
    EXPECT_EQ(engine.objectCount(), 0u);
}

TEST(BuildConfigTest, AnOverflowingNumberIsAClearErrorAndTheDefaultsStay) {
    ScopedLogCapture log;
    BuildConfig config;
    // Set beforehand, so that the check for 3 below shows that a failed load leaves earlier values
    // alone.
    config.Set("versionCode", "3");
    EXPECT_FALSE(config.LoadText("{\n  \"versionCode\": 1e400\n}", "build.json"));
    EXPECT_TRUE(log->Contains(
        LogLevel::Error, "build.json is malformed (line 2, column 18: a number past the range"));
    EXPECT_EQ(config.GetInt("versionCode", 0), 3);
    EXPECT_FALSE(config.LoadText(Nested(5000, "[", "", "]"), "build.json"));
    EXPECT_TRUE(log->Contains(LogLevel::Error, "nest deeper than 1000 levels"));
}

TEST(LogTest, OutsideBytesReachTheLogAsPrintableText) {
    ScopedLogCapture log;
    // The length is given because the text contains a zero byte, where a plain C string would end.
    // The newline, the escape byte and the zero byte each become one question mark.
    Log::Warning("key '{0}'", std::string("a\nb\x1b[31m\0c", 10));
    ASSERT_EQ(log->Lines().size(), 1u);
    EXPECT_EQ(log->Lines()[0].text, "key 'a?b?[31m?c'");
}

TEST_F(OutsideTextTest, FloatFieldsRefuseNumbersNoFloatHolds) {
    ExpectRefused(
        R"({"objects": [{"name": "A", "components": [{"type": "Probe", "speed": 1e300}]}]})",
        "s.json: A: Probe.speed: the number is past the range of a float");
    Write("s.json",
          R"({"objects": [{"name": "A", "components": [{"type": "Probe", "speed": 3.4e38}]}]})");
    EXPECT_TRUE(scenes->LoadSceneNow("s"));
}

// Each reader throws its own error type, but the message must still carry the line and column
// found by the JSON reader.
TEST(OtherFilesTest, MaterialsAndTerrainsGiveAClearErrorForAnOverflowingNumber) {
    try {
        (void)MaterialLibrary::Parse(R"({"materials": {"Bark": {"color": [1, 1e400, 1, 1]}}})",
                                     "materials.json");
        ADD_FAILURE() << "accepted";
    } catch (const MaterialFileError& e) {
        EXPECT_NE(
            std::string(e.what()).find("line 1, column 38: a number past the range of a double"),
            std::string::npos)
            << e.what();
    }
    try {
        (void)ParseTerrainDescription("{\"size\": [512, 60, -1e999]}", "hills.json");
        ADD_FAILURE() << "accepted";
    } catch (const TerrainError& e) {
        EXPECT_NE(std::string(e.what()).find("hills.json: not valid JSON: line 1, column 20"),
                  std::string::npos)
            << e.what();
    }
}
