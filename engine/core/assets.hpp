// Named shared resources (sound clips, materials, sprites, templates) of the current engine.
// Each asset class names its kind: `static constexpr const char* kAssetKind = "sound";`.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/value.hpp"

namespace engine {

class AssetLibrary {
public:
    /// Loads an asset of a kind on first request (templates come from files this way).
    using Loader = std::function<std::shared_ptr<Asset>(std::string_view name)>;

    /// Adds or replaces an asset under its kind and name.
    void Add(std::string_view kind, std::shared_ptr<Asset> asset);
    template <typename T>
    void Add(std::shared_ptr<T> asset) {
        Add(T::kAssetKind, std::move(asset));
    }
    void SetLoader(std::string_view kind, Loader loader);

    /// The asset, loading it when a loader exists; nullptr when there is none of that name.
    [[nodiscard]] std::shared_ptr<Asset> Find(std::string_view kind, std::string_view name);
    template <typename T>
    [[nodiscard]] std::shared_ptr<T> Find(std::string_view name) {
        return std::dynamic_pointer_cast<T>(Find(T::kAssetKind, name));
    }
    /// Names of every loaded asset of a kind, sorted.
    [[nodiscard]] std::vector<std::string> Names(std::string_view kind) const;

private:
    std::map<std::string, std::map<std::string, std::shared_ptr<Asset>, std::less<>>, std::less<>>
        assets_;
    std::map<std::string, Loader, std::less<>> loaders_;
};

}  // namespace engine
