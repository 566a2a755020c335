// Places its object on the terrain when it is created: level files give x and z, the terrain
// gives the height, so props and markers never float or sink when the terrain changes.
#pragma once
#include "engine/core/reflect.hpp"

namespace engine {

class TerrainSnap final : public Component {
public:
    static void Reflect(TypeBuilder<TerrainSnap>& t);

    float heightOffset = 0;      // world units above the surface
    bool alignToNormal = false;  // tilt the object to the surface's slope

    void Awake() override;
};

}  // namespace engine
