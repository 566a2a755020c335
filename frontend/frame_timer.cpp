/*
 * Keeps the newest kFrames frame times in a ring and turns them into an average, a rate and a
 * worst frame, which Draw prints on a dark plate through ImGui's foreground list.
 */
#include "frontend/frame_timer.hpp"

#include <imgui.h>

#include <algorithm>
#include <cstdio>

namespace frontend {

void FrameTimer::Add(double seconds) noexcept {
    // Written as a negated test so that NaN is dropped along with zero and negative times.
    if (!(seconds > 0)) return;
    frames_[next_] = seconds;
    next_ = (next_ + 1) % kFrames;
    count_ = std::min(count_ + 1, kFrames);
}

double FrameTimer::averageMs() const noexcept {
    if (count_ == 0) return 0;
    double sum = 0;
    // A sum does not depend on order, so slots 0 to count_ - 1 serve even after next_ has wrapped.
    for (std::size_t i = 0; i < count_; ++i) sum += frames_[i];
    return 1000.0 * sum / static_cast<double>(count_);
}

double FrameTimer::worstMs() const noexcept {
    double worst = 0;
    for (std::size_t i = 0; i < count_; ++i) worst = std::max(worst, frames_[i]);
    return 1000.0 * worst;
}

void FrameTimer::Format(char* out, std::size_t size) const noexcept {
    if (size == 0) return;
    const double ms = averageMs();
    std::snprintf(out, size, "%.1f ms  %.0f fps  worst %.1f ms", ms, ms > 0 ? 1000.0 / ms : 0.0,
                  worstMs());
}

void FrameTimer::Draw() const {
    char line[64];
    Format(line, sizeof line);
    ImDrawList* list = ImGui::GetForegroundDrawList();
    const ImVec2 at(8, 8);
    const ImVec2 size = ImGui::CalcTextSize(line);
    list->AddRectFilled(ImVec2(at.x - 4, at.y - 3), ImVec2(at.x + size.x + 4, at.y + size.y + 3),
                        IM_COL32(0, 0, 0, 170), 3);
    list->AddText(at, IM_COL32(255, 255, 160, 255), line);
}

}  // namespace frontend
