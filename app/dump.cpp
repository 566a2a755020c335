/*
 * Collects the running engine's state into one JSON object and writes it out as tab-indented text.
 * DumpState walks the scenes and then the objects, handing each live component to DumpComponent,
 * which reads the fields through the type's reflection data. It works on Engine::Current(), so an
 * engine must exist when it is called.
 */
#include "app/dump.hpp"

#include <fstream>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/value_json.hpp"

namespace app {

using nlohmann::json;
using namespace engine;

namespace {

json Vec(const Vec3& v) { return json::array({v.x, v.y, v.z}); }

// A component without type information still gets its "type" and "enabled" entries but no "fields"
// key, so readers must allow for its absence.
json DumpComponent(const Component& c) {
    json out = json::object();
    out["type"] = c.TypeName();
    out["enabled"] = c.enabled();
    if (const TypeInfo* type = c.type()) {
        json fields = json::object();
        for (const FieldInfo& f : type->fields) {
            // The try sits inside the loop so that one getter or conversion that throws costs only
            // its own field: that field holds the error text and the rest of the dump goes on.
            try {
                fields[f.name] = ValueToJson(f.get(c), *f.type);
            } catch (const std::exception& e) {
                fields[f.name] = fmt::format("<unreadable: {0}>", e.what());
            }
        }
        out["fields"] = std::move(fields);
    }
    return out;
}

}  // namespace

json DumpState() {
    Engine& engine = Engine::Current();
    const GameClock& clock = engine.clock();
    json out = json::object();
    out["frame"] = clock.frameCount;
    out["time"] = clock.time;
    out["realTime"] = clock.realTime;
    out["timeScale"] = clock.timeScale;
    json scenes = json::array();
    for (const Scene* s : engine.scenes()) {
        scenes.push_back({{"name", s->name()},
                          {"buildIndex", s->buildIndex()},
                          {"active", s == engine.activeScene()}});
    }
    out["scenes"] = std::move(scenes);
    json objects = json::array();
    engine.ForEachObject([&](GameObject& o) {
        json obj = json::object();
        obj["path"] = o.Path();
        // An object that belongs to no scene is listed with an empty scene name.
        obj["scene"] = o.scene() != nullptr ? o.scene()->name() : "";
        obj["active"] = o.activeInHierarchy();
        obj["tag"] = o.tag();
        obj["position"] = Vec(o.transform().position());
        obj["rotation"] = Vec(o.transform().eulerAngles());
        json components = json::array();
        for (const auto& c : o.components()) {
            // Components already marked destroyed can still be in the object's list; they are left
            // out.
            if (!c->IsDestroyed()) components.push_back(DumpComponent(*c));
        }
        obj["components"] = std::move(components);
        objects.push_back(std::move(obj));
    });
    out["objects"] = std::move(objects);
    return out;
}

bool WriteDump(const std::string& path) {
    // The file is opened before the state is gathered, so a bad path fails without building the
    // JSON; an existing file is emptied.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        Log::Error("the dump {0} cannot be written", path);
        return false;
    }
    file << DumpState().dump(1, '\t') << '\n';
    return static_cast<bool>(file);
}

}  // namespace app
