// The animals' hit zones sit on their models: a shot at the head drawn on screen lands in the
// head zone, one at the middle of the torso in the body zone.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/runtime.hpp"
#include "engine/core/geometry.hpp"
#include "engine/core/math.hpp"
#include "engine/render/model.hpp"

using namespace engine;

namespace {

Vec3 ToVec3(const nlohmann::json& v) {
    return Vec3(v.at(0).get<float>(), v.at(1).get<float>(), v.at(2).get<float>());
}

// The object's list under `key`, by reference (pointers into it stay good), or an empty one.
const nlohmann::json& Entries(const nlohmann::json& object, const char* key) {
    static const nlohmann::json kNone = nlohmann::json::array();
    const auto it = object.find(key);
    return it != object.end() ? *it : kNone;
}

const nlohmann::json* FindComponent(const nlohmann::json& object, const std::string& type) {
    for (const nlohmann::json& c : Entries(object, "components")) {
        if (c.value("type", "") == type) return &c;
    }
    return nullptr;
}

// The node's position in the model's frame, its parents' poses applied.
Vec3 NodePosition(const ModelData& model, const std::string& name) {
    std::vector<Vec3> pos(model.nodes.size());
    std::vector<Quat> rot(model.nodes.size());
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        const ModelNode& n = model.nodes[i];
        pos[i] = n.position;
        rot[i] = n.rotation;
        if (n.parent >= 0) {
            const auto p = static_cast<std::size_t>(n.parent);
            pos[i] = pos[p] + rot[p] * (model.nodes[p].scale * n.position);
            rot[i] = rot[p] * n.rotation;
        }
        if (n.name == name) return pos[i];
    }
    ADD_FAILURE() << "the model has no node " << name;
    return Vec3(0.0f);
}

// Whether `p` lies in a capsule collider given in its object's frame.
bool InCapsule(const nlohmann::json& capsule, const Vec3& p) {
    const Vec3 centre = ToVec3(capsule.at("center"));
    const float radius = capsule.at("radius").get<float>();
    const float half = std::max(0.0f, capsule.at("height").get<float>() / 2 - radius);
    Vec3 axis(0.0f);
    axis[capsule.value("direction", 1)] = 1.0f;
    const float along = std::clamp(glm::dot(p - centre, axis), -half, half);
    return glm::length(p - (centre + axis * along)) <= radius;
}

struct Kind {
    const char* name;   // the template under scenes/templates
    const char* model;  // under assets/models
};

const Kind kKinds[] = {{"Rabbit", "animals/rabbit"},   {"Fox", "animals/fox"},
                       {"Gazelle", "animals/gazelle"}, {"Stag", "animals/stag"},
                       {"Wolf", "animals/wolf"},       {"Buffalo", "animals/buffalo"},
                       {"Bear", "animals/bear"},       {"Lion", "animals/lion"}};

}  // namespace

TEST(HitZoneFit, EachAnimalsZonesHoldItsModelsHeadAndTorso) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        std::ifstream in(app::DataRoot() / "scenes" / "templates" /
                         (std::string(kind.name) + ".json"));
        ASSERT_TRUE(in) << "no template";
        const nlohmann::json animal = nlohmann::json::parse(in);
        const auto model = ReadModelFile(
            app::DataRoot() / "assets" / "models" / (std::string(kind.model) + ".glb"), kind.model);

        // The model's root: the template's Model child, at the animal's origin.
        const nlohmann::json* modelChild = nullptr;
        const nlohmann::json* headZone = nullptr;
        for (const nlohmann::json& child : Entries(animal, "children")) {
            if (const nlohmann::json* root = FindComponent(child, "ModelRoot")) {
                EXPECT_EQ(root->value("model", ""), kind.model);
                modelChild = &child;
            }
            if (FindComponent(child, "Hit_Head")) headZone = &child;
        }
        ASSERT_NE(modelChild, nullptr);
        ASSERT_NE(headZone, nullptr);
        const Vec3 modelAt =
            ToVec3(modelChild->value("position", nlohmann::json::array({0, 0, 0})));

        const Vec3 head = modelAt + NodePosition(*model, "Head");
        const nlohmann::json* ball = FindComponent(*headZone, "SphereCollider");
        ASSERT_NE(ball, nullptr);
        const Vec3 ballAt = ToVec3(headZone->value("position", nlohmann::json::array({0, 0, 0}))) +
                            ToVec3(ball->value("center", nlohmann::json::array({0, 0, 0})));
        EXPECT_LE(glm::length(head - ballAt), ball->at("radius").get<float>())
            << "head node at " << head.y << ", " << head.z << "; zone at " << ballAt.y << ", "
            << ballAt.z;

        ASSERT_NE(FindComponent(animal, "Hit_Body"), nullptr);
        const nlohmann::json* capsule = FindComponent(animal, "CapsuleCollider");
        ASSERT_NE(capsule, nullptr);
        const Vec3 torso = modelAt + NodePosition(*model, "Body");
        EXPECT_TRUE(InCapsule(*capsule, torso)) << "torso at " << torso.y << ", " << torso.z;
        // The head zone is the head's own: the body capsule does not swallow its centre.
        EXPECT_FALSE(InCapsule(*capsule, head));
    }
}
