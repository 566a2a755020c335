/*
 * Fills an asset library in two passes: clips built from recipes in code, then voice recordings
 * read from disk. The synthesized clips go in before the folder is looked at, so a missing folder
 * costs the voice alone. The recordings' paths are gathered and sorted before the first one is
 * loaded, and a file that fails to parse does not stop those after it.
 */
#include "mission/mission_sounds.hpp"

#include <algorithm>
#include <vector>

#include "engine/audio/synth.hpp"
#include "engine/audio/wav_file.hpp"
#include "engine/core/log.hpp"

namespace game {

using engine::synth::SoundRecipe;
using engine::synth::Wave;

namespace {

std::vector<SoundRecipe> Recipes() {
    return {
        // A dry relay click with a little body: the blink of the indicators.
        {"indicator_tick",
         0.05f,
         {
             {.wave = Wave::Noise,
              .length = 0.006f,
              .gain = 0.5f,
              .attack = 0.0003f,
              .decay = 500,
              .highpass = 2500},
             {.wave = Wave::Sine,
              .length = 0.03f,
              .freq = 2200,
              .freqEnd = 1600,
              .gain = 0.35f,
              .attack = 0.0005f,
              .decay = 120},
             {.wave = Wave::Square,
              .length = 0.02f,
              .freq = 420,
              .gain = 0.15f,
              .attack = 0.0005f,
              .decay = 150,
              .lowpass = 2000},
         },
         false,
         0.5f},
    };
}

}  // namespace

void AddMissionSounds(engine::AssetLibrary& assets, const std::filesystem::path& soundsFolder) {
    // The returned vector lives until the loop ends, so its recipes can be moved out one by one.
    for (SoundRecipe& recipe : Recipes()) assets.Add(engine::synth::MakeClip(std::move(recipe)));
    std::error_code error;
    // With an error code the query does not throw: a missing or unreadable path counts as no
    // directory.
    if (!std::filesystem::is_directory(soundsFolder, error)) {
        engine::Log::Warning("{0} holds no sounds: the checkpoint voice stays silent",
                             soundsFolder.string());
        return;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(soundsFolder, error)) {
        const std::filesystem::path& p = entry.path();
        // Both tests are case-sensitive: voice_go.wav is taken, voice_go.WAV is not.
        if (p.extension() == ".wav" && p.stem().string().starts_with("voice_")) files.push_back(p);
    }
    std::sort(files.begin(), files.end());  // the same library whatever the folder's order
    for (const std::filesystem::path& file : files) {
        try {
            assets.Add(engine::WavFile::Load(file.stem().string(), file));
        } catch (const engine::WavFileError& e) {
            engine::Log::Warning("sound file skipped: {0}", e.what());
        }
    }
}

}  // namespace game
