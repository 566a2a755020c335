/*
 * Turns each immediate-mode call into a command recorded by the current UI system; nothing is
 * drawn here. Calls without a style take the matching GuiStyle default. GuiDrawList keeps the text
 * of its commands in one shared buffer, where each command finds its part by offset and size.
 */
#include "engine/ui/gui.hpp"

#include <stdexcept>

#include "engine/ui/ui_system.hpp"

namespace engine {
namespace {

UiSystem& RequireUi() {
    UiSystem* ui = UiSystem::Current();
    if (ui == nullptr) throw std::logic_error("no UI system is installed");
    return *ui;
}

}  // namespace

void GuiDrawList::Add(GuiCommandKind kind, const Rect& rect, std::string_view text,
                      const GuiStyle& style) {
    // The offset is the buffer's length before the append below, so this order matters: "x1" then
    // "Restart" get offsets 0 and 2. Offsets, unlike pointers, survive a reallocation of the
    // buffer.
    commands_.push_back(GuiCommand{kind, rect, style, static_cast<std::uint32_t>(text_.size()),
                                   static_cast<std::uint32_t>(text.size())});
    text_.append(text);
}

namespace Gui {
void Label(const Rect& rect, std::string_view text) {
    RequireUi().RecordGui(GuiCommandKind::Label, rect, text, GuiStyle::DefaultLabel());
}
void Label(const Rect& rect, std::string_view text, const GuiStyle& style) {
    RequireUi().RecordGui(GuiCommandKind::Label, rect, text, style);
}
void Box(const Rect& rect, std::string_view text) {
    RequireUi().RecordGui(GuiCommandKind::Box, rect, text, GuiStyle::DefaultBox());
}
void Box(const Rect& rect, std::string_view text, const GuiStyle& style) {
    RequireUi().RecordGui(GuiCommandKind::Box, rect, text, style);
}
void Fill(const Rect& rect, const Color& color) {
    GuiStyle style = GuiStyle::DefaultBox();
    // A command has no separate fill colour, so the colour travels in textColor.
    style.textColor = color;
    RequireUi().RecordGui(GuiCommandKind::Fill, rect, {}, style);
}
void Backdrop(const Rect& rect, const Color& color) {
    GuiStyle style = GuiStyle::DefaultBox();
    style.textColor = color;
    RequireUi().RecordGui(GuiCommandKind::Backdrop, rect, {}, style);
}
bool Button(const Rect& rect, std::string_view text) {
    return Button(rect, text, GuiStyle::DefaultButton());
}
bool Button(const Rect& rect, std::string_view text, const GuiStyle& style) {
    UiSystem& ui = RequireUi();
    ui.RecordGui(GuiCommandKind::Button, rect, text, style);
    // The click is looked up by rectangle alone; text and style play no part.
    return ui.GuiButtonClicked(rect);
}
}  // namespace Gui

}  // namespace engine
