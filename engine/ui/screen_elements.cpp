/*
 * Registers the fields of the text and picture elements for reflection, and converts screen
 * fractions to pixels. Both conversions read the transform and Screen::Size() at each call and
 * store nothing, so a result holds only until either changes.
 */
#include "engine/ui/screen_elements.hpp"

#include "engine/ui/ui_system.hpp"

namespace engine {

void ScreenText::Reflect(TypeBuilder<ScreenText>& t) {
    t.Field(ENGINE_NAMED(&ScreenText::text))
        .Field(ENGINE_NAMED(&ScreenText::pixelOffset))
        .Field(ENGINE_NAMED(&ScreenText::fontSize))
        .Field(ENGINE_NAMED(&ScreenText::anchor))
        .Field(ENGINE_NAMED(&ScreenText::color));
}

Vec2 ScreenText::ScreenPosition() const {
    const Vec3 p = transform().position();
    return Vec2(p.x, p.y) * Screen::Size() + pixelOffset;
}

void ScreenPicture::Reflect(TypeBuilder<ScreenPicture>& t) {
    t.Field(ENGINE_NAMED(&ScreenPicture::texture))
        .Field(ENGINE_NAMED(&ScreenPicture::textureWidth))
        .Field(ENGINE_NAMED(&ScreenPicture::textureHeight))
        .Field(ENGINE_NAMED(&ScreenPicture::pixelInset))
        .Field(ENGINE_NAMED(&ScreenPicture::color));
}

Rect ScreenPicture::GetScreenRect() const {
    const Vec2 screen = Screen::Size();
    const Vec3 p = transform().position();
    const Vec3 s = transform().lossyScale();
    const Vec2 size = Vec2(s.x, s.y) * screen;
    // On an 800 by 600 screen, position (0.5, 0.5) and scale (0.25, 0.5) give size (200, 300) and
    // corner (300, 150).
    const Vec2 corner = Vec2(p.x, p.y) * screen - size * 0.5f;
    // With no inset, an x scale of -0.25 there gives x 500 and width -200, which Normalized turns
    // into 300 and 200. Without it HitTest would fail for every point.
    return Rect{corner.x + pixelInset.x, corner.y + pixelInset.y, size.x + pixelInset.width,
                size.y + pixelInset.height}
        .Normalized();
}

void TextMesh::Reflect(TypeBuilder<TextMesh>& t) {
    t.Field(ENGINE_NAMED(&TextMesh::text))
        .Field(ENGINE_NAMED(&TextMesh::color))
        .Field(ENGINE_NAMED(&TextMesh::characterSize))
        .Field(ENGINE_NAMED(&TextMesh::anchor))
        .Field(ENGINE_NAMED(&TextMesh::fontSize));
}

}  // namespace engine
