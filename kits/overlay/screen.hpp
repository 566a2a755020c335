// Full-screen panels that the outside services draw over the game (a rewarded video, the game
// services' leaderboard and achievements), built from the engine's widgets so the window needs
// nothing of its own to show them. A panel lives in the scene of surviving objects: a scene
// change under it does not take it away.
#pragma once
#include <functional>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/ui/widgets.hpp"

namespace kits::overlay {

/// Draw order of the panels: above every canvas of the game.
inline constexpr int kSortingOrder = 1000;

/// A new full-screen canvas named `name` with a backdrop of `backdrop`, kept across scene
/// changes. The backdrop catches every press, so nothing of the game behind it is reached.
engine::GameObject& CreatePanel(const std::string& name, engine::Color backdrop);

/// A child widget of `parent`: anchored at `anchor` (fractions of the parent), `size` units,
/// its centre `position` units from the anchor.
engine::GameObject& AddWidget(engine::GameObject& parent, const std::string& name,
                              engine::Vec2 anchor, engine::Vec2 size, engine::Vec2 position);
/// A text widget (centred by default) that lets presses through.
engine::Text& AddText(engine::GameObject& parent, const std::string& name, const std::string& text,
                      int fontSize, engine::Vec2 anchor, engine::Vec2 size, engine::Vec2 position,
                      engine::Color color = engine::Color::White(),
                      engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter);
/// A plain coloured rectangle.
engine::Image& AddBox(engine::GameObject& parent, const std::string& name, engine::Vec2 anchor,
                      engine::Vec2 size, engine::Vec2 position, engine::Color color,
                      bool catchesPresses = false);
/// A button with a label (the child "Label"); `onClick` runs on every click.
engine::Button& AddButton(engine::GameObject& parent, const std::string& name,
                          const std::string& label, engine::Vec2 anchor, engine::Vec2 size,
                          engine::Vec2 position, std::function<void()> onClick);

}  // namespace kits::overlay
