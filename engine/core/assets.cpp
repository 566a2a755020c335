/*
 * Keeps shared assets in a map per kind, then per name. Find consults that map first and falls
 * back to the kind's loader, storing what it returns.
 */
#include "engine/core/assets.hpp"

namespace engine {

void AssetLibrary::Add(std::string_view kind, std::shared_ptr<Asset> asset) {
    if (!asset) return;
    // Taken before the pointer is moved; an existing entry of this name is replaced.
    std::string name = asset->name();
    assets_[std::string(kind)][std::move(name)] = std::move(asset);
}

void AssetLibrary::SetLoader(std::string_view kind, Loader loader) {
    loaders_[std::string(kind)] = std::move(loader);
}

std::shared_ptr<Asset> AssetLibrary::Find(std::string_view kind, std::string_view name) {
    if (auto k = assets_.find(kind); k != assets_.end()) {
        if (auto a = k->second.find(name); a != k->second.end()) return a->second;
    }
    auto l = loaders_.find(kind);
    if (l == loaders_.end()) return nullptr;
    std::shared_ptr<Asset> loaded = l->second(name);
    // Stored under the requested name; a null result is not remembered, so the next Find calls the
    // loader again.
    if (loaded) assets_[std::string(kind)][std::string(name)] = loaded;
    return loaded;
}

std::vector<std::string> AssetLibrary::Names(std::string_view kind) const {
    std::vector<std::string> out;
    if (auto k = assets_.find(kind); k != assets_.end()) {
        for (const auto& [name, asset] : k->second) out.push_back(name);
    }
    return out;
}

}  // namespace engine
