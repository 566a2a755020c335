// The flat JSON tree that scene and template files are read into: it must read every text as
// the document reader does (values, key order, a repeated key's last value) and refuse the same
// texts with the same message and place.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/json_text.hpp"
#include "engine/core/json_tree.hpp"

using namespace engine;
using nlohmann::json;

namespace {

// The tree's reading, rebuilt as a document, member by member in the tree's order.
json AsDocument(const JsonNode& n) {
    if (n.is_null()) return nullptr;
    if (n.is_boolean()) return n.get<bool>();
    if (n.is_number_unsigned()) return n.get<std::uint64_t>();
    if (n.is_number_integer()) return n.get<std::int64_t>();
    if (n.is_number_float()) return n.get<double>();
    if (n.is_string()) return n.get<std::string>();
    if (n.is_array()) {
        json out = json::array();
        for (const JsonNode& e : n) out.push_back(AsDocument(e));
        return out;
    }
    json out = json::object();
    std::string previous;
    for (const JsonNode& m : n.items()) {
        EXPECT_TRUE(out.empty() || previous < m.key()) << "members out of key order";
        previous = std::string(m.key());
        out[previous] = AsDocument(m.value());
        EXPECT_EQ(AsDocument(n.find(m.key())), out[previous]) << "find(\"" << previous << "\")";
    }
    return out;
}

std::string ErrorOf(const auto& read) {
    try {
        read();
    } catch (const JsonTextError& e) {
        return e.what();
    }
    return "accepted";
}

}  // namespace

TEST(JsonTreeTest, ReadsWhatTheDocumentReaderReads) {
    const char* texts[] = {
        "null",
        "[true, false, 0, -7, 18446744073709551615, 1.5e3, -0.0, \"a\\u00e9\\n\"]",
        R"({"b": 1, "a": [2, {"z": null, "y": []}], "c": {}})",
        R"({"k": 1, "j": 2, "k": [3], "i": 4})",  // a repeated key keeps its last value
        R"({"m": 1, "l": 2, "k": 3, "j": 4, "i": 5, "h": 6, "g": 7, "f": 8, "e": 9, "d": 10})",
        R"([[[[["deep"]]]], "", {"": 1}])",
    };
    for (const char* text : texts) {
        const JsonTree tree = JsonTree::Parse(text, kMaxJsonDepth);
        EXPECT_EQ(AsDocument(tree.root()), ParseJsonText(text)) << text;
    }
    const JsonTree tree = JsonTree::Parse(R"({"a": [1, 2], "n": 3})", kMaxJsonDepth);
    EXPECT_FALSE(tree.root().find("b").valid());
    EXPECT_FALSE(tree.root().contains("b"));
    EXPECT_EQ(tree.root().find("a").size(), 2u);
    EXPECT_EQ(tree.root().find("n").size(), 1u);
    EXPECT_FLOAT_EQ(tree.root().find("n").get<float>(), 3.0f);
    EXPECT_THROW((void)tree.root().find("a").get<bool>(), std::logic_error);
}

TEST(JsonTreeTest, RefusesWhatTheDocumentReaderRefusesWithTheSameMessage) {
    std::string deep(1001, '[');
    deep += std::string(1001, ']');
    const std::string texts[] = {
        "",          "{\"a\": 1e400}", "[1,\n -1e999]", "{\"a\": }", "[1, 2,]",
        "{\"a\" 1}", "[1] 2",          "\"open",        deep,
    };
    for (const std::string& text : texts) {
        const std::string tree = ErrorOf([&] { (void)JsonTree::Parse(text, kMaxJsonDepth); });
        EXPECT_NE(tree, "accepted") << text.substr(0, 40);
        EXPECT_EQ(tree, ErrorOf([&] { (void)ParseJsonText(text); })) << text.substr(0, 40);
    }
}
