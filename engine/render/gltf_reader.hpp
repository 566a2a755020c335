// The glTF 2.0 reader behind ReadModelFile (on tinygltf). Images are not read: the game's
// models colour their faces by material and vertex colour.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

namespace engine {
class ModelData;
}

namespace engine::gltf {

/// Reads a .glb (binary) or .gltf (text) file. Throws ModelFileError naming the file.
[[nodiscard]] std::shared_ptr<ModelData> Read(const std::filesystem::path& file, std::string name);

}  // namespace engine::gltf
