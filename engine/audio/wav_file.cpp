/*
 * Turns the bytes of a PCM WAVE file into a clip of float samples. Load reads the whole file into
 * memory, ReadFormat walks its chunks to find the sample layout and the extent of the data, and
 * Decode later converts that extent inside the clip's callback. Decode does no checks of its own:
 * it relies on a Format that ReadFormat produced from the same bytes.
 */
#include "engine/audio/wav_file.hpp"

#include <cstring>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

namespace engine::WavFile {

namespace {

// Assembles the value byte by byte, lowest first, so the result does not depend on the host's byte
// order or on alignment. There is no bounds check: the caller must know that four bytes exist at
// `at`.
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

bool Tag(std::span<const std::uint8_t> b, std::size_t at, const char* tag) {
    return std::memcmp(b.data() + at, tag, 4) == 0;
}

// An empty file yields an empty vector, which ReadFormat then rejects as shorter than the 12-byte
// header.
std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw WavFileError(fmt::format("{0}: cannot be opened", path.string()));
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

Format ReadFormat(std::span<const std::uint8_t> bytes, const std::string& what) {
    if (bytes.size() < 12 || !Tag(bytes, 0, "RIFF") || !Tag(bytes, 8, "WAVE"))
        throw WavFileError(fmt::format("{0}: not a WAVE file", what));
    Format f;
    bool haveFormat = false;
    std::size_t at = 12;
    // A chunk needs its 8 header bytes present before its tag and size may be read.
    while (at + 8 <= bytes.size()) {
        const std::size_t size = U32(bytes, at + 4);
        const std::size_t body = at + 8;
        const std::size_t available = bytes.size() - body;
        if (Tag(bytes, at, "fmt ")) {
            // Both sizes matter: the chunk must claim the 16 bytes read below, and the file must
            // really hold them.
            if (size < 16 || available < 16)
                throw WavFileError(fmt::format("{0}: short format chunk", what));
            const int kind = U16(bytes, body);
            f.channels = U16(bytes, body + 2);
            f.sampleRate = static_cast<int>(U32(bytes, body + 4));
            f.bitsPerSample = U16(bytes, body + 14);
            if (kind != 1)
                throw WavFileError(fmt::format("{0}: format {1} is not PCM", what, kind));
            if (f.channels < 1 || f.sampleRate < 1)
                throw WavFileError(
                    fmt::format("{0}: {1} channels at {2} Hz", what, f.channels, f.sampleRate));
            if (f.bitsPerSample != 8 && f.bitsPerSample != 16 && f.bitsPerSample != 24 &&
                f.bitsPerSample != 32)
                throw WavFileError(fmt::format("{0}: {1}-bit samples", what, f.bitsPerSample));
            haveFormat = true;
        } else if (Tag(bytes, at, "data")) {
            // The frame size below is a divisor; a format chunk that passed the checks guarantees
            // it is at least 1.
            if (!haveFormat)
                throw WavFileError(fmt::format("{0}: samples before their format", what));
            // A truncated file keeps the whole frames it has.
            const std::size_t frame = static_cast<std::size_t>(f.channels) *
                                      static_cast<std::size_t>(f.bitsPerSample / 8);
            f.dataOffset = body;
            // With 16-bit stereo a frame is 4 bytes, so 1000 declared bytes of which 103 are
            // present give 103 / 4 * 4 = 100.
            f.dataSize = std::min(size, available) / frame * frame;
            return f;
        }
        // A chunk of 5 bytes is followed by one pad byte, so the next header starts 6 bytes after
        // the body.
        at = body + size + (size & 1);  // chunks are padded to even sizes
    }
    throw WavFileError(fmt::format("{0}: no samples", what));
}

std::vector<float> Decode(std::span<const std::uint8_t> bytes, const Format& format) {
    const std::size_t width = static_cast<std::size_t>(format.bitsPerSample / 8);
    const std::size_t count = format.dataSize / width;
    std::vector<float> out(count);
    const std::uint8_t* p = bytes.data() + format.dataOffset;
    for (std::size_t i = 0; i < count; ++i, p += width) {
        switch (width) {
            // 8-bit samples are unsigned with silence at 128: 0 becomes -1 and 255 becomes
            // 127/128.
            case 1: out[i] = (static_cast<float>(p[0]) - 128.0f) / 128.0f; break;
            case 2:
                out[i] = static_cast<float>(static_cast<std::int16_t>(p[0] | p[1] << 8)) / 32768.0f;
                break;
            case 3: {
                // The three bytes go into the top of the word so that the sample's sign bit lands
                // in bit 31. FF FF FF becomes 0xFFFFFF00, that is -256, and the division by 256
                // gives -1.
                const std::int32_t v = static_cast<std::int32_t>(
                    static_cast<std::uint32_t>(p[0]) << 8 | static_cast<std::uint32_t>(p[1]) << 16 |
                    static_cast<std::uint32_t>(p[2]) << 24);
                out[i] = static_cast<float>(v / 256) / 8388608.0f;
                break;
            }
            default: {
                const auto v = static_cast<std::int32_t>(U32(bytes, format.dataOffset + i * 4));
                out[i] = static_cast<float>(static_cast<double>(v) / 2147483648.0);
            }
        }
    }
    return out;
}

std::shared_ptr<AudioClip> Load(std::string name, const std::filesystem::path& path) {
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(ReadAll(path));
    const Format format = ReadFormat(*bytes, path.string());
    const auto frames =
        static_cast<std::int64_t>(format.dataSize / static_cast<std::size_t>(format.channels) /
                                  static_cast<std::size_t>(format.bitsPerSample / 8));
    // The callback shares ownership of the bytes, so they outlive this call; a bad header has
    // already raised by now.
    return AudioClip::Generated(std::move(name), frames, format.sampleRate, format.channels,
                                [bytes, format](std::span<float> out, int /*sampleRate*/) {
                                    const std::vector<float> samples = Decode(*bytes, format);
                                    // The smaller of the two sizes bounds the copy, so neither
                                    // buffer is overrun.
                                    std::copy_n(samples.begin(),
                                                std::min(samples.size(), out.size()), out.begin());
                                });
}

}  // namespace engine::WavFile
