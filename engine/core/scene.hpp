// A scene: a named tree of objects, loaded from a scene file or made by code.
#pragma once
#include <string>
#include <vector>

#include "engine/core/handle.hpp"

namespace engine {

class GameObject;

class Scene {
public:
    Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    [[nodiscard]] const std::string& name() const noexcept { return name_; }
    /// Index in the build's scene list, or −1 for a scene outside it.
    [[nodiscard]] int buildIndex() const noexcept { return buildIndex_; }
    /// Root objects, in order.
    [[nodiscard]] const std::vector<GameObject*>& roots() const noexcept { return roots_; }
    [[nodiscard]] int rootCount() const noexcept { return static_cast<int>(roots_.size()); }
    /// Still loaded (not unloaded or being unloaded).
    [[nodiscard]] bool isLoaded() const noexcept { return loaded_; }
    [[nodiscard]] Id id() const noexcept { return id_; }

private:
    friend class Engine;
    friend class GameObject;
    friend class Transform;
    std::string name_;
    int buildIndex_;
    bool loaded_ = true;
    bool unloading_ = false;  // its roots are being destroyed: the list is cleared at the end
    Id id_;
    std::vector<GameObject*> roots_;
};

}  // namespace engine
