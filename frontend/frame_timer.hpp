// The frame-time counter on F3: the last second's average frame time and rate and its slowest
// frame, drawn in the top-left corner over everything else.
#pragma once
#include <array>
#include <cstddef>

namespace frontend {

class FrameTimer {
public:
    /// One frame of `seconds` (real time) has passed.
    void Add(double seconds) noexcept;
    void Toggle() noexcept { shown_ = !shown_; }
    [[nodiscard]] bool shown() const noexcept { return shown_; }
    /// Average and slowest frame over the frames kept, milliseconds.
    [[nodiscard]] double averageMs() const noexcept;
    [[nodiscard]] double worstMs() const noexcept;
    /// "16.7 ms  60 fps  worst 21.0 ms" into `out` (NUL-terminated, cut to its size).
    void Format(char* out, std::size_t size) const noexcept;
    /// Draws the line with ImGui's foreground list (between the HUD's BeginFrame and EndFrame).
    void Draw() const;

    static constexpr std::size_t kFrames = 60;

private:
    std::array<double, kFrames> frames_{};
    std::size_t count_ = 0, next_ = 0;
    bool shown_ = false;
};

}  // namespace frontend
