// Sound files: RIFF WAVE with PCM samples of 8, 16, 24 or 32 bits, any rate, one or more
// channels. The header is read at once; the samples on the clip's first request.
//
//   auto clip = WavFile::Load("voice_great", "assets/sounds/voice_great.wav");
#pragma once
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.hpp"

namespace engine {

class WavFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace WavFile {

/// The header facts of a sound file's bytes.
struct Format {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    std::size_t dataOffset = 0;  // bytes from the start
    std::size_t dataSize = 0;    // bytes of whole frames
};

/// Reads the header of `bytes`; raises WavFileError (naming `what`) for anything but PCM WAVE.
[[nodiscard]] Format ReadFormat(std::span<const std::uint8_t> bytes, const std::string& what);
/// The samples of `bytes` as floats in [−1, 1], interleaved.
[[nodiscard]] std::vector<float> Decode(std::span<const std::uint8_t> bytes, const Format& format);
/// A clip named `name` of the file at `path`; raises WavFileError for a missing or bad file.
[[nodiscard]] std::shared_ptr<AudioClip> Load(std::string name, const std::filesystem::path& path);

}  // namespace WavFile
}  // namespace engine
