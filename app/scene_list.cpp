/*
 * Lists the build's scenes for people at the command line and checks a requested scene before it
 * is started. The names come from a live SceneManager or, for --help, straight from
 * scenes/build.json, so help needs no engine. Both routes end in Lines, which looks on disk for
 * each scene's file. CheckSceneExists falls back on the same list when it has to refuse a name.
 */
#include "app/scene_list.hpp"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/command_line.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/scene_manager.hpp"

namespace app {

namespace fs = std::filesystem;

namespace {

std::string Lines(const std::vector<std::string>& names, const fs::path& sceneFolder) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::error_code ec;
        // The error_code overload does not throw: a folder that cannot be read shows its scenes as
        // not built.
        const bool present = fs::is_regular_file(sceneFolder / (names[i] + ".json"), ec);
        out += fmt::format("  {0:>2}  {1}{2}\n", i, names[i], present ? "" : "  (not built yet)");
    }
    return out;
}

}  // namespace

std::string SceneList(const engine::SceneManager& scenes) {
    std::vector<std::string> names;
    // The clamp comes before the cast because a negative count would turn into a huge unsigned
    // size and make reserve throw.
    names.reserve(static_cast<std::size_t>(std::max(scenes.sceneCountInBuildSettings(), 0)));
    for (int i = 0; i < scenes.sceneCountInBuildSettings(); ++i) names.push_back(scenes.NameAt(i));
    return Lines(names, scenes.files().root());
}

std::string SceneListFromFiles(const std::string& dataRoot) {
    const fs::path folder = fs::path(dataRoot) / "scenes";
    std::ifstream in(folder / "build.json");
    std::vector<std::string> names;
    // One handler covers a missing file, broken JSON, a missing "scenes" key and an entry that is
    // not a string, since each of them throws. Names read before the failure are dropped.
    try {
        const auto build = nlohmann::json::parse(in);
        for (const auto& n : build.at("scenes")) names.push_back(n.get<std::string>());
    } catch (const std::exception&) {
        return fmt::format("  (the build list {0} cannot be read)\n",
                           (folder / "build.json").string());
    }
    return Lines(names, folder);
}

std::string HelpText(const std::string& dataRoot) {
    return Usage() + "\nScenes (give --scene a name or an index):\n" +
           SceneListFromFiles(dataRoot) +
           "\nIn the window: W A S D or the arrows drive and walk, Q gets out of the car, E gets "
           "in,\n"
           "the mouse aims, the left button shoots, the right button zooms (R / F change the "
           "zoom),\n"
           "Escape pauses, Tab frees the pointer, F3 shows the frame time, F11 full screen,\n"
           "F12 a screenshot. Gamepads and touch screens work too: README.md, \"How to play\".\n"
           "\n  --size WxH     the window's size in points (default: what fits the screen, then "
           "the\n"
           "                 size it had last time)\n";
}

bool CheckSceneExists(const engine::SceneManager& scenes, const std::string& nameOrIndex) {
    std::string name;
    int index = -1;
    const auto [p, ec] =
        std::from_chars(nameOrIndex.data(), nameOrIndex.data() + nameOrIndex.size(), index);
    // An index has to use up the whole text: "2" is one, while "2b" stops at the b and is tried as
    // a name. Digits too large for an int also go on as a name.
    if (ec == std::errc{} && p == nameOrIndex.data() + nameOrIndex.size()) {
        name = scenes.NameAt(index);
    } else if (!nameOrIndex.empty() && nameOrIndex.find_first_of("/\\") == std::string::npos &&
               nameOrIndex.find("..") == std::string::npos) {
        name = nameOrIndex;  // a scene file by name, in the build list or not
    }
    std::error_code fileError;
    if (!name.empty() && fs::is_regular_file(scenes.files().ScenePath(name), fileError))
        return true;
    engine::Log::Error("there is no scene \"{0}\" to start; the scenes of the build are:\n{1}",
                       nameOrIndex, SceneList(scenes));
    return false;
}

}  // namespace app
