// Widgets outside canvases: screen-space texts and pictures placed by their transform, and
// texts in the 3D world.
//
// A screen-space element reads its transform's world position (x, y) as fractions of the
// screen (0, 0 bottom-left, 1, 1 top-right); z orders elements (higher draws on top).
#pragma once
#include <string>

#include "engine/core/engine.hpp"
#include "engine/core/reflect.hpp"
#include "engine/ui/rect.hpp"

namespace engine {

/// A screen-space text: `anchor` names the point of the text that sits at the transform's
/// screen position plus pixelOffset.
class ScreenText : public Behaviour {
public:
    static void Reflect(TypeBuilder<ScreenText>& t);

    std::string text;
    Vec2 pixelOffset{0, 0};  // pixels
    int fontSize = 0;        // pixels; 0: the font's own size
    TextAnchor anchor = TextAnchor::UpperLeft;
    Color color = Color::White();

    /// Pixels, bottom-left origin, on the current screen.
    [[nodiscard]] Vec2 ScreenPosition() const;
};

/// A screen-space picture. Its rectangle is centred on the transform's screen position, as
/// large as the transform's scale (x, y) in fractions of the screen, then grown by
/// pixelInset: (x, y) moves the corner and (width, height) adds to the size, in pixels.
class ScreenPicture : public Behaviour {
public:
    static void Reflect(TypeBuilder<ScreenPicture>& t);

    std::string texture;   // texture asset name; empty: none
    int textureWidth = 0;  // pixels of the texture, for keeping its proportions
    int textureHeight = 0;
    Rect pixelInset;
    Color color = Color::White();

    /// Pixels, bottom-left origin, on the current screen.
    [[nodiscard]] Rect GetScreenRect() const;
    [[nodiscard]] bool HitTest(Vec2 screenPoint) const {
        return GetScreenRect().Contains(screenPoint);
    }
};

/// A text in the 3D world, placed and turned by its transform.
/// characterSize scales every character (1: the font's own size); anchor names the point of
/// the text that sits at the transform.
class TextMesh : public Behaviour {
public:
    static void Reflect(TypeBuilder<TextMesh>& t);

    std::string text;
    Color color = Color::White();
    float characterSize = 1;
    TextAnchor anchor = TextAnchor::UpperLeft;
    int fontSize = 0;  // 0: the font's own size
};

}  // namespace engine
