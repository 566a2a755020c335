/*
 * Turns the back buffer into a tightly packed RGB picture and moves such pictures to and from PNG
 * files. The folder and the file name are worked out separately, while WritePng takes a complete
 * path. Both directions use three bytes a pixel with no padding between rows.
 */
#include "frontend/screenshot.hpp"

#include <epoxy/gl.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/log.hpp"
#include "engine/platform/application.hpp"

namespace frontend {

Picture ReadBackBuffer(int width, int height) {
    Picture p;
    p.width = std::max(width, 0);
    p.height = std::max(height, 0);
    const std::size_t row = static_cast<std::size_t>(p.width) * 3;
    std::vector<std::uint8_t> raw(row * static_cast<std::size_t>(p.height));
    // OpenGL pads rows to 4 bytes by default; at width 5 a row of 15 bytes would take 16 and
    // overrun `raw`.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, p.width, p.height, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
    p.rgb.resize(raw.size());
    for (int y = 0; y < p.height; ++y) {
        // With height 3, output row 0 comes from raw row 2.
        std::memcpy(p.rgb.data() + static_cast<std::size_t>(y) * row,
                    raw.data() + static_cast<std::size_t>(p.height - 1 - y) * row, row);
    }
    return p;
}

bool WritePng(const std::filesystem::path& file, const Picture& picture) {
    std::error_code ec;
    // The error code keeps a failed folder creation from throwing; the write below then fails and
    // reports it.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (picture.width <= 0 || picture.height <= 0 ||
        stbi_write_png(file.string().c_str(), picture.width, picture.height, 3, picture.rgb.data(),
                       picture.width * 3) == 0) {
        engine::Log::Error("the screenshot {0} cannot be written", file.string());
        return false;
    }
    engine::Log::Info("screenshot saved: {0}", file.string());
    return true;
}

Picture ReadPng(const std::filesystem::path& file) {
    Picture p;
    int channels = 0;
    // The last argument forces three channels, so the buffer holds width × height × 3 bytes
    // whatever `channels` reports.
    unsigned char* data = stbi_load(file.string().c_str(), &p.width, &p.height, &channels, 3);
    if (data == nullptr) return {};
    p.rgb.assign(data,
                 data + static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3);
    stbi_image_free(data);
    return p;
}

std::filesystem::path ScreenshotFolder() {
    // Only an absolute path is accepted; anything else falls through to the next choice.
    if (const char* env = std::getenv("XDG_PICTURES_DIR"); env != nullptr && *env == '/')
        return env;
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        std::error_code ec;
        std::filesystem::path pictures = std::filesystem::path(home) / "Pictures";
        if (std::filesystem::is_directory(pictures, ec)) return pictures;
    }
    return engine::Application::userDataFolder();
}

std::string ScreenshotName(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[64];
    std::strftime(text, sizeof(text), "hunt4x4-%Y%m%d-%H%M%S.png", &local);
    return text;
}

}  // namespace frontend
