// One walk over the active objects per drawn frame, gathering what no system keeps a list of:
// screen-space texts and pictures, 3D texts, and whether the player is on foot.
//
// The pointers are valid for the frame's drawing only (objects are released at the end of the
// next frame at the earliest); nothing keeps them across frames.
#pragma once
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/ui/screen_elements.hpp"

namespace frontend {

struct SceneScan {
    std::vector<const engine::ScreenText*> screenTexts;
    std::vector<const engine::ScreenPicture*> screenPictures;
    std::vector<const engine::TextMesh*> textMeshes;
    /// An active object tagged "PlayerFPS" exists: the player walks (the pointer may be captured).
    bool playerOnFoot = false;

    /// Refills the lists from every loaded scene and the persistent scene, in hierarchy order.
    /// Inactive subtrees are skipped; the lists keep their memory.
    void Scan(engine::Engine& engine);
};

}  // namespace frontend
