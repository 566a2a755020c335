/*
 * Walks the transform trees depth first and sorts the enabled components it meets into typed
 * lists. Scan empties the previous result, then hands each root to Visit, which appends to the
 * same SceneScan as it recurses. Persistent objects come after those of the loaded scenes.
 */
#include "frontend/scene_scan.hpp"

#include <typeinfo>

#include "engine/core/scene.hpp"

namespace frontend {
namespace {

void Visit(const engine::GameObject& o, SceneScan& scan) {
    // Returning here also skips the children, so one inactive parent hides its whole subtree.
    if (o.IsDestroyed() || !o.activeInHierarchy()) return;
    if (!scan.playerOnFoot && o.CompareTag("PlayerFPS")) scan.playerOnFoot = true;
    for (const auto& c : o.components()) {
        if (!c->isActiveAndEnabled()) continue;
        // Exact type checks: far cheaper than casts over thousands of components.
        const engine::Component& component = *c;
        // typeid gives the dynamic type, so a class derived from ScreenText matches none of the
        // branches; an exact match makes the static_cast valid.
        const std::type_info& type = typeid(component);
        if (type == typeid(engine::ScreenText)) {
            scan.screenTexts.push_back(static_cast<const engine::ScreenText*>(c.get()));
        } else if (type == typeid(engine::ScreenPicture)) {
            scan.screenPictures.push_back(static_cast<const engine::ScreenPicture*>(c.get()));
        } else if (type == typeid(engine::TextMesh)) {
            scan.textMeshes.push_back(static_cast<const engine::TextMesh*>(c.get()));
        }
    }
    for (const engine::Transform* child : o.transform().children())
        Visit(child->gameObject(), scan);
}

}  // namespace

void SceneScan::Scan(engine::Engine& engine) {
    screenTexts.clear();
    screenPictures.clear();
    textMeshes.clear();
    playerOnFoot = false;
    auto walk = [this](const engine::Scene& scene) {
        for (const engine::GameObject* root : scene.roots()) Visit(*root, *this);
    };
    for (const engine::Scene* scene : engine.scenes()) walk(*scene);
    walk(engine.persistentScene());
}

}  // namespace frontend
