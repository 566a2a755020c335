// The screen rectangles of the hunt level's HUD as drawn this frame, for overlap checks: the
// canvas widgets named in a list (by object path), the minimap's disc and the immediate-mode
// buttons, labels and zones (the scope's bands and the hit marker are the view, not widgets).
// Rectangles in pixels from the top-left corner.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/screen_elements.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/ui/widgets.hpp"

namespace hud_rects {

struct Element {
    std::string name;
    engine::Rect rect;  // top-left origin
};

inline const std::vector<std::string>& CanvasElements() {
    static const std::vector<std::string> names = {"HUD/Coin",
                                                   "HUD/Money",
                                                   "HUD/Score",
                                                   "HUD/StatsBtn",
                                                   "HUD/PauseBtn",
                                                   "HUD/Loadout",
                                                   "HUD/Hint",
                                                   "HUD/HuntMessage",
                                                   "HUD/FpsControls/EnterCarBtn",
                                                   "HUD/CarControls/ExitCarBtn",
                                                   "HUD/CarControls/Gas",
                                                   "HUD/CarControls/Brake",
                                                   "HUD/CarControls/SteerLeft",
                                                   "HUD/CarControls/SteerRight"};
    return names;
}

/// What is on screen now, after a frame has run its interface pass.
inline std::vector<Element> Collect(engine::Engine& engine) {
    std::vector<Element> out;
    const auto* ui = engine.GetSystem<engine::UiSystem>();
    if (ui == nullptr) return out;
    const float height = ui->screenSize().y;
    std::vector<engine::UiSystem::DrawItem> items;
    ui->CollectDrawItems(items);
    for (const auto& item : items) {
        const std::string path = item.graphic->gameObject().Path();
        if (std::find(CanvasElements().begin(), CanvasElements().end(), path) ==
            CanvasElements().end())
            continue;
        if (const auto* text = dynamic_cast<const engine::Text*>(item.graphic);
            text != nullptr && text->text.empty())
            continue;
        const engine::Rect& r = item.rect;
        out.push_back({path, engine::Rect{r.x, height - r.y - r.height, r.width, r.height}});
    }
    if (engine::GameObject* map = engine.FindByPath("MiniMap")) {
        if (const auto* picture = map->GetComponent<engine::ScreenPicture>();
            picture != nullptr && map->activeInHierarchy()) {
            const engine::Rect r = picture->GetScreenRect();
            const float side = std::min(r.width, r.height);  // drawn as the inscribed disc
            const engine::Vec2 c = r.center();
            out.push_back(
                {"MiniMap", engine::Rect{c.x - side / 2, height - c.y - side / 2, side, side}});
        }
    }
    for (const engine::GuiCommand& c : ui->guiDrawList().commands()) {
        if (c.kind == engine::GuiCommandKind::Fill || c.kind == engine::GuiCommandKind::Backdrop)
            continue;
        const std::string_view text = ui->guiDrawList().TextOf(c);
        if (c.kind == engine::GuiCommandKind::Label && text.empty()) continue;
        out.push_back({"gui:" + std::string(text), c.rect});
    }
    return out;
}

/// Pairs whose rectangles share more than a hair, as "A / B" lines.
inline std::vector<std::string> Overlaps(const std::vector<Element>& elements) {
    std::vector<std::string> out;
    constexpr float kSlack = 0.5f;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        for (std::size_t j = i + 1; j < elements.size(); ++j) {
            const engine::Rect& a = elements[i].rect;
            const engine::Rect& b = elements[j].rect;
            const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
            const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
            if (w > kSlack && h > kSlack)
                out.push_back(elements[i].name + " / " + elements[j].name);
        }
    }
    return out;
}

/// True when every element lies on the screen.
inline std::vector<std::string> OffScreen(const std::vector<Element>& elements,
                                          engine::Vec2 screen) {
    std::vector<std::string> out;
    for (const Element& e : elements) {
        if (e.rect.x < -0.5f || e.rect.y < -0.5f || e.rect.x + e.rect.width > screen.x + 0.5f ||
            e.rect.y + e.rect.height > screen.y + 0.5f)
            out.push_back(e.name);
    }
    return out;
}

}  // namespace hud_rects
