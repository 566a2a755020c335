// Immediate-mode interface: labels, boxes and buttons that behaviours draw from OnGUI.
//
//   void OnGUI() override {
//       GuiStyle style;
//       style.fontSize = 40;
//       Gui::Label(Rect{10, 10, 200, 50}, "x1", style);
//       if (Gui::Button(Rect{10, 70, 200, 50}, "Restart")) Restart();
//   }
//
// Every call records a command into the frame's draw list, which the UI system clears at the
// start of each frame's interface pass and the window draws after the frame, on top of every
// canvas. Rectangles are pixels measured from the top-left corner of the screen, y down.
// Gui::Button returns true on the frame a press and its release both land inside it; a press
// on a button drawn the frame before goes to that button, not to the widgets or the scene
// behind it. Call these only from OnGUI: anything recorded earlier in the frame is cleared.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/rect.hpp"

namespace engine {

struct GuiStyle {
    int fontSize = 0;  // pixels; 0: the window's default size
    Color textColor = Color::White();
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wordWrap = false;

    static void Reflect(RecordBuilder<GuiStyle>& r) {
        r.Field(ENGINE_NAMED(&GuiStyle::fontSize))
            .Field(ENGINE_NAMED(&GuiStyle::textColor))
            .Field(ENGINE_NAMED(&GuiStyle::alignment))
            .Field(ENGINE_NAMED(&GuiStyle::wordWrap));
    }
    /// The styles a call without a style uses.
    [[nodiscard]] static GuiStyle DefaultLabel() noexcept {
        return {0, Color::White(), TextAnchor::UpperLeft, true};
    }
    [[nodiscard]] static GuiStyle DefaultBox() noexcept {
        return {0, Color::White(), TextAnchor::UpperCenter, false};
    }
    [[nodiscard]] static GuiStyle DefaultButton() noexcept {
        return {0, Color::White(), TextAnchor::MiddleCenter, false};
    }
};

// Fill: a plain rectangle in the style's textColor (crosshairs, hit markers). Backdrop: the
// same, drawn under every canvas and screen picture (a scope's bands, which the HUD sits on).
enum class GuiCommandKind : std::uint8_t { Label, Box, Button, Fill, Backdrop };

struct GuiCommand {
    GuiCommandKind kind = GuiCommandKind::Label;
    Rect rect;  // pixels, top-left origin, y down
    GuiStyle style;
    std::uint32_t textBegin = 0;  // into the list's text buffer
    std::uint32_t textSize = 0;
};

/// The commands of one interface pass, in call order. Clearing keeps the memory, so a steady
/// interface records without allocating.
class GuiDrawList {
public:
    void Clear() noexcept {
        commands_.clear();
        text_.clear();
    }
    void Add(GuiCommandKind kind, const Rect& rect, std::string_view text, const GuiStyle& style);
    [[nodiscard]] std::span<const GuiCommand> commands() const noexcept { return commands_; }
    [[nodiscard]] std::string_view TextOf(const GuiCommand& command) const noexcept {
        return std::string_view(text_).substr(command.textBegin, command.textSize);
    }
    [[nodiscard]] std::size_t size() const noexcept { return commands_.size(); }
    [[nodiscard]] bool empty() const noexcept { return commands_.empty(); }

private:
    std::vector<GuiCommand> commands_;
    std::string text_;
};

/// Raise std::logic_error when no UI system is installed (a contained failure inside OnGUI).
namespace Gui {
void Label(const Rect& rect, std::string_view text);
void Label(const Rect& rect, std::string_view text, const GuiStyle& style);
void Box(const Rect& rect, std::string_view text);
void Box(const Rect& rect, std::string_view text, const GuiStyle& style);
/// A solid rectangle of `color`.
void Fill(const Rect& rect, const Color& color);
/// A solid rectangle of `color` under the canvases and screen pictures.
void Backdrop(const Rect& rect, const Color& color);
/// True on the frame a press and its release both land inside `rect`.
[[nodiscard]] bool Button(const Rect& rect, std::string_view text);
[[nodiscard]] bool Button(const Rect& rect, std::string_view text, const GuiStyle& style);
}  // namespace Gui

}  // namespace engine
