// Screenshots: the back buffer read before the swap, written as PNG.
#pragma once
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace frontend {

/// An RGB picture, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width × height × 3

    /// The pixel at column x, row y (row 0 at the top).
    [[nodiscard]] const std::uint8_t* At(int x, int y) const noexcept {
        return rgb.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                             static_cast<std::size_t>(x)) *
                                3;
    }
};

/// Reads the bound framebuffer's back buffer (width × height pixels), flipping OpenGL's
/// bottom-up rows. Needs a current GL context.
[[nodiscard]] Picture ReadBackBuffer(int width, int height);

/// Writes a PNG; false (with the reason in the log) when the file cannot be written. The
/// folder is created when missing.
bool WritePng(const std::filesystem::path& file, const Picture& picture);

/// Reads a PNG (tests, tools); an empty picture when it cannot be read.
[[nodiscard]] Picture ReadPng(const std::filesystem::path& file);

/// Where F12 saves: $XDG_PICTURES_DIR when set, else ~/Pictures when it exists, else the
/// user's data folder.
[[nodiscard]] std::filesystem::path ScreenshotFolder();

/// "hunt4x4-YYYYMMDD-HHMMSS.png" for a local time.
[[nodiscard]] std::string ScreenshotName(std::time_t when);

}  // namespace frontend
