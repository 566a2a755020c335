// engine/ is the layer another game could use: it names nothing of this one. Every file under it
// is searched for the game's name, the game's sounds, and the component classes of the game and
// the kits; the game hands the engine what it needs at start-up (app/runtime.cpp).
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/runtime.hpp"
#include "economy/economy_module.hpp"
#include "engine/core/reflect.hpp"
#include "hunt/hunt_module.hpp"
#include "kits/vehicle/vehicle_module.hpp"
#include "kits/weapons/weapons_module.hpp"
#include "shell/shell_module.hpp"
#include "shell/sound_library.hpp"
#include "support/module_engine.hpp"

namespace fs = std::filesystem;

namespace {

struct EngineFile {
    std::string path;  // from the repository root
    std::string text;
};

std::vector<EngineFile> EngineFiles() {
    const fs::path root = testing_support::SourceRoot();
    std::vector<EngineFile> files;
    for (const auto& entry : fs::recursive_directory_iterator(root / "engine")) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        files.push_back({fs::relative(entry.path(), root).string(), text.str()});
    }
    return files;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Where `word` stands alone (not inside a longer identifier), or npos.
std::size_t FindWord(const std::string& text, const std::string& word) {
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool startsWord = at == 0 || !IsWordChar(text[at - 1]);
        const std::size_t end = at + word.size();
        const bool endsWord = end >= text.size() || !IsWordChar(text[end]);
        if (startsWord && endsWord) return at;
    }
    return std::string::npos;
}

std::string LineOf(const std::string& text, std::size_t at) {
    const std::size_t begin = text.rfind('\n', at);
    const std::size_t end = text.find('\n', at);
    return text.substr(begin == std::string::npos ? 0 : begin + 1,
                       end == std::string::npos ? std::string::npos : end - begin - 1);
}

TEST(EngineContent, TheEngineHoldsFilesToSearch) {
    const std::vector<EngineFile> files = EngineFiles();
    ASSERT_GT(files.size(), 50u) << "the search must see the engine's sources";
}

TEST(EngineContent, NoFileOfTheEngineNamesTheGame) {
    // The game's name, its data-root variable and the source-tree macro all start so.
    const std::string name = Lower(app::kGameName).substr(0, 4);
    ASSERT_EQ(name, "hunt");
    for (const EngineFile& file : EngineFiles()) {
        if (file.path == "engine/CMakeLists.txt") continue;  // the build's own target names
        const std::string text = Lower(file.text);
        const std::size_t at = text.find(name);
        EXPECT_EQ(at, std::string::npos) << file.path << ": " << LineOf(file.text, at);
    }
}

TEST(EngineContent, NoFileOfTheEngineNamesAGameSound) {
    ASSERT_FALSE(game::GameSoundNames().empty());
    for (const EngineFile& file : EngineFiles()) {
        for (std::string_view sound : game::GameSoundNames()) {
            const std::string quoted = "\"" + std::string(sound) + "\"";
            const std::size_t at = file.text.find(quoted);
            EXPECT_EQ(at, std::string::npos) << file.path << ": " << LineOf(file.text, at);
            if (sound.find('_') != std::string_view::npos) {  // too particular to be a plain word
                const std::size_t word = FindWord(file.text, std::string(sound));
                EXPECT_EQ(word, std::string::npos) << file.path << ": " << LineOf(file.text, word);
            }
        }
    }
}

TEST(EngineContent, NoFileOfTheEngineNamesAComponentOfTheGameOrTheKits) {
    engine::TypeRegistry registry;
    kits::RegisterVehicleTypes(registry);
    kits::RegisterWeaponTypes(registry);
    game::RegisterEconomyTypes(registry);
    game::RegisterHuntTypes(registry);
    game::RegisterShellTypes(registry);
    ASSERT_GT(registry.types().size(), 10u);
    const std::vector<EngineFile> files = EngineFiles();
    for (const auto& type : registry.types()) {
        for (const EngineFile& file : files) {
            const std::size_t at = FindWord(file.text, type->name);
            EXPECT_EQ(at, std::string::npos)
                << type->name << " in " << file.path << ": " << LineOf(file.text, at);
        }
    }
}

}  // namespace
