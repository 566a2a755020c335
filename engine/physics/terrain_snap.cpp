/*
 * Sets an object's height from the scene's terrain once, in Awake, and can tilt it to the slope;
 * without a terrain that has data it logs a warning and leaves the object alone.
 */
#include "engine/physics/terrain_snap.hpp"

#include <glm/gtx/quaternion.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/physics/terrain.hpp"

namespace engine {

void TerrainSnap::Reflect(TypeBuilder<TerrainSnap>& t) {
    t.Field(ENGINE_NAMED(&TerrainSnap::heightOffset))
        .Field(ENGINE_NAMED(&TerrainSnap::alignToNormal));
}

void TerrainSnap::Awake() {
    const Terrain* terrain = Engine::Current().FindObjectOfType<Terrain>();
    if (terrain == nullptr || !terrain->terrainData) {
        Log::Warning("\"{0}\" cannot be placed on the terrain: the scene has none",
                     gameObject().Path());
        return;
    }
    Vec3 p = transform().position();
    p.y = terrain->SampleHeight(p) + heightOffset;
    transform().SetPosition(p);
    if (alignToNormal) {
        // The tilt multiplies from the left, so it acts in world space after the object's own
        // rotation.
        const Vec3 normal = terrain->SampleNormal(p);
        const Quat tilt = glm::rotation(math::kUp, glm::normalize(normal));
        transform().SetRotation(tilt * transform().rotation());
    }
}

}  // namespace engine
